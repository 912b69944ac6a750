/*
 * Finds $NAME$ variables in a text and replaces each with a value computed at that moment.
 * ExpandSystemVariables walks the text, FindVariableEnd decides whether a dollar sign opens a
 * variable, and GetSystemVariable looks the name up, first among the folders and then among the
 * computer and language values. Nothing is cached, so each occurrence asks the system again.
 */
#include "base/SystemVariable.h"

#include "base/LanguageTable.h"
#include "base/NlsFile.h"
#include "base/SystemPath.h"
#include "base/SystemVariableNames.h"
#include "platform/win32/Locale.h"
#include "platform/win32/SystemVersion.h"

namespace {

// The computer name is asked into a buffer of this many characters.
constexpr DWORD kComputerNameSize = 16;

struct TFolderVariable {
    const char* name;
    int kind;
};

// Pairs a variable name with the path kind that answers it. A further folder variable needs only a
// row here.
const TFolderVariable kFolderVariables[] = {
    {SystemVariableNames::WindowsDrive, SystemPath::WINDOWS_DRIVE},
    {SystemVariableNames::WindowsDir, SystemPath::WINDOWS},
    {SystemVariableNames::SystemDir, SystemPath::SYSTEM},
    {SystemVariableNames::ProgramFilesDir, SystemPath::PROGRAM_FILES},
    {SystemVariableNames::SystemFontsDir, SystemPath::FONTS},
    {SystemVariableNames::TempDir, SystemPath::TEMP},
    {SystemVariableNames::CdRootDir, SystemPath::PROGRAM_PARENT},
    {SystemVariableNames::SendToDir, SystemPath::SEND_TO},
    {SystemVariableNames::DriverMultiOsDir, SystemPath::PRINTER_DRIVER_VERSION},
    {SystemVariableNames::CommonFilesDir, SystemPath::COMMON_FILES},
};

bool IsNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

CStdStr ComputerName()
{
    char buffer[kComputerNameSize] = {};
    // Counts the terminator on input, so names of up to 15 characters fit.
    DWORD size = kComputerNameSize;
    if (!GetComputerNameA(buffer, &size))
        return CStdStr();
    return CStdStr(buffer).MakeLower();
}

} // namespace

CStdStr GetSystemVariable(const CStdStr& name)
{
    for (const TFolderVariable& variable : kFolderVariables)
        if (name.CompareNoCase(variable.name) == 0)
            return SystemPath(variable.kind).GetDirectory();
    CStdStr value;
    if (name.CompareNoCase(SystemVariableNames::Language) == 0)
        value = GetNlsLanguage();
    else if (name.CompareNoCase(SystemVariableNames::ComputerName) == 0)
        value = ComputerName();
    else if (name.CompareNoCase(SystemVariableNames::HexLang) == 0)
        value.Format("0x%x", (unsigned)GetUserDefaultLangID());
    else if (name.CompareNoCase(SystemVariableNames::HlvLangCode) == 0)
        value.Format("%d", GetUserHlvLangCode());
    return value;
}

size_t FindVariableEnd(const CStdStr& text, size_t at)
{
    size_t end = at + 1;
    while (end < text.size() && IsNameCharacter(text[end]))
        ++end;
    // At least one name character is required, so "$$" opens nothing.
    return end > at + 1 && end < text.size() && text[end] == '$' ? end : CStdStr::npos;
}

CStdStr ExpandSystemVariables(const CStdStr& text)
{
    CStdStr expanded;
    size_t copied = 0;
    for (size_t at = text.find('$'); at != CStdStr::npos; at = text.find('$', at)) {
        const size_t end = FindVariableEnd(text, at);
        if (end == CStdStr::npos) {
            // Only this dollar sign is passed over, so a later one can still open a variable: in
            // C$\$TEMP_DIR$ the first stays and the second opens TEMP_DIR.
            ++at;
            continue;
        }
        expanded.append(text, copied, at - copied);
        expanded += GetSystemVariable(text.substr(at + 1, end - at - 1));
        // The closing dollar sign is used up and cannot open the next variable: in $A$B$ only $A$
        // is replaced and "B$" remains.
        copied = at = end + 1;
    }
    expanded.append(text, copied, CStdStr::npos);
    return expanded;
}
