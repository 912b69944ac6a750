// Loads the logging configuration as a program does, by its own file's name
// and the search rules, and prints the file it took and the root's priority.
#include <cstdio>

#include "logging/LogFactory.h"

int main()
{
    CString error;
    const BOOL loaded = CLogFactory::Get().LoadConfiguration(
        "QvProbe", "<logger:configuration><root><priority value=\"fatal\"/></root></logger:configuration>", error,
        TRUE);
    std::printf("%s\n%s\n%s\n", (LPCTSTR)CLogFactory::Get().GetConfigurationPath(),
                CLogFactory::Get().GetRootLogger().GetPriorityText(), (LPCTSTR)error);
    return loaded ? 0 : 1;
}
