// Installer paths: how each setter splits and cleans its text (the drive,
// UNC and bare-name forms), appending, going up, and the case-blind order.
#include <gtest/gtest.h>

#include "base/PathObject.h"

namespace {

// The order matters: operator<< turns a value into an index into kOps, so a new operation goes
// into both lists at the same place, and into the switch of the test body.
enum class Op { SetFullPath, SetDirectory, AppendDirectory, GetParent };

// Each case starts from the directory `start` and the file name "keep.txt",
// so a case shows what a call leaves of the part it does not set.
struct PathCase {
    Op op;
    const char* start;
    const char* text;
    // What SetFullPath has to return. The other three operations leave the test's flag at true, so
    // their cases must say true.
    bool ok;
    const char* directory;
    const char* fileName;
};

// GoogleTest prints the parameter of a failing case with this operator; without it the struct
// would show as raw bytes. It is found through the namespace of PathCase, so the two stay
// together.
std::ostream& operator<<(std::ostream& out, const PathCase& c)
{
    static const char* const kOps[] = {"SetFullPath", "SetDirectory", "AppendDirectory", "GetParent"};
    return out << kOps[(int)c.op] << " from '" << c.start << "' '" << c.text << "'";
}

class PathObjectSetters : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathObjectSetters, LeaveTheDirectoryAndFileName)
{
    const PathCase& c = GetParam();
    PathObject path;
    // The start goes through a setter that is itself under test, so the cases write it in a form
    // SetDirectory leaves alone: backslashes, and none at the end.
    path.SetDirectory(c.start);
    path.SetFileName("keep.txt");
    bool ok = true;
    switch (c.op) {
    case Op::SetFullPath: ok = path.SetFullPath(c.text); break;
    case Op::SetDirectory: path.SetDirectory(c.text); break;
    case Op::AppendDirectory: path.AppendDirectory(c.text); break;
    // The returned object replaces the whole path, so the file name checked below is the parent's
    // own: "keep.txt" gives way to "".
    case Op::GetParent: path = path.GetParent(); break;
    }
    EXPECT_EQ(c.ok, ok);
    EXPECT_EQ(c.directory, path.GetDirectory());
    EXPECT_EQ(c.fileName, path.GetFileName());
}

