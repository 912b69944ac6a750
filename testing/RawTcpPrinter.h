#pragma once
// A printer of the spooler behind a raw TCP port of the standard monitor:
// its driver, the port to a loopback listener and the printer on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/registry/RegImport.h"
#include "platform/spooler/TcpXcv.h"
#include "platform/spooler/WinSpool.h"

namespace qvtest {

// Fails the calling test when one of the steps fails; call it in
// ASSERT_NO_FATAL_FAILURE.
inline void AddRawTcpPrinter(const std::string& printer, const std::u16string& port, const std::string& driver,
                             const std::string& driverFile, int tcpPort)
{
    const std::string fixture = "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments"
                                "\\Windows x64\\Drivers\\Version-3\\"
                                + driver + "]\n\"Driver\"=\"" + driverFile + "\"\n";
    std::string error;
    ASSERT_TRUE(QvRegImport(fixture.c_str(), &error)) << error;
    PORT_DATA_1 data = {};
    const std::u16string host = u"127.0.0.1";
    std::copy(port.begin(), port.end(), data.sztPortName);
    std::copy(host.begin(), host.end(), data.sztHostAddress);
    data.dwVersion = 1;
    data.dwProtocol = PROTOCOL_RAWTCP_TYPE;
    data.cbSize = sizeof(data);
    data.dwPortNumber = DWORD(tcpPort);
    PRINTER_DEFAULTSA admin = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    DWORD needed = 0, status = 0;
    ASSERT_TRUE(OpenPrinterA(",XcvMonitor Standard TCP/IP Port", &xcv, &admin)) << GetLastError();
    ASSERT_TRUE(
        XcvDataW(xcv, u"AddPort", reinterpret_cast<PBYTE>(&data), sizeof(data), nullptr, 0, &needed, &status));
    ClosePrinter(xcv);
    ASSERT_EQ(0u, status);
    const std::string portName(port.begin(), port.end());
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(printer.c_str());
    info.pPortName = const_cast<char*>(portName.c_str());
    info.pDriverName = const_cast<char*>(driver.c_str());
    HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, added) << GetLastError();
    ClosePrinter(added);
}

} // namespace qvtest
