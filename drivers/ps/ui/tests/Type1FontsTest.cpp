// The registered Type 1 fonts the download dialog's cases list, read back
// the way the dialog reads them: the values of the installer's key, each
// path resolved by the installer's rule through the machine's files, the
// metrics at the offsets printer font metrics give them. A fixture that
// drifted from that form would let those cases pass on what the dialog
// never meets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Utf16.h"
#include "testing/Type1Fonts.h"

namespace {

// The Windows folder's "\Fonts\" unless the path is absolute.
std::string Resolved(const std::string& path)
{
    if ((!path.empty() && path[0] == '\\') || (path.size() > 1 && path[1] == ':'))
        return path;
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows) + "\\Fonts\\" + path;
}

// The file's bytes through the machine's files; false when it does not open.
bool ReadWhole(const std::string& path, std::string* bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bytes->assign(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    const BOOL ok = ReadFile(file, bytes->data(), DWORD(bytes->size()), &read, nullptr) && read == bytes->size();
    CloseHandle(file);
    return ok;
}

// One registered value as the dialog's enumeration finds it.
struct TValue
{
    std::string name;
    std::vector<std::string> strings;  // the prefix, the metrics path, the outline path
    DWORD bytes = 0;
};

std::vector<TValue> RegisteredValues()
{
    std::vector<TValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Type1Fonts::kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        char16_t name[16384];
        BYTE data[2048];
        DWORD nameLength = 16384, dataSize = sizeof(data), type = 0;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        TValue value{QvUtf8(name, int(nameLength)), {}, dataSize};
        const char16_t* text = reinterpret_cast<const char16_t*>(data);
        for (size_t at = 0, units = dataSize / 2; at < units && value.strings.size() < 3;) {
            const size_t length = std::char_traits<char16_t>::length(text + at);
            value.strings.push_back(QvUtf8(text + at, int(length)));
            at += length + 1;
        }
        values.push_back(value);
    }
    RegCloseKey(key);
    return values;
}

unsigned Byte(const std::string& file, size_t at)
{
    return (unsigned char)file[at];
}

unsigned Word(const std::string& file, size_t at)
{
    return Byte(file, at) | Byte(file, at + 1) << 8;
}

unsigned Dword(const std::string& file, size_t at)
{
    return Word(file, at) | Word(file, at + 2) << 16;
}

// What the fonts' metrics are, from their fonts' own descriptions:
// proportional fonts have the low pitch bit set, as printer font metrics
// write it.
struct TMetricsCase
{
    const char* valueName;
    const char* faceName;  // null: no face name inside the file
    unsigned weight, italic, charSetInFile, pitchAndFamily;
};
const TMetricsCase kMetricsCases[] = {
    {"Nimbus Sans", "Nimbus Sans", 400, 0, 0, 0x21},
    {"Nimbus Sans Bold Italic", "Nimbus Sans", 700, 1, 0, 0x21},
    {"Nimbus Mono PS Regular", "Nimbus Mono PS", 400, 0, 0, 0x30},
    {"Nimbus Roman Italic", "Nimbus Roman", 400, 1, 0, 0x11},
    {"Standard Symbols PS", "Standard Symbols PS", 400, 0, 2, 0x51},
    {"Z003 Medium Italic", "Z003", 500, 1, 200, 0x41},
    {"Nimbus Sans Quoted", "Nimbus \"Sans\"", 700, 0, 0, 0x21},
    {"Nimbus Sans Accented", "Nimbus Sans \xc9" "dition", 400, 1, 0, 0x21},
    {"Nimbus Sans Narrow Outside", nullptr, 400, 1, 0, 0x21},
    {"Nimbus Sans Narrow Unended", nullptr, 700, 0, 0, 0x21},
};

} // namespace

