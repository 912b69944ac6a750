// The credential scramble alphabets come from the machine's administrators-only
// setting: what a well-formed setting gives per field, and each way a setting
// is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/DebugLog.h"
#include "base/RemoteNames.h"
#include "base/ScrambleAlphabets.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Security.h"

namespace {

// Builds an alphabet by walking the 94 characters from '!' to '~' in a circle, beginning at the
// given one. From 'A' the offset starts at 32, reaches '~' at i = 61 (32 + 61 = 93) and wraps to
// '!' at i = 62. The first character must not lie below '!', or the remainder could be negative.
std::string Alphabet(char first)
{
    std::string text;
    for (int i = 0; i < ScrambleAlphabets::kAlphabetLength; i++)
        text += (char)('!' + (first - '!' + i) % 94);
    return text;
}

// The order is that of the field positions: computer name, user name, password. Each alphabet
// starts at another character, so a mix-up of fields or of the two tables shows in the comparison.
const std::vector<std::string> kFirst = {Alphabet('A'), Alphabet('B'), Alphabet('C')};
const std::vector<std::string> kSecond = {Alphabet('a'), Alphabet('b'), Alphabet('c')};

// Builds the REG_MULTI_SZ layout, a zero after each text and one more at the end. {"AB", "C"}
// becomes AB\0C\0\0, 6 bytes. The string's size counts the embedded zeros, so size() is the length
// to store.
std::string MultiString(const std::vector<std::string>& texts)
{
    std::string data;
    for (const std::string& text : texts)
        data += text + '\0';
    return data + '\0';
}

// Builds a SID with one or two sub-authorities. For administrators these are 32 and 544, giving
// S-1-5-32-544. The second is written only when count leaves room for it.
std::vector<BYTE> Sid(BYTE count, DWORD first, DWORD second = 0, SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY)
{
    std::vector<BYTE> sid(GetSidLengthRequired(count));
    InitializeSid(sid.data(), &authority, count);
    *GetSidSubAuthority(sid.data(), 0) = first;
    if (count > 1)
        *GetSidSubAuthority(sid.data(), 1) = second;
    return sid;
}

enum class Readers { AdministratorsAndSystem, AlsoEveryone, MachineRule };

// A DACL of full control for administrators and the system, and KEY_READ
// for Everyone when asked; MachineRule sets none.
std::vector<BYTE> Security(Readers readers)
{
    std::vector<BYTE> administrators = Sid(2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    std::vector<BYTE> system = Sid(1, SECURITY_LOCAL_SYSTEM_RID);
    std::vector<BYTE> everyone = Sid(1, 0, 0, SECURITY_WORLD_SID_AUTHORITY);
    // The three entries need 8 bytes for the header and 24 + 20 + 20 for the entries, 72 in all,
    // so the buffer has room to spare.
    BYTE buffer[256];
    PACL acl = reinterpret_cast<PACL>(buffer);
    EXPECT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
    EXPECT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, KEY_ALL_ACCESS, administrators.data()));
    EXPECT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, KEY_ALL_ACCESS, system.data()));
    if (readers == Readers::AlsoEveryone) {
        EXPECT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone.data()));
    }
    // This form only points at the ACL in the local buffer, so it could not be returned. The
    // self-relative copy made below holds everything in one block.
    SECURITY_DESCRIPTOR absolute;
    InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE);
    DWORD length = 0;
    // The first call has no buffer. It fails on purpose and reports the length needed.
    MakeSelfRelativeSD(&absolute, nullptr, &length);
    std::vector<BYTE> descriptor(length);
    EXPECT_TRUE(MakeSelfRelativeSD(&absolute, descriptor.data(), &length));
    return descriptor;
}

// The defaults make a well-formed setting, so a case names just the members it spoils.
struct Setting {
    Readers readers = Readers::AdministratorsAndSystem;
    DWORD firstType = REG_MULTI_SZ;
    std::string first = MultiString(kFirst);
    std::string second = MultiString(kSecond);   // empty: no value
};

// Writes a setting to the registry. The key must not exist yet, since RegCreateKeyExA applies the
// security attributes only to a key it creates.
void Store(const Setting& setting)
{
    std::vector<BYTE> descriptor = Security(setting.readers);
    // The attributes point into descriptor, which must stay alive until the key is created.
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.data(), FALSE};
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, RemoteNames::ScrambleKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS,
                                             setting.readers == Readers::MachineRule ? nullptr : &attributes, &key,
                                             nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, RemoteNames::FirstScrambleTable, 0, setting.firstType,
                                            (const BYTE*)setting.first.data(), (DWORD)setting.first.size()));
    // An empty text leaves the second value out altogether, which is the SecondMissing case.
    if (!setting.second.empty()) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, RemoteNames::SecondScrambleTable, 0, REG_MULTI_SZ,
                                                (const BYTE*)setting.second.data(), (DWORD)setting.second.size()));
    }
    RegCloseKey(key);
}

