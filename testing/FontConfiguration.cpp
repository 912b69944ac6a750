#include "FontConfiguration.h"

#include <cstdlib>

#include "platform/gdi/WinGdi.h"

namespace {

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int CALLBACK Nothing(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM)
{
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
    std::string command = "/usr/bin/python3 " QV_FONT_CONFIG_SCRIPT " " + Quoted(m_folder.Path());
    if (options.withHostFonts)
        command += " --host";
    if (options.count)
        command += " --count " + std::to_string(options.count) + " --prefix " + Quoted(options.prefix);
    for (const std::string& family : families)
        command += " " + Quoted(family);
    if (std::system(command.c_str()) != 0) {
        m_error = "the fonts could not be made: " + command;
        return;
    }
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
    LoadNamedConfiguration();
}