// SetFullPath trims blanks, turns slashes round and cuts at the last backslash: "C:/Temp/x.log"
// gives "C:\Temp" and "x.log". Without a backslash it cuts after the drive colon: "C:x.ini" gives
// "C:" and "x.ini". Blank text answers false and changes nothing. SetDirectory does not trim, and
// drops a single closing separator. AppendDirectory drops a separator at either end of its text
// and puts one in between, which makes "\Config" of an empty start; empty text adds nothing.
// GetParent cuts from the last backslash, so "\\srv\share" becomes "\\srv" and "Config" becomes
// empty.
INSTANTIATE_TEST_SUITE_P(Cases, PathObjectSetters, ::testing::Values(
    PathCase{.op = Op::SetFullPath, .start = "D:\\old", .text = "C:/Temp/x.log", .ok = true,
             .directory = "C:\\Temp", .fileName = "x.log"},
    PathCase{.op = Op::SetFullPath, .start = "D:\\old", .text = "C:\\", .ok = true,
             .directory = "C:", .fileName = ""},
    PathCase{.op = Op::SetFullPath, .start = "D:\\old", .text = "C:x.ini", .ok = true,
             .directory = "C:", .fileName = "x.ini"},
    PathCase{.op = Op::SetFullPath, .start = "D:\\old", .text = "setup.inf", .ok = true,
             .directory = "", .fileName = "setup.inf"},
    PathCase{.op = Op::SetFullPath, .start = "D:\\old", .text = "\\\\srv\\share\\f.txt", .ok = true,
             .directory = "\\\\srv\\share", .fileName = "f.txt"},
    PathCase{.op = Op::SetFullPath, .start = "D:\\old", .text = "//srv/share/f.txt", .ok = true,
             .directory = "\\\\srv\\share", .fileName = "f.txt"},
    PathCase{.op = Op::SetFullPath, .start = "D:\\old", .text = " \tC:\\Temp\\x.log \r\n", .ok = true,
             .directory = "C:\\Temp", .fileName = "x.log"},
    PathCase{.op = Op::SetFullPath, .start = "D:\\old", .text = "C:\\a.b\\name", .ok = true,
             .directory = "C:\\a.b", .fileName = "name"},
    PathCase{.op = Op::SetFullPath, .start = "D:\\old", .text = " \t ", .ok = false,
             .directory = "D:\\old", .fileName = "keep.txt"},
    PathCase{.op = Op::SetFullPath, .start = "D:\\old", .text = "", .ok = false,
             .directory = "D:\\old", .fileName = "keep.txt"},
    PathCase{.op = Op::SetDirectory, .start = "", .text = "C:\\Temp\\", .ok = true,
             .directory = "C:\\Temp", .fileName = "keep.txt"},
    PathCase{.op = Op::SetDirectory, .start = "", .text = "C:\\Temp\\\\", .ok = true,
             .directory = "C:\\Temp\\", .fileName = "keep.txt"},
    PathCase{.op = Op::SetDirectory, .start = "", .text = "C:/a/b/", .ok = true,
             .directory = "C:\\a\\b", .fileName = "keep.txt"},
    PathCase{.op = Op::SetDirectory, .start = "", .text = " C:\\Temp ", .ok = true,
             .directory = " C:\\Temp ", .fileName = "keep.txt"},
    PathCase{.op = Op::AppendDirectory, .start = "C:\\Prog", .text = "Config", .ok = true,
             .directory = "C:\\Prog\\Config", .fileName = "keep.txt"},
    PathCase{.op = Op::AppendDirectory, .start = "C:\\Prog", .text = "\\Drivers\\", .ok = true,
             .directory = "C:\\Prog\\Drivers", .fileName = "keep.txt"},
    PathCase{.op = Op::AppendDirectory, .start = "C:\\Prog", .text = "a/b/", .ok = true,
             .directory = "C:\\Prog\\a\\b", .fileName = "keep.txt"},
    PathCase{.op = Op::AppendDirectory, .start = "", .text = "Config", .ok = true,
             .directory = "\\Config", .fileName = "keep.txt"},
    PathCase{.op = Op::AppendDirectory, .start = "C:\\Prog", .text = "", .ok = true,
             .directory = "C:\\Prog", .fileName = "keep.txt"},
    PathCase{.op = Op::GetParent, .start = "C:\\a\\b", .text = "", .ok = true, .directory = "C:\\a", .fileName = ""},
    PathCase{.op = Op::GetParent, .start = "C:\\a", .text = "", .ok = true, .directory = "C:", .fileName = ""},
    PathCase{.op = Op::GetParent, .start = "C:", .text = "", .ok = true, .directory = "", .fileName = ""},
    PathCase{.op = Op::GetParent, .start = "\\\\srv\\share", .text = "", .ok = true, .directory = "\\\\srv",
             .fileName = ""},
    PathCase{.op = Op::GetParent, .start = "Config", .text = "", .ok = true, .directory = "", .fileName = ""},
    PathCase{.op = Op::GetParent, .start = "", .text = "", .ok = true, .directory = "", .fileName = ""}));

// An empty string stands for a part that is not there.
struct FullPathCase {
    const char* directory;
    const char* fileName;
    const char* fullPath;
};

class PathObjectFullPath : public ::testing::TestWithParam<FullPathCase> {};

TEST_P(PathObjectFullPath, JoinsTheParts)
{
    PathObject path;
    path.SetDirectory(GetParam().directory);
    path.SetFileName(GetParam().fileName);
    EXPECT_EQ(GetParam().fullPath, path.GetFullPath());
    // A part counts as present when its text is not empty, so the expected answer is taken from
    // the first character and needs no field.
    EXPECT_EQ(*GetParam().directory != '\0', path.HasDirectory());
    EXPECT_EQ(*GetParam().fileName != '\0', path.HasFileName());
}