TEST(Type1Fonts, ValuesNameFilesThatHoldTheMetricsAtTheirOffsets)
{
    {
        Type1Fonts fonts(Type1Fonts::ESet::WithUnsafe);
        ASSERT_TRUE(fonts.Registered()) << fonts.Error();
        ASSERT_EQ(13u, fonts.Fonts().size());
        const std::vector<TValue> values = RegisteredValues();
        ASSERT_EQ(fonts.Fonts().size(), values.size());
        bool absolute = false, relative = false;
        for (const TValue& value : values) {
            SCOPED_TRACE(value.name);
            const TType1Font* font = fonts.Find(value.name);
            ASSERT_NE(nullptr, font);
            EXPECT_TRUE(value.name.size() <= 128 || font->unsafe);
            EXPECT_LE(value.bytes, 522u);
            ASSERT_EQ(3u, value.strings.size());
            EXPECT_EQ(1u, value.strings[0].size());
            EXPECT_EQ(font->metricsPath, value.strings[1]);
            EXPECT_EQ(font->outlinePath, value.strings[2]);
            (Resolved(value.strings[2]) == value.strings[2] ? absolute : relative) = true;
            std::string outline, metrics;
            ASSERT_TRUE(ReadWhole(Resolved(value.strings[2]), &outline)) << value.strings[2];
            EXPECT_EQ(font->outlineSize, outline.size());
            EXPECT_EQ(0u, outline.compare(0, 2, "%!")) << "not an outline";
            const bool opens = ReadWhole(Resolved(value.strings[1]), &metrics);
            EXPECT_EQ(value.name != "P052 Roman", opens) << value.strings[1];
            EXPECT_EQ(font->metrics, metrics.size() > 117);
            if (opens && metrics.size() >= 117) {
                EXPECT_EQ(metrics.size(), Dword(metrics, 2)) << "the size field";
            }
        }
        EXPECT_TRUE(absolute && relative);
        // The file that ends with its header names a face inside it, so a
        // reader that took 117 bytes for enough would show one.
        std::string small;
        ASSERT_TRUE(ReadWhole(Resolved(fonts.Find("D050000L")->metricsPath), &small));
        ASSERT_EQ(117u, small.size());
        EXPECT_STREQ("D050000L", small.c_str() + Dword(small, 105));
        for (const TMetricsCase& c : kMetricsCases) {
            SCOPED_TRACE(c.valueName);
            const TType1Font* font = fonts.Find(c.valueName);
            ASSERT_NE(nullptr, font);
            std::string file;
            ASSERT_TRUE(ReadWhole(Resolved(font->metricsPath), &file));
            EXPECT_EQ(c.italic, Byte(file, 80));
            EXPECT_EQ(0u, Byte(file, 81));
            EXPECT_EQ(0u, Byte(file, 82));
            EXPECT_EQ(c.weight, Word(file, 83));
            EXPECT_EQ(c.charSetInFile, Byte(file, 85));
            EXPECT_EQ(c.pitchAndFamily, Byte(file, 90));
            const size_t face = Dword(file, 105);
            const bool inside = face < file.size() && file.find('\0', face) != std::string::npos;
            EXPECT_EQ(c.faceName != nullptr, inside);
            EXPECT_EQ(c.faceName ? std::string(c.faceName) : std::string(), font->faceName);
            if (c.faceName && inside) {
                EXPECT_EQ(std::string(c.faceName), file.c_str() + face);
            }
            EXPECT_EQ(LONG(c.weight), font->weight);
            EXPECT_EQ(c.italic, font->italic);
            EXPECT_EQ(c.charSetInFile == 200 ? 1u : c.charSetInFile, font->charSet);
            EXPECT_EQ(c.pitchAndFamily, font->pitchAndFamily);
        }
    }
    // Gone again with the fixture, files and all.
    EXPECT_TRUE(RegisteredValues().empty());
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, Type1Fonts::kKeyPath, 0, KEY_READ, &key));
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string copy = std::string(windows) + "\\Fonts\\NimbusSans-Regular.t1";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(copy.c_str()));
}
