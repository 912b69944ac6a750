// The central print service's side of the print protocol, as far as the
// programs under test need it: one request at a time per connection, each
// request handled by its row in a table of handlers, each acknowledged request
// answered "Command OK" (1) or "Command KO" (0) with a text.
//
// qvprintservice --dir <folder> [--refuse <command>[=<text>]]... [--close-on <command>]
//   --refuse answers every request of that command code with "Command KO"
//   and the text ("refused" by default); --close-on ends the connection
//   without an answer when a request of that code arrives.
// Prints "port <n>" (a port the system chose) and, per connection <c>:
//   "request <c> <command> <compressed> <data size> <text>" for each request,
//   "end <c> <document bytes> <file>" when the connection ends; the data of
//   the Windows printer's documents are kept in <folder>/job-<c>.prn.
// It ends when its standard input closes.
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "ProtocolFrames.h"

namespace {

// The protocol's limits: the data of one frame, and what a receiver accepts
// behind a header.
const uint32_t kMaxData = 0x40000;
const uint32_t kMaxWire = 0x46666;
const uint32_t kFlagCompressed = 0x1;
const int32_t kCommandKO = 0;
const int32_t kCommandOK = 1;

std::mutex g_outputLock;
std::atomic<int> g_connections{0};
std::string g_dir;
std::map<int32_t, std::string> g_refusals;
int32_t g_closeOn = -1;

void Say(const std::string& line)
{
    std::lock_guard<std::mutex> guard(g_outputLock);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// What one connection has open on the far side of the protocol.
struct Session {
    int number = 0;
    int socket = -1;
    std::string printer;
    bool docStarted = false;
    FILE* document = nullptr;
    long long documentBytes = 0;
    std::string documentPath;
};

// A handler's answer: none for the data frames, which are not acknowledged.
struct Answer {
    bool reply;
    bool ok;
    std::string text;
};

Answer Ok(const std::string& text = "") { return {true, true, text}; }
Answer Ko(const std::string& text) { return {true, false, text}; }
Answer NoReply() { return {false, false, ""}; }

Answer OpenWinPrinter(Session& session, const std::string& text)
{
    // "<printer>|<user>"
    session.printer = text.substr(0, text.find('|'));
    if (session.printer.empty())
        return Ko("No printer name");
    return Ok();
}

Answer StartDocWinPrinter(Session& session, const std::string&)
{
    if (session.printer.empty())
        return Ko("No printer opened");
    if (!session.document)
        session.document = std::fopen(session.documentPath.c_str(), "wb");
    session.docStarted = true;
    return Ok();
}

Answer WriteWinPrinter(Session& session, const std::string& data)
{
    // A write outside a document is lost, as it would be on the service.
    if (session.docStarted && session.document) {
        std::fwrite(data.data(), 1, data.size(), session.document);
        session.documentBytes += (long long)data.size();
    }
    return NoReply();
}

Answer EndDocWinPrinter(Session& session, const std::string&)
{
    if (!session.docStarted)
        return Ko("No document started");
    session.docStarted = false;
    if (session.document)
        std::fflush(session.document);
    return Ok();
}

Answer CloseWinPrinter(Session& session, const std::string&)
{
    if (session.printer.empty())
        return Ko("No printer opened");
    session.printer.clear();
    return Ok();
}

typedef Answer (*Handler)(Session&, const std::string&);

// The requests served, by command code; a request of another code is refused.
const std::map<int32_t, Handler> kHandlers = {
    {30, OpenWinPrinter}, {31, CloseWinPrinter}, {32, StartDocWinPrinter},
    {33, EndDocWinPrinter}, {34, WriteWinPrinter},
};

// The frame's data, inflated when it says so; false for a frame that breaks
// the protocol's limits or does not inflate to its announced size.
bool ReadFrame(int socket, Header& header, std::string& data)
{
    if (!ReadAll(socket, &header, sizeof header))
        return false;
    if (header.wireSize > kMaxWire || header.dataSize > kMaxData)
        return false;
    std::string wire(header.wireSize, '\0');
    if (!ReadAll(socket, wire.data(), wire.size()))
        return false;
    if (!(header.flags & kFlagCompressed)) {
        data = wire;
        return true;
    }
    data.assign(header.dataSize, '\0');
    uLongf size = data.size();
    if (uncompress(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(wire.data()),
                   wire.size()) != Z_OK || size != header.dataSize)
        return false;
    return true;
}

void Serve(int socket)
{
    Session session;
    session.number = ++g_connections;
    session.socket = socket;
    session.documentPath = g_dir + "/job-" + std::to_string(session.number) + ".prn";
    Header header;
    std::string data;
    while (ReadFrame(socket, header, data)) {
        const int32_t command = header.command;
        // Requests carry zero-terminated texts; data frames are shown by size only.
        const std::string text = command == 34 ? std::string() : std::string(data.c_str());
        Say("request " + std::to_string(session.number) + " " + std::to_string(command) + " " +
            std::to_string(header.flags & kFlagCompressed ? 1 : 0) + " " + std::to_string(data.size()) + " " + text);
        if (command == g_closeOn)
            break;
        auto refusal = g_refusals.find(command);
        if (refusal != g_refusals.end()) {
            SendTextFrame(socket, kCommandKO, refusal->second);
            continue;
        }
        auto handler = kHandlers.find(command);
        Answer answer = handler == kHandlers.end() ? Ko("Unknown command") : handler->second(session, data);
        if (answer.reply)
            SendTextFrame(socket, answer.ok ? kCommandOK : kCommandKO, answer.text);
    }
    close(socket);
    if (session.document)
        std::fclose(session.document);
    Say("end " + std::to_string(session.number) + " " + std::to_string(session.documentBytes) + " " +
        session.documentPath);
}

bool ParseCommand(const char* text, int32_t& command)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end)
        return false;
    command = int32_t(value);
    return true;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: qvprintservice --dir <folder> [--refuse <command>[=<text>]]... [--close-on <command>]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--dir" && i + 1 < argc) {
            g_dir = argv[++i];
        } else if (argument == "--refuse" && i + 1 < argc) {
            std::string value = argv[++i];
            const size_t equal = value.find('=');
            int32_t command;
            if (!ParseCommand(value.substr(0, equal).c_str(), command))
                return Usage();
            g_refusals[command] = equal == std::string::npos ? "refused" : value.substr(equal + 1);
        } else if (argument == "--close-on" && i + 1 < argc) {
            if (!ParseCommand(argv[++i], g_closeOn))
                return Usage();
        } else {
            return Usage();
        }
    }
    if (g_dir.empty())
        return Usage();
    int port = 0;
    int listener = ListenOnLoopback(0, port);
    if (listener < 0) {
        std::fprintf(stderr, "qvprintservice: cannot listen: %s\n", std::strerror(errno));
        return 1;
    }
    Say("port " + std::to_string(port));
    std::vector<std::thread> connections;
    AcceptUntilInputEnds(listener, [&](int connection) { connections.emplace_back(Serve, connection); });
    // Connections still open are dropped with the process.
    for (std::thread& connection : connections)
        connection.detach();
    std::fflush(stdout);
    _exit(0);
}
