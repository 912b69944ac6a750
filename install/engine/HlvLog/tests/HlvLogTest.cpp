// The exports of HlvLog.so as a caller sees them: what each write leaves in
// the log file, the texts it refuses, what the readers answer over a log the
// engine wrote, the functions kept for old callers, and the export table.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <set>
#include <string>

#include "HlvLogFile.h"
#include "HlvLog/HlvLog.h"
#include "base/Mutex.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

// One or two calls and the whole log file after them.
struct WriteCase {
    const char* label;
    // A lambda puts the call off until the test body runs; the tables themselves are built
    // beforehand.
    std::function<int()> call;
    // A case that makes two calls adds their answers, so 2 means that both returned 1.
    int result;
    std::string log;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const WriteCase& c) { return out << c.label; }

// Carries the parameter for the four tables below. The plain TEST cases further down share only
// its name and take no parameter.
class HlvLogWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(HlvLogWrite, LeavesTheLogFile)
{
    const WriteCase& c = GetParam();
    // The call stands before the read because the log checked next is its result. A wrong answer
    // does not end the test, so the log is still compared.
    EXPECT_EQ(c.result, c.call());
    EXPECT_EQ(c.log, HlvLogText());
}

// The longest item taken, 4096 characters; a refused case below adds one more p, and 4097 leaves
// no trace.
const std::string kLongest(4096, 'p');

// The section's suffix and the number after the equals sign together tell the kinds apart: in
// _Files 1 is a file and 2 a directory, in _Reg 1 is a value and 2 a whole key, in _Start 1 is an
// entry and 2 a folder. Sub-components and properties have an empty value, and the kinds 8 and -1
// are stored like 7.
INSTANTIATE_TEST_SUITE_P(Items, HlvLogWrite, ::testing::Values(
    WriteCase{"a file", [] { return AddFile("Tools", "C:\\Tools\\a.exe"); }, 1,
              "[Tools_Files]\nC:\\Tools\\a.exe=1\n"},
    WriteCase{"a directory", [] { return AddDirectory("Tools", "C:\\Tools"); }, 1, "[Tools_Files]\nC:\\Tools=2\n"},
    WriteCase{"a registry value", [] { return AddRegistry("Tools", "hkcu, \"Software\\T\", V"); }, 1,
              "[Tools_Reg]\nhkcu, \"Software\\T\", V=1\n"},
    WriteCase{"a whole key", [] { return AddWholeRegistryKey("Tools", "hklm, \"Software\\T\""); }, 1,
              "[Tools_Reg]\nhklm, \"Software\\T\"=2\n"},
    WriteCase{"kind 0 is a sub-component", [] { return AddAnyItem("Tools", "Scheduler", 0, nullptr); }, 1,
              "[Tools]\nScheduler=\n"},
    WriteCase{"kind 5 a start-menu entry", [] { return AddAnyItem("Tools", "Link", 5, ""); }, 1,
              "[Tools_Start]\nLink=1\n"},
    WriteCase{"kind 6 a start-menu folder", [] { return AddAnyItem("Tools", "Group", 6, ""); }, 1,
              "[Tools_Start]\nGroup=2\n"},
    WriteCase{"kind 7 a property", [] { return AddAnyItem("Tools", "Flag", 7, nullptr); }, 1,
              "[Tools_Special]\nFlag=\n"},
    WriteCase{"kind 8 is taken as 7", [] { return AddAnyItem("Tools", "Svc", 8, nullptr); }, 1,
              "[Tools_Special]\nSvc=\n"},
    WriteCase{"a negative kind is taken as 7", [] { return AddAnyItem("Tools", "Neg", -1, nullptr); }, 1,
              "[Tools_Special]\nNeg=\n"},
    WriteCase{"an edition's sections", [] { return AddAnyItem("Tools", "C:\\x", 1, "hallvik"); }, 1,
              "[Tools_Files,Hallvik_HostCD]\nC:\\x=1\n"},
    WriteCase{"two writers' items both stay",
              [] { return AddFile("A", "C:\\a") + AddFile("B", "C:\\b"); }, 2,
              "[A_Files]\nC:\\a=1\n[B_Files]\nC:\\b=1\n"},
    WriteCase{"an item of the longest length", [] { return AddFile("A", kLongest.c_str()); }, 1,
              "[A_Files]\n" + kLongest + "=1\n"}));

