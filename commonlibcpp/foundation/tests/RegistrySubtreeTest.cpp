#include <gmock/gmock.h>

#include <string>

#include "RegistryTestSupport.h"
#include "foundation/ErrorText.h"
#include "foundation/Registry.h"
#include "platform/registry/RegImport.h"
#include "testing/MachineFolder.h"
#include "platform/win32/LastError.h"

using ::testing::HasSubstr;
using namespace registry_test;

namespace {

const char kBase[] = "Software\\Quorvane\\Tree";

void Import(const char* text)
{
    std::string error;
    ASSERT_TRUE(QvRegImport(text, &error)) << error;
}

// Three levels with values on each, and every value type the copies meet.
const char kTree[] = "[HKLM\\Software\\Quorvane\\Tree\\Old]\n"
                     "\"Text\"=\"top\"\n"
                     "\"Count\"=dword:0000002a\n"
                     "\"Blob\"=hex:00,01,fe\n"
                     "\"List\"=multi:\"a\",\"b\"\n"
                     "\"Path\"=expand:\"%TEMP%\\\\x\"\n"
                     "\"Big\"=qword:0102030405060708\n"
                     "\"Empty\"=hex:\n"
                     "[HKLM\\Software\\Quorvane\\Tree\\Old\\Level1]\n"
                     "\"One\"=\"1\"\n"
                     "[HKLM\\Software\\Quorvane\\Tree\\Old\\Level1\\Level2]\n"
                     "\"Two\"=dword:2\n"
                     "@=\"default\"\n"
                     "[HKLM\\Software\\Quorvane\\Tree\\Old\\Level1b]\n";

class RegistryTree : public ::testing::Test
{
protected:
    void SetUp() override { Import(kTree); }

    MachineFolder m_machine;
    RegistryLogCapture m_log;
};

} // namespace

