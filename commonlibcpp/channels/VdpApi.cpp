/*
 * Binds the bridge's exported functions to one set of file-local pointers and forwards the class's
 * static calls to the single Library record. A constructed object starts that library and its
 * destructor cleans up, so every CVdpApi object works through the same pointers. The typed getters
 * run through the queries inherited from CSessionApi, with LogQuery as this binding's hook into
 * them.
 */
#include "VdpApi.h"

#include "foundation/ErrorText.h"
#include "logging/LogIf.h"

namespace {

// Starts with null pointers. Functions holds the addresses of its fields and Library a reference
// to it, so it has to be defined before both.
TSessionFunctions Session;

// Each slot is an untyped pointer, so the compiler can't notice a name paired with the wrong
// field: check both columns when editing a row.
const TLibraryFunction Functions[] = {
    {"VDP_FreeMemory", &Session.FreeMemory, TRUE},
    {"VDP_VirtualChannelOpen", &Session.VirtualChannelOpen, TRUE},
    {"VDP_VirtualChannelClose", &Session.VirtualChannelClose, TRUE},
    {"VDP_VirtualChannelRead", &Session.VirtualChannelRead, TRUE},
    {"VDP_VirtualChannelWrite", &Session.VirtualChannelWrite, TRUE},
    {"VDP_VirtualChannelPurgeInput", &Session.VirtualChannelPurgeInput, TRUE},
    {"VDP_VirtualChannelPurgeOutput", &Session.VirtualChannelPurgeOutput, TRUE},
    {"VDP_VirtualChannelQuery", &Session.VirtualChannelQuery, TRUE},
    {"VDP_QuerySessionInformationA", &Session.QuerySessionInformation, TRUE},
};

// Initialized by position, so the values must follow the member order of TSessionLibrary; module
// and counter keep their defaults, nullptr and 0. The count comes from the array, 9 here, and
// follows when a row is added.
TSessionLibrary Library = {ESessionProduct::VMware, "CVdpApi", "vdp_rdpvcbridge.dll", "qorlog.common.VdpApi",
                           Functions, int(sizeof(Functions) / sizeof(Functions[0])), Session};

} // namespace

CVdpApi::CVdpApi() : CSessionApi(Library)
{
    Startup();
}

CVdpApi::~CVdpApi()
{
    Cleanup();
}

BOOL CVdpApi::Startup()
{
    return Library.Startup();
}

void CVdpApi::Cleanup()
{
    Library.Cleanup();
}

BOOL CVdpApi::IsLoaded()
{
    return Library.IsLoaded();
}

BOOL CVdpApi::GetCurrentSessionId(DWORD& sessionId)
{
    return Library.GetCurrentSessionId(sessionId);
}

// The server handle is logged as a constant 0, because this binding has no server to open.
void CVdpApi::LogQuery(DWORD sessionId, DWORD infoClass)
{
    QV_LOG(Library.Log(), LogLevelDebug, "Querying session information (hServer:%u,sessionId:%u,type:%u)...", 0u,
           sessionId, infoClass);
}

BOOL CVdpApi::GetClientProtocolType(WORD& type, DWORD sessionId)
{
    CLogger& log = Library.Log();
    QV_LOG(log, LogLevelDebug, "VdpApi::GetClientProtocolType...");
    QV_LOG(log, LogLevelDebug, "Querying session information...");
    if (!QueryWord(sessionId, WTSClientProtocolType, type)) {
        // The error text is fetched in the failure branch itself, since later calls may replace
        // the thread's last error.
        QV_LOG(log, LogLevelError, "Unable to query session information (%s)", GetLastErrorText());
        return FALSE;
    }
    QV_LOG(log, LogLevelDebug, "Query session information OK!");
    return TRUE;
}

BOOL CVdpApi::GetClientInfos(CString& name, CString& directory, DWORD& buildNumber, WORD& productId,
                             WORD& hardwareId, DWORD sessionId)
{
    // Cleared first so that a number whose query fails isn't left at the caller's old value. The
    // two texts are not cleared here.
    buildNumber = 0;
    productId = 0;
    hardwareId = 0;
    CLogger& log = Library.Log();
    if (!GetClientProductId(productId, sessionId))
        QV_LOG(log, LogLevelDebug, "VDPApi::QSI WTSClientProductId==false");
    if (!GetClientHardwareId(hardwareId, sessionId))
        QV_LOG(log, LogLevelDebug, "VDPApi::QSI WTSClientHardwareId==false");
    if (!GetClientBuildNumber(buildNumber, sessionId))
        QV_LOG(log, LogLevelDebug, "VDPApi::QSI WTSClientBuildNumber==false");
    if (!GetClientDirectory(directory, sessionId))
        QV_LOG(log, LogLevelDebug, "VDPApi::QSI WTSClientDirectory==false");
    if (!GetClientName(name, sessionId))
        QV_LOG(log, LogLevelDebug, "VDPApi::QSI WTSClientName==false");
    // Unlike CWtsApi::GetClientInfos, a failure doesn't stop the later queries, so the result says
    // nothing about which values were obtained.
    return TRUE;
}
