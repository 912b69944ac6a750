// A program started into a session: it says the session name its
// environment holds, "-" when it holds none.
#include <cstdio>

#include "platform/win32/Environment.h"

int main()
{
    char name[256] = "";
    if (GetEnvironmentVariableA("SESSIONNAME", name, sizeof(name)) == 0)
        std::printf("session name -\n");
    else
        std::printf("session name %s\n", name);
    return 0;
}
