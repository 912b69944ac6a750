/*
 * Drives a PDF reader over DDE: a start through the shell, a conversation opened by polling until
 * the reader answers, then command strings sent as synchronous execute transactions with bounded
 * retries. The instance identifier and the conversation handle are the state the calls share; each
 * call tests them first, and zero or NULL means that step has not been done or has been undone. A
 * failing step turns its DDEML code into text and keeps it as the last error, which later failures
 * overwrite. The destructor runs the same teardown as an explicit uninitialise.
 */
#include "DdeClient.h"

#include <cstring>

#include "foundation/ErrorText.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/ShellApi.h"
#include "platform/ui/Window.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Time.h"

namespace {

// The logger is looked up on the first call and the reference kept, so nothing depends on the log
// factory during static initialisation.
CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.DdeClient");
    return logger;
}

const TCHAR kTopic[] = "control";
// Used when the path holds none of the version texts in the table below.
const TCHAR kDefaultService[] = "acroview";
// The reader (rather than the full product) names its program so.
const TCHAR kReaderProgram[] = "ACRORD32.EXE";
// A reader that has just been started needs a while to offer its service.
const DWORD kConnectMilliseconds = 30000;
// The pause between connection attempts, which keeps the polling loop from spinning.
const DWORD kConnectRetryMilliseconds = 10;
// A busy reader refuses commands for a while.
const UINT kExecuteAttempts = 11;
// Eleven refused attempts have ten of these pauses between them, so a refused command waits about
// one second besides the time its transactions take.
const DWORD kExecuteRetryMilliseconds = 100;

// The first row whose version text the path holds gives the service.
struct TReaderService {
    // Searched for anywhere in the path. The dot belongs to the match: "11.0" is found by "11.",
    // while a folder named "Win11" is not.
    LPCTSTR version;
    LPCTSTR reader;
    LPCTSTR product;
};

const TReaderService kReaderServices[] = {
    {"10.", "AcroViewR10", "AcroViewA10"}, {"11.", "AcroViewR11", "AcroViewA11"},
    {"12.", "AcroViewR12", "AcroViewA12"}, {"13.", "AcroViewR13", "AcroViewA13"},
    {"14.", "AcroViewR14", "AcroViewA14"},
};

// Codes without a row here are still reported, by number.
struct TDdeErrorText {
    UINT code;
    LPCTSTR text;
};

const TDdeErrorText kDdeErrorTexts[] = {
    {DMLERR_ADVACKTIMEOUT, "A synchronous advise transaction was not answered in time."},
    {DMLERR_BUSY, "The partner was too busy to take the transaction (DDE_FBUSY)."},
    {DMLERR_DATAACKTIMEOUT, "A synchronous data transaction was not answered in time."},
    {DMLERR_DLL_NOT_INITIALIZED,
     "A DDEML function was called before DdeInitialize, or with an instance identifier DDEML does not know."},
    {DMLERR_DLL_USAGE,
     "The instance may not do this: a monitoring instance tried a DDE transaction, or a client-only instance "
     "tried to act as a server."},
    {DMLERR_EXECACKTIMEOUT, "A synchronous execute transaction was not answered in time."},
    {DMLERR_INVALIDPARAMETER,
     "DDEML found a parameter it could not accept. Among the possible reasons:\n"
     "a data handle made for another item name than the transaction's,\n"
     "a data handle made for another clipboard format than the transaction's,\n"
     "a client's conversation handle given to a server function, or a server's to a client function,\n"
     "a data handle or string handle used after it was freed,\n"
     "one object used by several instances of the application."},
    {DMLERR_LOW_MEMORY, "A server ran so far ahead of its client that DDEML is holding a great deal of memory."},
    {DMLERR_MEMORY_ERROR, "DDEML could not allocate memory."},
    {DMLERR_NOTPROCESSED, "The partner did not carry out the transaction."},
    {DMLERR_NO_CONV_ESTABLISHED, "The client could not open a conversation."},
    {DMLERR_POKEACKTIMEOUT, "A synchronous poke transaction was not answered in time."},
    {DMLERR_POSTMSG_FAILED, "DDEML failed to post one of its own messages."},
    {DMLERR_REENTRANCY,
     "A synchronous transaction was started while another of the same instance was still running, or "
     "DdeEnableCallback was called from within a DDEML callback."},
    {DMLERR_SERVER_DIED,
     "The conversation was over before the transaction completed: the client had ended it, or the server "
     "went away."},
    {DMLERR_SYS_ERROR, "DDEML failed internally."},
    {DMLERR_UNADVACKTIMEOUT, "A request to end an advise loop was not answered in time."},
    {DMLERR_UNFOUND_QUEUE_ID,
     "DDEML does not know the transaction identifier; it is no longer valid once its XTYP_XACT_COMPLETE "
     "callback has returned."},
};

} // namespace

