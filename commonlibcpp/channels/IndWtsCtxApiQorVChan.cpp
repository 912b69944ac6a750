/*
 * Runs commands, lists and releases USB mounts and makes HTTP REST requests on the workstation.
 * Each public method builds a text or a pair of texts in the shared request record, sends it
 * through the base class and waits for the reply, which it then parses out of the shared reply
 * record. Commands and unmounts end in TakeOutcome, which turns the client's reply into a result
 * and a last error. The caller must have opened the channel first, since no method here opens or
 * closes it.
 */
#include "IndWtsCtxApiQorVChan.h"

#include <cstring>

#include "logging/LogFactory.h"
#include "logging/LogIf.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.IndWtsCtxApiQorVChan");
    return logger;
}

// One pair of records serves every object of this class, so a request has to be filled, sent and
// its reply taken before the next one is begun.
BYTE RequestRecord[ChannelHeaderSize + QvChanPayloadSize];
BYTE ReplyRecord[ChannelHeaderSize + QvChanPayloadSize];

const TChannelProtocolFormat Format = {EChannelProtocol::QvChan, ChannelMarkerQvChan, QvChanPayloadSize,
                                       RequestRecord, ReplyRecord, "$$QorVChanClientLogFile$$"};

} // namespace

CIndWtsCtxApiQorVChan::CIndWtsCtxApiQorVChan() : CIndWtsCtxApiProtocol(Format, "QVCHAN", Log())
{
}

// Reads the reply that the preceding request left in the reply record, so it must run before
// another request. Outputs passed as null are skipped, as USBUnmount does with all three.
BOOL CIndWtsCtxApiQorVChan::TakeOutcome(LPCTSTR operation, CString* result, CString* stdOut, CString* stdErr)
{
    const CString reply = ReplyText();
    QV_LOG(m_log, LogLevelDebug, "Command:%s : '%s'.", operation, (LPCTSTR)reply);
    const TCommandOutcome outcome = ParseCommandOutcome(reply);
    if (result)
        *result = outcome.Result;
    if (stdOut)
        *stdOut = outcome.StdOut;
    if (stdErr)
        *stdErr = outcome.StdErr;
    QV_LOG(m_log, LogLevelInfo, "%s returns: result:%d, stdout:%s stderr:%s", operation, outcome.ResultNumber,
           (LPCTSTR)outcome.StdOut, (LPCTSTR)outcome.StdErr);
    // The outputs above are set before this test, so a caller also gets them on a refusal. A
    // result of 2 gives FALSE, while 0 or -1 gives TRUE.
    if (outcome.ResultNumber > 0) {
        m_lastError = outcome.StdErr;
        return FALSE;
    }
    return TRUE;
}

BOOL CIndWtsCtxApiQorVChan::ExecuteCommand(LPCTSTR commandLine, LPCTSTR workingDirectory, CString& result,
                                           CString& stdOut, CString& stdErr)
{
    const size_t commandLength = strlen(commandLine), directoryLength = strlen(workingDirectory);
    // A cut command line would run something else than was asked.
    if (commandLength + directoryLength + 2 > QvChanPayloadSize)
        return Fail("Command line and working directory of %u bytes do not fit in one request",
                    unsigned(commandLength + directoryLength + 2));
    // Both texts lie back to back, each with its zero byte, which is how their ends are found:
    // "ls" and "/tmp" take 3 + 5 = 8 bytes.
    BYTE* payload = RequestPayload();
    memcpy(payload, commandLine, commandLength + 1);
    memcpy(payload + commandLength + 1, workingDirectory, directoryLength + 1);
    if (!VCWrite(ChannelCmdFileExecute, DWORD(commandLength + directoryLength + 2), TRUE))
        return FALSE;
    return TakeOutcome("ExecuteCommand", &result, &stdOut, &stdErr);
}

BOOL CIndWtsCtxApiQorVChan::USBMountEnum(int selector, UsbMountEntryArray& mounts)
{
    QV_LOG(m_log, LogLevelDebug, "Command:USBMountEnum...");
    // Emptied before sending, so a failed request leaves no mounts from an earlier call.
    mounts.RemoveAll();
    CString text;
    text.Format("%d", selector);
    if (!SendText(ChannelCmdUsbMountEnum, text))
        return FALSE;
    const CString reply = ReplyText();
    QV_LOG(m_log, LogLevelDebug, "Command:EnumUSBMount returns '%s'.", (LPCTSTR)reply);
    ParseUsbMountList(reply, mounts);
    return TRUE;
}

BOOL CIndWtsCtxApiQorVChan::USBUnmount(int selector, LPCTSTR text)
{
    QV_LOG(m_log, LogLevelDebug, "Command:USBUnmount '%s'...", text);
    CString request;
    request.Format("%d|%s", selector, text);
    if (!SendText(ChannelCmdUsbUnmount, request))
        return FALSE;
    return TakeOutcome("USBUnmount", nullptr, nullptr, nullptr);
}

BOOL CIndWtsCtxApiQorVChan::GetHttpRest(LPCTSTR request, CString& output)
{
    QV_LOG(m_log, LogLevelDebug, "Command:GETHttpRest '%s'...", request);
    CString text;
    text.Format("%s^", request);
    if (!SendText(ChannelCmdGetHttpRest, text))
        return FALSE;
    output = ReplyText();
    QV_LOG(m_log, LogLevelInfo, "GETHttpRest returns: RestOutput:%s", (LPCTSTR)output);
    return TRUE;
}
