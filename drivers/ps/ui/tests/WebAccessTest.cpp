// Whether the maker's web services are offered: the service's settings and
// configuration file, and the printer's manufacturer that names the service.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "DriverPrinterTest.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "ui/UiData.h"
#include "ui/WebAccess.h"

namespace {

// The web access settings of a service and the printer's manufacturer, against
// whether the service is supported and the web page offered.
struct TWebCase {
    // Becomes the suffix of the test's name through the generator at the end of the table, so it
    // must be unique and hold only letters, digits and underscores.
    const char* label;
    const char* service;            // the key under Web_Access, null for none
    // Only the exact text "1" counts as support in the table: "0", "11" and a value that is not
    // there are all refused.
    const char* isSupported;        // null: no value
    // A named file that is missing leaves the service on. A present one switches it off only with
    // WEB_SUPPORT=0 under [CONFIGURE]; the same line under [OTHER] changes nothing.
    const char* configuration;      // the file's text, null: no file named; "-": named but missing
    const char16_t* manufacturer;   // null: no printer data
    BOOL supported;                 // IsEcommSupported of the service
    // What IsWebPageSupported answers for the printer. It differs from the field above when the
    // printer's manufacturer does not lead to the service that was set up.
    BOOL page;
};

// Joins the fixture that supplies m_printer with one row of the table for each test.
class WebAccess : public DriverPrinterTest, public ::testing::WithParamInterface<TWebCase>
{
};

// Builds the registry key, the file and the printer data of one row, then asks both functions. The
// first is given the service's name directly, the second has to find it through the printer's
// manufacturer.
TEST_P(WebAccess, IsOfferedWhenTheServiceSupportsItAndItsFileDoesNotSwitchItOff)
{
    const TWebCase& c = GetParam();
    if (c.service) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                                                 (std::string("SOFTWARE\\Hallvik\\Web_Access\\") + c.service).c_str(),
                                                 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        // The stored length counts the terminating zero, so "1" is written as two bytes.
        if (c.isSupported)
            RegSetValueExA(key, "IsSupported", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.isSupported),
                           DWORD(std::strlen(c.isSupported) + 1));
        if (c.configuration) {
            const std::string path = "C:\\Hallvik\\web.ini";
            // For "-" the file is not written but the value below still is, which gives a path
            // that leads nowhere.
            if (std::string(c.configuration) != "-") {
                // A stream does not create folders, so the parent has to exist before the file is
                // opened.
                std::filesystem::create_directories(std::filesystem::path(QvHostPath(path.c_str())).parent_path());
                // The temporary stream is closed at the end of this statement, so the text is on
                // disk before anything reads it.
                std::ofstream(QvHostPath(path.c_str())) << c.configuration;
            }
            RegSetValueExA(key, "ConfigurationFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           DWORD(path.size() + 1));
        }
        RegCloseKey(key);
    }
    if (c.manufacturer) {
        const std::u16string text = c.manufacturer;
        // The size is in bytes and includes the terminator: "Acme" gives (4 + 1) * 2 = 10, and the
        // empty manufacturer still stores 2.
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printer, u"Manufacturer", REG_SZ, (LPBYTE)text.c_str(),
                                                        DWORD((text.size() + 1) * sizeof(char16_t))));
    }
    // Without a service the question is about "Nobody", a key this test never creates.
    const std::string service = c.service ? c.service : "Nobody";
    // The service "Hallvik" is asked for by an empty name, which has to lead to the key "Hallvik"
    // just as an empty manufacturer does for the page.
    EXPECT_EQ(c.supported, IsEcommSupported(QvUtf16(service == "Hallvik" ? "" : service).c_str()));
    EXPECT_EQ(c.page, IsWebPageSupported(m_printer));
}

// 85 characters before the terminator, so it does not fit into eighty.
const char16_t kLongMaker[] = u"Maker with a name much longer than the eighty characters the page reads of it at most";

// Each row changes little against "supported", so a failure points to one rule. The last rows keep
// the service on and vary only the manufacturer, which is why their two expected answers can
// differ.
INSTANTIATE_TEST_SUITE_P(
    Services, WebAccess,
    ::testing::Values(
        TWebCase{"noService", nullptr, nullptr, nullptr, u"Acme", FALSE, FALSE},
        TWebCase{"supported", "Acme", "1", nullptr, u"Acme", TRUE, TRUE},
        TWebCase{"notSupported", "Acme", "0", nullptr, u"Acme", FALSE, FALSE},
        TWebCase{"noIsSupported", "Acme", nullptr, nullptr, u"Acme", FALSE, FALSE},
        TWebCase{"longerText", "Acme", "11", nullptr, u"Acme", FALSE, FALSE},
        TWebCase{"fileMissing", "Acme", "1", "-", u"Acme", TRUE, TRUE},
        TWebCase{"fileSwitchesOff", "Acme", "1", "[CONFIGURE]\nWEB_SUPPORT=0\n", u"Acme", FALSE, FALSE},
        TWebCase{"fileSwitchesOn", "Acme", "1", "[CONFIGURE]\nWEB_SUPPORT=1\n", u"Acme", TRUE, TRUE},
        TWebCase{"fileOfOtherSection", "Acme", "1", "[OTHER]\nWEB_SUPPORT=0\n", u"Acme", TRUE, TRUE},
        TWebCase{"otherManufacturer", "Acme", "1", nullptr, u"Zeta", TRUE, FALSE},
        TWebCase{"noManufacturer", "Acme", "1", nullptr, nullptr, TRUE, FALSE},
        TWebCase{"emptyManufacturerIsHallvik", "Hallvik", "1", nullptr, u"", TRUE, TRUE},
        TWebCase{"manufacturerTooLong", "Acme", "1", nullptr, kLongMaker, TRUE, FALSE}),
    [](const auto& info) { return std::string(info.param.label); });

