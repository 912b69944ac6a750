#pragma once
// The package's module attached as this program's core, as if it were the
// module in the driver folder, so that the driver finds its companions
// there, and (unless a case needs none) a printer of the package's driver
// on LPT1:; given back in the reverse order. And a printer of the driver on
// a local port of its own, for the cases that print to a file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "testing/DriverPackage.h"
#include "ui/ModuleInit.h"

class AttachedPackage
{
public:
    AttachedPackage() = default;
    ~AttachedPackage() { Release(); }
    AttachedPackage(const AttachedPackage&) = delete;
    AttachedPackage& operator=(const AttachedPackage&) = delete;

    // A fatal failure stops at the step that failed; Release gives back
    // what came before it.
    void Attach(DriverPackage& package, const char* printerName)
    {
        AttachModule(package);
        if (::testing::Test::HasFatalFailure())
            return;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(printerName);
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
    }

    // The module alone, for cases that need no printer.
    void AttachModule(DriverPackage& package)
    {
        m_package = &package;
        m_module = package.Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        ASSERT_TRUE(DrvProcessAttach(m_module));
        m_attached = true;
    }

    void Release()
    {
        if (m_printer)
            ClosePrinter(m_printer);
        if (m_attached)
            DrvProcessDetach();
        if (m_module)
            m_package->Unload(m_module);
        m_printer = nullptr;
        m_attached = false;
        m_module = nullptr;
    }

    HANDLE Printer() const { return m_printer; }

private:
    DriverPackage* m_package = nullptr;
    HMODULE m_module = nullptr;
    bool m_attached = false;
    HANDLE m_printer = nullptr;
};

// A printer of the package's driver on the local port of that name (a file
// path), the port added first.
inline void AddPrinterOnLocalPort(const char* printerName, const char* port, HANDLE* printer)
{
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>(",XcvMonitor Local Port"), &xcv, &defaults));
    std::u16string name(port, port + std::strlen(port));
    DWORD needed = 0, status = 0;
    EXPECT_TRUE(XcvDataW(xcv, u"AddPort", reinterpret_cast<PBYTE>(name.data()),
                         DWORD(name.size() + 1) * sizeof(char16_t), nullptr, 0, &needed, &status));
    ClosePrinter(xcv);
    ASSERT_EQ(DWORD(ERROR_SUCCESS), status);
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(printerName);
    info.pPortName = const_cast<char*>(port);
    info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
    *printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, *printer) << GetLastError();
}
