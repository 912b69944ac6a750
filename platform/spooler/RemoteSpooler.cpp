// The spooler engine as a client of the spooler's host process: each engine
// call is one request and its reply over the host's socket in the machine
// folder. A process uses the host when the machine's service table has the
// "Spooler" service, as every program of a Windows machine reaches the
// spooler service; without it the engine is linked in-process, which is what
// unit tests use. The choice is made once per machine folder, and again once
// the service calls of this process have added or removed a service.
// One connection per process carries the calls of all its threads, one at a
// time, so a handle opened on one thread serves on every other. When the
// host is not running, calls fail with RPC_S_SERVER_UNAVAILABLE, as Windows
// gives when the spooler service is stopped; a new connection is tried at
// the next call, and the handles of the old one are gone with it.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/registry/WinReg.h"
#include "platform/service/ServiceTable.h"
#include "platform/spooler/SpoolerWire.h"
#include "platform/spooler/internal/SpoolerChannel.h"
#include "platform/spooler/internal/SpoolerMethods.h"
#include "platform/win32/Machine.h"

namespace {

// How long a call waits for a host whose service has started but which does
// not listen yet.
const auto kStartingHost = std::chrono::seconds(15);
// How much of WritePrinter's data may be on its way to the host before the
// client waits for the host to have spooled it.
const size_t kWriteWindow = 8u << 20;
// How many of those slices may await their replies: a caller that writes in
// small pieces would otherwise leave more replies unread than the socket
// holds, and the host, blocked on sending them, would stop reading.
const size_t kWriteSlicesInFlight = 256;

class RemoteSpooler : public QvSpoolerEngine
{
public:
#define QV_FORWARD(name, ...) return Call(kWire##name, &QvSpoolerEngine::name, __VA_ARGS__)
    DWORD Open(const std::string& a, const std::string& p, ACCESS_MASK d, QvSpoolHandle* h) override { QV_FORWARD(Open, a, p, d, h); }
    DWORD Close(QvSpoolHandle h) override { QV_FORWARD(Close, h); }
    DWORD GetPrinterInfo(QvSpoolHandle h, DWORD l, QvPrinterState* p) override { QV_FORWARD(GetPrinterInfo, h, l, p); }
    DWORD SetPrinterInfo(QvSpoolHandle h, DWORD l, const QvPrinterState& p) override { QV_FORWARD(SetPrinterInfo, h, l, p); }
    DWORD EnumPrinterInfo(const std::string& a, DWORD f, std::vector<QvPrinterState>* p) override { QV_FORWARD(EnumPrinterInfo, a, f, p); }
    DWORD Add(const std::string& a, const QvPrinterState& p, QvSpoolHandle* h) override { QV_FORWARD(Add, a, p, h); }
    DWORD Delete(QvSpoolHandle h) override { QV_FORWARD(Delete, h); }
    DWORD EnumPortInfo(const std::string& a, std::vector<QvPortState>* p) override { QV_FORWARD(EnumPortInfo, a, p); }
    DWORD GetData(QvSpoolHandle h, const std::string& k, const std::string& n, QvPrinterValue* v) override { QV_FORWARD(GetData, h, k, n, v); }
    DWORD SetData(QvSpoolHandle h, const std::string& k, const std::string& n, const QvPrinterValue& v) override { QV_FORWARD(SetData, h, k, n, v); }
    DWORD DeleteData(QvSpoolHandle h, const std::string& k, const std::string& n) override { QV_FORWARD(DeleteData, h, k, n); }
    DWORD ControlPrinter(QvSpoolHandle h, DWORD c) override { QV_FORWARD(ControlPrinter, h, c); }
    DWORD AddMonitorInfo(const std::string& a, const QvMonitorState& m) override { QV_FORWARD(AddMonitorInfo, a, m); }
    DWORD DeleteMonitorInfo(const std::string& a, const std::string& e, const std::string& n) override { QV_FORWARD(DeleteMonitorInfo, a, e, n); }
    DWORD EnumMonitorInfo(const std::string& a, std::vector<QvMonitorState>* m) override { QV_FORWARD(EnumMonitorInfo, a, m); }
    DWORD AddMonitorPort(const std::string& a, const std::string& m) override { QV_FORWARD(AddMonitorPort, a, m); }
    DWORD ConfigureMonitorPort(const std::string& a, const std::string& p) override { QV_FORWARD(ConfigureMonitorPort, a, p); }
    DWORD DeleteMonitorPort(const std::string& a, const std::string& p) override { QV_FORWARD(DeleteMonitorPort, a, p); }
    DWORD AddMonitorPortEx(const std::string& a, const std::string& p, const std::string& m) override { QV_FORWARD(AddMonitorPortEx, a, p, m); }
    DWORD XcvCall(QvSpoolHandle h, const std::string& c, const std::vector<BYTE>& i, DWORD s, std::vector<BYTE>* o,
                  DWORD* n, DWORD* st) override { QV_FORWARD(XcvCall, h, c, i, s, o, n, st); }
    DWORD StartDoc(QvSpoolHandle h, const QvDocState& d, DWORD* j) override { QV_FORWARD(StartDoc, h, d, j); }
    DWORD StartPage(QvSpoolHandle h) override { QV_FORWARD(StartPage, h); }
    DWORD EndPage(QvSpoolHandle h) override { QV_FORWARD(EndPage, h); }
    DWORD EndDoc(QvSpoolHandle h) override { QV_FORWARD(EndDoc, h); }
    DWORD Abort(QvSpoolHandle h) override { QV_FORWARD(Abort, h); }
    DWORD GetJobInfo(QvSpoolHandle h, DWORD j, QvJobState* s) override { QV_FORWARD(GetJobInfo, h, j, s); }
    DWORD EnumJobInfo(QvSpoolHandle h, DWORD f, DWORD c, std::vector<QvJobState>* j) override { QV_FORWARD(EnumJobInfo, h, f, c, j); }
    DWORD SetJobControl(QvSpoolHandle h, DWORD j, DWORD c) override { QV_FORWARD(SetJobControl, h, j, c); }
    DWORD GetDefault(const std::string& a, std::string* p) override { QV_FORWARD(GetDefault, a, p); }
    DWORD SetDefault(const std::string& a, const std::string& p) override { QV_FORWARD(SetDefault, a, p); }
    DWORD GetDriverDirectory(const std::string& a, const std::string& e, std::string* p) override { QV_FORWARD(GetDriverDirectory, a, e, p); }
    DWORD AddDriverInfo(const std::string& a, const QvDriverState& d, DWORD f) override { QV_FORWARD(AddDriverInfo, a, d, f); }
    DWORD GetDriverInfo(QvSpoolHandle h, const std::string& e, QvDriverState* d) override { QV_FORWARD(GetDriverInfo, h, e, d); }
    DWORD EnumDriverInfo(const std::string& a, const std::string& e, std::vector<QvDriverState>* d) override { QV_FORWARD(EnumDriverInfo, a, e, d); }
    DWORD DeleteDriverInfo(const std::string& a, const std::string& e, const std::string& n, DWORD f, DWORD v) override { QV_FORWARD(DeleteDriverInfo, a, e, n, f, v); }
    DWORD GetProcessorDirectory(const std::string& a, const std::string& e, std::string* p) override { QV_FORWARD(GetProcessorDirectory, a, e, p); }
    DWORD EnumPrintProcessorInfo(const std::string& a, const std::string& e, std::vector<QvPrintProcessorState>* p) override { QV_FORWARD(EnumPrintProcessorInfo, a, e, p); }
    DWORD EnumDatatypeInfo(const std::string& a, const std::string& p, std::vector<std::string>* d) override { QV_FORWARD(EnumDatatypeInfo, a, p, d); }
    DWORD AddPrintProcessorInfo(const std::string& a, const QvPrintProcessorState& p) override { QV_FORWARD(AddPrintProcessorInfo, a, p); }
    DWORD DeletePrintProcessorInfo(const std::string& a, const std::string& e, const std::string& n) override { QV_FORWARD(DeletePrintProcessorInfo, a, e, n); }
    DWORD EnumFormInfo(QvSpoolHandle h, std::vector<QvFormState>* f) override { QV_FORWARD(EnumFormInfo, h, f); }
    DWORD GetFormInfo(QvSpoolHandle h, const std::string& n, QvFormState* f) override { QV_FORWARD(GetFormInfo, h, n, f); }
    DWORD AddFormInfo(QvSpoolHandle h, const QvFormState& f) override { QV_FORWARD(AddFormInfo, h, f); }
    DWORD DeleteFormInfo(QvSpoolHandle h, const std::string& n) override { QV_FORWARD(DeleteFormInfo, h, n); }
#undef QV_FORWARD

