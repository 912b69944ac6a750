// Stands in for the driver package's install log library "HLVLOG.DLL" where
// a test must see what the driver asks the library, which the real library
// (install/engine/HlvLog) keeps nothing of: it exports the three functions
// the driver records its files and registry items with, and instead of the
// shared uninstall log it appends one line per call to hlvlog-journal.txt in
// the machine folder, which the tests read back:
//   find <edition> <flag>
//   file <component> <path>
//   registry <component> <item text>
// fields separated by tabs. Like the real library, FindLogFile answers 0.
#include <string>

#include "StandInJournal.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Types.h"

namespace {

int Journal(const std::string& line)
{
    return qvjournal::AppendLine("hlvlog-journal.txt", line) ? 1 : 0;
}

std::string Text(const char* text)
{
    return text ? text : "(null)";
}

} // namespace

extern "C" QVAPI int FindLogFile(const char* edition, int flag)
{
    Journal("find\t" + Text(edition) + "\t" + std::to_string(flag));
    return 0;
}

extern "C" QVAPI int AddFile(const char* component, const char* path)
{
    return Journal("file\t" + Text(component) + "\t" + Text(path));
}

extern "C" QVAPI int AddRegistry(const char* component, const char* item)
{
    return Journal("registry\t" + Text(component) + "\t" + Text(item));
}
