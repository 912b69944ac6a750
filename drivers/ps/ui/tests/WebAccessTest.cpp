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
#include "ui/WebAccess.h"

namespace {

// The web access settings of a service and the printer's manufacturer, against
// whether the service is supported and the web page offered.
struct TWebCase {
    const char* label;
    const char* service;            // the key under Web_Access, null for none
    const char* isSupported;        // null: no value
    const char* configuration;      // the file's text, null: no file named; "-": named but missing
    const char16_t* manufacturer;   // null: no printer data
    BOOL supported;                 // IsEcommSupported of the service
    BOOL page;
};

class WebAccess : public DriverPrinterTest, public ::testing::WithParamInterface<TWebCase>
{
};

TEST_P(WebAccess, IsOfferedWhenTheServiceSupportsItAndItsFileDoesNotSwitchItOff)
{
    const TWebCase& c = GetParam();
    if (c.service) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                                                 (std::string("SOFTWARE\\Hallvik\\Web_Access\\") + c.service).c_str(),
                                                 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        if (c.isSupported)
            RegSetValueExA(key, "IsSupported", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.isSupported),
                           DWORD(std::strlen(c.isSupported) + 1));
        if (c.configuration) {
            const std::string path = "C:\\Hallvik\\web.ini";
            if (std::string(c.configuration) != "-") {
                std::filesystem::create_directories(std::filesystem::path(QvHostPath(path.c_str())).parent_path());
                std::ofstream(QvHostPath(path.c_str())) << c.configuration;
            }
            RegSetValueExA(key, "ConfigurationFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           DWORD(path.size() + 1));
        }
        RegCloseKey(key);
    }
    if (c.manufacturer) {
        const std::u16string text = c.manufacturer;
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printer, u"Manufacturer", REG_SZ, (LPBYTE)text.c_str(),
                                                        DWORD((text.size() + 1) * sizeof(char16_t))));
    }
    const std::string service = c.service ? c.service : "Nobody";
    EXPECT_EQ(c.supported, IsEcommSupported(QvUtf16(service == "Hallvik" ? "" : service).c_str()));
    EXPECT_EQ(c.page, IsWebPageSupported(m_printer));
}

const char16_t kLongMaker[] = u"Maker with a name much longer than the eighty characters the page reads of it at most";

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

} // namespace
