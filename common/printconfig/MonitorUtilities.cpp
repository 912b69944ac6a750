#include "MonitorUtilities.h"

#include "logging/LogFactory.h"
#include "logging/LogIf.h"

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
    QV_LOG(Log(), LogLevelDebug, "Loading new system calls...");
    QV_LOG(Log(), LogLevelInfo, "Not a unicode module. OpenPrinter2 won't be used");
    return TRUE;
}

BOOL FreeNewSystemCalls()
{
    return TRUE;
}
