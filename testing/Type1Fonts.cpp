/*
 * Registers the Type 1 fonts that a folder's fonts.txt lists and undoes this when the object goes.
 * Both constructors run Register, which takes the manifest line by line: it parses the line, puts
 * the metrics and outline files where their forms say, writes one registry value under kKeyPath
 * and records the font. The first failure ends the run with its reason in m_error. What was done
 * up to then stays recorded in m_fonts, m_copies and m_createdKey, and the destructor works from
 * these alone.
 */
#include "Type1Fonts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/registry/WinReg.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"

namespace {

// The largest value data the installer writes.
const size_t kMaxValueData = 522;
// Files of the form "drive" go here, outlines directly and metrics into the pfm subfolder.
const char kDriveFolder[] = "C:\\psfonts";

// Seven text columns, then six numbers: weight, italic, underline, strike-out, character set, and
// pitch and family.
struct TManifestLine
{
    std::string set, valueName, metricsForm, metricsFile, outlineForm, outlineFile, faceHex;
    long fields[6] = {};
};

// Wants exactly 13 tab-separated columns. An empty line has none and is refused, and getline gives
// no column after a trailing tab, so the last one cannot be left blank.
bool ParseLine(const std::string& line, TManifestLine* out)
{
    std::vector<std::string> columns;
    std::stringstream stream(line);
    for (std::string column; std::getline(stream, column, '\t');)
        columns.push_back(column);
    if (columns.size() != 13)
        return false;
    *out = TManifestLine{columns[0], columns[1], columns[2], columns[3], columns[4], columns[5], columns[6]};
    for (int i = 0; i < 6; ++i)
        out->fields[i] = std::stol(columns[7 + i]);
    return true;
}

// Two digits make a byte, so "4172" gives "Ar"; an odd last digit is dropped.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string Backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string FontsFolder()
{
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows) + "\\Fonts";
}

} // namespace

Type1Fonts::Type1Fonts(ESet set) : m_folder(QV_TYPE1_FONTS_DIR)
{
    Register(set == ESet::WithUnsafe);
}

Type1Fonts::Type1Fonts(const std::string& folder) : m_folder(folder)
{
    Register(true);
}

const char* Type1Fonts::Script()
{
    return QV_TYPE1_FONTS_SCRIPT;
}

// Returns false so that a caller can keep the reason and fail in one expression.
bool Type1Fonts::Fail(const std::string& error)
{
    m_error = error;
    return false;
}

