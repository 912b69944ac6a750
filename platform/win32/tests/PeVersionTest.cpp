/*
 * Checks the version-information functions against what python3-pefile reads from the same files.
 * A script writes the fixture files and prints a line for each, whose fields become the expected
 * values for the size, data and query calls. Damaged copies of one fixture then have to be refused
 * with ERROR_BAD_EXE_FORMAT. The fixtures must be made inside a living MachineFolder, which turns
 * the C: paths into host paths.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/Windows.h"
#include "platform/ui/WinVer.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"

namespace {

// Empty fields in the middle are kept, but one after a final separator is dropped, as getline
// finds nothing left to read: a|| gives two parts.
std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(line);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// The fixtures' lines as python3-pefile reads them, the files written into C:\pe.
std::vector<std::vector<std::string>> MakeFixtures(const MachineFolder& machine)
{
    const std::string folder = machine.Host("C:\\pe");
    // QV_PE_FIXTURE is a string literal joined in at compile time. The single quotes keep a folder
    // with spaces as one shell word.
    const std::string command = "mkdir -p '" + folder + "' && /usr/bin/python3 " QV_PE_FIXTURE " '" + folder + "'";
    std::vector<std::vector<std::string>> lines;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out)
        return lines;
    char buffer[1024];
    // A line longer than 1023 characters would arrive in pieces and be taken for several fixtures.
    while (std::fgets(buffer, sizeof buffer, out)) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(Split(line, '|'));
    }
    // The exit status is known only here, so a script that fails halfway is reported even though
    // its earlier lines are returned.
    EXPECT_EQ(0, ::pclose(out));
    return lines;
}

// Returns a marker for a missing entry, so a comparison shows it as a difference and no null
// pointer is read.
std::string Text(const std::vector<BYTE>& block, const std::string& path)
{
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), path.c_str(), &value, &length))
        return "<none>";
    return (const char*)value;
}

// Every fixture reads as pefile reads it: the fixed record, the first
// translation and the texts under it; one without a version resource is
// ERROR_RESOURCE_TYPE_NOT_FOUND.
TEST(PeVersion, EqualsPefilesReading)
{
    MachineFolder machine;
    const std::vector<std::vector<std::string>> fixtures = MakeFixtures(machine);
    ASSERT_EQ(4u, fixtures.size());
    for (const std::vector<std::string>& fixture : fixtures) {
        const std::string path = "C:\\pe\\" + fixture[0];
        SCOPED_TRACE(path);
        // Starts at 7 so that the check for 0 proves that the call wrote it.
        DWORD handle = 7;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
        EXPECT_EQ(0u, handle);
        // A dash in the second field marks a fixture without a version resource, whose line has no
        // further values to compare.
        if (fixture[1] == "-") {
            EXPECT_EQ(0u, size);
            EXPECT_EQ((DWORD)ERROR_RESOURCE_TYPE_NOT_FOUND, GetLastError());
            continue;
        }
        ASSERT_EQ(8u, fixture.size());
        ASSERT_GT(size, 0u);
        std::vector<BYTE> block(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
        LPVOID value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
        ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), length);
        const auto* fixed = (const VS_FIXEDFILEINFO*)value;
        EXPECT_EQ(std::stoul(fixture[1]), fixed->dwFileVersionMS);
        EXPECT_EQ(std::stoul(fixture[2]), fixed->dwFileVersionLS);
        EXPECT_EQ(std::stoul(fixture[3]), fixed->dwProductVersionMS);
        EXPECT_EQ(std::stoul(fixture[4]), fixed->dwProductVersionLS);
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
        // Four bytes are one translation: a language word and a code page word.
        ASSERT_EQ(4u, length);
        const WORD* translation = (const WORD*)value;
        char lang[16];
        // Language 0x0409 with code page 0x04B0 gives 040904b0, the form in which the text tables
        // are named.
        std::snprintf(lang, sizeof lang, "%04x%04x", translation[0], translation[1]);
        EXPECT_EQ(fixture[5], lang);
        EXPECT_EQ(fixture[6], Text(block, "\\StringFileInfo\\" + fixture[5] + "\\FileVersion"));
        EXPECT_EQ(fixture[7], Text(block, "\\StringFileInfo\\" + fixture[5] + "\\ProductName"));
        // The W forms read the same block.
        const std::u16string wide = QvUtf16(path);
        ASSERT_EQ(size, GetFileVersionInfoSizeW((LPCWSTR)wide.c_str(), nullptr));
        std::vector<BYTE> wideBlock(size);
        ASSERT_TRUE(GetFileVersionInfoW((LPCWSTR)wide.c_str(), 0, size, wideBlock.data()));
        EXPECT_EQ(block, wideBlock);
        const std::u16string name = QvUtf16("\\StringFileInfo\\" + fixture[5] + "\\ProductName");
        ASSERT_TRUE(VerQueryValueW(wideBlock.data(), (LPCWSTR)name.c_str(), &value, &length));
        EXPECT_EQ(fixture[7], QvUtf8((LPCWSTR)value));
    }
}

// Cut or bent files are refused, never read past.
TEST(PeVersion, DamagedFilesAreRefused)
{
    MachineFolder machine;
    ASSERT_EQ(4u, MakeFixtures(machine).size());
    std::ifstream in(machine.Host("C:\\pe\\driver.dll"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Damage { const char* name; std::string bytes; };
    std::string badOffset = bytes;
    // The four bytes at 0x3C give the position of the PE header; changing the lowest one points to
    // a place without a signature.
    badOffset[0x3C] = '\x7f';
    std::string badSection = bytes;
    // From a PE header at 0x40, 24 bytes of signature and file header and 224 of optional header
    // lead to the first section header. Byte 23 there is the highest of its raw data offset, which
    // becomes at least 0x7F000000.
    badSection[0x40 + 24 + 224 + 23] = '\x7f';  // the section's raw data far past the end
    for (const Damage& damage : {Damage{"cut", bytes.substr(0, 0x300)}, Damage{"header offset", badOffset},
                                 Damage{"section", badSection}, Damage{"dos mark only", std::string("MZ")}}) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before it is read.
        std::ofstream(machine.Host("C:\\pe\\bad.dll"), std::ios::binary) << damage.bytes;
        EXPECT_EQ(0u, GetFileVersionInfoSizeA("C:\\pe\\bad.dll", nullptr)) << damage.name;
        EXPECT_EQ((DWORD)ERROR_BAD_EXE_FORMAT, GetLastError()) << damage.name;
    }
}

} // namespace
