// The font enumeration against fontconfig's own list of the host's families.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Utf16.h"
#include "testing/FontConfiguration.h"

namespace {

struct TSeen {
    std::string face;
    std::string style;
    DWORD type;
    BYTE charSet;
    BYTE tmCharSet;
    BYTE pitchBits;
};

int CALLBACK RecordA(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM param)
{
    const auto* full = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
    const auto* extra = reinterpret_cast<const NEWTEXTMETRICEXA*>(metrics);
    reinterpret_cast<std::vector<TSeen>*>(param)->push_back(
        TSeen{font->lfFaceName, reinterpret_cast<const char*>(full->elfStyle), type, font->lfCharSet,
              extra->ntmTm.tmCharSet, extra->ntmTm.tmPitchAndFamily});
    return 1;
}

int CALLBACK RecordW(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param)
{
    reinterpret_cast<std::vector<TSeen>*>(param)->push_back(
        TSeen{QvUtf8(reinterpret_cast<LPCWSTR>(font->lfFaceName)), "", type, font->lfCharSet, 0, 0});
    return 1;
}

int CALLBACK StopAtSecond(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM param)
{
    return ++*reinterpret_cast<int*>(param) == 2 ? 0 : 1;
}

// The families as fontconfig lists them, one line a font's families; GDI
// names each by the last.
std::set<std::string> HostFaces()
{
    std::set<std::string> faces;
    FILE* list = popen("fc-list : family | sort -u", "r");
    if (!list)
        return faces;
    char line[512];
    while (std::fgets(line, sizeof line, list)) {
        std::string families(line);
        while (!families.empty() && (families.back() == '\n' || families.back() == '\r'))
            families.pop_back();
        const size_t comma = families.rfind(',');
        if (!families.empty())
            faces.insert(comma == std::string::npos ? families : families.substr(comma + 1));
    }
    pclose(list);
    return faces;
}

std::vector<TSeen> EnumerateA(HDC dc, const char* face, BYTE charSet)
{
    LOGFONTA filter{};
    filter.lfCharSet = charSet;
    std::strncpy(filter.lfFaceName, face, LF_FACESIZE - 1);
    std::vector<TSeen> seen;
    EXPECT_EQ(1, EnumFontFamiliesExA(dc, &filter, RecordA, reinterpret_cast<LPARAM>(&seen), 0));
    return seen;
}

TEST(FontEnumeration, ReportsEveryHostFamilyOnceByItsKind)
{
    const std::set<std::string> faces = HostFaces();
    if (faces.empty())
        GTEST_SKIP() << "fc-list gives no family";
    HDC dc = CreateCompatibleDC(NULL);
    const std::vector<TSeen> seen = EnumerateA(dc, "", DEFAULT_CHARSET);
    std::set<std::string> names;
    for (const TSeen& font : seen) {
        EXPECT_TRUE(names.insert(font.face).second) << font.face << " twice";
        EXPECT_EQ(0U, font.type & DEVICE_FONTTYPE) << font.face;
        EXPECT_EQ(font.charSet, font.tmCharSet) << font.face;
        EXPECT_TRUE(font.charSet == ANSI_CHARSET || font.charSet == SYMBOL_CHARSET) << font.face;
        if (font.type & TRUETYPE_FONTTYPE) {
            EXPECT_TRUE(font.pitchBits & TMPF_TRUETYPE) << font.face;
        }
    }
    EXPECT_EQ(faces.size(), seen.size());
    EXPECT_EQ(faces, names);

    // fontconfig's metric-compatible families are outline fonts.
    const auto found = std::find_if(seen.begin(), seen.end(), [](const TSeen& font) { return font.face == "Liberation Sans"; });
    if (found != seen.end()) {
        EXPECT_EQ(DWORD(TRUETYPE_FONTTYPE), found->type);
        EXPECT_EQ("Regular", found->style);
    }
    DeleteDC(dc);
}

TEST(FontEnumeration, FiltersByFaceAndReportsTheAskedSetInBothForms)
{
    const std::set<std::string> faces = HostFaces();
    if (faces.empty())
        GTEST_SKIP() << "fc-list gives no family";
    const std::string face = *faces.begin();
    HDC dc = CreateCompatibleDC(NULL);
    std::string upper = face;
    for (char& c : upper)
        c = char(std::toupper((unsigned char)c));
    const std::vector<TSeen> one = EnumerateA(dc, upper.c_str(), ANSI_CHARSET);
    ASSERT_EQ(1U, one.size()) << "a face name chooses, in any case";
    EXPECT_EQ(face, one[0].face);
    EXPECT_EQ(ANSI_CHARSET, one[0].charSet);
    EXPECT_TRUE(EnumerateA(dc, "No Such Family", DEFAULT_CHARSET).empty());

    LOGFONTW wideFilter{};
    wideFilter.lfCharSet = DEFAULT_CHARSET;
    const std::u16string wideFace = QvUtf16(face);
    std::copy(wideFace.begin(), wideFace.end(), wideFilter.lfFaceName);
    std::vector<TSeen> wide;
    EXPECT_EQ(1, EnumFontFamiliesExW(dc, &wideFilter, RecordW, reinterpret_cast<LPARAM>(&wide), 0));
    ASSERT_EQ(1U, wide.size());
    EXPECT_EQ(face, wide[0].face);

    LOGFONTA all{};
    all.lfCharSet = DEFAULT_CHARSET;
    int calls = 0;
    if (faces.size() >= 2) {
        EXPECT_EQ(0, EnumFontFamiliesExA(dc, &all, StopAtSecond, reinterpret_cast<LPARAM>(&calls), 0));
        EXPECT_EQ(2, calls) << "a procedure's 0 stops the enumeration";
    }
    EXPECT_EQ(0, EnumFontFamiliesExA(dc, &all, nullptr, 0, 0));
    EXPECT_EQ(0, EnumFontFamiliesExA(dc, nullptr, StopAtSecond, 0, 0));
    EXPECT_EQ(0, EnumFontFamiliesExA(dc, &all, StopAtSecond, reinterpret_cast<LPARAM>(&calls), 1));
    DeleteDC(dc);
    EXPECT_EQ(0, EnumFontFamiliesExA(dc, &all, StopAtSecond, reinterpret_cast<LPARAM>(&calls), 0));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

// EnumFontFamilies lists the families of the configuration in use, each a
// TrueType family, all or one by name in either form; the configuration
// named for a while gives way to the one before.
TEST(FontEnumeration, FamiliesFollowTheNamedConfigurationInBothForms)
{
    std::vector<TSeen> wide;
    HDC dc = CreateCompatibleDC(NULL);
    {
        FontConfiguration fonts({"Quorvane Alpha", "Quorvane Beta"});
        ASSERT_EQ("", fonts.Error());
        EXPECT_EQ(1, EnumFontFamiliesW(dc, nullptr, RecordW, reinterpret_cast<LPARAM>(&wide)));
        std::vector<TSeen> narrow;
        EXPECT_EQ(1, EnumFontFamiliesA(dc, "quorvane beta", RecordA, reinterpret_cast<LPARAM>(&narrow)));
        ASSERT_EQ(1U, narrow.size());
        EXPECT_EQ("Quorvane Beta", narrow[0].face);
        EXPECT_EQ(DWORD(TRUETYPE_FONTTYPE), narrow[0].type);
        EXPECT_EQ(ANSI_CHARSET, narrow[0].charSet);
        narrow.clear();
        EXPECT_EQ(1, EnumFontFamiliesA(dc, "", RecordA, reinterpret_cast<LPARAM>(&narrow)));
        EXPECT_EQ(2U, narrow.size()) << "an empty name is every family";
        int calls = 0;
        EXPECT_EQ(0, EnumFontFamiliesA(dc, nullptr, StopAtSecond, reinterpret_cast<LPARAM>(&calls)));
    }
    std::vector<std::string> faces;
    for (const TSeen& font : wide) {
        faces.push_back(font.face);
        EXPECT_EQ(DWORD(TRUETYPE_FONTTYPE), font.type) << font.face;
    }
    EXPECT_EQ((std::vector<std::string>{"Quorvane Alpha", "Quorvane Beta"}), faces);
    std::vector<TSeen> host;
    EnumFontFamiliesW(dc, nullptr, RecordW, reinterpret_cast<LPARAM>(&host));
    EXPECT_EQ(HostFaces().size(), host.size()) << "the host's families are back";
    DeleteDC(dc);
}

} // namespace
