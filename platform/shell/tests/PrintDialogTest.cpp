/*
 * Runs the print dialog without a user: printers are added through the spooler, the answer is the
 * default printer or a scripted name, and the outcome is read back from the dialog structure and
 * from the device context it returns. One structure serves all the calls, so handles left in it by
 * one call are still there at the next, and the test clears them by hand between steps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/PrinterDC.h"
#include "platform/registry/RegImport.h"
#include "platform/shell/CommDlg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Memory.h"

namespace {

const char kDriverFixture[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\QV Test Driver]
"Driver"="qvtest.dll"
)";

class PrintDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(QvRegImport(kDriverFixture, &error)) << error;
        std::memset(&m_dialog, 0, sizeof m_dialog);
        m_dialog.lStructSize = sizeof m_dialog;
    }
    void TearDown() override
    {
        if (m_dialog.hDevNames)
            GlobalFree(m_dialog.hDevNames);
        if (m_dialog.hDC)
            DeleteDC(m_dialog.hDC);
    }

    // ClosePrinter gives back only the handle; the printer itself stays installed for the dialog
    // to find.
    void Install(const char* name)
    {
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(name);
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>("QV Test Driver");
        HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, printer) << GetLastError();
        ClosePrinter(printer);
    }

    std::string DeviceName()
    {
        // wDeviceOffset counts characters from the start of the block, and in the ANSI form a
        // character is one byte, so it can be added to a char pointer. The name is copied into a
        // string before the block is unlocked.
        const auto* names = static_cast<const DEVNAMES*>(GlobalLock(m_dialog.hDevNames));
        std::string device = names ? reinterpret_cast<const char*>(names) + names->wDeviceOffset : "";
        GlobalUnlock(m_dialog.hDevNames);
        return device;
    }

    PRINTDLGA m_dialog;
};

TEST_F(PrintDialog, GivesThePrinterAndADeviceContextNamingIt)
{
    EXPECT_FALSE(PrintDlgA(&m_dialog));
    EXPECT_EQ(DWORD(PDERR_NODEFAULTPRN), CommDlgExtendedError());

    Install("Office");
    Install("Lab");
    ASSERT_TRUE(SetDefaultPrinterA("Office"));
    m_dialog.Flags = PD_RETURNDC;
    // Eight bytes hold the seven letters of DEVMODE and the terminating zero, which the comparison
    // below counts too.
    HGLOBAL devMode = GlobalAlloc(GHND, 8);
    std::memcpy(GlobalLock(devMode), "DEVMODE", 8);
    GlobalUnlock(devMode);
    m_dialog.hDevMode = devMode;
    ASSERT_TRUE(PrintDlgA(&m_dialog));
    EXPECT_EQ("Office", DeviceName());
    QvPrinterDC context;
    ASSERT_TRUE(QvGetPrinterDC(m_dialog.hDC, &context));
    EXPECT_EQ("Office", context.printer);
    EXPECT_EQ(std::string("DEVMODE", 8), std::string(context.devMode.begin(), context.devMode.end()));
    EXPECT_TRUE(DeleteDC(m_dialog.hDC));
    EXPECT_FALSE(QvGetPrinterDC(m_dialog.hDC, &context));
    // TearDown deletes a context that is still set, so the handle deleted above must not stay in
    // the structure.
    m_dialog.hDC = NULL;
    m_dialog.hDevMode = NULL;
    GlobalFree(devMode);

    QvScriptPrintDialog("Lab");
    ASSERT_TRUE(PrintDlgA(&m_dialog));
    EXPECT_EQ("Lab", DeviceName());
    ASSERT_TRUE(QvGetPrinterDC(m_dialog.hDC, &context));
    EXPECT_EQ("Lab", context.printer);
    EXPECT_TRUE(context.devMode.empty());
    DeleteDC(m_dialog.hDC);
    m_dialog.hDC = NULL;
    QvScriptPrintDialog("Nowhere");
    EXPECT_FALSE(PrintDlgA(&m_dialog));
    EXPECT_EQ(DWORD(PDERR_PRINTERNOTFOUND), CommDlgExtendedError());
    // Cancel returns FALSE just as a failure does; the extended error of 0 is what tells them
    // apart.
    QvScriptPrintDialog("");
    EXPECT_FALSE(PrintDlgA(&m_dialog));
    EXPECT_EQ(0u, CommDlgExtendedError()) << "Cancel";
    EXPECT_EQ(nullptr, m_dialog.hDC);
}

} // namespace