    // The data go in slices straight from the caller's buffer. The replies
    // of a few megabytes of slices are read later, so the caller prepares its
    // next data while the host spools the last: a slice the host could not
    // spool fails a later WritePrinter, and the job's EndDocPrinter reports
    // the spool error in any case.
    DWORD Write(QvSpoolHandle handle, const void* data, DWORD size, DWORD* written) override
    {
        *written = 0;
        const BYTE* bytes = static_cast<const BYTE*>(data);
        do {
            const DWORD slice = (DWORD)std::min<size_t>(size - *written, kQvWireMaxWrite);
            QvWireWriter request;
            request.Put(handle);
            request.Put(slice);
            std::vector<BYTE> frame = request.Request(kWireWrite);
            // The header announces the slice that follows the head.
            const DWORD body = (DWORD)(request.BodySize() + slice);
            for (int i = 0; i < 4; ++i)
                frame[i] = (BYTE)(body >> (8 * i));
            if (DWORD rc = Exchange(frame, bytes + *written, slice, nullptr); rc != ERROR_SUCCESS)
                return rc;
            *written += slice;
        } while (*written < size);
        return ERROR_SUCCESS;
    }

    // The connection of another machine folder is no longer this process's.
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Disconnect();
    }

private:
    template <class... P, class... A>
    DWORD Call(QvSpoolerMethod method, DWORD (QvSpoolerEngine::*)(P...), A&&... args)
    {
        QvWireWriter request;
        (([&] {
             if constexpr (!kQvWireOut<P>)
                 request.Put(args);
         }()),
         ...);
        std::vector<BYTE> reply;
        DWORD rc = Exchange(request.Request(method), nullptr, 0, &reply);
        if (rc != ERROR_SUCCESS)
            return rc;
        QvWireReader in(reply.data(), reply.size());
        (([&] {
             if constexpr (kQvWireOut<P>)
                 in.Get(*args);
         }()),
         ...);
        return in.Done() ? ERROR_SUCCESS : RPC_S_SERVER_UNAVAILABLE;
    }

