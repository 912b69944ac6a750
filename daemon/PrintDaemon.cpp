/*
 * Runs the daemon from the command line to the accept loop. Run parses the options, reads the
 * settings and enters Serve, which builds the client and printer filters, opens the listening
 * socket, starts the announcement thread when a server and an identifier are given, and hands each
 * admitted connection to a thread of its own. Client threads share the connection counter and a
 * printer filter that no longer changes by then; the announcement thread works on its own copy of
 * the parameters. A failure in Serve leaves its text in m_lastError, which Run logs.
 */
#include "PrintDaemon.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "DaemonVersion.h"
#include "SockQuorvaneLightServer.h"
#include "foundation/DateTime.h"
#include "foundation/StringSplitter.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/LogSafeText.h"
#include "platform/win32/Conio.h"
#include "platform/win32/File.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Time.h"


namespace {

// One command line option: id picks the case in ParseOptions, 0 asks for the usage line, and -1
// marks the end of the table.
struct OptionRow {
    int id;
    LPCTSTR option;
    LPCTSTR argument;
    BOOL takesValue;
};

// Both loops over this table stop at the -1 row, so it must stay last. A new row needs a case in
// ParseOptions, and its name can make abbreviations ambiguous that worked before.
const OptionRow kOptions[] = {
    {1, "-B", "Daemonize process", FALSE},
    {3, "-port", "<listen_port>", TRUE},
    {4, "-i", "<network_interface>", TRUE},
    {5, "-qvserver", "<hostname>[,<hostname2>,...]", TRUE},
    {6, "-qvident", "<qvident>", TRUE},
    {7, "-qvinterval", "<interval (sec)>", TRUE},
    {0, "-?", "", FALSE},
    {0, "--help", "", FALSE},
    {-1, nullptr, nullptr, FALSE},
};

int DashCount(LPCTSTR text)
{
    int count = 0;
    while (text[count] == '-')
        ++count;
    return count;
}

// An argument is an option when it begins with '-', or with '/' followed by
// something other than '-'.
bool IsOption(LPCTSTR argument)
{
    // A "/" alone is no option, while a "-" alone is one; FindOption then finds it ambiguous, as
    // it begins every one-dash option.
    return argument[0] == '-' || (argument[0] == '/' && argument[1] && argument[1] != '-');
}

// The row of the option name (with its dashes), or null; ambiguous is set
// when the name begins several options.
const OptionRow* FindOption(const CString& name, bool& ambiguous)
{
    ambiguous = false;
    int dashes = DashCount(name);
    CString text = name.Mid(dashes);
    const OptionRow* found = nullptr;
    int matches = 0;
    // An exact name wins at once, even if it also begins a longer one. Otherwise the name must
    // begin exactly one row: "-qvs" finds "-qvserver", but "-qvi" begins both "-qvident" and
    // "-qvinterval" and yields null.
    for (const OptionRow* row = kOptions; row->id != -1; ++row) {
        // The number of dashes has to agree, so "--port" does not find "-port".
        if (DashCount(row->option) != dashes)
            continue;
        CString rowText = CString(row->option).Mid(dashes);
        if (rowText == text)
            return row;
        if (rowText.Left(text.GetLength()) == text) {
            found = row;
            ++matches;
        }
    }
    if (matches > 1) {
        ambiguous = true;
        return nullptr;
    }
    return found;
}

// What a connection's thread is given; the thread owns it.
struct TClientThreadParams {
    SOCKET socket;
    // Shared ownership keeps the filter alive for a thread that is still serving after Serve has
    // returned.
    std::shared_ptr<const CPrinterTargetFilter> targets;
    DWORD idleTimeout;
};

// Connections being served, against MaxConnections.
std::atomic<DWORD> g_connections{0};

// Accept failures that say the process or the system is short of something
// for a while: the daemon waits and goes on rather than end.
bool IsShortage(int error)
{
    // WSAECONNABORTED means that the client gave up while it was still waiting; the listener
    // itself is fine, so the loop must outlive this as well.
    return error == WSAEMFILE || error == WSAENOBUFS || error == WSAECONNABORTED;
}

// The leading decimal number, sign allowed; 0 when there is none.
long LeadingNumber(LPCTSTR text)
{
    return std::strtol(text, nullptr, 10);
}

// What every announcement carries: the listen address when the daemon
// listens on one, else the address the connection to the server goes out
// from, which that server can reach (the host name may resolve to a
// loopback address such as 127.0.1.1).
CString AnnouncedAddress(const IdentThreadParams& params, CSockLight& connection)
{
    if (!params.listenAddress.IsEmpty() && params.listenAddress != "0.0.0.0")
        return params.listenAddress;
    return connection.GetLocalAddress();
}

// The first IPv4 address the host name resolves to, or "[none]" when the lookup fails. It only
// feeds a debug line of IdentThread; announcements take their address from AnnouncedAddress.
CString HostNameAddress()
{
    char name[256] = "";
    if (gethostname(name, (int)sizeof name) != 0)
        return "[none]";
    struct hostent* entry = gethostbyname(name);
    if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0])
        return "[none]";
    DWORD address;
    // The list holds char pointers without a promised alignment, so the four bytes are copied
    // rather than read through a DWORD pointer.
    std::memcpy(&address, entry->h_addr_list[0], sizeof address);
    return CSockLightAddress(address).ToString();
}

} // namespace