// What the flags read of a service's settings and what its writes leave,
// with the install log's record of the key and each value written.
TEST_F(DriverPrinterTest, WebAccessSettingsAreReadWrittenAndLogged)
{
    const std::string key = "SOFTWARE\\Hallvik\\Web_Access\\Acme";
    UiData uiData = {};
    uiData.printer = m_printer;
    EcommRegData settings = {};
    // The size of the literal includes its terminator: 15 characters and the zero make 32 bytes.
    std::memcpy(settings.configurationFile, u"C:\\Web\\acme.ini", sizeof(u"C:\\Web\\acme.ini"));
    settings.isSupported[0] = u'1';
    settings.isSupported[1] = u'9';   // the terminator the text may lack
    // The key does not exist yet. The write has to fail without creating it, and the journal has
    // to stay empty.
    EXPECT_EQ(ECOMM_FAILED, SetRegEcomm(ECOMM_SUPPORTED, &settings, u"Acme", &uiData)) << "never created";
    EXPECT_EQ(std::vector<std::string>{}, TakeJournal());

    HKEY handle = nullptr;
    // Only the key is created, with no values, so whatever is read further down was put there by
    // SetRegEcomm.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &handle, nullptr));
    RegCloseKey(handle);
    struct TWriteCase {
        DWORD flags;
        std::vector<std::string> logged;
    };
    // A journal line that names the key; the line of a written value is the same with a comma and
    // the value's name after it.
    const std::string item = "registry\tDrivers\thklm, \"" + key + "\"";
    // The last row writes no value, yet the key is still logged. It also leaves the values of the
    // earlier rows in place for the reads that follow.
    for (const TWriteCase& c : {TWriteCase{ECOMM_SUPPORTED, {item, item + ", IsSupported"}},
                                TWriteCase{ECOMM_SUPPORTED | ECOMM_CONFIGURATION_FILE,
                                           {item, item + ", IsSupported", item + ", ConfigurationFile"}},
                                TWriteCase{0, {item}}}) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(0, SetRegEcomm(c.flags, &settings, u"Acme", &uiData));
        EXPECT_EQ(c.logged, TakeJournal());
    }

    // A "#" in an expected text means that the field was not asked for and must keep what the
    // caller had in it.
    struct TReadCase {
        DWORD flags;
        int result;
        std::u16string configurationFile;
        std::u16string isSupported;
    };
    for (const TReadCase& c : {TReadCase{ECOMM_SUPPORTED | ECOMM_CONFIGURATION_FILE, 0, u"C:\\Web\\acme.ini", u"1"},
                               TReadCase{ECOMM_CONFIGURATION_FILE, 0, u"C:\\Web\\acme.ini", u"#"},
                               TReadCase{ECOMM_SUPPORTED, 0, u"#", u"1"}, TReadCase{0, 0, u"#", u"#"}}) {
        SCOPED_TRACE(c.flags);
        EcommRegData read;
        std::fill(std::begin(read.configurationFile), std::end(read.configurationFile), u'#');
        // Ends the filler inside the buffer, so that a field left untouched can still be read as a
        // string.
        read.configurationFile[ECOMM_PATH_CHARS - 1] = 0;
        read.isSupported[0] = u'#';
        read.isSupported[1] = 0;
        EXPECT_EQ(c.result, GetRegEcomm(c.flags, &read, u"Acme"));
        // An untouched buffer is "#" nearly to its end, so only as many characters as the expected
        // text has are compared.
        EXPECT_EQ(c.configurationFile, std::u16string(read.configurationFile).substr(0, c.configurationFile.size()));
        EXPECT_EQ(c.isSupported, std::u16string(read.isSupported));
    }
    EXPECT_TRUE(IsEcommSupported(u"Acme")) << "a missing file leaves it on";

    // A service without its values, or without a key: an unreadable
    // "IsSupported" fails the read, an unreadable path is empty.
    for (const char16_t* service : {u"Zeta", u"Nobody"}) {
        // Zeta gets a key without values and Nobody gets no key at all; both have to give the same
        // answers.
        if (std::u16string(service) == u"Zeta") {
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Hallvik\\Web_Access\\Zeta", 0,
                                                     nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr));
            RegCloseKey(handle);
        }
        EcommRegData read;
        // No terminator is set this time, so the read itself has to end both texts, even though it
        // fails.
        std::fill(std::begin(read.configurationFile), std::end(read.configurationFile), u'#');
        read.isSupported[0] = u'#';
        EXPECT_EQ(ECOMM_FAILED, GetRegEcomm(ECOMM_SUPPORTED | ECOMM_CONFIGURATION_FILE, &read, service));
        EXPECT_EQ(u"", std::u16string(read.configurationFile));
        EXPECT_EQ(u"", std::u16string(read.isSupported));
        // With only the path asked for, the same service succeeds: the failure above comes from
        // "IsSupported" alone.
        EXPECT_EQ(0, GetRegEcomm(ECOMM_CONFIGURATION_FILE, &read, service));
    }
}

} // namespace
