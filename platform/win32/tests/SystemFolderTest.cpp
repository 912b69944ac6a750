// The Windows and system folders: SystemRoot and its System32, there to use.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

struct FolderCase {
    const char* name;
    UINT (*narrow)(LPSTR, UINT);
    UINT (*wide)(LPWSTR, UINT);
    const char* below;
    const char16_t* wideBelow;
};

struct Root {
    const char* narrow;
    const char16_t* wide;
};

class SystemFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(SystemFolder, IsSystemRootsAndExistsInBothForms)
{
    const FolderCase& c = GetParam();
    for (const Root& root : {Root{"C:\\Windows", u"C:\\Windows"}, Root{"D:\\W\u00e9n", u"D:\\W\u00e9n"}}) {
        ::setenv("SystemRoot", root.narrow, 1);
        const std::string expected = std::string(root.narrow) + c.below;
        char narrow[MAX_PATH];
        EXPECT_EQ(expected.size() + 1, c.narrow(narrow, (UINT)expected.size()));    // no room for the NUL
        ASSERT_EQ(expected.size(), c.narrow(narrow, sizeof(narrow)));
        EXPECT_EQ(expected, narrow);
        struct stat info;
        EXPECT_EQ(0, ::stat(QvHostPath(narrow).c_str(), &info));
        EXPECT_TRUE(S_ISDIR(info.st_mode));

        const UINT characters = c.wide(nullptr, 0);
        std::vector<WCHAR> wide(characters, u'#');
        ASSERT_EQ(characters - 1, c.wide(wide.data(), characters));
        EXPECT_EQ(std::u16string(root.wide) + c.wideBelow, std::u16string(wide.data()));
    }
    QvInitWindowsEnvironment(true);
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemFolder, ::testing::Values(
    FolderCase{"Windows", GetWindowsDirectoryA, GetWindowsDirectoryW, "", u""},
    FolderCase{"System", GetSystemDirectoryA, GetSystemDirectoryW, "\\System32", u"\\System32"}));

} // namespace
