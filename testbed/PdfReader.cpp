// Stands in for the PDF reader as its DDE server: installed as the reader's
// program, it serves the service QV_PDFREADER_SERVICE names (a real reader
// names it after its version) on the topic "control", and appends one line
// per execute to the file QV_PDFREADER_RECORD names (a host path): "ack " or
// "refused " and the command text as received. It understands
// [DocOpen("file")] (refused for a file that does not exist),
// [FilePrintTo("file","printer","driver","port")] and [DocClose("file")]
// (refused for a file it has not opened), and [AppExit()]; one execute may
// hold several commands, and refuses them as a whole when one cannot be
// parsed or carried out. A start while another copy serves the service hands
// over to that one and ends, as the reader does. It ends after
// QV_PDFREADER_IDLE_MS milliseconds (30000 by default) without a connection or
// command, on [AppExit()], or once its machine folder is gone. It leaves the
// console it was started from at once: the starter's output never waits for it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dde/Ddeml.h"
#include "platform/win32/File.h"

namespace {

struct TCommand {
    std::string name;
    std::vector<std::string> arguments;
};

struct TReader {
    std::mutex lock;
    std::condition_variable changed;
    bool quit = false;
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    HSZ topic = NULL;
    std::string record;
    std::set<std::string> openFiles;
};

TReader& Reader()
{
    static TReader reader;
    return reader;
}

std::string Lower(const std::string& text)
{
    std::string lower;
    for (char c : text)
        lower += char(std::tolower((unsigned char)c));
    return lower;
}

// "[Name("a","b")]..." into its commands; FALSE when the text is not such a list.
bool ParseCommands(const std::string& text, std::vector<TCommand>& commands)
{
    size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    };
    const auto take = [&](char c) {
        skipBlanks();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    };
    skipBlanks();
    while (at < text.size()) {
        TCommand command;
        if (!take('['))
            return false;
        skipBlanks();
        while (at < text.size() && std::isalnum((unsigned char)text[at]))
            command.name += text[at++];
        if (command.name.empty() || !take('('))
            return false;
        if (!take(')')) {
            do {
                if (!take('"'))
                    return false;
                const size_t end = text.find('"', at);
                if (end == std::string::npos)
                    return false;
                command.arguments.push_back(text.substr(at, end - at));
                at = end + 1;
            } while (take(','));
            if (!take(')'))
                return false;
        }
        if (!take(']'))
            return false;
        commands.push_back(command);
        skipBlanks();
    }
    return !commands.empty();
}

bool FileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Carries out one command; the caller holds the reader's lock.
bool Carry(TReader& reader, const TCommand& command)
{
    const std::string name = Lower(command.name);
    const size_t count = command.arguments.size();
    if (name == "appexit" && count == 0) {
        reader.quit = true;
        return true;
    }
    if (count == 0 || command.arguments[0].empty())
        return false;
    const std::string file = Lower(command.arguments[0]);
    if (name == "docopen" && count == 1) {
        if (!FileExists(command.arguments[0]))
            return false;
        reader.openFiles.insert(file);
        return true;
    }
    if (name == "fileprintto" && count == 4)
        return reader.openFiles.count(file) != 0 && !command.arguments[1].empty();
    if (name == "docclose" && count == 1)
        return reader.openFiles.erase(file) != 0;
    return false;
}

void Record(const TReader& reader, const std::string& line)
{
    if (reader.record.empty())
        return;
    const int fd = ::open(reader.record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ hsz1, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    TReader& reader = Reader();
    std::lock_guard<std::mutex> guard(reader.lock);
    reader.lastActivity = std::chrono::steady_clock::now();
    reader.changed.notify_all();
    if (type == XTYP_CONNECT)
        return reinterpret_cast<HDDEDATA>(UINT_PTR(DdeCmpStringHandles(hsz1, reader.topic) == 0));
    if (type != XTYP_EXECUTE)
        return NULL;
    std::string text(DdeGetData(data, NULL, 0, 0), '\0');
    DdeGetData(data, reinterpret_cast<LPBYTE>(text.data()), DWORD(text.size()), 0);
    text = text.c_str();
    std::vector<TCommand> commands;
    bool done = ParseCommands(text, commands);
    for (const TCommand& command : commands)
        done = done && Carry(reader, command);
    Record(reader, (done ? "ack " : "refused ") + text);
    if (reader.quit)
        reader.changed.notify_all();
    return reinterpret_cast<HDDEDATA>(UINT_PTR(done ? DDE_FACK : DDE_FNOTPROCESSED));
}

// Like a windowed program, the reader has no console of the one who started it.
void LeaveConsole()
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return;
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(null, fd);
    ::close(null);
}

bool MachineGone()
{
    const char* machine = std::getenv("QUORVANE_MACHINE_DIR");
    struct stat info;
    return machine && *machine && ::stat(machine, &info) != 0;
}

} // namespace

int main()
{
    LeaveConsole();
    const char* service = std::getenv("QV_PDFREADER_SERVICE");
    const char* record = std::getenv("QV_PDFREADER_RECORD");
    const char* idle = std::getenv("QV_PDFREADER_IDLE_MS");
    if (!service || !*service)
        return 2;
    const auto idleLimit = std::chrono::milliseconds(idle && *idle ? std::strtoul(idle, NULL, 10) : 30000);

    TReader& reader = Reader();
    DWORD instance = 0;
    if (DdeInitializeA(&instance, Callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR)
        return 3;
    HSZ serviceName = DdeCreateStringHandleA(instance, service, CP_WINANSI);
    {
        std::lock_guard<std::mutex> guard(reader.lock);
        reader.topic = DdeCreateStringHandleA(instance, "control", CP_WINANSI);
        reader.record = record ? record : "";
    }
    // The copy that already serves keeps its documents; this start ends.
    if (HCONV running = DdeConnect(instance, serviceName, reader.topic, NULL)) {
        DdeDisconnect(running);
        DdeUninitialize(instance);
        return 0;
    }
    if (!DdeNameService(instance, serviceName, NULL, DNS_REGISTER)) {
        DdeUninitialize(instance);
        return 4;
    }
    {
        std::unique_lock<std::mutex> guard(reader.lock);
        while (!reader.quit && std::chrono::steady_clock::now() - reader.lastActivity < idleLimit && !MachineGone())
            reader.changed.wait_for(guard, std::chrono::milliseconds(200));
    }
    DdeUninitialize(instance);
    return 0;
}