TEST_F(RegistryTree, CopyKeyCopiesValuesAndSubtreeWithinTheKey)
{
    const std::string original = DumpTree(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old");
    ASSERT_THAT(original, HasSubstr("\\Level1\\Level2|Two|4|02000000"));
    CRegistry key(HKEY_LOCAL_MACHINE, kBase);
    ASSERT_TRUE(key.Open(FALSE));
    EXPECT_TRUE(key.CopyKey("Copy\\Deeper", "Old"));
    EXPECT_EQ(original, DumpTree(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Copy\\Deeper"));
    EXPECT_EQ(original, DumpTree(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old"));
    EXPECT_TRUE(m_log->Has("CRegistry::CopyKey this=Software\\Quorvane\\Tree src=Old dst=Copy\\Deeper"));
    EXPECT_TRUE(m_log->Has("Value=Blob dwType=3 dwSizeofDatas=3"));
    EXPECT_TRUE(m_log->Has("EnumKey: 259"));
    EXPECT_TRUE(m_log->Has("LastError=259"));
}

TEST_F(RegistryTree, CopyKeyOverExistingDestinationReplacesSameNamedValues)
{
    Import("[HKLM\\Software\\Quorvane\\Tree\\Target]\n\"Text\"=\"old\"\n\"Own\"=\"kept\"\n");
    CRegistry key(HKEY_LOCAL_MACHINE, kBase);
    ASSERT_TRUE(key.Open(FALSE));
    EXPECT_TRUE(key.CopyKey("Target", "Old"));
    EXPECT_EQ(Sz("top"), ReadStored(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Target", "Text")->data);
    EXPECT_EQ(Sz("kept"), ReadStored(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Target", "Own")->data);
}

TEST_F(RegistryTree, CopyKeyOfMissingSourceCreatesNothing)
{
    CRegistry key(HKEY_LOCAL_MACHINE, kBase);
    ASSERT_TRUE(key.Open(FALSE));
    EXPECT_FALSE(key.CopyKey("Copy", "Nothing"));
    EXPECT_FALSE(StoredKeyExists(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Copy"));
}

// A copy into the source's own subtree would find its own result to copy
// again, without end.
TEST_F(RegistryTree, CopyAndRenameIntoOwnSubtreeAreRefused)
{
    const std::string original = DumpTree(HKEY_LOCAL_MACHINE, kBase);
    CRegistry key(HKEY_LOCAL_MACHINE, kBase);
    ASSERT_TRUE(key.Open(FALSE));
    EXPECT_FALSE(key.CopyKey("Old\\Level1\\Inner", "old"));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, key.GetLastError());
    EXPECT_FALSE(key.CopyKey("Anything", ""));
    EXPECT_FALSE(key.CopyKey("Old\\Again", key, "Old"));
    EXPECT_FALSE(key.RenameKey("Old", "Old\\Moved"));
    EXPECT_FALSE(key.RenameKey("Old", "OLD"));
    EXPECT_FALSE(CRegistry::CopyKey(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old\\X", HKEY_LOCAL_MACHINE,
                                    "Software\\Quorvane\\Tree\\Old"));
    EXPECT_EQ(original, DumpTree(HKEY_LOCAL_MACHINE, kBase));
    // A sibling whose name begins like the source is not inside it.
    EXPECT_TRUE(key.CopyKey("Older", "Old"));
}

TEST_F(RegistryTree, StaticCopyKeyCopiesToAnotherRootWithTypesAndData)
{
    const std::string original = DumpTree(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old");
    EXPECT_TRUE(CRegistry::CopyKey(HKEY_CURRENT_USER, "Software\\Copied", HKEY_LOCAL_MACHINE,
                                   "Software\\Quorvane\\Tree\\Old"));
    EXPECT_EQ(original, DumpTree(HKEY_CURRENT_USER, "Software\\Copied"));
    const auto list = ReadStored(HKEY_CURRENT_USER, "Software\\Copied", "List");
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ((DWORD)REG_MULTI_SZ, list->type);
    EXPECT_TRUE(m_log->Has("!error: CopySubKeys EnumKey: 259"));

    EXPECT_FALSE(CRegistry::CopyKey(HKEY_CURRENT_USER, "Software\\Never", HKEY_LOCAL_MACHINE, "Software\\Missing"));
    EXPECT_FALSE(StoredKeyExists(HKEY_CURRENT_USER, "Software\\Never"));
}

TEST_F(RegistryTree, CopyValuesAndCopySubKeysFromAnotherObject)
{
    CRegistry source(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old", NULL, KEY_READ);
    ASSERT_TRUE(source.Open(FALSE));
    CRegistry flat(HKEY_CURRENT_USER, "Software\\Flat");
    ASSERT_TRUE(flat.Open(TRUE));
    EXPECT_TRUE(flat.CopyValues(source));
    EXPECT_EQ(7u, flat.GetValueCount());
    EXPECT_EQ(0u, flat.GetSubKeyCount());
    EXPECT_EQ((DWORD)ERROR_NO_MORE_ITEMS, source.GetLastError());

    CRegistry deep(HKEY_CURRENT_USER, "Software\\Deep");
    ASSERT_TRUE(deep.Open(TRUE));
    EXPECT_TRUE(deep.CopySubKeys(source));
    EXPECT_EQ(DumpTree(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old"),
              DumpTree(HKEY_CURRENT_USER, "Software\\Deep"));
}

TEST_F(RegistryTree, CopyValuesGoesOnPastValuesItCannotWrite)
{
    CRegistry source(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old", NULL, KEY_READ);
    ASSERT_TRUE(source.Open(FALSE));
    CRegistry readOnly(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old\\Level1b", NULL, KEY_READ);
    ASSERT_TRUE(readOnly.Open(FALSE));
    EXPECT_TRUE(readOnly.CopyValues(source));
    EXPECT_EQ(0u, readOnly.GetValueCount());
    EXPECT_TRUE(m_log->Has("CopyValues SetValue(Big): " + std::string(GetSystemErrorText(ERROR_ACCESS_DENIED))));
}

TEST_F(RegistryTree, RenameKeyMovesTheWholeSubtree)
{
    const std::string original = DumpTree(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old");
    CRegistry key(HKEY_LOCAL_MACHINE, kBase);
    ASSERT_TRUE(key.Open(FALSE));
    EXPECT_TRUE(key.RenameKey("Old", "New"));
    EXPECT_EQ(original, DumpTree(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\New"));
    EXPECT_FALSE(StoredKeyExists(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old"));
    EXPECT_TRUE(m_log->Has("CRegistry::RenameKey this=Software\\Quorvane\\Tree old=Old new=New"));
    EXPECT_TRUE(m_log->Has("CRegistry::CopyKey this=Software\\Quorvane\\Tree src=Old dst=New"));

    const std::string after = DumpTree(HKEY_LOCAL_MACHINE, kBase);
    EXPECT_FALSE(key.RenameKey("Old", "Other"));
    EXPECT_EQ(after, DumpTree(HKEY_LOCAL_MACHINE, kBase));
    EXPECT_FALSE(StoredKeyExists(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Other"));
}

TEST_F(RegistryTree, DeleteKeyAndSubKeysRemovesThreeLevels)
{
    Import("[HKLM\\Software\\Quorvane\\Tree\\Sibling]\n\"S\"=\"s\"\n");
    CRegistry key(HKEY_LOCAL_MACHINE, kBase);
    ASSERT_TRUE(key.Open(FALSE));
    EXPECT_TRUE(key.DeleteKeyAndSubKeys("Old"));
    EXPECT_FALSE(StoredKeyExists(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old"));
    EXPECT_TRUE(StoredKeyExists(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Sibling"));
    EXPECT_TRUE(m_log->Has("CRegistry::DeleteKeyAndSubKeys(LPCTSTR)(Old) ok!!!"));
    EXPECT_TRUE(m_log->Has("CRegistry::DeleteKey(LPCTSTR)(Level2)"));

    SetLastError(0);
    EXPECT_FALSE(key.DeleteKeyAndSubKeys("Old"));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST_F(RegistryTree, StaticDeleteKeyAndSubKeysNeedsAParent)
{
    EXPECT_FALSE(CRegistry::DeleteKeyAndSubKeys(HKEY_LOCAL_MACHINE, "Software"));
    EXPECT_FALSE(CRegistry::DeleteKeyAndSubKeys(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\"));
    EXPECT_TRUE(StoredKeyExists(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old"));
    EXPECT_TRUE(CRegistry::DeleteKeyAndSubKeys(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old"));
    EXPECT_FALSE(StoredKeyExists(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old"));
    EXPECT_TRUE(StoredKeyExists(HKEY_LOCAL_MACHINE, kBase));
}

TEST_F(RegistryTree, DeleteSubKeysEmptiesKeyButKeepsItsValues)
{
    CRegistry key(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Tree\\Old");
    ASSERT_TRUE(key.Open(FALSE));
    EXPECT_TRUE(key.DeleteSubKeys());
    EXPECT_EQ(0u, key.GetSubKeyCount());
    EXPECT_EQ(7u, key.GetValueCount());
    EXPECT_TRUE(m_log->Has("CRegistry::DeleteSubKeys"));
}

namespace {

// Adding to and removing from a list value with the separator ";".
struct ListCase {
    const char* label;
    const char* before;  // NULL: the value is missing
    BOOL remove;
    const char* item;
    const char* after;   // NULL: the value stays missing
    bool written;
};

class RegistryListValue : public ::testing::TestWithParam<ListCase>
{
protected:
    MachineFolder m_machine;
    RegistryLogCapture m_log;
};

} // namespace

TEST_P(RegistryListValue, AddsOrRemovesTheItem)
{
    const auto& c = GetParam();
    CRegistry key(HKEY_LOCAL_MACHINE, kBase);
    ASSERT_TRUE(key.Open(TRUE));
    if (c.before) {
        ASSERT_TRUE(key.SetValue("List", c.before));
    }
    m_log->Clear();
    EXPECT_TRUE(key.UpdateListValue(c.remove, "List", c.item, ";"));
    const auto stored = ReadStored(HKEY_LOCAL_MACHINE, kBase, "List");
    if (!c.after) {
        EXPECT_FALSE(stored.has_value());
    } else {
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ((DWORD)REG_SZ, stored->type);
        EXPECT_EQ(Sz(c.after), stored->data);
    }
    EXPECT_EQ(c.written, m_log->Mentions("CRegistry::SetValue (TCHAR *)"));
    if (c.written) {
        EXPECT_TRUE(m_log->Has("CRegistry::SetValue (TCHAR *)(List '" + std::string(c.after) + "' (" +
                               std::to_string(std::string(c.after).size()) + "))"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryListValue, ::testing::Values(
    ListCase{"AddToMissing", NULL, FALSE, "b", "b", true},
    ListCase{"AddToEmpty", "", FALSE, "b", ";b", true},
    ListCase{"Append", "a", FALSE, "b", "a;b", true},
    ListCase{"AddPresent", "a;b", FALSE, "a", "a;b", false},
    ListCase{"RemoveFirst", "a;b", TRUE, "a", "b", true},
    ListCase{"RemoveLast", "a;b", TRUE, "b", "a", true},
    ListCase{"RemoveMiddle", "a;b;c", TRUE, "b", "a;c", true},
    ListCase{"RemoveOnly", "a", TRUE, "a", "", true},
    ListCase{"RemoveAbsent", "a;b", TRUE, "c", "a;b", false},
    ListCase{"RemoveFromMissing", NULL, TRUE, "a", NULL, false},
    ListCase{"RemoveBySubstring", "x;abc", TRUE, "ab", "xc", true},
    ListCase{"AddInsideLongerItem", "abc", FALSE, "b", "abc", false},
    ListCase{"AddIsCaseSensitive", "abc", FALSE, "B", "abc;B", true},
    ListCase{"EmptyItemAddsNothing", "a", FALSE, "", "a", false},
    ListCase{"EmptyItemRemovesNothing", "a;b", TRUE, "", "a;b", false}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.label); });

TEST(RegistryListValueLimits, AppendIsCutToTheBuffer)
{
    MachineFolder machine;
    CRegistry key(HKEY_LOCAL_MACHINE, kBase);
    ASSERT_TRUE(key.Open(TRUE));
    ASSERT_TRUE(key.SetValue("List", std::string(4997, 'x').c_str()));
    EXPECT_TRUE(key.UpdateListValue(FALSE, "List", "abc", ";"));
    EXPECT_EQ(Sz(std::string(4997, 'x') + ";a"), ReadStored(HKEY_LOCAL_MACHINE, kBase, "List")->data);
}

TEST(RegistryListValueLimits, StaticFormNeedsAnExistingKey)
{
    MachineFolder machine;
    EXPECT_FALSE(CRegistry::UpdateListValue(HKEY_LOCAL_MACHINE, kBase, FALSE, "List", "a", ";"));
    EXPECT_FALSE(StoredKeyExists(HKEY_LOCAL_MACHINE, kBase));
    Import("[HKLM\\Software\\Quorvane\\Tree]\n\"List\"=\"a,b\"\n");
    EXPECT_TRUE(CRegistry::UpdateListValue(HKEY_LOCAL_MACHINE, kBase, TRUE, "List", "a", ","));
    EXPECT_EQ(Sz("b"), ReadStored(HKEY_LOCAL_MACHINE, kBase, "List")->data);
}

namespace {

// Add/Remove Programs entries of the user and of the machine.
class RegistryUninstall : public ::testing::TestWithParam<BOOL>
{
protected:
    HKEY Root() const { return GetParam() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
    static constexpr const char* kEntry = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuorvaneTest";

    MachineFolder m_machine;
};

} // namespace

TEST_P(RegistryUninstall, SetThenGetGivesTheEntryBack)
{
    TUninstallEntry entry;
    entry.DisplayIcon = "C:\\Q\\q.ico";
    entry.DisplayVersion = "4.2";
    entry.Publisher = "Quorvane";
    entry.EstimatedSize = 12345;
    ASSERT_TRUE(CRegistry::SetUninstallEntry(GetParam(), "QuorvaneTest", "Quorvane Print", "C:\\Q\\uninst.exe", entry));
    EXPECT_EQ(Sz("Quorvane Print"), ReadStored(Root(), kEntry, "DisplayName")->data);
    EXPECT_EQ((DWORD)REG_QWORD, ReadStored(Root(), kEntry, "EstimatedSize")->type);
    // Empty fields are not written.
    EXPECT_FALSE(ReadStored(Root(), kEntry, "InstallLocation").has_value());
    EXPECT_FALSE(StoredKeyExists(GetParam() ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, kEntry));

    TUninstallEntry read;
    read.InstallLocation = "preset";
    ASSERT_TRUE(CRegistry::GetUninstallEntry(GetParam(), "QuorvaneTest", "Quorvane Print", read));
    EXPECT_STREQ("Quorvane Print", read.DisplayName);
    EXPECT_STREQ("C:\\Q\\uninst.exe", read.UninstallString);
    EXPECT_STREQ("C:\\Q\\q.ico", read.DisplayIcon);
    EXPECT_STREQ("4.2", read.DisplayVersion);
    EXPECT_STREQ("Quorvane", read.Publisher);
    EXPECT_STREQ("preset", read.InstallLocation);
    EXPECT_EQ(12345u, read.EstimatedSize);

    TUninstallEntry any;
    EXPECT_TRUE(CRegistry::GetUninstallEntry(GetParam(), "QuorvaneTest", NULL, any));
    EXPECT_FALSE(CRegistry::GetUninstallEntry(GetParam(), "QuorvaneTest", "quorvane print", any));
    EXPECT_FALSE(CRegistry::GetUninstallEntry(GetParam(), "Missing", NULL, any));
}

TEST_P(RegistryUninstall, ZeroEstimatedSizeIsNotWritten)
{
    ASSERT_TRUE(CRegistry::SetUninstallEntry(GetParam(), "QuorvaneTest", "Q", "u", TUninstallEntry()));
    EXPECT_FALSE(ReadStored(Root(), kEntry, "EstimatedSize").has_value());
    TUninstallEntry read;
    read.EstimatedSize = 99;
    ASSERT_TRUE(CRegistry::GetUninstallEntry(GetParam(), "QuorvaneTest", "Q", read));
    EXPECT_EQ(99u, read.EstimatedSize);
}

TEST_P(RegistryUninstall, DeleteChecksTheDisplayName)
{
    ASSERT_TRUE(CRegistry::SetUninstallEntry(GetParam(), "QuorvaneTest", "Quorvane Print", "u", TUninstallEntry()));
    Import(GetParam() ? "[HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuorvaneTest\\Sub]\n"
                      : "[HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuorvaneTest\\Sub]\n");
    EXPECT_FALSE(CRegistry::DeleteUninstallEntry(GetParam(), "QuorvaneTest", "Quorvane PRINT"));
    EXPECT_TRUE(StoredKeyExists(Root(), kEntry));
    EXPECT_TRUE(CRegistry::DeleteUninstallEntry(GetParam(), "QuorvaneTest", "Quorvane Print"));
    EXPECT_FALSE(StoredKeyExists(Root(), kEntry));
    EXPECT_TRUE(StoredKeyExists(Root(), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
}

INSTANTIATE_TEST_SUITE_P(Roots, RegistryUninstall, ::testing::Values(TRUE, FALSE),
                         [](const ::testing::TestParamInfo<BOOL>& info) {
                             return std::string(info.param ? "Machine" : "User");
                         });