CDdeClient::CDdeClient(DWORD transactionTimeout) : m_transactionTimeout(transactionTimeout) {}

CDdeClient::~CDdeClient()
{
    DdeClientUninitialize();
}

// A path holding "Reader 11.0" and ending in "AcroRd32.exe" gives "AcroViewR11"; the same version
// without that program name gives "AcroViewA11". The program name is compared in upper case, so
// its spelling in the path does not matter. A null path counts as empty and gives the default
// service.
CString CDdeClient::GetServiceName(LPCTSTR readerPath)
{
    const CString path = readerPath ? readerPath : "";
    CString upper = path;
    upper.MakeUpper();
    const BOOL reader = upper.Find(kReaderProgram) >= 0;
    for (const TReaderService& service : kReaderServices)
        if (path.Find(service.version) >= 0)
            return reader ? service.reader : service.product;
    return kDefaultService;
}

CString CDdeClient::DdeErrorText(UINT code)
{
    if (code == DMLERR_NO_ERROR)
        return "No DDE Error.";
    for (const TDdeErrorText& entry : kDdeErrorTexts)
        if (entry.code == code)
            return entry.text;
    CString text;
    text.Format("DDE Error %u", code);
    return text;
}

// DDEML requires a callback even from an instance that only acts as a client; results are taken
// from the return value of each synchronous transaction instead.
HDDEDATA CALLBACK CDdeClient::DdeClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return NULL;
}

// An identifier of 0 asks DDEML for a new instance. DDEML ties the instance to the calling thread,
// so connecting, executing and disconnecting must happen on that same thread.
BOOL CDdeClient::DdeClientInitialize()
{
    const UINT error = DdeInitializeA(&m_instance, DdeClientCallback, APPCMD_CLIENTONLY, 0);
    if (error != DMLERR_NO_ERROR) {
        // The other methods take a non-zero identifier as proof of initialisation, so a failure
        // must leave 0.
        m_instance = 0;
        m_lastError.Format("Unable to initialize DDE (%s)", (LPCTSTR)DdeErrorText(error));
        QV_LOG(Log(), LogLevelDebug, "CDdeClient::DdeClientInitialize %s", (LPCTSTR)m_lastError);
        return FALSE;
    }
    return TRUE;
}

BOOL CDdeClient::DdeClientConnect(LPCTSTR readerPath)
{
    if (!m_instance) {
        m_lastError = "DDE not yet initialized";
        return FALSE;
    }
    // A reader that already runs takes the start as its own and goes on.
    const INT_PTR started = (INT_PTR)ShellExecuteA(NULL, "open", readerPath, NULL, NULL, SW_SHOWNORMAL);
    // ShellExecute reports success by a value above 32; smaller values are error codes, not
    // handles.
    if (started <= 32) {
        m_lastError.Format("Unable to execute DDE server %s (%s)", readerPath, GetSystemErrorText(GetLastError()));
        QV_LOG(Log(), LogLevelDebug, "CDdeClient::DdeClientConnect %s", (LPCTSTR)m_lastError);
        return FALSE;
    }
    const CString service = GetServiceName(readerPath);
    HSZ serviceName = DdeCreateStringHandleA(m_instance, service, CP_WINANSI);
    HSZ topicName = DdeCreateStringHandleA(m_instance, kTopic, CP_WINANSI);
    QV_LOG(Log(), LogLevelDebug, "CDdeClient::DdeClientConnect service '%s', topic '%s'", (LPCTSTR)service, kTopic);
    // The elapsed time is an unsigned difference, so it stays right when the tick count wraps:
    // from 0xFFFFFFF0 to 0x00000010 gives 32 milliseconds.
    const DWORD start = GetTickCount();
    // At least one attempt is made. The limit is checked only between attempts, so a slow
    // DdeConnect can carry the total past it.
    do {
        m_conversation = DdeConnect(m_instance, serviceName, topicName, NULL);
        if (m_conversation)
            break;
        Sleep(kConnectRetryMilliseconds);
    } while (GetTickCount() - start < kConnectMilliseconds);
    // The error is read before the string handles are freed, so that no later DDEML call can
    // replace it.
    if (!m_conversation) {
        m_lastError.Format("Unable to connect to DDE server (%s)",
                           (LPCTSTR)DdeErrorText(DdeGetLastError(m_instance)));
        QV_LOG(Log(), LogLevelDebug, "CDdeClient::DdeClientConnect %s", (LPCTSTR)m_lastError);
    }
    // Success and timeout both pass here, so the handles are released either way.
    if (serviceName)
        DdeFreeStringHandle(m_instance, serviceName);
    if (topicName)
        DdeFreeStringHandle(m_instance, topicName);
    return m_conversation != NULL;
}