// Only list 1 goes to the DriverListNew section; 0 and 2 both end in DriverList. A null edition
// and an empty one give the same plain section, and a named one is added after a comma.
INSTANTIATE_TEST_SUITE_P(DriverLists, HlvLogWrite, ::testing::Values(
    WriteCase{"the first list", [] { return AddDriverName("Hallvik PS", nullptr); }, 1,
              "[DriverList_Special]\nHallvik PS=1\n"},
    WriteCase{"list 0 is the first list", [] { return AddDriverNameEx("Hallvik PS", "", 0); }, 1,
              "[DriverList_Special]\nHallvik PS=1\n"},
    WriteCase{"list 1 the second", [] { return AddDriverNameEx("Hallvik PS", "", 1); }, 1,
              "[DriverListNew_Special]\nHallvik PS=1\n"},
    WriteCase{"list 2 the first again", [] { return AddDriverNameEx("Hallvik PS", "", 2); }, 1,
              "[DriverList_Special]\nHallvik PS=1\n"},
    WriteCase{"the edition hallvik", [] { return AddDriverName("Hallvik PS", "hallvik"); }, 1,
              "[DriverList_Special,Hallvik_HostCD]\nHallvik PS=1\n"}));

// The edition callers name against the one the log's sections carry.
INSTANTIATE_TEST_SUITE_P(Editions, HlvLogWrite, ::testing::Values(
    WriteCase{"Hallvik", [] { return AddDriverName("D", "HALLVIK"); }, 1, "[DriverList_Special,Hallvik_HostCD]\nD=1\n"},
    WriteCase{"Generic", [] { return AddDriverName("D", "generic"); }, 1, "[DriverList_Special,OEM_HostCD]\nD=1\n"},
    WriteCase{"OEM", [] { return AddDriverName("D", "OEM"); }, 1, "[DriverList_Special,OEM_HostCD]\nD=1\n"},
    WriteCase{"Ostrel", [] { return AddDriverName("D", "Ostrel"); }, 1, "[DriverList_Special,Ostrel_HostCD]\nD=1\n"},
    WriteCase{"Vannic", [] { return AddDriverName("D", "vannic"); }, 1, "[DriverList_Special,Vannic_HostCD]\nD=1\n"},
    WriteCase{"another text unchanged", [] { return AddDriverName("D", "Lexi_CD"); }, 1,
              "[DriverList_Special,Lexi_CD]\nD=1\n"},
    WriteCase{"none", [] { return AddDriverName("D", ""); }, 1, "[DriverList_Special]\nD=1\n"}));

// Texts that would add sections or keys, or be read back as another item,
// are refused whole and leave the file as it was.
INSTANTIATE_TEST_SUITE_P(Refused, HlvLogWrite, ::testing::Values(
    WriteCase{"a line feed in an item", [] { return AddFile("A", "C:\\a\n[Install]\nEvil=1"); }, 0, ""},
    WriteCase{"a carriage return in an item", [] { return AddFile("A", "C:\\a\rb"); }, 0, ""},
    WriteCase{"a line feed in a component", [] { return AddFile("A]\n[Install", "C:\\a"); }, 0, ""},
    WriteCase{"a line feed in an edition", [] { return AddAnyItem("A", "C:\\a", 1, "E\n[Install]"); }, 0, ""},
    WriteCase{"a line feed in a driver name", [] { return AddDriverName("D\nX=1", nullptr); }, 0, ""},
    WriteCase{"an equals sign in an item", [] { return AddFile("A", "C:\\Windows=x"); }, 0, ""},
    WriteCase{"an equals sign in a driver name", [] { return AddDriverName("D=0", nullptr); }, 0, ""},
    WriteCase{"blanks around an item", [] { return AddFile("A", " C:\\a"); }, 0, ""},
    WriteCase{"an empty item", [] { return AddFile("A", ""); }, 0, ""},
    WriteCase{"no item", [] { return AddFile("A", nullptr); }, 0, ""},
    WriteCase{"no component", [] { return AddFile(nullptr, "C:\\a"); }, 0, ""},
    WriteCase{"an item past the bound", [] { return AddFile("A", (kLongest + "p").c_str()); }, 0, ""},
    WriteCase{"a component past the bound", [] { return AddFile(std::string(257, 'c').c_str(), "C:\\a"); }, 0,
              ""}));

// A log the engine saved, and what the readers answer over it.
const char kEngineLog[] =
    "[Install]\nTools,Hallvik_HostCD=1\nPrinters=1\n\n"
    "[Tools,Hallvik_HostCD]\nScheduler,Hallvik_HostCD=1\n\n"
    "[DriverList_Special]\nZeta=1\nalpha=1\n\n"
    "[DriverListNew_Special]\nAlpha=1\nBeta=1\n\n"
    "[DriverList_Special,Hallvik_HostCD]\nHallvik PS=1\n\n"
    "[DriverListNew_Special,Hallvik_HostCD]\nHallvik PCL=1\nHallvik PS=1\n";

