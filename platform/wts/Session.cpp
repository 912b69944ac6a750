// The session table of the stand-in machine: <machine>/wts/sessions, changed
// under an exclusive lock of <machine>/wts/sessions.lock and replaced by a
// rename, so readers in other processes see a whole table or the previous one.
#include "platform/wts/Session.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/win32/Machine.h"
#include "platform/win32/MachineFiles.h"
#include "platform/win32/Token.h"
#include "platform/win32/TokenIdentity.h"
#include "platform/wts/internal/SessionTable.h"

namespace {

// Keeps the sessions in one text file that is read afresh for each query, with no copy cached in
// the process. A change loads the whole table, edits it in memory and writes it back, all under
// one exclusive lock, so two processes cannot lose each other's edits; queries take the lock
// shared. Creating and updating check the record before they take the lock. When the code is
// loaded, a static object also uses a query to set this process's SESSIONNAME.
std::string Folder()
{
    return QvMachinePrivateFolder("wts");
}

std::string HostUser()
{
    if (passwd* pw = ::getpwuid(::geteuid()))
        return pw->pw_name;
    return std::string();
}

// Also the base for the first change: creating session 2 before a table was written stores 0, 1
// and 2. The console entry takes its state and protocol from the defaults of TQvSession.
std::vector<TQvSession> DefaultSessions()
{
    TQvSession services;
    services.id = 0;
    services.winStation = "Services";
    services.state = WTSDisconnected;
    TQvSession console;
    console.id = 1;
    console.user = HostUser();
    return {services, console};
}

// Holds the table's lock while it lives.
class TableLock
{
public:
    // Each instance opens the file itself, and flock treats separate opens as separate holders
    // even within one process. Taking a second lock while an exclusive one is held therefore
    // blocks forever, so a Change callback must not call QvGetSession or QvListSessions. A wait
    // interrupted by a signal is resumed.
    explicit TableLock(bool exclusive)
    {
        m_fd = ::open((Folder() + "/sessions.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
            }
    }
    ~TableLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    int m_fd = -1;
};

// The table as stored; the default one when none was written yet.
std::vector<TQvSession> Load()
{
    std::ifstream in(Folder() + "/sessions", std::ios::binary);
    if (!in)
        return DefaultSessions();
    std::stringstream text;
    text << in.rdbuf();
    std::vector<TQvSession> sessions;
    // Text that does not start with the expected format line counts as no table, and the next
    // successful change then replaces it.
    if (!QvParseSessionTable(text.str(), &sessions))
        return DefaultSessions();
    return sessions;
}

bool Store(std::vector<TQvSession> sessions)
{
    // Sorting a by-value copy on each write is what gives QvListSessions its order by id.
    std::sort(sessions.begin(), sessions.end(), [](const TQvSession& a, const TQvSession& b) { return a.id < b.id; });
    std::string path = Folder() + "/sessions";
    // The temporary name is fixed, so this relies on the caller holding the exclusive lock. It
    // lies in the same folder because rename replaces a file atomically only within one file
    // system.
    std::string temporary = path + ".new";
    if (!QvWritePrivateFile(temporary, QvFormatSessionTable(sessions), false))
        return false;
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

bool Valid(const TQvSession& session)
{
    // Only receives the parsed bytes; the check needs just the success of the parse.
    BYTE address[4];
    if (session.id == WTS_CURRENT_SESSION || (!session.clientAddress.empty() && !QvParseIpv4(session.clientAddress, address))
        || session.state > WTSInit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Runs change on the stored table under the lock and stores it when change
// says so; false with the last error otherwise.
bool Change(const std::function<bool(std::vector<TQvSession>&)>& change)
{
    TableLock lock(true);
    std::vector<TQvSession> sessions = Load();
    // When the callback returns false, Store is skipped and the file stays as it was; the callback
    // has set the last error by then.
    return change(sessions) && Store(sessions);
}

// Windows gives the processes of a user's logon the session's name, and a
// program started into another session gets that session's.
void SetSessionNameVariable()
{
    const DWORD sessionId = QvProcessSessionId();
    TQvSession session;
    if (sessionId != 0 && QvGetSession(sessionId, &session))
        ::setenv("SESSIONNAME", QvWinStationName(session).c_str(), 1);
    else
        ::unsetenv("SESSIONNAME");
}

// The constructor of this static object runs during load, before the program's own calls can read
// the variable.
struct SessionNameAtLoad {
    SessionNameAtLoad() { SetSessionNameVariable(); }
} g_sessionNameAtLoad;

} // namespace

bool QvCreateSession(const TQvSession& session)
{
    if (!Valid(session))
        return false;
    return Change([&](std::vector<TQvSession>& sessions) {
        for (const TQvSession& known : sessions) {
            if (known.id == session.id) {
                SetLastError(ERROR_ALREADY_EXISTS);
                return false;
            }
        }
        sessions.push_back(session);
        return true;
    });
}

// The whole record is replaced, not merged: to change one field, get the session, edit it and pass
// it back, or the other fields fall back to their defaults.
bool QvUpdateSession(const TQvSession& session)
{
    if (!Valid(session))
        return false;
    return Change([&](std::vector<TQvSession>& sessions) {
        for (TQvSession& known : sessions) {
            if (known.id == session.id) {
                known = session;
                return true;
            }
        }
        SetLastError(ERROR_CTX_WINSTATION_NOT_FOUND);
        return false;
    });
}

bool QvEndSession(DWORD sessionId)
{
    return Change([&](std::vector<TQvSession>& sessions) {
        auto found = std::find_if(sessions.begin(), sessions.end(),
                                  [&](const TQvSession& known) { return known.id == sessionId; });
        if (found == sessions.end()) {
            SetLastError(ERROR_CTX_WINSTATION_NOT_FOUND);
            return false;
        }
        // Ending the last session stores a table with only its format line. That still parses, as
        // an empty list, so the default sessions do not come back.
        sessions.erase(found);
        return true;
    });
}

bool QvGetSession(DWORD sessionId, TQvSession* session)
{
    // Resolved before the search, since no stored record can carry this id: Valid and the table
    // parser both reject it.
    if (sessionId == WTS_CURRENT_SESSION)
        sessionId = QvProcessSessionId();
    TableLock lock(false);
    for (const TQvSession& known : Load()) {
        if (known.id == sessionId) {
            *session = known;
            return true;
        }
    }
    SetLastError(ERROR_CTX_WINSTATION_NOT_FOUND);
    return false;
}

std::vector<TQvSession> QvListSessions()
{
    TableLock lock(false);
    return Load();
}

// The stored name wins over the protocol. With none stored, session 2 gives "RDP-Tcp#2" for RDP
// and "Console" for any protocol other than RDP and ICA.
std::string QvWinStationName(const TQvSession& session)
{
    if (!session.winStation.empty())
        return session.winStation;
    switch (session.protocolType) {
    case WTS_PROTOCOL_TYPE_RDP: return "RDP-Tcp#" + std::to_string(session.id);
    case WTS_PROTOCOL_TYPE_ICA: return "ICA-TCP#" + std::to_string(session.id);
    default: return "Console";
    }
}

// Uses the id from the record found, not the argument, so WTS_CURRENT_SESSION yields a token for
// the real session number.
bool QvSessionUserToken(DWORD sessionId, PHANDLE token)
{
    TQvSession session;
    if (!token || !QvGetSession(sessionId, &session))
        return false;
    if (session.user.empty()) {
        SetLastError(ERROR_NO_TOKEN);
        return false;
    }
    *token = QvCreateToken(session.user, session.id);
    return true;
}
