// The string splitter on one text as the protocol's replies, settings and
// command lines give it. The input's first byte picks the options (bit 0 a
// separator string instead of a character, bit 1 keep the separators, bit 2
// trim, bit 3 '%' and bit 4 '"' as the quote character), the next the
// separator or the length (0 to 3) of the separator string that follows, then
// the text. Untrimmed tokens give the text back: joined by the separator, or
// one after the other when they keep it.
#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "foundation/StringSplitter.h"
#include "logging/LogLevel.h"

namespace {

// Every token as the callers take them, one index past the end included.
void Read(const CStringSplitter& splitter, const CString& text, const CString& separator, BOOL keep, BOOL trim)
{
    TCHAR buffer[16];
    for (INT_PTR i = 0; i <= splitter.GetSize(); ++i) {
        splitter.GetAt(i);
        splitter.GetAt(i, buffer, sizeof buffer);
    }
    if (splitter.GetSize() > 0)
        splitter.Find(splitter.GetAt(0), TRUE, 3);
    if (trim)
        return;
    CString joined;
    for (INT_PTR i = 0; i < splitter.GetSize(); ++i) {
        if (i > 0 && !keep)
            joined += separator;
        joined += splitter.GetAt(i);
    }
    QvFuzzExpect(joined == text, "the tokens make up the text");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const BYTE options = data[0];
    const BOOL keep = (options & 2) != 0;
    const BOOL trim = (options & 4) != 0;
    const TCHAR quote = (options & 8) ? '%' : (options & 16) ? '"' : 0;
    std::string separator;
    std::string text;
    if (options & 1) {
        const size_t length = std::min<size_t>(data[1] % 4, size - 2);
        separator.assign((const char*)data + 2, length);
        text.assign((const char*)data + 2 + length, size - 2 - length);
    } else {
        separator.assign(1, (char)data[1]);
        text.assign((const char*)data + 2, size - 2);
    }
    // Texts and separators end at their first zero, as C strings do; a
    // separator of zero cuts nothing.
    const CString whole(text.c_str());
    const CString cut(separator.c_str());
    if (options & 1)
        Read(CStringSplitter(text.c_str(), separator.c_str(), keep, trim, quote), whole, cut, keep, trim);
    else
        Read(CStringSplitter(text.c_str(), separator[0], keep, trim, quote), whole, cut, keep, trim);
    return 0;
}