// Puts the fixed log in place without the exports, so the readers are tested apart from the
// writers. The assertion needs a function returning void and leaves only this helper when it
// fails: the test that called it goes on.
void WriteEngineLog()
{
    PathObject path = SystemPath(SystemPath::SYSTEM);
    path.SetFileName("HlvFiles.ulf");
    // The path is a Windows one and has to be turned into the host's before fopen can use it; mode
    // w drops any log already there.
    FILE* file = std::fopen(QvHostPath(path.GetFullPath().c_str()).c_str(), "w");
    ASSERT_NE(nullptr, file);
    std::fputs(kEngineLog, file);
    std::fclose(file);
}

std::string Names(char* text)
{
    EXPECT_NE(nullptr, text);
    // The copy has to be made before the free, and a std::string cannot be built from null.
    const std::string names = text ? text : "";
    HlvLogFree(text);
    return names;
}

struct DriverNamesCase {
    const char* edition;
    // Here 1 means both lists together, whereas for AddDriverNameEx it means the second list
    // alone; 0 and 2 read the first.
    int list;
    const char* names;
};

// The case with no edition and list 1 shows the merge: Zeta and alpha from the first list with
// Alpha and Beta from the second give alpha, Beta, Zeta. Letter case is ignored for sorting and
// for duplicates, and the first list's spelling stays. An edition has its own sections, so its
// names do not mix with the plain ones.
TEST(HlvLogRead, DriverNamesOfOneOrBothListsEachOnceSorted)
{
    WriteEngineLog();
    for (const DriverNamesCase& c : {
             DriverNamesCase{nullptr, 0, "alpha\nZeta\n"},
             DriverNamesCase{"", 1, "alpha\nBeta\nZeta\n"},
             DriverNamesCase{"", 2, "alpha\nZeta\n"},
             DriverNamesCase{"Hallvik", 0, "Hallvik PS\n"},
             DriverNamesCase{"hallvik", 1, "Hallvik PCL\nHallvik PS\n"},
             DriverNamesCase{"Vannic", 1, ""},
         })
        EXPECT_EQ(c.names, Names(GetAllDriverNamesEx(c.edition, c.list))) << (c.edition ? c.edition : "none")
                                                                           << " " << c.list;
    // The call without a list number answers like list 0.
    EXPECT_EQ("alpha\nZeta\n", Names(GetAllDriverNames(nullptr)));
    EXPECT_EQ("Hallvik PS\n", Names(GetAllDriverNames("HALLVIK")));
}

// Writes nothing beforehand, so it relies on starting without a log. Names also demands that the
// empty answer is a real text to be freed and not null.
TEST(HlvLogRead, WithoutALogTheReadersAnswerNothing)
{
    EXPECT_EQ("", Names(GetAllDriverNamesEx("", 1)));
    EXPECT_EQ(0, IsInstalled("Tools"));
}

// Tools is asked for without the edition that its [Install] line carries and is still found. Queue
// stands in no [Install] line: it counts because [Install] names Printers and [Printers] names
// Queue. FontManager is reached from nowhere and answers 0, as do the empty name and null.
TEST(HlvLogRead, ComponentsReachableFromTheInstallListAreInstalled)
{
    // Has to come before AddAnyItem: it opens the log for overwriting and would drop the Queue
    // item.
    WriteEngineLog();
    // Written here, merged by the engine's loading.
    ASSERT_EQ(1, AddAnyItem("Printers", "Queue", 0, nullptr));
    struct InstalledCase {
        const char* component;
        int installed;
    };
    for (const InstalledCase& c : {InstalledCase{"Tools", 1}, InstalledCase{"Printers", 1}, InstalledCase{"Queue", 1},
                                   InstalledCase{"FontManager", 0}, InstalledCase{"", 0}})
        EXPECT_EQ(c.installed, IsInstalled(c.component)) << c.component;
    EXPECT_EQ(0, IsInstalled(nullptr));
}

TEST(HlvLogKept, TheOldCallersFunctionsDoNothing)
{
    // The four functions must keep one signature, since the braced list has a single element type.
    for (auto ignored : {DetectLogFile, FindLogFile, GetItemStatus, SetItemStatus})
        EXPECT_EQ(0, ignored("Hallvik", 2));
    // The path is not kept: GetLogFile still answers an empty text, which must not be null.
    SetLogFile("C:\\elsewhere.log");
    EXPECT_STREQ("", GetLogFile());
    EXPECT_EQ(8, GetDllVersion());
    EXPECT_EQ("", HlvLogText());
}

