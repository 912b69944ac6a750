// Opening printers and Xcv channels the one way the programs do.
#include "printconfig/MonitorUtilities.h"

#include <gtest/gtest.h>

#include "PrintConfigTestSupport.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"
#include "testing/MachineFolder.h"

TEST(OpenPrinterEx, OpensWithThePlainCallAndKeepsItsErrorAfterTheLogLines)
{
    MachineFolder machine;
    RegisterDriverAndPorts();
    AddTestPrinter("Alpha", "LPT1:");
    LineCapture& log = CaptureOf("qorlog.Quorvane.Common.MonitorUtilities");
    ASSERT_TRUE(LoadNewSystemCalls());
    EXPECT_TRUE(log.Has("Not a unicode module. OpenPrinter2 won't be used"));
    log.Clear();

    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterEx("Alpha", &printer, nullptr)) << GetLastError();
    EXPECT_NE(nullptr, printer);
    ClosePrinter(printer);
    ASSERT_EQ(2u, log.Lines().size());
    EXPECT_EQ("Opening printer 'Alpha'...", log.Lines()[0]);
    EXPECT_EQ(0u, log.Lines()[1].find("  OpenPrinter returns handle:"));

    printer = nullptr;
    SetLastError(0);
    EXPECT_FALSE(OpenPrinterEx("No Such Printer", &printer, nullptr));
    EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), GetLastError());
    EXPECT_EQ("  OpenPrinter returns handle:00000000", log.Lines().back());
    EXPECT_TRUE(FreeNewSystemCalls());
}
