#pragma once
// The x64 driver directory of the case's machine, where a test installs a
// driver's files.
#include <string>

#include <gtest/gtest.h>

#include "platform/spooler/WinSpool.h"

namespace {

inline std::string DriverDirectory()
{
    char directory[MAX_PATH] = {};
    DWORD needed = 0;
    EXPECT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory),
                                           sizeof(directory), &needed));
    return std::string(directory) + "\\3";
}

}
