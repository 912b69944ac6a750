// The product's registry entries outside the settings table: component flags,
// the logon-script entry, the user's default printer and the generic readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ErrorText.h"
#include "foundation/Registry.h"
#include "CommonLogCapture.h"
#include "platform/registry/RegImport.h"
#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"
#include "platform/win32/WinError.h"
#include "settings/CommonLogger.h"
#include "settings/QuorvaneRegistry.h"
#include "settings/QuorvaneSettings.h"

using namespace settings_test;

namespace {

// Puts registry text in the REGEDIT4 form into the test's registry. The assertion ends only this
// helper, so a test that calls it continues after a failed import.
void Import(const std::string& text)
{
    std::string error;
    ASSERT_TRUE(QvRegImport(text.c_str(), &error)) << error;
}

// Reads through the registry API directly, so that the product's writers are not checked by the
// product's own readers. The type is handed back and not tested here. When the key cannot be
// opened, both outputs keep their former values.
bool ReadDword(HKEY root, const char* path, const char* name, DWORD& type, DWORD& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // The size goes in as the room available, 4 bytes; a longer value makes the query fail, and
    // the function returns false.
    DWORD size = sizeof(value);
    const bool found = RegQueryValueExA(key, name, nullptr, &type, (BYTE*)&value, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

// Ties a registry value name to the pair of functions that must work on it. The name also serves
// as the test's name, so it must stay a plain identifier.
struct ComponentFlag {
    const char* valueName;
    int (*isInstalled)();
    BOOL (*setInstalled)(int);
};

class QuorvaneComponentFlag : public ::testing::TestWithParam<ComponentFlag> {};

// Takes one flag through its whole life: absent, set, set again while present, and cleared. The
// raw read in between shows which type and number are really stored.
TEST_P(QuorvaneComponentFlag, SetsOneAndClearsByDeletion)
{
    MachineFolder fresh;
    const ComponentFlag& flag = GetParam();
    EXPECT_EQ(0, flag.isInstalled());
    EXPECT_TRUE(flag.setInstalled(0)); // clearing an absent flag succeeds
    EXPECT_TRUE(flag.setInstalled(7));
    EXPECT_TRUE(flag.setInstalled(1));
    DWORD type = 0;
    DWORD value = 0;
    ASSERT_TRUE(ReadDword(HKEY_LOCAL_MACHINE, "Software\\Maltro\\Quorvane", flag.valueName, type, value));
    EXPECT_EQ((DWORD)REG_DWORD, type);
    EXPECT_EQ(1u, value);
    EXPECT_EQ(1, flag.isInstalled());
    // The failing raw read after this proves that clearing removes the value; a stored 0 would
    // still be found, though the flag would read as 0 as well.
    EXPECT_TRUE(flag.setInstalled(0));
    EXPECT_FALSE(ReadDword(HKEY_LOCAL_MACHINE, "Software\\Maltro\\Quorvane", flag.valueName, type, value));
    EXPECT_EQ(0, flag.isInstalled());
}

INSTANTIATE_TEST_SUITE_P(
    Flags, QuorvaneComponentFlag,
    ::testing::Values(
        ComponentFlag{"QuorvaneArchiveInstalled", CQuorvaneCommon::IsQuorvaneArchiveInstalled,
                      CQuorvaneCommon::SetQuorvaneArchiveInstalled},
        ComponentFlag{"QuorvaneDInstalled", CQuorvaneCommon::IsQuorvaneDInstalled,
                      CQuorvaneCommon::SetQuorvaneDInstalled},
        ComponentFlag{"QuorvaneMobileInstalled", CQuorvaneCommon::IsQuorvaneMobileInstalled,
                      CQuorvaneCommon::SetQuorvaneMobileInstalled},
        ComponentFlag{"QuorvaneNullInstalled", CQuorvaneCommon::IsQuorvaneNullInstalled,
                      CQuorvaneCommon::SetQuorvaneNullInstalled},
        ComponentFlag{"QuorvaneSInstalled", CQuorvaneCommon::IsQuorvaneSInstalled,
                      CQuorvaneCommon::SetQuorvaneSInstalled},
        ComponentFlag{"QuorvaneThinInstalled", CQuorvaneCommon::IsQuorvaneThinInstalled,
                      CQuorvaneCommon::SetQuorvaneThinInstalled}),
    [](const ::testing::TestParamInfo<ComponentFlag>& info) { return std::string(info.param.valueName); });

// A stored 2 comes back as 2, not reduced to 1. The text value is longer than the 4 bytes of a
// number and counts as 0, the same as the absent third flag.
TEST(QuorvaneComponentFlags, AreReadAsStoredAndEachIsItsOwn)
{
    MachineFolder fresh;
    Import("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Maltro\\Quorvane]\n\"QuorvaneDInstalled\"=dword:00000002\n"
           "\"QuorvaneSInstalled\"=\"too long for a number\"\n");
    EXPECT_EQ(2, CQuorvaneCommon::IsQuorvaneDInstalled());
    EXPECT_EQ(0, CQuorvaneCommon::IsQuorvaneSInstalled());
    EXPECT_EQ(0, CQuorvaneCommon::IsQuorvaneThinInstalled());
}

TEST(QuorvaneComponentFlags, ReportARegistryThatCannotBeOpenedOnTheCommonLogger)
{
    // A machine whose registry database cannot be opened: every key fails.
    MachineFolder machine;
    // A directory takes the place of the database file, so opening it must fail. It has to be
    // there before the first registry call of the test.
    std::filesystem::create_directory(machine.Dir() + "/registry.db");

    // Fetching the capture also clears it and sets the module name that the next line expects.
    qvtest::LogCapture& capture = CaptureCommonLog();
    EXPECT_EQ(CString("SettingsTests"), CQuorvaneCommon::GetCommonModuleName());
    EXPECT_TRUE(CQuorvaneCommon::GetCommonLogger()->IsNamed("qorlog.Quorvane.Common"));

    // Both calls must log: clearing a flag needs the key opened just as setting it does. Clearing
    // succeeds for an absent value, but not when the registry itself fails.
    EXPECT_FALSE(CQuorvaneCommon::SetQuorvaneThinInstalled(1));
    EXPECT_FALSE(CQuorvaneCommon::SetQuorvaneArchiveInstalled(0));
    const std::string line =
        std::string("Unable to open registry entry (") + GetSystemErrorText(ERROR_REGISTRY_IO_FAILED) + ")";
    // The whole list is compared, so an extra line fails the test too. It is checked before the
    // readers below are called, which keeps them out of this count.
    EXPECT_EQ(std::vector<std::string>({line, line}), capture.Lines());
    EXPECT_EQ(0, CQuorvaneCommon::IsQuorvaneThinInstalled());

    // The settings readers still give their defaults; the writers say no.
    EXPECT_EQ(61800u, CQuorvaneCommon::RegGetHKLMQuorvanePortMonUsrBase());
    // The user value and the machine value both fail here, which leaves the setting's default.
    EXPECT_EQ(89, CQuorvaneCommon::SessionValueQuorvaneUSRReader());
    EXPECT_FALSE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(1));
    EXPECT_FALSE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRReader(1));
    EXPECT_FALSE(CQuorvaneCommon::SetLogonScriptEntry(FALSE, "D:\\Apps"));
}

TEST(QuorvaneLogonScript, StoresThePathOfTheScriptAndRemovesIt)
{
    MachineFolder fresh;
    const char* winlogon = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
    // Removing an entry that is not there gives FALSE, unlike clearing an absent component flag,
    // which succeeds.
    EXPECT_FALSE(CQuorvaneCommon::SetLogonScriptEntry(TRUE, ""));
    EXPECT_FALSE(CQuorvaneCommon::IsLogonScriptRegistered());
    // With or without the closing backslash the stored path has exactly one before the file name.
    // The second round also writes over the entry left by the first.
    for (const char* directory : {"D:\\Apps", "D:\\Apps\\"}) {
        EXPECT_TRUE(CQuorvaneCommon::SetLogonScriptEntry(FALSE, directory));
        EXPECT_TRUE(CQuorvaneCommon::IsLogonScriptRegistered());
        CString stored;
        EXPECT_TRUE(CQuorvaneCommon::ReadRegistryString(HKEY_LOCAL_MACHINE, winlogon, "QuorvaneServer", stored));
        EXPECT_EQ(CString("D:\\Apps\\QuorvaneServer.cmd"), stored);
    }
    // Removal does not depend on the directory passed. The second removal below finds nothing left
    // and gives FALSE again.
    EXPECT_TRUE(CQuorvaneCommon::SetLogonScriptEntry(TRUE, "ignored"));
    CString stored;
    EXPECT_FALSE(CQuorvaneCommon::ReadRegistryString(HKEY_LOCAL_MACHINE, winlogon, "QuorvaneServer", stored));
    EXPECT_FALSE(CQuorvaneCommon::SetLogonScriptEntry(TRUE, "ignored"));
    EXPECT_FALSE(CQuorvaneCommon::IsLogonScriptRegistered());

    // An empty entry names no script.
    CRegistry registry(HKEY_LOCAL_MACHINE, winlogon, NULL, KEY_ALL_ACCESS);
    // The value is written only if the key was opened. It then exists but is empty, which
    // separates "present" from "registered".
    ASSERT_TRUE(registry.Open(TRUE) && registry.SetValue("QuorvaneServer", CString()));
    EXPECT_FALSE(CQuorvaneCommon::IsLogonScriptRegistered());
}

TEST(QuorvaneDefaultPrinter, WritesTheDeviceOfAnExistingWindowsKeyOnly)
{
    MachineFolder fresh;
    const char* windows = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
    // Without the Windows key the call must fail and must not create the key; the raw open below
    // confirms the second part.
    EXPECT_FALSE(CQuorvaneCommon::RegSetHKCUDefaultPrinterDevice("Office"));
    HKEY key = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, windows, 0, KEY_READ, &key));

    // A section header with no values under it creates an empty key, which is all the writer
    // needs.
    Import(std::string("REGEDIT4\n[HKEY_CURRENT_USER\\") + windows + "]\n");
    // The comma inside the printer name is kept as it is, and ",winspool" is added at the end.
    EXPECT_TRUE(CQuorvaneCommon::RegSetHKCUDefaultPrinterDevice("Office, 2nd floor"));
    CString device;
    EXPECT_TRUE(CQuorvaneCommon::ReadRegistryString(HKEY_CURRENT_USER, windows, "Device", device));
    EXPECT_EQ(CString("Office, 2nd floor,winspool"), device);
}

