// The logs of the earlier installers as they come into the uninstall log:
// renamed sections with the edition, shared children, the driver lists,
// the start menu and the scheduler's keys moved, and the registry log with
// only its text values taken.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FileFixtures.h"
#include "UninstallLogText.h"
#include "base/FileOp.h"
#include "base/OldUnstLog.h"
#include "base/UninstallLog.h"
#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"

namespace {

using fixtures::Exists;
using fixtures::Put;

const char kOldLog[] = "C:\\Windows\\System32\\HlvFiles.usr";
// Read together with the registry's part of the old log, not with the text log above, and removed
// along with the registry's part.
const char kRegistryTextLog[] = "C:\\Windows\\System32\\Hlvfiles.log";

struct ConversionCase {
    const char* name;
    const char* old;          // the old text log
    // Compared as one text, so the order of the sections and of their entries counts too.
    const char* converted;    // what an empty uninstall log holds afterwards
};

class OldLogConversion : public ::testing::TestWithParam<ConversionCase>
{
protected:
    // Each case starts from the machine's own environment, so the old log is looked for in the
    // same Windows folder whatever ran before.
    void SetUp() override { MachineFolder::SetOwnEnvironment("Windows NT x86"); }
};

TEST_P(OldLogConversion, GivesTheSectionsOfThePresentScheme)
{
    Put(kOldLog, GetParam().old);
    OldUnstLog old{PathObject(CStdStr(kOldLog))};
    // The edition ends up in the converted section names, as in [Tools,E], and in InstalledBy. It
    // has to be known before ConvertInto.
    old.SetEdition("E");
    old.LoadFromFile();
    // Starting from an empty log, the text compared below holds nothing but what the conversion
    // wrote.
    UninstallLog log(UninstallLog::MODE_EMPTY);
    old.ConvertInto(log);
    EXPECT_EQ(GetParam().converted, LogText(log));
}

// In SharedChildren, Scan=1 and the Helper=1 below it each get a section with Shared=1, while
// Fonts=2 and the entry that already names its edition get none. Lists that name each other must
// come to an end, with one such section each. A driver's value picks its list: Generic goes to
// OEM_HostCD, Pro to Pro_HostCD, and 1 stays where it was. Empty start menu entries and unknown
// scheduler keys are dropped, but a section with an unknown name is kept as it is.
INSTANTIATE_TEST_SUITE_P(Logs, OldLogConversion, ::testing::Values(
    ConversionCase{
        .name = "SharedChildren",
        .old = "[Install]\nScan=1\nFonts=2\nDrivers,E=1\n[Scan]\nHelper=1\n",
        .converted = "[Install]\nScan=1\nFonts=2\nDrivers,E=1\n[Scan]\nHelper=1\n"
                     "[Scan_Special]\nShared=1\nInstalledBy=E\n[Helper_Special]\nShared=1\nInstalledBy=E\n"},
    ConversionCase{
        .name = "SharedListsThatNameEachOther",
        .old = "[Install]\nLoop=1\n[Loop]\nInstall=1\n",
        .converted = "[Install]\nLoop=1\n[Loop]\nInstall=1\n"
                     "[Loop_Special]\nShared=1\nInstalledBy=E\n[Install_Special]\nShared=1\nInstalledBy=E\n"},
    ConversionCase{
        .name = "DriverListsByEdition",
        .old = "[DriverList_Special]\nHallvik PS=Generic\nHallvik PCL=Pro\nHallvik Fax=1\n",
        .converted = "[DriverList_Special,OEM_HostCD]\nHallvik PS=1\n[DriverList_Special,Pro_HostCD]\nHallvik PCL=1\n"
                     "[DriverList_Special]\nHallvik Fax=1\n"},
    ConversionCase{
        .name = "StartMenu",
        .old = "[StartMenu]\nhallvik=Hallvik Printing\nUpdateSoftwareLink=C:\\Menu\\Update.lnk\n"
               "UpdateSoftwareFolder=C:\\Menu\\Update\nReadme=C:\\Menu\\Readme.lnk\nEmpty=\n",
        .converted = "[Scheduler_START,E]\nC:\\Menu\\Update.lnk=1\n[Uninstaller_Special,E]\nBaseGroup=Hallvik Printing\n"
                     "[Uninstaller_Start,E]\nReadme=C:\\Menu\\Readme.lnk\n"},
    ConversionCase{
        .name = "SchedulerKeys",
        .old = "[Scheduler_DIR]\nschedulerscheduletaskname=Hallvik Update\nscheduler_type=2\n"
               "_dir=C:\\Program Files\\Hallvik\\Scheduler\nother=x\n",
        .converted = "[Scheduler_Special,E]\nSchedulerType=2\nSchedulerTaskName=Hallvik Update\n"
                     "BaseDir=C:\\Program Files\\Hallvik\\Scheduler\n"},
    ConversionCase{
        .name = "ValueMoves",
        .old = "[Install]\nPrinter=1\nTools=1\nHallvik Scheduler=1\n[Printer]\nHallvik PS=1\n"
               "[Hallvik Scheduler]\nInstallDir=C:\\Sched\nVersion=3.1\n",
        .converted = "[Install]\nTools,E=1\n[Scheduler,E]\n[Tools,E]\nScheduler,E=1\n"
                     "[Scheduler_Special,E]\nVersion=3.1\nBaseDir=C:\\Sched\n"},
    ConversionCase{
        .name = "RenamedSections",
        .old = "[Uninstaller Files]\nC:\\Hallvik\\unst.exe=1\n[snapins]\nScan=1\n"
               "[Hlv Font Manager Start Menu]\nFonts.lnk=1\n[Custom Section]\nA=1\n",
        .converted = "[Uninstaller_FILES,E]\nC:\\Hallvik\\unst.exe=1\n[Tools,E]\nScan=1\n"
                     "[FontManager_START,E]\nFonts.lnk=1\n[Custom Section]\nA=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

void PutValue(const char* subKey, const char* name, DWORD type, const void* data, DWORD size)
{
    const std::string path = std::string("Software\\Hallvik\\UnstLog\\") + subKey;
    HKEY key = nullptr;
    // Opens the key if it is there already, so several calls with the same sub-key collect their
    // values in it.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, (const BYTE*)data, size));
    RegCloseKey(key);
}

void PutText(const char* subKey, const char* name, const char* text)
{
    // The size of a REG_SZ value counts the terminating zero, hence the 1 added.
    PutValue(subKey, name, REG_SZ, text, (DWORD)std::strlen(text) + 1);
}

TEST(OldRegistryLog, TakesTheTextValuesOfEachSubKeyAndTheTextFileBesideIt)
{
    MachineFolder::SetOwnEnvironment("Windows NT x86");
    PutText("Uninstaller Files", "C:\\Hallvik\\unst.exe", "1");
    // The blanks around the name must be gone in the converted log.
    PutText("Uninstaller Files", "  C:\\padded.dll  ", "1");
    // An empty name sets the default value of the key; it names no file and must not become an
    // entry.
    PutText("Uninstaller Files", "", "unnamed");
    const DWORD count = 5;
    // A number is no text value, so Count must not appear among the files either.
    PutValue("Uninstaller Files", "Count", REG_DWORD, &count, sizeof count);
    Put(kRegistryTextLog, "[Install]\nUninstaller=1\n");

    OldUnstLog old;
    old.SetEdition("E");
    old.LoadFromRegistry();
    UninstallLog log(UninstallLog::MODE_EMPTY);
    old.ConvertInto(log);
    // The registry's section comes before those of the text file. "Uninstaller Files" has been
    // renamed for the edition, and Uninstaller=1 from the file brings in the shared section.
    EXPECT_EQ("[Uninstaller_FILES,E]\nC:\\padded.dll=1\nC:\\Hallvik\\unst.exe=1\n[Install]\nUninstaller=1\n"
              "[Uninstaller_Special,E]\nShared=1\nInstalledBy=E\n",
              LogText(log));

    old.DeleteRegistryLog();
    HKEY key = nullptr;
    // The whole key must be gone and not just its values, and the text file beside it as well.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Hallvik\\UnstLog", 0, KEY_READ, &key));
    EXPECT_FALSE(Exists(kRegistryTextLog));
}

TEST(OldRegistryLog, AMissingLogIsAnEmptyOne)
{
    MachineFolder::SetOwnEnvironment("Windows NT x86");
    OldUnstLog old;
    // The name an edition has until SetEdition is called.
    EXPECT_EQ("No_OEM", old.GetEdition());
    // A missing key counts as read successfully, so a machine without an earlier installation is
    // no error.
    EXPECT_TRUE(old.ReadFromRegistry());
    old.LoadFromRegistry();
    EXPECT_EQ("", LogText(old));
}

} // namespace