    // One request and its reply; RPC_S_SERVER_UNAVAILABLE when the host
    // cannot be reached or the connection broke. Without a reply to fill,
    // the request is a slice of WritePrinter's data, whose reply is read
    // later; the result is then that of the slices whose replies came.
    DWORD Exchange(const std::vector<BYTE>& frame, const BYTE* tail, size_t tailSize, std::vector<BYTE>* reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Connect())
            return RPC_S_SERVER_UNAVAILABLE;
        // Replies of slices are read once the slices in flight pass the
        // window, and all of them before any other request.
        DWORD earlier = ERROR_SUCCESS;
        while (!m_pendingSlices.empty() && (reply || m_pendingBytes + tailSize > kWriteWindow
                                            || m_pendingSlices.size() >= kWriteSlicesInFlight)) {
            const DWORD slice = m_pendingSlices.front();
            m_pendingSlices.pop_front();
            m_pendingBytes -= slice;
            std::vector<BYTE> body;
            DWORD rc = Receive(&body);
            if (rc == RPC_S_SERVER_UNAVAILABLE)
                return rc;
            QvWireReader in(body.data(), body.size());
            DWORD done = 0;
            if (!in.Get(done) || !in.Done()) {
                Disconnect();
                return RPC_S_SERVER_UNAVAILABLE;
            }
            if (rc == ERROR_SUCCESS && done < slice)
                rc = ERROR_WRITE_FAULT;
            if (earlier == ERROR_SUCCESS)
                earlier = rc;
        }
        if (!reply && earlier != ERROR_SUCCESS)
            return earlier;
        iovec parts[2] = {{const_cast<BYTE*>(frame.data()), frame.size()}, {const_cast<BYTE*>(tail), tailSize}};
        if (!QvSendAll(m_fd, parts, tailSize ? 2 : 1)) {
            Disconnect();
            return RPC_S_SERVER_UNAVAILABLE;
        }
        if (!reply) {
            m_pendingSlices.push_back((DWORD)tailSize);
            m_pendingBytes += tailSize;
            return ERROR_SUCCESS;
        }
        return Receive(reply);
    }

    // Called with the lock held: the next reply's body and its result.
    DWORD Receive(std::vector<BYTE>* body)
    {
        BYTE header[kQvWireHeader];
        DWORD size = 0, result = 0;
        if (!QvReceiveAll(m_fd, header, sizeof header) || !QvWireReplyHeader(header, &size, &result)) {
            Disconnect();
            return RPC_S_SERVER_UNAVAILABLE;
        }
        body->resize(size);
        if (!QvReceiveAll(m_fd, body->data(), size)) {
            Disconnect();
            return RPC_S_SERVER_UNAVAILABLE;
        }
        return result;
    }

    // Called with the lock held. A child process does not share its
    // parent's connection: the handles on it are the parent's.
    bool Connect()
    {
        if (m_fd >= 0 && m_pid == ::getpid())
            return true;
        Disconnect();
        const auto deadline = std::chrono::steady_clock::now() + kStartingHost;
        while ((m_fd = QvConnectMachineSocket(kQvSpoolerSocket)) < 0) {
            // A host that is starting does not listen yet; one that is
            // stopped never will.
            if (!QvServiceRunning(kQvSpoolerService) || std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_pid = ::getpid();
        return true;
    }

    void Disconnect()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_pendingSlices.clear();
        m_pendingBytes = 0;
    }

    std::mutex m_mutex;
    int m_fd = -1;
    pid_t m_pid = 0;
    std::deque<DWORD> m_pendingSlices;  // slices whose replies are still to be read
    size_t m_pendingBytes = 0;
};