// Blocks the caller until the command is accepted or one of the two counters runs out. The command
// must not be null, as its length is measured.
BOOL CDdeClient::DdeClientExecute(LPCTSTR command)
{
    if (!m_instance) {
        m_lastError = "DDE not yet initialized";
        return FALSE;
    }
    if (!m_conversation) {
        m_lastError = "DDE server not yet connected";
        return FALSE;
    }
    // A lost conversation is no refusal of the command and does not count
    // among the attempts, but it gets as many of its own, so the command ends.
    UINT refusals = 0, lostConversations = 0;
    for (;;) {
        // A new handle is needed on each pass, because DDEML takes over the one given to the
        // transaction. The size includes the terminating NUL: an 11-character command takes 12
        // bytes.
        HDDEDATA data = DdeCreateDataHandle(m_instance, (LPBYTE)command, DWORD(std::strlen(command) + 1), 0, NULL,
                                            CF_TEXT, 0);
        if (!data) {
            m_lastError.Format("Unable to alloc data handle for '%s'", command);
            return FALSE;
        }
        // The length of -1 tells DDEML that the first argument is a data handle and not a plain
        // buffer.
        const HDDEDATA done = DdeClientTransaction((LPBYTE)data, DWORD(-1), m_conversation, NULL, 0, XTYP_EXECUTE,
                                                   m_transactionTimeout, NULL);
        // The instance may still hold the error of a failed connection
        // attempt: only the transaction's result tells that the reader
        // carried the command out, and sending it again would repeat it.
        const UINT error = DdeGetLastError(m_instance);
        if (done)
            return TRUE;
        QV_LOG(Log(), LogLevelDebug, "CDdeClient::DdeClientExecute '%s': %s", command,
               (LPCTSTR)DdeErrorText(error));
        // The reference picks the counter this failure adds to. With both kinds mixed, 10 of one
        // and 11 of the other are possible, so a command is sent at most 21 times.
        UINT& attempts = error == DMLERR_NO_CONV_ESTABLISHED ? lostConversations : refusals;
        if (++attempts >= kExecuteAttempts) {
            m_lastError.Format("Unable to execute DDE transaction '%s' (%s)", command, (LPCTSTR)DdeErrorText(error));
            return FALSE;
        }
        Sleep(kExecuteRetryMilliseconds);
    }
}

BOOL CDdeClient::DdeClientDisconnect()
{
    if (!m_conversation) {
        m_lastError = "Not yet connected to DDE server";
        return FALSE;
    }
    // When this fails the conversation handle is kept, so the disconnect can be tried again.
    if (!DdeDisconnect(m_conversation)) {
        m_lastError.Format("Unable to disconnect from DDE server (%s)",
                           (LPCTSTR)DdeErrorText(DdeGetLastError(m_instance)));
        return FALSE;
    }
    // Cleared so that a later disconnect, such as the one in the teardown, does not use an ended
    // conversation.
    m_conversation = NULL;
    return TRUE;
}

// The result of the disconnect is ignored, since the instance has to end in any case. Without a
// conversation or an instance this only replaces the last error, so a caller that wants an earlier
// reason must read it before this call.
void CDdeClient::DdeClientUninitialize()
{
    DdeClientDisconnect();
    if (!m_instance) {
        m_lastError = "DDE not yet initialized";
        return;
    }
    DdeUninitialize(m_instance);
    // Back to 0, so the destructor after an explicit call does not end the instance twice, and a
    // new initialise starts afresh.
    m_instance = 0;
}