CLogger& DaemonLog()
{
    // The reference is set up once, at the first call, and C++ guards that step against threads
    // calling at the same time.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.quorvane.quorvaned");
    return logger;
}

CPrintDaemon::CPrintDaemon(DWORD logNumber) : m_logNumber(logNumber)
{
    // Looks the logger up now, before the daemon has started a thread.
    DaemonLog();
    SetDefaults();
}

CPrintDaemon::~CPrintDaemon()
{
    Stop();
}

// Puts a fresh DaemonOptions in place, which drops whatever an earlier ParseOptions stored; the
// settings are left alone.
void CPrintDaemon::SetDefaults()
{
    m_options = DaemonOptions();
}

// Builds the line from the table, for example "[-port <listen_port>]", so a new row appears here
// without further change.
void CPrintDaemon::Usage()
{
    CString line = "Usage: quorvaned";
    for (const OptionRow* row = kOptions; row->id != -1; ++row) {
        line += " [";
        line += row->option;
        if (row->takesValue) {
            line += " ";
            line += row->argument;
        }
        line += "]";
    }
    std::printf("%s\n", (LPCTSTR)line);
    std::fflush(stdout);
}

// Takes "-name value" and "-name=value", also with a leading '/'. An argument that is no option is
// skipped silently, and of a repeated option the last value stands. Options read before a bad one
// stay stored in m_options.
CPrintDaemon::ParseResult CPrintDaemon::ParseOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        CString argument = argv[i];
        if (!IsOption(argument))
            continue;
        // The table knows only dashes, so "/port=9100" is looked up as "-port".
        if (argument[0] == '/')
            argument.SetAt(0, '-');
        int equal = argument.Find('=');
        CString name = equal < 0 ? argument : argument.Left(equal);
        bool ambiguous = false;
        const OptionRow* row = FindOption(name, ambiguous);
        CString value;
        bool bad = row == nullptr;
        if (row && equal >= 0) {
            // A flag with a value, as in "-B=1", is refused. For the others the text after '=' is
            // taken as it stands, even when it is empty or begins with a dash.
            bad = !row->takesValue;
            value = argument.Mid(equal + 1);
        } else if (row && row->takesValue) {
            // A value in an argument of its own must not look like an option: "-qvinterval -5" is
            // refused here, while "-qvinterval=-5" passes.
            bad = i + 1 >= argc || IsOption(argv[i + 1]);
            if (!bad)
                value = argv[++i];
        }
        if (bad) {
            // i still points at the option, since it moves on only for an accepted value. A known
            // option is printed by its full name, an unknown one as it was typed.
            std::printf("Invalid argument: %s\n", row ? row->option : argv[i]);
            std::fflush(stdout);
            return ParseStop;
        }
        // row cannot be null here, because a null row has set bad and returned above.
        switch (row->id) {
        case 0:
            Usage();
            return ParseStop;
        case 1: m_options.daemonize = TRUE; break;
        case 3: m_options.listenPort = value; break;
        case 4: m_options.networkInterface = value; break;
        case 5: m_options.QVServer = value; break;
        case 6: m_options.QVIdent = value; break;
        case 7: {
            long interval = LeadingNumber(value);
            // Zero, which text without a number also gives, becomes 1. A negative number wraps, -5
            // to 4294967291; IdentThread casts it back to a signed value and raises it to 1.
            m_options.QVInterval = interval == 0 ? 1 : (DWORD)interval;
            break;
        }
        }
    }
    return ParseRun;
}