struct Choice {
    std::mutex mutex;
    std::string dir;  // the machine folder the choice was made for
    bool decided = false;
    unsigned long tableChanges = 0;  // the service table's changes when it was made
    bool remote = false;
    bool host = false;
};

Choice& TheChoice()
{
    static Choice* choice = new Choice;
    return *choice;
}

RemoteSpooler& Remote()
{
    // Never destroyed, as the local engine: handles may be closed at exit.
    static RemoteSpooler* remote = new RemoteSpooler;
    return *remote;
}

} // namespace

void QvBecomeSpoolerHost()
{
    std::lock_guard<std::mutex> lock(TheChoice().mutex);
    TheChoice().host = true;
}

QvSpoolerEngine& QvSpooler()
{
    Choice& choice = TheChoice();
    const std::string dir = QvMachineDir();
    {
        std::lock_guard<std::mutex> lock(choice.mutex);
        if (choice.host)
            return QvLocalSpooler();
        if (choice.decided && choice.dir == dir && choice.tableChanges == QvServiceTableChanges())
            return choice.remote ? static_cast<QvSpoolerEngine&>(Remote()) : QvLocalSpooler();
    }
    // Taken before the look, so that a change during it makes the next call look again.
    const unsigned long tableChanges = QvServiceTableChanges();
    const bool remote = QvServiceRegistered(kQvSpoolerService);
    std::lock_guard<std::mutex> lock(choice.mutex);
    if (choice.dir != dir)
        Remote().Reset();
    choice.dir = dir;
    choice.decided = true;
    choice.tableChanges = tableChanges;
    choice.remote = remote;
    return remote ? static_cast<QvSpoolerEngine&>(Remote()) : QvLocalSpooler();
}
