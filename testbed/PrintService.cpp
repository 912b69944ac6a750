// The central print service's side of the print protocol, as far as the
// programs under test need it: one request at a time per connection, each
// request handled by its row in a table of handlers, each acknowledged request
// answered "Command OK" (1) or "Command KO" (0) with a text. Connections are
// served on threads of their own and share what the service keeps.
//
// qvprintservice --dir <folder> [options]
//   --refuse <command>[=<text>]  answers every request of that command code
//                                "Command KO" with the text ("refused" by
//                                default)
//   --refuse-first <command>=<n> refuses the first n requests of that code,
//                                then serves them
//   --close-on <command>         ends the connection without an answer when a
//                                request of that code arrives
//   --reply <command>=<text>     answers that code "Command OK" with the text
//                                instead of serving it
//   --user-printers <text>       the printers-list text answered to 38
//   --printers <text>            the printers-list text answered to 39
//   --version <text>             the answer to 9 (default
//                                "4.2.0-testbed|2024/01/15 10:00:00|QVSVC-TESTBED|<up time>")
//   --json <command>=<object>    answers that JSON "command" with the object
//   --refuse-json <command>[=<msg>]  answers it {"result":false,"msg":<msg>}
//                                ("refused" by default)
//   --port-exists <name>         a port that exists from the start (repeatable)
// Requests served: the Windows printer's 30-34 (documents kept in
// <folder>/job-<c>.prn), the files 10-14 and 17-19 on <folder>/work (only
// paths under "%QUORVANESVCWORKDIR%\" or "%TEMP%\"), 9, 38, 39, the user printers 60-62,
// the archive 50-54 (files in <folder>/work/archive), the PDF print 90, and
// the JSON requests 501, each saved as <folder>/json/<NNNN>.json in arrival
// order. Other codes are answered "Command KO" "Unknown command".
// A user printer is "QV-<printer> (from <client>)" on the port given or on a
// new "QVS<session>_<n>"; removed with save, it leaves
// <folder>/work/<client>~-~<printer>~-~PrinterConfig.qvc (its record).
// What the service keeps (ports, printers, archive, PDF prints, registry
// values, server configuration) is written to <folder>/state.json after
// every change.
// Prints "port <n>" (a port the system chose) and, per connection <c>:
//   "request <c> <command> <compressed> <data size> <text>" for each request
//   (data frames with an empty text; CR and LF written "\r" and "\n"),
//   "end <c> <document bytes> <file>" when the connection ends.
// It ends when its standard input closes.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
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
#include "PrintService.h"
#include "PrintServiceState.h"
#include "ProtocolFrames.h"

