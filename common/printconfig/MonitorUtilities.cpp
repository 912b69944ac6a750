#include "MonitorUtilities.h"

#include "logging/LogFactory.h"

namespace {
// Bound by the first LoadNewSystemCalls and kept for the process.
CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.Common.MonitorUtilities");
    return logger;
}
} // namespace

BOOL LoadNewSystemCalls()
{
    Log().Debug("Loading new system calls...");
    Log().Info("Not a unicode module. OpenPrinter2 won't be used");
    return TRUE;
}

BOOL FreeNewSystemCalls()
{
    // An 8-bit build loaded no library and kept no function.
    return TRUE;
}