void CPrintDaemon::ReportStart()
{
    QV_LOG(DaemonLog(), LogLevelInfo, "%s version %s", "quorvaned", QUORVANED_VERSION);
    QV_LOG(DaemonLog(), LogLevelDebug, "Compilation date: %s-%s", GetDaemonBuildDate(), GetDaemonBuildTime());
    QV_LOG(DaemonLog(), LogLevelDebug, "Configuration parameters:");
    QV_LOG(DaemonLog(), LogLevelDebug, "  - QVServer     : %s", (LPCTSTR)m_options.QVServer);
    QV_LOG(DaemonLog(), LogLevelDebug, "  - QVIdent      : %s", (LPCTSTR)m_options.QVIdent);
    QV_LOG(DaemonLog(), LogLevelDebug, "  - QVInterval   : %u", m_options.QVInterval);
    QV_LOG(DaemonLog(), LogLevelDebug, "  - Listen port  : %s", (LPCTSTR)m_options.listenPort);
    QV_LOG(DaemonLog(), LogLevelDebug, "  - Listen addr. : %s", (LPCTSTR)m_settings.listenAddress);
    QV_LOG(DaemonLog(), LogLevelDebug, "  - Printers     : %s", m_settings.allowedPrinters.IsEmpty()
           ? "[any but this host and link-local]"
           : (LPCTSTR)m_settings.allowedPrinters);
    QV_LOG(DaemonLog(), LogLevelDebug, "  - Max. conn.   : %u", m_settings.maxConnections);
    QV_LOG(DaemonLog(), LogLevelDebug, "  - Idle timeout : %u s", m_settings.idleTimeout);
    QV_LOG(DaemonLog(), LogLevelDebug, "  - Network int. : %s", (LPCTSTR)m_options.networkInterface);
    QV_LOG(DaemonLog(), LogLevelDebug, "  - Run as daemon: %s", m_options.daemonize ? "Yes" : "No");
}

BOOL CPrintDaemon::Run(int argc, char** argv)
{
    if (ParseOptions(argc, argv) == ParseStop)
        return FALSE;
    // The result is kept rather than acted on at once, so that the configuration is logged even
    // when reading the settings failed; Serve is then skipped.
    const BOOL settingsRead = m_settings.Read(m_lastError);
    ReportStart();
    // Set before Serve, so the closing lines of Stop are logged after a failed start too.
    m_started = TRUE;
    QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "Starting quorvaned...");
    QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "Initializing quorvaned...");
    BOOL result = settingsRead && Serve();
    if (!result && !m_lastError.IsEmpty())
        QV_LOG_CONN(DaemonLog(), LogLevelError, m_logNumber, "%s", (LPCTSTR)m_lastError);
    return result;
}

