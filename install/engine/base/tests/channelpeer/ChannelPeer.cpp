// Another process of the channel tests, in whichever session and account it
// is started as:
//   serve [milliseconds]    serves the channel, each message handled that
//                           long, printing "got <kind> <value> <text as hex>"
//   send <kind> <value> <text>  sends one message as a client
//   hold mapping|event|mutex <name>  holds a named object of its own
// It prints "open 1" or "open 0" (or "held 1"/"held 0") once it is ready, and
// keeps what it holds until its standard input closes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "base/IpcHandler.h"
#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/FileMapping.h"
#include "platform/win32/Sync.h"

namespace {

class Peer : public IpcHandler
{
public:
    explicit Peer(int delay) : m_delay(delay) {}
    ~Peer() override { Close(); }

protected:
    bool Write(ChannelMessage& slot, int kind, const char* text, int value) override
    {
        std::memset(&slot, 0, sizeof slot);
        slot.kind = kind;
        std::snprintf(slot.text, sizeof slot.text, "%s", text);
        slot.value = value;
        return true;
    }
    bool Handle(const ChannelMessage& message) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_delay));
        std::string hex;
        for (const char* p = message.text; *p; ++p) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", (unsigned char)*p);
            hex += pair;
        }
        std::printf("got %d %d %s\n", message.kind, message.value, hex.c_str());
        std::fflush(stdout);
        return true;
    }

private:
    int m_delay;
};

void Ready(const char* word, bool ok)
{
    std::printf("%s %d\n", word, ok ? 1 : 0);
    std::fflush(stdout);
}

void UntilInputCloses()
{
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
}

HANDLE Hold(const std::string& kind, const char* name)
{
    if (kind == "mapping")
        return CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(ChannelMessage), name);
    if (kind == "event")
        return CreateEventA(NULL, FALSE, FALSE, name);
    if (kind == "mutex")
        return CreateMutexA(NULL, FALSE, name);
    return NULL;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve") {
        Peer server(argc > 2 ? std::atoi(argv[2]) : 0);
        Ready("open", server.Open(false));
        UntilInputCloses();
        return 0;
    }
    if (mode == "send" && argc == 5) {
        Peer client(0);
        Ready("open", client.Open(true));
        Ready("sent", client.Send(std::atoi(argv[2]), argv[4], std::atoi(argv[3])));
        return 0;
    }
    if (mode == "hold" && argc == 4) {
        HANDLE held = Hold(argv[2], argv[3]);
        Ready("held", held != NULL && GetLastError() != ERROR_ALREADY_EXISTS);
        UntilInputCloses();
        return 0;
    }
    return 2;
}