// A log that is there but cannot be read is left as it is: here another
// process holds it open, sharing it for deletion alone, so a rename over it
// would still go through.
TEST(HlvLogWrite, AnUnreadableLogIsLeftAndTheWriteFails)
{
    // Gives the handle below an existing log to open and the comparison something that could be
    // lost.
    ASSERT_EQ(1, AddFile("A", "C:\\a"));
    const std::string before = HlvLogText();
    // With no sharing at all the rename would fail too, and the test could pass even if the writer
    // took an unreadable log for an empty one.
    HANDLE held = CreateFileA(HlvLogPath().c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(0, AddFile("B", "C:\\b"));
    CloseHandle(held);
    EXPECT_EQ(before, HlvLogText());
    // The same write now succeeds, so the failure came from the held file and left nothing behind
    // that blocks later writes.
    EXPECT_EQ(1, AddFile("B", "C:\\b"));
}

// A log with a line past the reader's bound is not taken in whole: writing
// it back would drop that line, so nothing is written.
TEST(HlvLogWrite, ALogNotReadWholeIsLeftAndTheWriteFails)
{
    // The first item line is 70005 characters long: 3 for the drive, 70000 x and 2 for the value.
    // A short, good line follows it, so a reader that merely skipped the long one would still have
    // something to write back.
    const std::string bytes = "[Tools_Files]\nC:\\" + std::string(70000, 'x') + "=1\nC:\\a=1\n";
    FILE* file = std::fopen(QvHostPath(HlvLogPath().c_str()).c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    EXPECT_EQ(0, AddFile("Tools", "C:\\b"));
    // The raw file is compared, so even a change to the line ends would show.
    std::ifstream in(QvHostPath(HlvLogPath().c_str()), std::ios::binary);
    std::stringstream after;
    after << in.rdbuf();
    EXPECT_EQ(bytes, after.str());
}

// Only administrators write the system folder: a user's process can plant
// no item that an administrator's uninstall would later remove.
TEST(HlvLogWrite, AnAccountOutsideAdministratorsWritesNothing)
{
    // Shows that writing works under the default account before the account is changed.
    ASSERT_EQ(1, AddFile("A", "C:\\a"));
    const std::string before = HlvLogText();
    ::setenv("QUORVANE_USER", "alice", 1);
    // The answer is kept and checked later, so that the variable is cleared first and the other
    // account holds for this one call only.
    const int result = AddFile("A", "C:\\Windows\\System32\\kernel32.dll");
    ::unsetenv("QUORVANE_USER");
    EXPECT_EQ(0, result);
    EXPECT_EQ(before, HlvLogText());
}

// Compares the library's dynamic symbol table with a fixed set, so a new export has to be entered
// here, and a missing or mangled one fails.
TEST(HlvLogModule, ExportsItsNineteenFunctionsUnmangledAndNothingElse)
{
    const std::string command = std::string("nm -D --defined-only '") + QV_HLVLOG_PATH + "'";
    FILE* listing = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, listing);
    std::set<std::string> shown;
    std::array<char, 512> line{};
    while (fgets(line.data(), int(line.size()), listing)) {
        char kind = 0;
        char name[400] = {};
        // A line such as "0000000000001139 T AddFile" gives kind T and the name, so 2 conversions;
        // the skipped address is not counted. Absolute symbols, kind A, are left out. The width
        // 399 leaves room for the closing zero.
        if (sscanf(line.data(), "%*s %c %399s", &kind, name) == 2 && kind != 'A')
            shown.insert(name);
    }
    // Without this a failed nm would look like a library with a wrong export table.
    ASSERT_EQ(0, pclose(listing));
    EXPECT_EQ((std::set<std::string>{"AddAnyItem", "AddDirectory", "AddDriverName", "AddDriverNameEx", "AddFile",
                                     "AddRegistry", "AddWholeRegistryKey", "DetectLogFile", "FindLogFile",
                                     "GetAllDriverNames", "GetAllDriverNamesEx", "GetDllVersion", "GetItemStatus",
                                     "GetLogFile", "IsInstalled", "Java_util_RuntimeFile_RegisterRuntimeFile",
                                     "HlvLogFree", "SetItemStatus", "SetLogFile"}),
              shown);
}

} // namespace
