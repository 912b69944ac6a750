#pragma once
// A fontconfig configuration of a test's own: small TrueType files of the
// families it names (testing/make_font_config.py), which the platform's font
// enumeration of this process lists from the object's making until it goes;
// then the configuration the process had before is loaded again, so no
// later case sees the removed fonts. Text drawn meanwhile keeps the fonts it
// was drawn in: a family the drawing asks for by name (the dialogs' "Arial",
// "Times New Roman", "Courier New") is no family to name here, and text
// drawn without the host's fonts keeps whichever font stood in.
#include <optional>
#include <string>
#include <vector>

#include "HostTempDir.h"

class FontConfiguration
{
public:
    struct Options {
        int count = 0;                 // families "<prefix> 0001" onwards besides those named
        std::string prefix = "Quorvane Family";
        bool withHostFonts = false;    // the host's configuration besides
    };

    explicit FontConfiguration(const std::vector<std::string>& families);
    FontConfiguration(const std::vector<std::string>& families, const Options& options);
    ~FontConfiguration();
    FontConfiguration(const FontConfiguration&) = delete;
    FontConfiguration& operator=(const FontConfiguration&) = delete;

    // Empty when the configuration is in use, else why it is not.
    const std::string& Error() const { return m_error; }
    // Its fonts.conf.
    std::string File() const { return m_folder.File("fonts.conf"); }

private:
    HostTempDir m_folder;
    std::optional<std::string> m_previous;
    std::string m_error;
    bool m_inUse = false;
};
