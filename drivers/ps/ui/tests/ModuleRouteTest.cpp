// The spooler's routes into the installed KQDRVUI.so: the default DEVMODE a
// printer keeps passes through the module's DrvConvertDevMode, which leaves
// no key handle or PIN in it, and the module's defaults come from its
// printer's PPD.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "PpdSample.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"
#include "testing/DriverPackage.h"
#include "ui/PsDevMode.h"

namespace {

std::string SampleBytes()
{
    std::ifstream file(SamplePpds().front().path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TEST(ModuleRoute, TheKeptDefaultHoldsNoHandleAndNoPin)
{
    if (SamplePpds().empty())
        GTEST_SKIP() << "no sample of Debian's PPDs (openprinting-ppds missing)";
    DriverPackage package("KQDRVP1.PPD", SampleBytes());
    ASSERT_TRUE(package.Installed()) << package.Error();
    PRINTER_INFO_2W info = {};
    WCHAR name[] = u"Route P", port[] = u"LPT1:", driver[] = u"Hallvik PS";
    info.pPrinterName = name;
    info.pPortName = port;
    info.pDriverName = driver;
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, printer) << GetLastError();

    PSDEVMODE devMode;
    {
        HMODULE module = package.Load();
        ASSERT_NE(nullptr, module);
        auto convert = reinterpret_cast<PFN_DrvConvertDevMode>(
            reinterpret_cast<void*>(GetProcAddress(module, "DrvConvertDevMode")));
        ASSERT_NE(nullptr, convert);
        LONG size = sizeof(devMode);
        ASSERT_TRUE(convert(name, nullptr, &devMode.dm, &size, CDM_DRIVER_DEFAULT)) << GetLastError();
        EXPECT_EQ(LONG(sizeof(devMode)), size);
        EXPECT_TRUE(package.Unload(module));
    }
    devMode.userKey = 0x2468;
    memcpy(devMode.holdPin, "135790", 6);
    devMode.dm.dmCopies = 6;
    info.pDevMode = &devMode.dm;
    ASSERT_TRUE(SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();

    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> kept(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, kept.data(), needed, &needed)) << GetLastError();
    const PSDEVMODE* stored = reinterpret_cast<const PSDEVMODE*>(reinterpret_cast<PRINTER_INFO_2W*>(kept.data())->pDevMode);
    ASSERT_NE(nullptr, stored);
    ASSERT_EQ(PSDEVMODE_PRIVATE_SIZE, stored->dm.dmDriverExtra);
    EXPECT_EQ(6, stored->dm.dmCopies);
    EXPECT_EQ(0u, stored->userKey);
    EXPECT_EQ(std::string(6, '\0'), std::string(stored->holdPin, 6));
    ClosePrinter(printer);
}