namespace {

// The protocol's limits: the data of one frame, and what a receiver accepts
// behind a header.
const uint32_t kMaxWire = 0x46666;
const uint32_t kFlagCompressed = 0x1;
const int32_t kCommandKO = 0;
const int32_t kCommandOK = 1;
const int32_t kJsonRequest = 501;

struct TOptions {
    std::string dir;
    std::map<int32_t, std::string> refusals;
    std::map<int32_t, int> refuseFirst;
    int32_t closeOn = -1;
    std::map<int32_t, std::string> replies;
    std::string userPrinters;
    std::string printers;
    std::string version;
    std::map<std::string, std::string> jsonAnswers;
    std::map<std::string, std::string> jsonRefusals;
    std::vector<std::string> ports;
};

TOptions g_options;
std::mutex g_outputLock;
// Guards the counts of --refuse-first and the JSON requests' numbering.
std::mutex g_countLock;
int g_jsonRequests = 0;
std::atomic<int> g_connections{0};
const auto g_started = std::chrono::steady_clock::now();

void Say(const std::string& line)
{
    std::lock_guard<std::mutex> guard(g_outputLock);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One request per line, whatever its text holds.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (char c : text) {
        if (c == '\r')
            line += "\\r";
        else if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    return line;
}

bool IsDataFrame(int32_t command)
{
    return command == 13 || command == 34;
}

TAnswer OpenWinPrinter(TSession& session, const std::string& text)
{
    // "<printer>|<user>"
    session.printer = text.substr(0, text.find('|'));
    if (session.printer.empty())
        return Ko("No printer name");
    return Ok();
}

TAnswer StartDocWinPrinter(TSession& session, const std::string&)
{
    if (session.printer.empty())
        return Ko("No printer opened");
    if (!session.document)
        session.document = std::fopen(session.documentPath.c_str(), "wb");
    session.docStarted = true;
    return Ok();
}

TAnswer WriteWinPrinter(TSession& session, const std::string& data)
{
    // A write outside a document is lost, as it would be on the service.
    if (session.docStarted && session.document) {
        std::fwrite(data.data(), 1, data.size(), session.document);
        session.documentBytes += (long long)data.size();
    }
    return NoReply();
}

TAnswer EndDocWinPrinter(TSession& session, const std::string&)
{
    if (!session.docStarted)
        return Ko("No document started");
    session.docStarted = false;
    if (session.document)
        std::fflush(session.document);
    return Ok();
}

TAnswer CloseWinPrinter(TSession& session, const std::string&)
{
    if (session.printer.empty())
        return Ko("No printer opened");
    session.printer.clear();
    return Ok();
}

TAnswer GetVersion(TSession&, const std::string&)
{
    if (!g_options.version.empty())
        return Ok(g_options.version);
    const auto upTime = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - g_started);
    return Ok("4.2.0-testbed|2024/01/15 10:00:00|QVSVC-TESTBED|" + std::to_string(upTime.count()));
}

TAnswer GetUserPrintersList(TSession&, const std::string&)
{
    return Ok(g_options.userPrinters);
}

TAnswer GetPrintersList(TSession&, const std::string&)
{
    return Ok(g_options.printers);
}

std::string Printed(cJSON* node)
{
    char* text = cJSON_Print(node);
    const std::string printed = text ? text : "";
    cJSON_free(text);
    return printed;
}

// Kept as it came, refused or not, for the test to read.
void SaveJsonRequest(const std::string& text)
{
    int number;
    {
        std::lock_guard<std::mutex> guard(g_countLock);
        number = ++g_jsonRequests;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/json/%04d.json", number);
    WriteHostFile(g_options.dir + name, text);
}

TAnswer JsonRequest(TSession&, const std::string& text)
{
    cJSON* request = cJSON_Parse(text.c_str());
    cJSON* reply = nullptr;
    if (!cJSON_IsObject(request)) {
        reply = cJSON_CreateObject();
        cJSON_AddFalseToObject(reply, "result");
        cJSON_AddStringToObject(reply, "msg", "Invalid JSON request");
    } else {
        const cJSON* item = cJSON_GetObjectItem(request, "command");
        const std::string command = cJSON_IsString(item) ? item->valuestring : "";
        auto answer = g_options.jsonAnswers.find(command);
        auto refusal = g_options.jsonRefusals.find(command);
        if (answer != g_options.jsonAnswers.end()) {
            reply = cJSON_Parse(answer->second.c_str());
        } else if (refusal != g_options.jsonRefusals.end()) {
            reply = cJSON_CreateObject();
            cJSON_AddFalseToObject(reply, "result");
            cJSON_AddStringToObject(reply, "msg", refusal->second.c_str());
        } else {
            reply = AnswerJsonCommand(command, request);
        }
    }
    cJSON_Delete(request);
    const std::string answer = Printed(reply);
    cJSON_Delete(reply);
    return Ok(answer);
}

typedef TAnswer (*Handler)(TSession&, const std::string&);

// The requests served, by command code; a request of another code is refused.
const std::map<int32_t, Handler> kHandlers = {
    {9, GetVersion},
    {10, CreateWorkFile},
    {11, OpenWorkFile},
    {12, CloseWorkFileRequest},
    {13, WriteWorkFile},
    {14, ReadWorkFile},
    {17, MoveWorkFile},
    {18, DeleteWorkFile},
    {19, CopyWorkFile},
    {30, OpenWinPrinter},
    {31, CloseWinPrinter},
    {32, StartDocWinPrinter},
    {33, EndDocWinPrinter},
    {34, WriteWinPrinter},
    {38, GetUserPrintersList},
    {39, GetPrintersList},
    {50, GetArchiveFileName},
    {51, SaveArchiveFileInfos},
    {52, GetArchivedFile},
    {53, GetArchivedFiles},
    {54, DeleteArchivedFile},
    {60, CreateUserPrinter},
    {61, DestroyUserPrinters},
    {62, DestroyUserPrinter},
    {90, PrintPdfFile},
    {kJsonRequest, JsonRequest},
};

// The frame's data, inflated when it says so; false for a frame that breaks
// the protocol's limits or does not inflate to its announced size.
bool ReadFrame(int socket, Header& header, std::string& data)
{
    if (!ReadAll(socket, &header, sizeof header))
        return false;
    if (header.wireSize > kMaxWire || header.dataSize > kMaxFrameData)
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

// A reply of data as they are, compressed as the service sends its data.
void SendDataFrame(int socket, int32_t command, const std::string& data)
{
    Header header = {0, 0, 0, uint32_t(data.size()), uint32_t(data.size()), command};
    std::string payload = data;
    if (!data.empty()) {
        uLongf size = compressBound(data.size());
        payload.assign(size, '\0');
        if (compress2(reinterpret_cast<Bytef*>(payload.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                      data.size(), Z_DEFAULT_COMPRESSION) == Z_OK) {
            payload.resize(size);
            header.flags = kFlagCompressed;
            header.wireSize = uint32_t(size);
        } else {
            payload = data;
        }
    }
    std::string frame(reinterpret_cast<const char*>(&header), sizeof header);
    frame += payload;
    send(socket, frame.data(), frame.size(), MSG_NOSIGNAL);
}

// Whether this request of the code is one of the first ones to refuse.
bool RefusedFirst(int32_t command)
{
    std::lock_guard<std::mutex> guard(g_countLock);
    auto count = g_options.refuseFirst.find(command);
    if (count == g_options.refuseFirst.end() || count->second <= 0)
        return false;
    --count->second;
    return true;
}

TAnswer Answer(TSession& session, int32_t command, const std::string& data)
{
    auto refusal = g_options.refusals.find(command);
    if (refusal != g_options.refusals.end())
        return Ko(refusal->second);
    if (RefusedFirst(command))
        return Ko("refused");
    auto reply = g_options.replies.find(command);
    if (reply != g_options.replies.end())
        return Ok(reply->second);
    auto handler = kHandlers.find(command);
    if (handler == kHandlers.end())
        return Ko("Unknown command");
    // Requests carry zero-terminated texts; the data frames are data.
    return handler->second(session, IsDataFrame(command) ? data : std::string(data.c_str()));
}

void Serve(int socket)
{
    TSession session;
    session.number = ++g_connections;
    session.documentPath = g_options.dir + "/job-" + std::to_string(session.number) + ".prn";
    Header header;
    std::string data;
    while (ReadFrame(socket, header, data)) {
        const int32_t command = header.command;
        const std::string text = IsDataFrame(command) ? std::string() : std::string(data.c_str());
        Say("request " + std::to_string(session.number) + " " + std::to_string(command) + " " +
            std::to_string(header.flags & kFlagCompressed ? 1 : 0) + " " + std::to_string(data.size()) + " " +
            OneLine(text));
        if (command == kJsonRequest)
            SaveJsonRequest(text);
        if (command == g_options.closeOn)
            break;
        const TAnswer answer = Answer(session, command, data);
        if (!answer.reply)
            continue;
        if (answer.binary)
            SendDataFrame(socket, answer.ok ? kCommandOK : kCommandKO, answer.data);
        else
            SendTextFrame(socket, answer.ok ? kCommandOK : kCommandKO, answer.data);
    }
    close(socket);
    CloseWorkFile(session);
    if (session.document)
        std::fclose(session.document);
    Say("end " + std::to_string(session.number) + " " + std::to_string(session.documentBytes) + " " +
        session.documentPath);
}

bool ParseCommand(const std::string& text, int32_t& command)
{
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end)
        return false;
    command = int32_t(value);
    return true;
}

// "<command>=<value>", the value required or not.
bool ParseCommandValue(const std::string& argument, bool valueRequired, int32_t& command, std::string& value,
                       const char* defaultValue)
{
    const size_t equal = argument.find('=');
    if (equal == std::string::npos && valueRequired)
        return false;
    value = equal == std::string::npos ? defaultValue : argument.substr(equal + 1);
    return ParseCommand(argument.substr(0, equal), command);
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: qvprintservice --dir <folder> [--refuse <command>[=<text>]]... "
                 "[--refuse-first <command>=<n>]... [--close-on <command>] [--reply <command>=<text>]... "
                 "[--user-printers <text>] [--printers <text>] [--version <text>] [--json <command>=<object>]... "
                 "[--refuse-json <command>[=<msg>]]... [--port-exists <name>]...\n");
    return 2;
}

bool ParseOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return false;
        const std::string argument = argv[++i];
        int32_t command = 0;
        std::string value;
        if (option == "--dir") {
            g_options.dir = argument;
        } else if (option == "--refuse") {
            if (!ParseCommandValue(argument, false, command, value, "refused"))
                return false;
            g_options.refusals[command] = value;
        } else if (option == "--refuse-first") {
            if (!ParseCommandValue(argument, true, command, value, "") || value.empty())
                return false;
            g_options.refuseFirst[command] = std::atoi(value.c_str());
        } else if (option == "--close-on") {
            if (!ParseCommand(argument, g_options.closeOn))
                return false;
        } else if (option == "--reply") {
            if (!ParseCommandValue(argument, true, command, value, ""))
                return false;
            g_options.replies[command] = value;
        } else if (option == "--user-printers") {
            g_options.userPrinters = argument;
        } else if (option == "--printers") {
            g_options.printers = argument;
        } else if (option == "--version") {
            g_options.version = argument;
        } else if (option == "--json" || option == "--refuse-json") {
            const size_t equal = argument.find('=');
            const std::string name = argument.substr(0, equal);
            value = equal == std::string::npos ? "" : argument.substr(equal + 1);
            if (option == "--refuse-json") {
                g_options.jsonRefusals[name] = equal == std::string::npos ? "refused" : value;
                continue;
            }
            cJSON* object = cJSON_Parse(value.c_str());
            const bool valid = cJSON_IsObject(object);
            cJSON_Delete(object);
            if (!valid)
                return false;
            g_options.jsonAnswers[name] = value;
        } else if (option == "--port-exists") {
            g_options.ports.push_back(argument);
        } else {
            return false;
        }
    }
    return !g_options.dir.empty();
}

