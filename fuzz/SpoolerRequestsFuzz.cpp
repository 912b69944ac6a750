// The spooler host's side of one connection against a client whose frames
// are the input: each header and body is served as the host serves it, on
// an engine that takes every call and opens a handle whenever asked. Every
// request gets a reply whose header decodes and announces its own body, and
// a handle the session never handed out never reaches the engine.
#include <cstring>
#include <set>

#include "FuzzSupport.h"
#include "platform/spooler/SpoolerWire.h"

namespace {

class TakingEngine : public QvSpoolerEngine
{
public:
    std::set<QvSpoolHandle> opened;

    DWORD Check(QvSpoolHandle h)
    {
        QvFuzzExpect(opened.count(h) != 0, "only handles the session opened reach the engine");
        return ERROR_SUCCESS;
    }
    DWORD New(QvSpoolHandle* h)
    {
        *h = 0x1000 + 4 * opened.size();
        opened.insert(*h);
        return ERROR_SUCCESS;
    }
    DWORD Open(const std::string&, const std::string&, ACCESS_MASK, QvSpoolHandle* h) override { return New(h); }
    DWORD Close(QvSpoolHandle h) override { return Check(h); }
    DWORD GetPrinterInfo(QvSpoolHandle h, DWORD, QvPrinterState* p) override { p->printerName = "P"; return Check(h); }
    DWORD SetPrinterInfo(QvSpoolHandle h, DWORD, const QvPrinterState&) override { return Check(h); }
    DWORD EnumPrinterInfo(const std::string&, DWORD, std::vector<QvPrinterState>* p) override { p->resize(2); return 0; }
    DWORD Add(const std::string&, const QvPrinterState&, QvSpoolHandle* h) override { return New(h); }
    DWORD Delete(QvSpoolHandle h) override { return Check(h); }
    DWORD EnumPortInfo(const std::string&, std::vector<QvPortState>* p) override { p->resize(1); return 0; }
    DWORD GetData(QvSpoolHandle h, const std::string&, const std::string&, QvPrinterValue*) override { return Check(h); }
    DWORD SetData(QvSpoolHandle h, const std::string&, const std::string&, const QvPrinterValue&) override { return Check(h); }
    DWORD DeleteData(QvSpoolHandle h, const std::string&, const std::string&) override { return Check(h); }
    DWORD ControlPrinter(QvSpoolHandle h, DWORD) override { return Check(h); }
    DWORD AddMonitorInfo(const std::string&, const QvMonitorState&) override { return 0; }
    DWORD DeleteMonitorInfo(const std::string&, const std::string&, const std::string&) override { return 0; }
    DWORD EnumMonitorInfo(const std::string&, std::vector<QvMonitorState>* m) override { m->resize(1); return 0; }
    DWORD AddMonitorPort(const std::string&, const std::string&) override { return 0; }
    DWORD ConfigureMonitorPort(const std::string&, const std::string&) override { return 0; }
    DWORD DeleteMonitorPort(const std::string&, const std::string&) override { return 0; }
    DWORD AddMonitorPortEx(const std::string&, const std::string&, const std::string&) override { return 0; }
    DWORD XcvCall(QvSpoolHandle h, const std::string&, const std::vector<BYTE>& in, DWORD, std::vector<BYTE>* out,
                  DWORD* needed, DWORD*) override
    {
        *out = in;
        *needed = (DWORD)in.size();
        return Check(h);
    }
    DWORD StartDoc(QvSpoolHandle h, const QvDocState&, DWORD* id) override { *id = 1; return Check(h); }
    DWORD StartPage(QvSpoolHandle h) override { return Check(h); }
    DWORD EndPage(QvSpoolHandle h) override { return Check(h); }
    DWORD Write(QvSpoolHandle h, const void*, DWORD size, DWORD* written) override { *written = size; return Check(h); }
    DWORD EndDoc(QvSpoolHandle h) override { return Check(h); }
    DWORD Abort(QvSpoolHandle h) override { return Check(h); }
    DWORD GetJobInfo(QvSpoolHandle h, DWORD, QvJobState*) override { return Check(h); }
    DWORD EnumJobInfo(QvSpoolHandle h, DWORD, DWORD, std::vector<QvJobState>* j) override { j->resize(1); return Check(h); }
    DWORD SetJobControl(QvSpoolHandle h, DWORD, DWORD) override { return Check(h); }
    DWORD GetDriverDirectory(const std::string&, const std::string&, std::string* p) override { *p = "C:\\d"; return 0; }
    DWORD AddDriverInfo(const std::string&, const QvDriverState&, DWORD) override { return 0; }
    DWORD GetDriverInfo(QvSpoolHandle h, const std::string&, QvDriverState* d) override { d->name = "D"; return Check(h); }
    DWORD EnumDriverInfo(const std::string&, const std::string&, std::vector<QvDriverState>* d) override { d->resize(1); return 0; }
    DWORD DeleteDriverInfo(const std::string&, const std::string&, const std::string&, DWORD, DWORD) override { return 0; }
    DWORD GetProcessorDirectory(const std::string&, const std::string&, std::string* p) override { *p = "C:\\p"; return 0; }
    DWORD EnumPrintProcessorInfo(const std::string&, const std::string&, std::vector<QvPrintProcessorState>* p) override { p->resize(1); return 0; }
    DWORD EnumDatatypeInfo(const std::string&, const std::string&, std::vector<std::string>* d) override { *d = {"RAW"}; return 0; }
    DWORD AddPrintProcessorInfo(const std::string&, const QvPrintProcessorState&) override { return 0; }
    DWORD DeletePrintProcessorInfo(const std::string&, const std::string&, const std::string&) override { return 0; }
    DWORD EnumFormInfo(QvSpoolHandle h, std::vector<QvFormState>* f) override { f->resize(2); return Check(h); }
    DWORD GetFormInfo(QvSpoolHandle h, const std::string&, QvFormState*) override { return Check(h); }
    DWORD AddFormInfo(QvSpoolHandle h, const QvFormState&) override { return Check(h); }
    DWORD DeleteFormInfo(QvSpoolHandle h, const std::string&) override { return Check(h); }
    DWORD GetDefault(const std::string&, std::string* p) override { *p = "P"; return 0; }
    DWORD SetDefault(const std::string&, const std::string&) override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TakingEngine engine;
    QvSpoolerSession session(engine, "peer", size > 0 && (data[0] & 1));
    size_t at = 0;
    while (size - at >= kQvWireHeader) {
        DWORD body = 0;
        WORD method = 0;
        if (!QvWireRequestHeader(data + at, &body, &method))
            break;
        at += kQvWireHeader;
        if (body > size - at)
            break;
        const std::vector<BYTE>& reply = session.Serve(method, data + at, body);
        at += body;
        DWORD replyBody = 0, result = 0;
        QvFuzzExpect(reply.size() >= kQvWireHeader && QvWireReplyHeader(reply.data(), &replyBody, &result)
                         && replyBody == reply.size() - kQvWireHeader,
                     "every reply's header announces its own body");
    }
    return 0;
}
