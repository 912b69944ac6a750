/*
 * Has a script make the fonts in a temporary folder, points FONTCONFIG_FILE at their configuration
 * and makes the platform load it; the destructor puts the old value back and loads again. The
 * variable belongs to the whole process, so objects that overlap must end in reverse order.
 */
#include "FontConfiguration.h"

#include <cstdlib>

#include "platform/gdi/WinGdi.h"

namespace {

// The text as one word of the shell.
std::string Quoted(const std::string& text)
{
    // Inside single quotes only the quote itself is special to the shell, so it's becomes
    // 'it'\''s'.
    std::string quoted(1, '\'');
    for (char c : text) {
        if (c == '\'')
            quoted.append("'\\''");
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

int CALLBACK Nothing(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM)
{
    // Zero stops the enumeration at the first font; starting it is enough.
    return 0;
}

// The enumeration loads the configuration FONTCONFIG_FILE names now.
void LoadNamedConfiguration()
{
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTA all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(dc, &all, Nothing, 0, 0);
    DeleteDC(dc);
}

} // namespace

FontConfiguration::FontConfiguration(const std::vector<std::string>& families)
    : FontConfiguration(families, Options())
{
}

FontConfiguration::FontConfiguration(const std::vector<std::string>& families, const Options& options)
{
    if (m_folder.Path().empty()) {
        m_error = "no temporary folder";
        return;
    }
    std::string command("/usr/bin/python3 " QV_FONT_CONFIG_SCRIPT " ");
    command.append(Quoted(m_folder.Path()));
    if (options.withHostFonts)
        command.append(" --host");
    if (options.count)
        command.append(" --count ")
            .append(std::to_string(options.count))
            .append(" --prefix ")
            .append(Quoted(options.prefix));
    for (const std::string& family : families)
        command.append(" ").append(Quoted(family));
    if (std::system(command.c_str()) != 0) {
        m_error.assign("the fonts could not be made: ").append(command);
        return;
    }
    // Copied, because setenv may invalidate the pointer. An unset variable stays distinct from an
    // empty one.
    if (const char* previous = std::getenv("FONTCONFIG_FILE"))
        m_previous = previous;
    setenv("FONTCONFIG_FILE", File().c_str(), 1);
    m_inUse = true;
    LoadNamedConfiguration();
}

FontConfiguration::~FontConfiguration()
{
    if (!m_inUse)
        return;
    if (m_previous)
        setenv("FONTCONFIG_FILE", m_previous->c_str(), 1);
    else
        unsetenv("FONTCONFIG_FILE");
    // The folder is destroyed after this body, so the reload comes first.
    LoadNamedConfiguration();
}