// One number is read in three widths. As a WORD only the low 16 bits of 0x0001040C remain, which
// gives 0x040C. The five-byte value does not fit an int and is refused. The last read shows that a
// value in the machine hive is not found through the user hive.
TEST(QuorvaneGenericReaders, ReadOneValueOfAnyKeyByForm)
{
    MachineFolder fresh;
    Import("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Any\\Key]\n\"Text\"=\"hello\"\n\"Number\"=dword:0001040c\n"
           "\"Long\"=hex:01,02,03,04,05\n");
    const char* path = "Software\\Any\\Key";
    CString text;
    DWORD dword = 0;
    int number = 0;
    WORD word = 0;
    EXPECT_TRUE(CQuorvaneCommon::ReadRegistryString(HKEY_LOCAL_MACHINE, path, "Text", text));
    EXPECT_EQ(CString("hello"), text);
    EXPECT_TRUE(CQuorvaneCommon::ReadRegistryDword(HKEY_LOCAL_MACHINE, path, "Number", dword));
    EXPECT_EQ(0x1040Cu, dword);
    EXPECT_TRUE(CQuorvaneCommon::ReadRegistryInt(HKEY_LOCAL_MACHINE, path, "Number", number));
    EXPECT_EQ(0x1040C, number);
    EXPECT_TRUE(CQuorvaneCommon::ReadRegistryWord(HKEY_LOCAL_MACHINE, path, "Number", word));
    EXPECT_EQ(0x40C, word);
    EXPECT_FALSE(CQuorvaneCommon::ReadRegistryInt(HKEY_LOCAL_MACHINE, path, "Long", number));
    EXPECT_FALSE(CQuorvaneCommon::ReadRegistryString(HKEY_LOCAL_MACHINE, path, "Missing", text));
    EXPECT_FALSE(CQuorvaneCommon::ReadRegistryString(HKEY_CURRENT_USER, path, "Text", text));
}

} // namespace
