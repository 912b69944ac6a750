#pragma once
// Printers of a fixture driver on the 32-bit terminal server's machine: the
// drivers "Hallvik PS" and "HALLVIK Mono" (the maker's edition) and "Lexi"
// (another maker's),
// each with a real PPD as its data file, and the install log library's
// stand-in as System32\HLVLOG.DLL, whose journal a case reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Types.h"

class DriverPrinterTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A printer of the driver on port LPT1:, closed at the end of the case.
    HANDLE AddDriverPrinter(const char* name, const char* driver);
    // The journal of the install log's stand-in, one call a line, and it emptied.
    static std::vector<std::string> TakeJournal();

    HANDLE m_printer = nullptr;   // "Hallvik P" of "Hallvik PS"

private:
    std::vector<HANDLE> m_printers;
};
