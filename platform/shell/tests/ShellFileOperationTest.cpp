/*
 * Runs the shell's delete on a small real folder tree and compares what is left, then checks the
 * record of change notices. Each delete case builds the same tree on a machine of its own, so the
 * cases do not depend on one another. The tree holds a link to a folder outside it, and the file
 * behind that link must survive every case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/shell/Windows.h"
#include "testing/MachineFolder.h"

namespace {

// What RemoveLink and its callers see from the shell's delete: the result
// and what is left of C:\w (a, b.lnk, tree\sub\f, tree\out -> a folder
// outside the tree holding kept.txt).
struct DeleteCase {
    const char* name;
    std::string from;  // names, each ended by a zero; the second zero is added
    FILEOP_FLAGS flags;
    int result;
    std::vector<std::string> left;
};

class ShellDelete : public ::testing::TestWithParam<DeleteCase> {};

// Lists the known names that still exist, in the fixed order of the loop, so the expected lists
// must keep that order too. symlink_status looks at the link itself, so tree\out counts by its own
// presence and not by its target's. With the error_code overload a missing parent folder means
// absent and throws nothing.
std::vector<std::string> Left(const MachineFolder& machine)
{
    std::vector<std::string> left;
    for (const char* name : {"C:\\w\\a", "C:\\w\\b.lnk", "C:\\w\\tree\\sub\\f", "C:\\w\\tree\\out",
                             "C:\\w\\outside\\kept.txt"}) {
        std::error_code ignored;
        if (std::filesystem::exists(std::filesystem::symlink_status(machine.Host(name), ignored)))
            left.push_back(name);
    }
    return left;
}

TEST_P(ShellDelete, RemovesWithoutFollowingLinks)
{
    MachineFolder machine;
    const DeleteCase& c = GetParam();
    std::filesystem::create_directories(machine.Host("C:\\w\\tree\\sub"));
    std::filesystem::create_directories(machine.Host("C:\\w\\outside"));
    for (const char* file : {"C:\\w\\a", "C:\\w\\b.lnk", "C:\\w\\tree\\sub\\f", "C:\\w\\outside\\kept.txt"})
        std::ofstream(machine.Host(file)) << "x";
    std::filesystem::create_directory_symlink(machine.Host("C:\\w\\outside"), machine.Host("C:\\w\\tree\\out"));
    // The list needs a second zero after the last name's own; the case supplies the first and this
    // adds the other.
    std::string from = c.from + '\0';
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = c.flags;
    // Starts as TRUE so that the check below proves the call itself wrote FALSE, on failures too.
    op.fAnyOperationsAborted = TRUE;
    EXPECT_EQ(c.result, SHFileOperationA(&op));
    EXPECT_FALSE(op.fAnyOperationsAborted);
    EXPECT_EQ(c.left, Left(machine));
}

constexpr FILEOP_FLAGS kQuiet = FOF_NOERRORUI | FOF_NOCONFIRMATION | FOF_SILENT;

// The explicit lengths keep the embedded zeros: C:\w\b.lnk is ten characters, and with its zero
// 11. TwoNames finds b.lnk as B.LNK, so case does not matter. In MissingStopsTheList the first
// name fails and C:\w\a after it is left untouched.
INSTANTIATE_TEST_SUITE_P(Cases, ShellDelete, ::testing::Values(
    DeleteCase{.name = "OneFile", .from = std::string("C:\\w\\b.lnk\0", 11), .flags = kQuiet, .result = 0,
               .left = {"C:\\w\\a", "C:\\w\\tree\\sub\\f", "C:\\w\\tree\\out", "C:\\w\\outside\\kept.txt"}},
    DeleteCase{.name = "TwoNames", .from = std::string("C:\\w\\a\0C:\\w\\B.LNK\0", 19), .flags = kQuiet, .result = 0,
               .left = {"C:\\w\\tree\\sub\\f", "C:\\w\\tree\\out", "C:\\w\\outside\\kept.txt"}},
    DeleteCase{.name = "TreeWithALinkInIt", .from = std::string("C:\\w\\tree\0", 10), .flags = kQuiet, .result = 0,
               .left = {"C:\\w\\a", "C:\\w\\b.lnk", "C:\\w\\outside\\kept.txt"}},
    DeleteCase{.name = "TheLinkItself", .from = std::string("C:\\w\\tree\\out\0", 14), .flags = FOF_ALLOWUNDO,
               .result = 0, .left = {"C:\\w\\a", "C:\\w\\b.lnk", "C:\\w\\tree\\sub\\f", "C:\\w\\outside\\kept.txt"}},
    DeleteCase{.name = "MissingStopsTheList", .from = std::string("C:\\w\\none\0C:\\w\\a\0", 17), .flags = kQuiet,
               .result = ERROR_FILE_NOT_FOUND,
               .left = {"C:\\w\\a", "C:\\w\\b.lnk", "C:\\w\\tree\\sub\\f", "C:\\w\\tree\\out",
                        "C:\\w\\outside\\kept.txt"}},
    DeleteCase{.name = "DriveRootRefused", .from = std::string("C:\\\0", 4), .flags = kQuiet,
               .result = ERROR_ACCESS_DENIED,
               .left = {"C:\\w\\a", "C:\\w\\b.lnk", "C:\\w\\tree\\sub\\f", "C:\\w\\tree\\out",
                        "C:\\w\\outside\\kept.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShellChangeNotify, KeepsTheNoticesInOrder)
{
    // Discards notices left by earlier code; taking them empties the record, as the last check
    // shows.
    QvTakeShellChangeNotices();
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, "C:\\Users\\alice\\Desktop", nullptr);
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, u"C:\\Programs\\Qu\u00f6rvane", nullptr);
    const std::vector<TShellChangeNotice> notices = QvTakeShellChangeNotices();
    ASSERT_EQ(2u, notices.size());
    EXPECT_EQ(SHCNE_UPDATEDIR, notices[0].eventId);
    EXPECT_EQ("C:\\Users\\alice\\Desktop", notices[0].item1);
    EXPECT_EQ((UINT)SHCNF_PATHW, notices[1].flags);
    // Items given as UTF-16 are kept as UTF-8: the one unit U+00F6 becomes the two bytes C3 B6.
    EXPECT_EQ("C:\\Programs\\Qu\xc3\xb6rvane", notices[1].item1);
    EXPECT_TRUE(QvTakeShellChangeNotices().empty());
}

} // namespace