void Type1Fonts::Register(bool withUnsafe)
{
    std::ifstream manifest(m_folder + "/fonts.txt");
    if (!manifest) {
        Fail("no manifest in " + m_folder);
        return;
    }
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition)
        != ERROR_SUCCESS) {
        Fail("cannot create the Type 1 fonts key");
        return;
    }
    // Only a key made here is deleted at the end; one that was there before loses just the values
    // of these fonts.
    m_createdKey = disposition == REG_CREATED_NEW_KEY;
    bool ok = true;
    for (std::string line; ok && std::getline(manifest, line);) {
        TManifestLine entry;
        if (!ParseLine(line, &entry)) {
            ok = Fail("bad manifest line: " + line);
            break;
        }
        if (entry.set == "unsafe" && !withUnsafe)
            continue;
        TType1Font font;
        font.valueName = entry.valueName;
        font.unsafe = entry.set == "unsafe";
        font.faceName = FromHex(entry.faceHex);
        font.weight = entry.fields[0];
        font.italic = BYTE(entry.fields[1]);
        font.underline = BYTE(entry.fields[2]);
        font.strikeOut = BYTE(entry.fields[3]);
        font.charSet = BYTE(entry.fields[4]);
        font.pitchAndFamily = BYTE(entry.fields[5]);
        const std::string outlineName = std::filesystem::path(entry.outlineFile).filename().string();
        // The metrics file is relative to the folder, while the outline's path is used as it
        // stands. A "-" leaves the source empty and derives the name from the outline: "abc.pfb"
        // gives "abc.pfm".
        const std::string metricsSource = entry.metricsFile == "-" ? std::string() : m_folder + "/" + entry.metricsFile;
        const std::string metricsName =
            entry.metricsFile == "-" ? std::filesystem::path(outlineName).replace_extension(".pfm").string()
                                     : entry.metricsFile;
        // Where each file goes and how the value names it; a file named by
        // its form's folder is copied there.
        auto place = [&](const std::string& form, const std::string& source, const std::string& name,
                         const char* driveSubfolder, std::string* registered) {
            // The forms "fonts" and "drive" copy the file, the first registering its bare name and
            // the second its full path. The other two register the source where it lies and return
            // before the copy: "/x/a.pfb" becomes "\x\a.pfb" when rooted and "Z:\x\a.pfb" as
            // hostdrive. With an empty source the first two still register a path, but copy
            // nothing.
            std::string windowsPath;
            if (form == "fonts") {
                *registered = name;
                windowsPath = FontsFolder() + "\\" + name;
            } else if (form == "drive") {
                windowsPath = *registered = std::string(kDriveFolder) + driveSubfolder + "\\" + name;
            } else if (form == "rooted") {
                *registered = Backslashed(source);
                return true;
            } else if (form == "hostdrive") {
                *registered = "Z:" + Backslashed(source);
                return true;
            } else {
                return Fail("bad form " + form);
            }
            if (source.empty())
                return true;
            const std::string host = QvHostPath(windowsPath.c_str());
            std::error_code fault;
            std::filesystem::create_directories(std::filesystem::path(host).parent_path(), fault);
            if (!fault)
                std::filesystem::copy_file(source, host, std::filesystem::copy_options::overwrite_existing, fault);
            if (fault)
                return Fail("cannot copy " + source + ": " + fault.message());
            // Host paths, noted only after a successful copy, so the destructor can remove them
            // without mapping Windows paths again and leaves the sources alone.
            m_copies.push_back(host);
            return true;
        };
        if (!place(entry.metricsForm, metricsSource, metricsName, "\\pfm", &font.metricsPath)
            || !place(entry.outlineForm, entry.outlineFile, outlineName, "", &font.outlinePath)) {
            ok = false;
            break;
        }
        std::error_code fault;
        font.outlineSize = DWORD(std::filesystem::file_size(entry.outlineFile, fault));
        font.metrics = !metricsSource.empty() && std::filesystem::file_size(metricsSource, fault) > 117;
        if (fault) {
            ok = Fail("cannot size " + entry.outlineFile);
            break;
        }
        // Three strings, each closed by a null, and one more null to end the list. The nulls are
        // added as characters because a literal would be cut at its first one. Paths of 10 and 12
        // characters make 2 + 11 + 13 + 1 = 27 units, or 54 bytes; the limit of 522 bytes leaves
        // 256 characters for both paths together.
        std::u16string data = u"T";
        data += u'\0';
        data += QvUtf16(font.metricsPath) + u'\0' + QvUtf16(font.outlinePath) + u'\0' + u'\0';
        const size_t bytes = data.size() * sizeof(char16_t);
        if (bytes > kMaxValueData) {
            ok = Fail("the paths of " + font.valueName + " make " + std::to_string(bytes) + " bytes");
            break;
        }
        if (RegSetValueExW(key, QvUtf16(font.valueName).c_str(), 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE*>(data.data()), DWORD(bytes)) != ERROR_SUCCESS) {
            ok = Fail("cannot register " + font.valueName);
            break;
        }
        // Recorded only once its value is written, since the destructor deletes the value of each
        // font in this list.
        m_fonts.push_back(font);
    }
    RegCloseKey(key);
    // A manifest without lines, or with nothing but skipped unsafe ones, counts as a failure too.
    m_registered = ok && !m_fonts.empty();
    if (ok && m_fonts.empty())
        Fail("no fonts in " + m_folder);
}

Type1Fonts::~Type1Fonts()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        for (const TType1Font& font : m_fonts)
            RegDeleteValueW(key, QvUtf16(font.valueName).c_str());
        RegCloseKey(key);
    }
    if (m_createdKey)
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKeyPath);
    std::error_code ignored;
    for (const std::string& copy : m_copies)
        std::filesystem::remove(copy, ignored);
}

// The match is exact, including case, and the first of equal names wins. The pointer leads into
// m_fonts, so it must not outlive this object.
const TType1Font* Type1Fonts::Find(const std::string& valueName) const
{
    for (const TType1Font& font : m_fonts)
        if (font.valueName == valueName)
            return &font;
    return nullptr;
}
