#pragma once
// Printers of a fixture driver on the 32-bit terminal server's machine: the
// drivers "Hallvik PS" and "HALLVIK Mono" (the maker's edition) and "Lexi"
// (another maker's),
// each with a real PPD as its data file, and the install log library
// HlvLog.so as System32\HLVLOG.DLL, whose log a case reads back.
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
    // The items of the install log, one a line in the log's order ("file" or
    // "registry", the component, the item, separated by tabs), and the log
    // removed.
    static std::vector<std::string> TakeJournal();

    HANDLE m_printer = nullptr;   // "Hallvik P" of "Hallvik PS"

private:
    std::vector<HANDLE> m_printers;
};