// Returns TRUE only for the space key, and FALSE with m_lastError set for a failure. Both filters
// are parsed before the socket is opened, so a bad setting ends the daemon before it listens.
// Returning does not wait for the threads started here.
BOOL CPrintDaemon::Serve()
{
    const CString& address = m_settings.listenAddress;
    CClientFilter allowed;
    if (!allowed.Parse(m_settings.allowedClients)) {
        // Dropping the bad entry would open the daemon wider than the site asked.
        m_lastError.Format("Invalid setting AllowedClients (%s)", (LPCTSTR)allowed.GetLastErrorText());
        return FALSE;
    }
    // Each client thread gets a share of this filter. It is changed only before the accept loop
    // starts, which is why the threads can read it without a lock.
    auto targets = std::make_shared<CPrinterTargetFilter>();
    if (!targets->Parse(m_settings.allowedPrinters)) {
        m_lastError.Format("Invalid setting AllowedPrinters (%s)", (LPCTSTR)targets->GetLastErrorText());
        return FALSE;
    }
    QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "Creating listening socket on '%s:%s'...", (LPCTSTR)address,
                (LPCTSTR)m_options.listenPort);
    CSockLight listener("");
    if (!listener.CreateBindListen(CSockLightAddress(address), SockLightPort(m_options.listenPort))) {
        m_lastError.Format("Unable to create listening socket on %s:%s (%s)", (LPCTSTR)address,
                           (LPCTSTR)m_options.listenPort, (LPCTSTR)listener.GetLastErrorText());
        return FALSE;
    }
    // This has to happen before SetListener and the announcement parameters take the port: with
    // port 0 the filter would not recognise the daemon's own port.
    if (SockLightPort(m_options.listenPort) == 0) {
        // The system chose the port: the logs and the announcements carry it.
        SOCKADDR_IN local = {};
        int length = (int)sizeof local;
        if (getsockname(listener.GetSocket(), (SOCKADDR*)&local, &length) == 0)
            m_options.listenPort.Format("%u", (unsigned)ntohs(local.sin_port));
    }
    QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "Now listening on '%s:%s' (socketId:%d)", (LPCTSTR)address,
                (LPCTSTR)m_options.listenPort, (int)listener.GetSocket());
    if (!allowed.IsEmpty())
        QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "Allowed clients: %s", (LPCTSTR)m_settings.allowedClients);
    if (!targets->IsEmpty())
        QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber,
                    "Allowed printers: %s", (LPCTSTR)m_settings.allowedPrinters);
    for (const CPrinterTargetFilter::TNamedTarget& named : targets->GetNamedTargets()) {
        // An unresolved name is no reason to stop. Its entry stays in the filter, so the list does
        // not become empty and the rule for an empty list does not come into force.
        if (named.addresses.empty()) {
            QV_LOG_CONN(DaemonLog(), LogLevelWarn, m_logNumber,
                        "Allowed printer '%s' does not resolve: it allows no printer.", (LPCTSTR)named.name);
            continue;
        }
        CString addresses;
        // This address hides the listening address of the same name, which is used again after the
        // loop.
        for (DWORD address : named.addresses)
            addresses += (addresses.IsEmpty() ? "" : ", ") + CSockLightAddress(address).ToString();
        QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "Allowed printer '%s' stands for %s.",
                    (LPCTSTR)named.name, (LPCTSTR)addresses);
    }
    targets->SetListener(CSockLightAddress(address).address, SockLightPort(m_options.listenPort));

    if (!m_options.QVServer.IsEmpty() && !m_options.QVIdent.IsEmpty()) {
        // The thread outlives this block, so it gets its own copy on the heap and frees it. Only
        // when no thread was created is the copy deleted here.
        IdentThreadParams* params = new IdentThreadParams;
        params->listenPort = m_options.listenPort;
        params->listenAddress = address;
        params->servers = m_options.QVServer;
        params->identifier = m_options.QVIdent;
        params->networkInterface = m_options.networkInterface;
        params->interval = m_options.QVInterval;
        // A number of its own tells the announcement lines from the daemon's in the log.
        params->logNumber = m_logNumber + 1;
        DWORD threadId = 0;
        HANDLE thread = CreateThread(NULL, 0, IdentThread, params, 0, &threadId);
        // Closing the handle does not end the thread; it only gives up the means to wait for it.
        if (thread)
            CloseHandle(thread);
        else
            delete params;
        QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "QuorvaneIdent thread id:%u has been created", threadId);
    }
    QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber,
                "Server started on %s:%s.", (LPCTSTR)address, (LPCTSTR)m_options.listenPort);
    const BOOL console = !m_options.daemonize;
    if (console) {
        QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "Hit <SPACE> key for exiting.");
        std::fflush(stdout);
    }
    BOOL shortageLogged = FALSE;
    for (;;) {
        // _getch would block without a key, so _kbhit is asked first. Any other key is read and
        // dropped. The timeout of WaitReadable below brings the loop back here when no client
        // comes.
        if (_kbhit() && _getch() == ' ') {
            QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "User asked for exiting.");
            return TRUE;
        }
        if (!listener.WaitReadable(0, 100)) {
            int error = listener.GetLastError();
            // Error 0 is taken for a plain timeout and WSAEINTR for a wait cut short by a signal;
            // both go round again, and any other error ends the daemon.
            if (error != 0 && error != WSAEINTR) {
                m_lastError.Format("Unable to select socket (%s)", std::strerror(errno));
                return FALSE;
            }
        } else {
            QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "Accepting a new client connection...");
            if (console)
                std::fflush(stdout);
            SOCKADDR_IN peer;
            SOCKET accepted = listener.Accept(peer);
            if (accepted == INVALID_SOCKET && IsShortage(listener.GetLastError())) {
                // The connection waits in the backlog meanwhile; the line is
                // written once until an accept succeeds again.
                if (!shortageLogged)
                    QV_LOG_CONN(DaemonLog(), LogLevelError, m_logNumber,
                                "Unable to accept the new connection (%s), accepting again shortly.",
                                (LPCTSTR)listener.GetLastErrorText());
                shortageLogged = TRUE;
                // The waiting connection keeps the listener readable, so without this pause the
                // loop would run at full speed until the shortage is over.
                Sleep(100);
                continue;
            }
            if (accepted == INVALID_SOCKET) {
                m_lastError.Format("Unable to accept the new connection (%s)", std::strerror(errno));
                return FALSE;
            }
            shortageLogged = FALSE;
            CString peerText = CSockLightAddress(peer.sin_addr.s_addr).ToString();
            // The address is judged before the limit, so a client that is not allowed is logged as
            // such even when the daemon is full.
            if (!allowed.IsAllowed(peer.sin_addr.s_addr)) {
                QV_LOG_CONN(DaemonLog(), LogLevelWarn, m_logNumber,
                            "Client %s refused (not in AllowedClients), connection closed.",
                            (LPCTSTR)peerText);
                // A limit of 0 means no limit. Only this loop raises the counter, so it cannot
                // grow between the test and the increment; ending threads can only lower it. With
                // a limit of 2 and two clients being served, the third is closed at once.
                closesocket(accepted);
            } else if (m_settings.maxConnections != 0 && g_connections.load() >= m_settings.maxConnections) {
                QV_LOG_CONN(DaemonLog(), LogLevelWarn, m_logNumber,
                            "Client %s refused (%u connections open, MaxConnections), connection closed.",
                            (LPCTSTR)peerText, (unsigned)g_connections.load());
                closesocket(accepted);
            } else {
                QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "Client Accepted! (socketId:%d)", (int)accepted);
                auto* block = new TClientThreadParams{accepted, targets, m_settings.idleTimeout};
                // Counted before the thread exists: a thread that ended quickly could otherwise
                // decrement first and wrap the unsigned counter from 0 to its largest value, which
                // would shut out new clients.
                ++g_connections;
                DWORD threadId = 0;
                HANDLE thread = CreateThread(NULL, 0, ClientThread, block, 0, &threadId);
                if (thread) {
                    CloseHandle(thread);
                } else {
                    // No thread to serve it: the connection would stay open and counted for good.
                    --g_connections;
                    closesocket(accepted);
                    delete block;
                }
                QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "Thread with id:%u has been created", threadId);
            }
        }
        if (console)
            std::fflush(stdout);
    }
}

