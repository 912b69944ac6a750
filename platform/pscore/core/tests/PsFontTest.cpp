// The device fonts of a printer of the core, as GDI programs enumerate them
// on its DC: the description's *Font entries beside the host's families.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "PsCoreSupport.h"
#include "platform/gdi/WinGdi.h"
#include "platform/win32/Utf16.h"

namespace {

// These must match the font entries of QVFONTS.PPD, apart from order and repeats.
const std::vector<std::string> kDeviceFonts = {"Courier", "Courier-Bold", "Helvetica", "Times-Roman", "Symbol"};

// Each face reported, with the kinds it was reported as.
typedef std::multimap<std::string, DWORD> TReports;

// The parameter carries the address of the caller's map. Returning 1 keeps the enumeration going,
// and the last such value is what Enumerate checks. A multimap keeps a face reported twice as two
// entries, which the counts in the tests rely on.
int CALLBACK RecordA(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM param)
{
    reinterpret_cast<TReports*>(param)->emplace(font->lfFaceName, type);
    return 1;
}

int CALLBACK RecordW(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param)
{
    // Stored as UTF-8 so that wide and narrow reports can be compared with the same names.
    reinterpret_cast<TReports*>(param)->emplace(QvUtf8(reinterpret_cast<LPCWSTR>(font->lfFaceName)), type);
    return 1;
}

// An empty face asks for all families, a name for that one only. The default character set keeps
// the search from being limited to one set.
TReports Enumerate(HDC dc, const std::string& face = "", bool wide = false)
{
    TReports reports;
    if (wide) {
        LOGFONTW filter{};
        filter.lfCharSet = DEFAULT_CHARSET;
        const std::u16string name = QvUtf16(face);
        // The copy includes the terminator, so the name must be shorter than LF_FACESIZE
        // characters.
        std::memcpy(filter.lfFaceName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        EXPECT_EQ(1, EnumFontFamiliesExW(dc, &filter, RecordW, reinterpret_cast<LPARAM>(&reports), 0));
    } else {
        LOGFONTA filter{};
        filter.lfCharSet = DEFAULT_CHARSET;
        // One place is left over, and the zeroed record supplies the terminator there.
        std::strncpy(filter.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        EXPECT_EQ(1, EnumFontFamiliesExA(dc, &filter, RecordA, reinterpret_cast<LPARAM>(&reports), 0));
    }
    return reports;
}

// The host's families as a memory DC reports them.
TReports HostReports()
{
    // A memory DC made from no other DC belongs to no printer, so the core's device fonts are not
    // in its list.
    HDC screen = CreateCompatibleDC(NULL);
    EXPECT_NE(nullptr, screen);
    const TReports reports = Enumerate(screen);
    DeleteDC(screen);
    return reports;
}

TTestPrinter FontPrinter()
{
    TTestPrinter shape;
    shape.ppd = "QVFONTS.PPD";
    return shape;
}

bool IsDeviceFont(const std::string& face)
{
    return std::find(kDeviceFonts.begin(), kDeviceFonts.end(), face) != kDeviceFonts.end();
}

class PsDeviceFonts : public ::testing::TestWithParam<const char*> {};

// The driver name is any of those a printer DC of the core is made with.
TEST_P(PsDeviceFonts, AreReportedOnceEachBesideTheHostFamilies)
{
    TestPrinter printer(FontPrinter());
    HDC dc = CreateDCA(GetParam(), "PS Printer", nullptr, nullptr);
    ASSERT_NE(nullptr, dc);
    const TReports reports = Enumerate(dc);
    DeleteDC(dc);
    for (const std::string& face : kDeviceFonts) {
        EXPECT_EQ(1u, reports.count(face)) << face;
        auto found = reports.find(face);
        if (found != reports.end()) {
            EXPECT_EQ(DWORD(DEVICE_FONTTYPE), found->second) << face;
        }
    }
    const TReports host = HostReports();
    for (const auto& [face, type] : host) {
        EXPECT_EQ(1u, reports.count(face)) << face;
        auto found = reports.find(face);
        // A face that both sides have is reported as the device's, so the host's type is compared
        // only for the other faces.
        if (found != reports.end() && !IsDeviceFont(face)) {
            EXPECT_EQ(type, found->second) << face;
        }
    }
    // Counts the device fonts the host lacks. If the host has 10 families and Courier is one of
    // them, 4 are added and 14 reports are expected, so any face beyond the two lists makes the
    // test fail.
    size_t extra = 0;
    for (const std::string& face : kDeviceFonts)
        extra += host.count(face) ? 0 : 1;
    EXPECT_EQ(host.size() + extra, reports.size());
}

INSTANTIATE_TEST_SUITE_P(DriverNames, PsDeviceFonts, ::testing::Values("WINSPOOL", "PS5UI", "KQUIPLUG"));

struct TFilterCase {
    const char* face;
    bool wide;
    const char* reported;
};

// GoogleTest finds this function by its name and uses it to show the parameter readably.
void PrintTo(const TFilterCase& c, std::ostream* out)
{
    *out << c.face << (c.wide ? " (W)" : " (A)");
}

class PsDeviceFontFilter : public ::testing::TestWithParam<TFilterCase> {};

// The name is matched without regard to case, and the report has the description's spelling:
// "times-roman" must give "Times-Roman".
TEST_P(PsDeviceFontFilter, FindsTheOneFaceNamed)
{
    const TFilterCase& c = GetParam();
    TestPrinter printer(FontPrinter());
    HDC dc = CreateDCA("WINSPOOL", "PS Printer", nullptr, nullptr);
    ASSERT_NE(nullptr, dc);
    const TReports reports = Enumerate(dc, c.face, c.wide);
    DeleteDC(dc);
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(c.reported, reports.begin()->first);
    EXPECT_EQ(DWORD(DEVICE_FONTTYPE), reports.begin()->second);
}

INSTANTIATE_TEST_SUITE_P(Faces, PsDeviceFontFilter,
                         ::testing::Values(TFilterCase{"Helvetica", false, "Helvetica"},
                                           TFilterCase{"times-roman", true, "Times-Roman"},
                                           // Listed twice in the description.
                                           TFilterCase{"Courier", false, "Courier"}));

// A face the host has too is the device's, reported once.
TEST(PsDeviceFontOfHost, IsReportedOnceAsTheDevices)
{
    std::string shared;
    // Looks for a host family whose name fits into a font line of a description, so one without a
    // space, colon or slash, and which is not among the device fonts already.
    for (const auto& [face, type] : HostReports())
        if (face.find_first_of(" :/") == std::string::npos && !IsDeviceFont(face)) {
            shared = face;
            break;
        }
    // Which families exist depends on the host, so finding none skips the test instead of failing
    // it.
    if (shared.empty())
        GTEST_SKIP() << "no host family has a name a description's font can have";
    // The installation copies the description into the driver directory, so it must come before
    // the copy there is replaced.
    TestPrinter printer(FontPrinter());
    std::ifstream in(TestData("QVFONTS.PPD"), std::ios::binary);
    std::string ppd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ppd += "*Font " + shared + ": Standard \"(001.000)\" Standard ROM\n";
    // Overwrites the installed copy and leaves the test data alone. The temporary stream closes at
    // the end of the statement, so the whole file is written before the DC is made.
    std::ofstream(QvHostPath((DriverDirectory() + "\\QVFONTS.PPD").c_str()), std::ios::binary | std::ios::trunc)
        << ppd;
    HDC dc = CreateDCA("WINSPOOL", "PS Printer", nullptr, nullptr);
    ASSERT_NE(nullptr, dc);
    const TReports reports = Enumerate(dc);
    DeleteDC(dc);
    ASSERT_EQ(1u, reports.count(shared)) << shared;
    EXPECT_EQ(DWORD(DEVICE_FONTTYPE), reports.find(shared)->second);
}

}
