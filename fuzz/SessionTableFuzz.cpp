// The session table of the machine folder as the session libraries read it,
// whatever wrote it. What callers rely on: no session has the id that stands
// for the current one, ids are unique, and a table read back after writing it
// gives the same sessions.
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/wts/internal/SessionTable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<TQvSession> sessions;
    if (!QvParseSessionTable(std::string((const char*)data, size), &sessions)) {
        QvFuzzExpect(sessions.empty(), "a text that is no table gives no sessions");
        return 0;
    }
    std::set<DWORD> ids;
    for (const TQvSession& s : sessions) {
        QvFuzzExpect(s.id != WTS_CURRENT_SESSION, "no session has the current session's id");
        QvFuzzExpect(ids.insert(s.id).second, "session ids are unique");
    }
    std::vector<TQvSession> again;
    QvFuzzExpect(QvParseSessionTable(QvFormatSessionTable(sessions), &again), "a written table reads back");
    QvFuzzExpect(again.size() == sessions.size(), "a written table keeps every session");
    for (size_t i = 0; i < again.size() && i < sessions.size(); ++i) {
        QvFuzzExpect(again[i].id == sessions[i].id && again[i].user == sessions[i].user
                         && again[i].clientName == sessions[i].clientName && again[i].state == sessions[i].state
                         && again[i].clientAddress == sessions[i].clientAddress,
                     "a written table keeps what each session holds");
    }
    return 0;
}