// Writes the closing log lines once for each run; the flag turns a second call, such as the
// destructor's, into nothing. It ends neither Serve nor the threads.
void CPrintDaemon::Stop()
{
    if (!m_started)
        return;
    m_started = FALSE;
    QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "Stopping quorvaned...");
    QV_LOG_CONN(DaemonLog(), LogLevelInfo, m_logNumber, "Service stopped.");
}

DWORD WINAPI CPrintDaemon::ClientThread(LPVOID parameter)
{
    // Takes the block over at once, so it is freed on every way out.
    std::unique_ptr<TClientThreadParams> block(static_cast<TClientThreadParams*>(parameter));
    DWORD threadId = GetCurrentThreadId();
    // Every client thread logs under this same number; the thread id in the lines tells them
    // apart.
    const DWORD connectionNumber = 1;
    QV_LOG_CONN(DaemonLog(), LogLevelInfo, connectionNumber, "Starting a new QuorvaneD thread (id:%u)...", threadId);
    {
        // The inner scope destroys the server before the counter drops, so a place becomes free
        // only when its connection object is gone.
        CSockQuorvaneLightServer server(block->socket, "Client");
        server.SetConnectionNumber(connectionNumber);
        server.SetPrinterTargets(block->targets);
        server.SetIdleTimeout(block->idleTimeout);
        // Runs the whole session and returns at its end, so the filter and the timeout must be set
        // before.
        server.ServerMode();
        QV_LOG_CONN(DaemonLog(), LogLevelInfo, connectionNumber, "QuorvaneD thread id:%u ended.", threadId);
    }
    --g_connections;
    return 0;
}