// The service's folders and its state at start: the ports asked for and the
// default server configuration.
void PrepareState()
{
    for (const char* folder : {"/work", "/work/archive", "/json"})
        mkdir((g_options.dir + folder).c_str(), 0700);
    TServiceState& state = ServiceState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.dir = g_options.dir;
    for (const std::string& name : g_options.ports) {
        TServicePort port;
        port.name = name;
        state.ports.push_back(port);
    }
    state.serverConfig = cJSON_CreateObject();
    cJSON* version = cJSON_AddObjectToObject(state.serverConfig, "serverVersion");
    TSession none;
    const std::string versionText = GetVersion(none, "").data;
    cJSON_AddStringToObject(version, "version", versionText.substr(0, versionText.find('|')).c_str());
    cJSON_AddTrueToObject(state.serverConfig, "QuorvaneMonitorInstalled");
    cJSON_AddTrueToObject(state.serverConfig, "QuorvaneSInstalled");
    cJSON_AddFalseToObject(state.serverConfig, "QuorvaneThinInstalled");
    cJSON_AddFalseToObject(state.serverConfig, "QuorvaneArchiveInstalled");
    cJSON_AddFalseToObject(state.serverConfig, "QuorvaneDInstalled");
    state.Save();
}

} // namespace

int main(int argc, char** argv)
{
    if (!ParseOptions(argc, argv))
        return Usage();
    PrepareState();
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