// A file name gets a backslash in front even when the directory is empty, so "x.ini" alone gives
// "\x.ini". Without a file name the directory stands alone, with no separator added.
INSTANTIATE_TEST_SUITE_P(Cases, PathObjectFullPath, ::testing::Values(
    FullPathCase{.directory = "", .fileName = "x.ini", .fullPath = "\\x.ini"},
    FullPathCase{.directory = "C:\\Temp", .fileName = "", .fullPath = "C:\\Temp"},
    FullPathCase{.directory = "C:", .fileName = "boot.ini", .fullPath = "C:\\boot.ini"},
    FullPathCase{.directory = "\\\\srv\\share", .fileName = "f.txt", .fullPath = "\\\\srv\\share\\f.txt"},
    FullPathCase{.directory = "", .fileName = "", .fullPath = ""}));

TEST(PathObject, BuiltFromAFullPathOrABlankTextAndCopied)
{
    PathObject path(CStdStr("C:\\Program Files\\Hallvik\\Uninstall.exe"));
    EXPECT_EQ("C:\\Program Files\\Hallvik", path.GetDirectory());
    EXPECT_EQ("Uninstall.exe", path.GetFileName());
    PathObject copy(path);
    // Changed after the copy was taken, so the next check fails if the two objects share their
    // text.
    path.SetFileName("other");
    EXPECT_EQ("Uninstall.exe", copy.GetFileName());

    // A constructor has no result to report blank text with, as SetFullPath does; the object
    // simply has neither part.
    PathObject blank(CStdStr("   "));
    EXPECT_FALSE(blank.HasDirectory());
    EXPECT_FALSE(blank.HasFileName());
}

struct OrderCase {
    const char* leftPath;
    const char* rightPath;
    // Exactly -1, 0 or 1, not just a sign: the test checks for equality, and negates it for the
    // swapped call.
    int compare;
};

class PathObjectOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PathObjectOrder, ComparesDirectoriesFirstIgnoringCase)
{
    PathObject left, right;
    // A path that was not taken would leave its object empty, and the comparisons below would say
    // nothing about the case.
    ASSERT_TRUE(left.SetFullPath(GetParam().leftPath));
    ASSERT_TRUE(right.SetFullPath(GetParam().rightPath));
    EXPECT_EQ(GetParam().compare, left.Compare(right));
    EXPECT_EQ(-GetParam().compare, right.Compare(left));
    EXPECT_EQ(GetParam().compare == 0, left == right);
    EXPECT_EQ(GetParam().compare < 0, left < right);
    EXPECT_EQ(GetParam().compare > 0, right < left);
}

// "C:\a\z.txt" comes before "C:\b\a.txt" because the directories decide before the names are
// looked at. "C:\a" also comes before "C:\ab", being its beginning. In the last case the
// directories are equal and "x.log" follows an empty name.
INSTANTIATE_TEST_SUITE_P(Cases, PathObjectOrder, ::testing::Values(
    OrderCase{.leftPath = "c:\\WINDOWS\\inf\\ntprint.inf", .rightPath = "C:\\Windows\\INF\\NTPRINT.INF", .compare = 0},
    OrderCase{.leftPath = "C:\\a\\z.txt", .rightPath = "C:\\b\\a.txt", .compare = -1},
    OrderCase{.leftPath = "C:\\a\\z.txt", .rightPath = "C:\\ab\\a.txt", .compare = -1},
    OrderCase{.leftPath = "C:\\Temp\\A.log", .rightPath = "c:\\temp\\b.log", .compare = -1},
    OrderCase{.leftPath = "C:\\Temp\\x.log", .rightPath = "C:\\Temp\\", .compare = 1}));

} // namespace
