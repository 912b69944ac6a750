#pragma once
// The spooler's UTF-16 texts as the monitor's entry points take and log them.
#include <string>

#include "printconfig/WideText.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

namespace MonitorText {

// The text up to its zero; NULL gives an empty text.
inline CString FromWide(LPCWSTR text)
{
    return text ? FromWideText(text, (size_t)-1) : CString();
}

// At most maxChars UTF-16 units of the text, a surrogate pair never split.
inline CString FromWide(LPCWSTR text, size_t maxChars)
{
    return CutToWideLength(FromWide(text), maxChars);
}

inline std::u16string ToWide(LPCTSTR text)
{
    return ToWideText(CString(text ? text : ""));
}

// The text for a log line: "[N/A]" stands for a text that was not given.
inline CString OrNotGiven(LPCWSTR text)
{
    return text ? FromWide(text) : CString("[N/A]");
}

} // namespace MonitorText
