// The date and time parser on a text as settings, files and the protocol's
// replies give it ("YYYY/MM/DD hh:mm:ss"), then what callers do with a parsed
// value: its counts, every format mode, the conversions and arithmetic. What
// follows a first line feed is a date picture for FormatPattern, as settings
// give one.
#include <string>

#include "FuzzSupport.h"
#include "foundation/DateTime.h"
#include "logging/LogLevel.h"

namespace {

const UINT kModes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 50, 51, 52, 53};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input((const char*)data, size);
    const size_t lineEnd = input.find('\n');
    const std::string text = input.substr(0, lineEnd);
    const std::string picture = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);

    CDateTime value(text.c_str());
    value.GetDays();
    value.GetTotalMilliseconds();
    value.GetDayOfYear();
    value.DaysInYear();
    value.DaysInMonth(value.GetMonth(), value.GetYear());
    for (BOOL full : {FALSE, TRUE}) {
        value.GetMonthName(full);
        value.GetDayName(full);
    }
    for (int language : {CDateTime::English, CDateTime::French}) {
        value.SetLanguage(language);
        for (UINT mode : kModes)
            value.Format(mode);
    }
    value.FormatPattern(picture.c_str());
    value.ToSystemTime();
    FILETIME fileTime;
    value.ToFileTime(fileTime);

    CDateTime local = value;
    local.ToLocalTime();
    CDateTime universal = value;
    universal.ToUniversalTime();
    CDateTime epoch(0);
    value.DiffSeconds(epoch);
    CDateTime later = value;
    later += 86400;
    later.SubtractSeconds(3600);
    CDateTime difference = later;
    difference.SetToDifference(value);
    (void)(value < later);
    return 0;
}
