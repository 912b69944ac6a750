// Another process of the debug log tests: appends numbered lines to the log
// named by its first argument, tagged with its second, as many as the third.
#include <cstdlib>

#include "base/DebugLog.h"

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    DebugLog& log = GetDebugLog();
    log.SetFileName(argv[1]);
    const int count = std::atoi(argv[3]);
    const CStdStr padding(60, '.');
    for (int i = 0; i < count; ++i)
        log << argv[2] << " " << i << " " << padding << std::endl;
    return 0;
}
