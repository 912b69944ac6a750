// The platform's own modules load where they are used: a program that only
// prints through the spooler maps neither cairo nor libcurl, the first call
// that draws or fetches loads its module and works, and a machine without a
// module gets the family's error from every call, logged once, instead of a
// crash. Each case runs in a child process of its own, which starts with
// nothing loaded by another case.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Module.h"
#include "platform/win32/WinError.h"
#include "platform/wininet/WinInet.h"
#include "testing/MachineFolder.h"

namespace {

// What the drawing and the transfer modules bring, by file name.
const std::vector<std::string> kDrawingLibraries = {"qvgdidraw.so", "libcairo.so", "libpango-1.0.so",
                                                    "libfontconfig.so", "libfreetype.so"};
const std::vector<std::string> kTransferLibraries = {"qvinethttp.so", "libcurl.so", "libssl.so"};

std::string MappedFiles()
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str();
}

// The libraries of the list that are mapped (or not, with mapped false) and
// should be otherwise, one a line.
std::string Unexpected(const std::vector<std::string>& libraries, bool mapped, const char* when)
{
    const std::string maps = MappedFiles();
    std::string faults;
    for (const std::string& library : libraries)
        if ((maps.find("/" + library) != std::string::npos) != mapped)
            faults += library + (mapped ? " not mapped " : " mapped ") + when + "\n";
    return faults;
}

// The body's faults, found in a child process; the body runs on the test's
// machine folder.
std::string InChild(const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::string faults = body();
        const bool sent = ::write(channel[1], faults.data(), faults.size()) == ssize_t(faults.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string faults;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        faults.append(buffer, size_t(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        faults += "the child ended with status " + std::to_string(status) + "\n";
    return faults;
}

// A loopback HTTP server that answers one request with "ok".
class COneReplyServer
{
public:
    COneReplyServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_socket, 1);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Answer(); });
    }
    ~COneReplyServer()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        m_thread.join();
        ::close(m_socket);
    }
    INTERNET_PORT Port() const { return m_port; }

private:
    void Answer()
    {
        const int peer = ::accept(m_socket, nullptr, nullptr);
        if (peer < 0)
            return;
        std::string request;
        char buffer[1024];
        for (ssize_t n; request.find("\r\n\r\n") == std::string::npos && (n = ::read(peer, buffer, sizeof buffer)) > 0;)
            request.append(buffer, size_t(n));
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        (void)!::write(peer, reply.data(), reply.size());
        ::close(peer);
    }

    int m_socket = -1;
    INTERNET_PORT m_port = 0;
    std::thread m_thread;
};

// The width of a text on a memory DC, with the call's result and error.
struct TTextCall {
    BOOL ok = FALSE;
    DWORD error = 0;
    LONG width = 0;
};

TTextCall MeasureText()
{
    HDC dc = CreateCompatibleDC(NULL);
    SIZE size{};
    SetLastError(0);
    TTextCall call;
    call.ok = GetTextExtentPoint32A(dc, "Quorvane", 8, &size);
    call.error = GetLastError();
    call.width = size.cx;
    DeleteDC(dc);
    return call;
}

// A GET of the loopback server's root, with the call's result and error and
// the body read.
struct TRequestCall {
    BOOL ok = FALSE;
    DWORD error = 0;
    std::string body;
};

TRequestCall FetchRoot(INTERNET_PORT port)
{
    TRequestCall call;
    HINTERNET internet = InternetOpenA("modules test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET connect = InternetConnectA(internet, "127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestA(connect, "GET", "/", nullptr, nullptr, nullptr, 0, 0);
    SetLastError(0);
    call.ok = HttpSendRequestA(request, nullptr, 0, nullptr, 0);
    call.error = GetLastError();
    char buffer[64];
    DWORD read = 0;
    while (call.ok && InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0)
        call.body.append(buffer, read);
    for (HINTERNET handle : {request, connect, internet})
        InternetCloseHandle(handle);
    return call;
}

std::string SpoolerCall()
{
    DWORD needed = 0, count = 0;
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return "EnumPrinters failed with " + std::to_string(GetLastError()) + "\n";
    return "";
}

TEST(PlatformModules, LoadOnTheFirstCallThatNeedsThem)
{
    MachineFolder machine;
    EXPECT_EQ("", InChild([] {
        std::string faults = SpoolerCall();
        faults += Unexpected(kDrawingLibraries, false, "after a spooler call");
        faults += Unexpected(kTransferLibraries, false, "after a spooler call");

        const TTextCall text = MeasureText();
        if (!text.ok || text.width <= 0)
            faults += "GetTextExtentPoint32 gave " + std::to_string(text.ok) + " width " + std::to_string(text.width) +
                      " error " + std::to_string(text.error) + "\n";
        faults += Unexpected(kDrawingLibraries, true, "after a text call");
        faults += Unexpected(kTransferLibraries, false, "after a text call");

        COneReplyServer server;
        const TRequestCall fetch = FetchRoot(server.Port());
        if (!fetch.ok || fetch.body != "ok")
            faults += "HttpSendRequest gave " + std::to_string(fetch.ok) + " body '" + fetch.body + "' error " +
                      std::to_string(fetch.error) + "\n";
        faults += Unexpected(kTransferLibraries, true, "after a request");
        return faults;
    }));
}

// A machine without the module: each call of its family fails with the
// family's error, and the failed load is written to the debug output once.
struct TMissingModuleCase {
    const char* module;
    std::function<DWORD()> call;   // the call's error, 0 when it worked
    DWORD error;
    std::vector<std::string> unmapped;
};

class PlatformModuleMissing : public ::testing::TestWithParam<TMissingModuleCase> {};

TEST_P(PlatformModuleMissing, FailsEachCallWithTheFamilysError)
{
    MachineFolder machine;
    const TMissingModuleCase& c = GetParam();
    ASSERT_TRUE(QvRemoveModuleExport(c.module, nullptr));
    EXPECT_EQ("", InChild([&c] {
        std::string faults;
        QvTakeDebugOutput();
        for (int attempt = 0; attempt < 2; ++attempt)
            if (const DWORD error = c.call(); error != c.error)
                faults += "attempt " + std::to_string(attempt) + " gave " + std::to_string(error) + "\n";
        const std::string log = QvTakeDebugOutput();
        size_t lines = 0;
        for (size_t at = log.find(c.module); at != std::string::npos; at = log.find(c.module, at + 1))
            ++lines;
        if (lines != 1)
            faults += "the failed load was logged " + std::to_string(lines) + " times: " + log + "\n";
        faults += Unexpected(c.unmapped, false, "without the module");
        return faults;
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformModuleMissing,
    ::testing::Values(
        TMissingModuleCase{.module = "qvgdidraw",
                           .call = [] { const TTextCall text = MeasureText(); return text.ok ? 0 : text.error; },
                           .error = ERROR_MOD_NOT_FOUND,
                           .unmapped = kDrawingLibraries},
        TMissingModuleCase{.module = "qvinethttp",
                           .call =
                               [] {
                                   COneReplyServer server;
                                   const TRequestCall fetch = FetchRoot(server.Port());
                                   return fetch.ok ? DWORD(0) : fetch.error;
                               },
                           .error = ERROR_INTERNET_INTERNAL_ERROR,
                           .unmapped = kTransferLibraries}));

} // namespace
