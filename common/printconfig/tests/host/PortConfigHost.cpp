// Another program of the machine using the port configuration, as the
// utility and the monitor manager do from their own processes:
//   qvportconfighost write <port> <type name> <description> <remote hosts>
//   qvportconfighost read <port>
// A read prints "type=<name> description=<text> remoteHost=<text>".
#include <cstdio>
#include <cstring>

#include "printconfig/PortConfig.h"

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "write") == 0) {
        if (!WritePortConfig(argv[2], GetPortTypeFromName(argv[3]), argv[4], 0, 0, 0, argv[5], "", 0, 0, 0, "", 0))
            return 1;
        std::printf("written\n");
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) {
        CPortConfig config;
        if (!config.Read(argv[2]))
            return 1;
        std::printf("type=%s description=%s remoteHost=%s\n", config.GetPortTypeName(),
                    (LPCTSTR)config.GetDescription(), (LPCTSTR)config.GetRemoteHost());
        return 0;
    }
    std::fprintf(stderr, "usage: %s write <port> <type> <description> <hosts> | read <port>\n", argv[0]);
    return 2;
}