TEST(ScrambleAlphabets, GiveEachFieldItsAlphabetsAndAnUnknownFieldTheFirst)
{
    Store(Setting{});
    ScrambleAlphabets alphabets;
    ASSERT_TRUE(alphabets.Load()) << alphabets.GetLastError();
    struct FieldCase { const char* field; int position; };
    // Names match whatever their case, so "PassWord" is position 2, while "domain" and the empty
    // name fall back to position 0.
    for (FieldCase c : {FieldCase{"computername", 0}, FieldCase{"username", 1}, FieldCase{"password", 2},
                        FieldCase{"PassWord", 2}, FieldCase{"domain", 0}, FieldCase{"", 0}}) {
        EXPECT_EQ(c.position, ScrambleAlphabets::FieldPosition(c.field)) << c.field;
        EXPECT_EQ(kFirst[c.position], alphabets.GetFirst(c.field)) << c.field;
        EXPECT_EQ(kSecond[c.position], alphabets.GetSecond(c.field)) << c.field;
    }
}

struct RefusedCase {
    const char* name;
    Setting setting;
    // False skips Store, so the key itself is missing and not just a value.
    bool stored;
    DWORD error;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c)
{
    return out << c.name;
}

class ScrambleAlphabetsRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ScrambleAlphabetsRefused, LoadsNoAlphabetAndLogsOneLine)
{
    const RefusedCase& c = GetParam();
    if (c.stored)
        Store(c.setting);
    // The folder must be new, because CreateDirectoryA fails on one that exists. The log name is
    // set before Load so that its line is caught.
    ASSERT_TRUE(CreateDirectoryA("C:\\logs", nullptr));
    GetDebugLog().SetFileName("C:\\logs\\install.log");
    ScrambleAlphabets alphabets;
    EXPECT_FALSE(alphabets.Load());
    EXPECT_EQ(c.error, alphabets.GetLastError());
    std::ifstream in(QvHostPath("C:\\logs\\install.log"), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // One refusal gives exactly one line, however many things are wrong with the setting.
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].find("ScrambleAlphabets::Load: ")) << lines[0];
    // After a refusal the getters give empty texts for both tables, even when only one table was
    // bad.
    for (const char* field : {"computername", "username", "password"}) {
        EXPECT_EQ("", alphabets.GetFirst(field)) << field;
        EXPECT_EQ("", alphabets.GetSecond(field)) << field;
    }
}

// One character short, with the remaining characters all valid.
const std::string kShort = Alphabet('A').substr(1);
// The length is right, but a blank lies outside '!' to '~', so only the check of the characters
// can refuse it.
const std::string kWithBlank = Alphabet('A').substr(1) + " ";

// EveryoneReads and NoDacl hold good alphabets and are refused for the key's access alone.
// PlainText has a good alphabet of the wrong type. Two and four alphabets show that exactly three
// are wanted, and BlankInAlphabet shows that the second table is checked like the first.
INSTANTIATE_TEST_SUITE_P(Settings, ScrambleAlphabetsRefused, ::testing::Values(
    RefusedCase{.name = "missing", .setting = {}, .stored = false, .error = ERROR_FILE_NOT_FOUND},
    RefusedCase{.name = "EveryoneReads", .setting = {.readers = Readers::AlsoEveryone}, .stored = true,
                .error = ERROR_INVALID_SECURITY_DESCR},
    RefusedCase{.name = "NoDacl", .setting = {.readers = Readers::MachineRule}, .stored = true,
                .error = ERROR_INVALID_SECURITY_DESCR},
    RefusedCase{.name = "SecondMissing", .setting = {.second = ""}, .stored = true, .error = ERROR_FILE_NOT_FOUND},
    RefusedCase{.name = "PlainText", .setting = {.firstType = REG_SZ, .first = Alphabet('A')}, .stored = true,
                .error = ERROR_INVALID_DATA},
    RefusedCase{.name = "TwoAlphabets", .setting = {.first = MultiString({kFirst[0], kFirst[1]})}, .stored = true,
                .error = ERROR_INVALID_DATA},
    RefusedCase{.name = "FourAlphabets", .setting = {.first = MultiString({kFirst[0], kFirst[1], kFirst[2], kFirst[0]})},
                .stored = true, .error = ERROR_INVALID_DATA},
    RefusedCase{.name = "ShortAlphabet", .setting = {.first = MultiString({kFirst[0], kShort, kFirst[2]})},
                .stored = true, .error = ERROR_INVALID_DATA},
    RefusedCase{.name = "BlankInAlphabet", .setting = {.second = MultiString({kSecond[0], kSecond[1], kWithBlank})},
                .stored = true, .error = ERROR_INVALID_DATA},
    RefusedCase{.name = "Oversized", .setting = {.first = MultiString({std::string(2000, 'x')})}, .stored = true,
                .error = ERROR_INVALID_DATA}));

} // namespace
