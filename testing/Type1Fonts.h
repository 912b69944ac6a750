#pragma once
// Type 1 fonts installed on a case's machine the way the font installer
// leaves them: one value each under HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Type 1 Installer\Type 1 Fonts",
// named after the font, whose data is the prefix "T" and its NUL, then the
// metrics file's path and the outline file's path, each ended by a NUL, and
// the NUL that ends the list (REG_MULTI_SZ). The fonts are those the build writes with
// testbed/driverpkg/make_type1_fonts.py (its opening comment tells them):
// printer font metrics made from Debian's URW base 35 fonts, whose outlines
// are Debian's .t1 files. Some paths name a file of the Windows folder's
// "Fonts" by its name alone, others are absolute: on drive C: (copies in
// C:\psfonts), rooted at a backslash or on drive Z: (the host's files
// where they are). The values and the copies are removed again at the end.
#include <string>
#include <vector>

#include "platform/win32/Types.h"

struct TType1Font
{
    std::string valueName;    // the value's name, the font's name
    std::string metricsPath;  // both as the value gives them
    std::string outlinePath;
    DWORD outlineSize = 0;    // bytes of the outline file
    // Whether the metrics file exists and is larger than its 117-byte header.
    bool metrics = false;
    // The face name as the metrics file gives it (8-bit bytes, not checked),
    // empty when the file has none inside it or no usable metrics.
    std::string faceName;
    // What the metrics give a LOGFONT of the font (all zero without
    // metrics); a character set of 200 in the file is given as 1.
    LONG weight = 0;
    BYTE italic = 0;
    BYTE underline = 0;
    BYTE strikeOut = 0;
    BYTE charSet = 0;
    BYTE pitchAndFamily = 0;
    // A font whose face name a job may not carry, or whose value name is
    // longer than 128 characters.
    bool unsafe = false;
};

class Type1Fonts
{
public:
    enum class ESet { Plain, WithUnsafe };

    // The fixture fonts; with WithUnsafe the unsafe ones too.
    explicit Type1Fonts(ESet set = ESet::Plain);
    // The fonts of a manifest written by the script into that host folder
    // (its benchmark form), all registered.
    explicit Type1Fonts(const std::string& folder);
    ~Type1Fonts();
    Type1Fonts(const Type1Fonts&) = delete;
    Type1Fonts& operator=(const Type1Fonts&) = delete;

    static constexpr const char16_t* kKeyPath =
        u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Type 1 Installer\\Type 1 Fonts";
    // The script, for a folder of another number of fonts.
    static const char* Script();

    bool Registered() const { return m_registered; }
    const std::string& Error() const { return m_error; }
    // In the order they were registered.
    const std::vector<TType1Font>& Fonts() const { return m_fonts; }
    // The font of that value name; null when none is registered.
    const TType1Font* Find(const std::string& valueName) const;

private:
    void Register(bool withUnsafe);
    bool Fail(const std::string& error);

    std::string m_folder;
    bool m_registered = false;
    bool m_createdKey = false;
    std::string m_error;
    std::vector<TType1Font> m_fonts;
    std::vector<std::string> m_copies;  // host paths
};