// Servers are contacted one after the other. One that cannot be reached is logged and passed over,
// so the rest still get their announcement, and it is tried again in the next round.
void CPrintDaemon::AnnounceToServers(const IdentThreadParams& params, DWORD& connectionNumber)
{
    const DWORD n = params.logNumber;
    CStringSplitter servers(params.servers, ',');
    for (INT_PTR i = 0; i < servers.GetSize(); ++i) {
        CString part = servers.GetAt(i);
        if (part.IsEmpty())
            continue;
        QV_LOG_CONN(DaemonLog(), LogLevelInfo, n,
                    "Sending QuorvaneIdent to '%s'(host:%d) with identifier '%s'[%s] (Local listening: %s:%s)...",
                    (LPCTSTR)part, (int)(i + 1), (LPCTSTR)params.identifier, (LPCTSTR)params.identifier,
                    (LPCTSTR)params.listenAddress, (LPCTSTR)params.listenPort);
        CStringSplitter hostPort(part, ':');
        CString host = hostPort.GetAt(0);
        // An entry may name its port: "print1:5000" goes to port 5000, plain "print1" to 4558.
        CString port = hostPort.GetSize() > 1 ? hostPort.GetAt(1) : CString("4558");
        CSockQuorvaneLight connection;
        // The number moves on before the connection is tried, so a failed attempt uses one up as
        // well.
        connection.SetConnectionNumber(connectionNumber++);
        if (!connection.ConnectServer(CSockLightAddress(host), SockLightPort(port))) {
            QV_LOG_CONN(DaemonLog(), LogLevelError, n, "QuorvaneIdent : unable to connect to '%s' (%s)", (LPCTSTR)part,
                        (LPCTSTR)connection.GetSocketErrorText());
            continue;
        }
        // Asked only now because the local address is settled by connecting, and it can differ
        // from server to server when the host has several networks.
        CString address = AnnouncedAddress(params, connection);
        CString reply;
        if (connection.ZOdozeVIdent(params.identifier, address, params.listenPort, reply))
            QV_LOG_CONN(DaemonLog(), LogLevelInfo, n,
                        "QuorvaneIdent : attached port for '%s' is '%s'", (LPCTSTR)params.identifier,
                        (LPCTSTR)LogSafeText(reply));
        else
            QV_LOG_CONN(DaemonLog(), LogLevelError, n,
                        "QuorvaneIdent : unable to attach port for identifier:'%s' with '%s:%s'",
                        (LPCTSTR)params.identifier, (LPCTSTR)address, (LPCTSTR)params.listenPort);
        connection.Close();
    }
}

// Announces at once every interval seconds for as long as the process lives; the loop has no exit.
DWORD WINAPI CPrintDaemon::IdentThread(LPVOID parameter)
{
    std::unique_ptr<IdentThreadParams> params(static_cast<IdentThreadParams*>(parameter));
    const DWORD n = params->logNumber;
    CString hostAddress = HostNameAddress();
    QV_LOG_CONN(DaemonLog(), LogLevelDebug, n, "local ip addresses: '%s'", (LPCTSTR)hostAddress);
    QV_LOG_CONN(DaemonLog(), LogLevelInfo, n, "Starting QuorvaneIdent thread (id:%u)...", GetCurrentThreadId());
    CString announced = params->listenAddress != "0.0.0.0" ? params->listenAddress
                                                           : CString("[local address of each server connection]");
    QV_LOG_CONN(DaemonLog(), LogLevelInfo, n,
                "  QuorvaneServer:'%s', QuorvaneIdentifier:'%s', QVInterval:%u sec, MyIPAddress:%s[%s].",
                (LPCTSTR)params->servers, (LPCTSTR)params->identifier, params->interval, (LPCTSTR)announced,
                (LPCTSTR)params->networkInterface);
    // A negative interval would move the schedule backwards and announce at
    // every check.
    const LONG interval = (LONG)params->interval < 1 ? 1 : (LONG)params->interval;
    DWORD connectionNumber = 1;
    CDateTime next;
    next.SetToNow();
    // The first round comes three seconds after the start instead of a whole interval later.
    next += 3;
    for (;;) {
        CDateTime now;
        now.SetToNow();
        if (now >= next) {
            AnnounceToServers(*params, connectionNumber);
            // Counted from the planned time and not from now, so the length of a round does not
            // shift the schedule. Rounds that were missed follow back to back: with an interval of
            // 10 seconds and a round of 25, the next two are due at once.
            next += interval;
            QV_LOG_CONN(DaemonLog(), LogLevelInfo, n, "QuorvaneIdent : next sending for identification : %s",
                        (LPCTSTR)next.Format(0));
        }
        Sleep(100);
    }
}
