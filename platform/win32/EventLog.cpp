// Stands in for the event log of Windows: one Application log per machine
// folder, kept as a journal file with one record per line. Sources are not
// looked up in the registry and message files are never read.
#include "platform/win32/EventLog.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Machine.h"
#include "platform/win32/MachineFiles.h"

namespace {

// Turns event reports into lines of tab-separated text and reads them back as records. A source
// handle holds nothing but its name; ReportEventA checks its arguments, builds the whole line in
// memory and hands it to WriteRecord. QvReadEventLog splits each line at its tabs first and
// unescapes the text fields afterwards. Both must agree on the order: time, process id, source,
// type, category, event id, data in hex, then the strings.
class EventSource : public QvHandleObject
{
public:
    explicit EventSource(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

std::string JournalPath()
{
    return QvMachineDir() + "/eventlog/Application.log";
}

// Fields are separated by tabs and records by line feeds; escaping both (and
// the escape character) keeps a text from forging a field or a record.
void AppendEscaped(std::string& line, const std::string& text)
{
    for (char c : text) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c; break;
        }
    }
}

// Undoes AppendEscaped in one pass from the left, so a doubled backslash followed by t gives a
// backslash and a t, not a tab.
std::string Unescape(const std::string& field)
{
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        // A lone backslash at the end of a field has nothing to escape and is kept.
        if (field[i] != '\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        char next = field[++i];
        text += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return text;
}

std::vector<std::string> SplitFields(const std::string& line)
{
    // Starting with one empty field makes n tabs give n + 1 fields, so empty ones, such as a
    // report without data, keep their place.
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

bool IsLocalComputer(LPCSTR server)
{
    if (!server || !*server)
        return true;
    // Leading backslashes are dropped, so \\HOST and HOST name the same computer.
    while (*server == '\\')
        ++server;
    return ::strcasecmp(server, QvComputerName().c_str()) == 0;
}

bool WriteRecord(const std::string& line)
{
    QvMachinePrivateFolder("eventlog");
    // One write of the whole record to a file opened for appending: records of
    // concurrent processes land one after the other, never mixed.
    return QvWritePrivateFile(JournalPath(), line, true);
}

} // namespace

extern "C" HANDLE WINAPI RegisterEventSourceA(LPCSTR uncServerName, LPCSTR sourceName)
{
    if (!sourceName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    if (!IsLocalComputer(uncServerName)) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return NULL;
    }
    return QvNewHandle(std::make_shared<EventSource>(sourceName));
}

extern "C" BOOL WINAPI DeregisterEventSource(HANDLE eventLog)
{
    // Checked first because CloseHandle is not limited to event sources: a handle of another kind
    // must be refused here, not closed.
    if (!QvHandleAs<EventSource>(eventLog))
        return FALSE;
    return CloseHandle(eventLog);
}

extern "C" BOOL WINAPI ReportEventA(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID, WORD numStrings,
                                    DWORD dataSize, LPCSTR* strings, LPVOID rawData)
{
    std::shared_ptr<EventSource> source = QvHandleAs<EventSource>(eventLog);
    if (!source)
        return FALSE;
    if ((numStrings > 0 && !strings) || (dataSize > 0 && !rawData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // All strings are checked before the line is built, so a NULL among them leaves no record
    // behind.
    for (WORD i = 0; i < numStrings; ++i) {
        if (!strings[i]) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    char head[96];
    // The two halves of the time are joined into one decimal number: high 1 and low 2 give
    // 4294967298. The reader splits it again the same way.
    std::snprintf(head, sizeof(head), "%llu\t%ld\t",
                  ((unsigned long long)now.dwHighDateTime << 32) | now.dwLowDateTime, (long)::getpid());
    std::string line = head;
    AppendEscaped(line, source->Name());
    // The leading tab ends the source field and the last one opens the data field, which is
    // therefore present even when dataSize is 0.
    std::snprintf(head, sizeof(head), "\t%u\t%u\t%u\t", (unsigned)type, (unsigned)category, (unsigned)eventId);
    line += head;
    const BYTE* data = (const BYTE*)rawData;
    for (DWORD i = 0; i < dataSize; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof(hex), "%02X", data[i]);
        line += hex;
    }
    // Each string brings its own tab, so no strings add no field, while one empty string adds an
    // empty field and is read back as such.
    for (WORD i = 0; i < numStrings; ++i) {
        line += '\t';
        AppendEscaped(line, strings[i]);
    }
    line += '\n';
    if (!WriteRecord(line))
        return FALSE;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

std::vector<QvEventRecord> QvReadEventLog()
{
    std::vector<QvEventRecord> records;
    // If the journal cannot be opened, the first getline fails and the result is empty, with no
    // error reported.
    std::ifstream journal(JournalPath(), std::ios::binary);
    std::string line;
    while (std::getline(journal, line)) {
        std::vector<std::string> fields = SplitFields(line);
        // Every report writes seven fixed fields before its strings; a line with fewer is skipped
        // and reading goes on.
        if (fields.size() < 7)
            continue;
        QvEventRecord record;
        unsigned long long ticks = std::strtoull(fields[0].c_str(), NULL, 10);
        record.time.dwLowDateTime = (DWORD)ticks;
        record.time.dwHighDateTime = (DWORD)(ticks >> 32);
        record.processId = (DWORD)std::strtoul(fields[1].c_str(), NULL, 10);
        record.source = Unescape(fields[2]);
        record.type = (WORD)std::strtoul(fields[3].c_str(), NULL, 10);
        record.category = (WORD)std::strtoul(fields[4].c_str(), NULL, 10);
        record.eventId = (DWORD)std::strtoul(fields[5].c_str(), NULL, 10);
        // Two hex digits make one byte, so 0AFF gives 0x0A and 0xFF; an odd digit at the end is
        // ignored.
        for (size_t i = 0; i + 1 < fields[6].size(); i += 2)
            record.data.push_back((BYTE)std::strtoul(fields[6].substr(i, 2).c_str(), NULL, 16));
        for (size_t i = 7; i < fields.size(); ++i)
            record.strings.push_back(Unescape(fields[i]));
        records.push_back(std::move(record));
    }
    return records;
}
