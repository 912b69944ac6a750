// An initialization file or the machine's locale profile, whatever its bytes:
// ANSI, UTF-8 or UTF-16, broken sequences, lines without end. What the
// profile calls rely on: names and values without blanks around them, no
// value longer than a line may be, and a locale profile whose fields are
// each valid or unset.
#include <string>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Profile.h"

namespace {

bool Trimmed(const std::string& text)
{
    const std::string blanks = " \t\r";
    return text.empty() || (blanks.find(text.front()) == std::string::npos && blanks.find(text.back()) == std::string::npos);
}

size_t Characters(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes((const char*)data, size);
    // The first byte picks the ANSI code page an unmarked file is read in.
    static const UINT kPages[] = {CP_UTF8, 1252, 932, 1251, 950};
    const UINT page = size ? kPages[data[0] % 5] : CP_UTF8;
    for (const QvProfileSection& section : QvParseProfile(bytes, page)) {
        QvFuzzExpect(Trimmed(section.name), "a section's name has no blanks around it");
        for (const auto& [key, value] : section.keys) {
            QvFuzzExpect(Trimmed(key), "a key has no blanks around it");
            QvFuzzExpect(key.find('\n') == std::string::npos && value.find('\n') == std::string::npos,
                         "a key and its value lie on one line");
            QvFuzzExpect(key.size() + value.size() <= 65536, "a line is bounded");
        }
    }
    const QvLocaleProfile profile = QvParseLocaleProfile(bytes);
    QvFuzzExpect(profile.ansiCodePage == 0 || profile.ansiCodePage == 1250 || profile.ansiCodePage == 1251
                     || profile.ansiCodePage == 1252 || profile.ansiCodePage == 932 || profile.ansiCodePage == 936
                     || profile.ansiCodePage == 949 || profile.ansiCodePage == 950,
                 "the ANSI code page is one the platform offers");
    QvFuzzExpect((!profile.decimal || Characters(*profile.decimal) <= 3)
                     && (!profile.thousand || Characters(*profile.thousand) <= 3),
                 "a separator has at most three characters");
    return 0;
}
