// The remote-desktop sessions of the stand-in machine from the command line,
// as a terminal server's users log on and off: the demo opens a user's
// session with a workstation client behind it and ends it again.
//
// qvsession create <id> <user> [options]   options: --protocol console|ica|rdp,
//                                          --client-name <name>, --client-address <a.b.c.d>,
//                                          --client-product <1 Windows|81 Linux|82 Mac OS X>
// qvsession end <id>
// Exits 0 once done; else prints "failed <reason> (<error>)" and exits 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/LastError.h"
#include "platform/wts/Session.h"

namespace {

int Fail(const char* what)
{
    std::printf("failed %s (%u)\n", what, unsigned(GetLastError()));
    return 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: qvsession create <id> <user> [--protocol console|ica|rdp] [--client-name <name>] "
                         "[--client-address <a.b.c.d>] [--client-product <id>]\n"
                         "       qvsession end <id>\n");
    return 2;
}

bool ParseProtocol(const std::string& text, USHORT& protocol)
{
    if (text == "console")
        protocol = WTS_PROTOCOL_TYPE_CONSOLE;
    else if (text == "ica")
        protocol = WTS_PROTOCOL_TYPE_ICA;
    else if (text == "rdp")
        protocol = WTS_PROTOCOL_TYPE_RDP;
    else
        return false;
    return true;
}

}

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string verb = argv[1];
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0')
        return Usage();
    if (verb == "end") {
        if (argc != 3)
            return Usage();
        return QvEndSession((DWORD)id) ? 0 : Fail("ending the session");
    }
    if (verb != "create" || argc < 4)
        return Usage();
    TQvSession session;
    session.id = (DWORD)id;
    session.user = argv[3];
    session.protocolType = WTS_PROTOCOL_TYPE_ICA;
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc)
            return Usage();
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--protocol") {
            if (!ParseProtocol(value, session.protocolType))
                return Usage();
        } else if (option == "--client-name") {
            session.clientName = value;
        } else if (option == "--client-address") {
            session.clientAddress = value;
        } else if (option == "--client-product") {
            session.clientProductId = (USHORT)std::strtoul(value.c_str(), nullptr, 10);
        } else {
            return Usage();
        }
    }
    return QvCreateSession(session) ? 0 : Fail("creating the session");
}
