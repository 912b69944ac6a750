/*
 * Loads two tables of three 50-character alphabets from one registry key and holds them until they
 * are wiped. Load clears the old state, opens the key, refuses it when its access list lets others
 * read, then has ReadTable fill and check the first and then the second table. Failures on that
 * path go through Fail, which logs, wipes both tables and records the error, so a caller finds
 * either both tables complete or no alphabet. FieldPosition turns a field name into the index that
 * the getters use on both tables.
 */
#include "base/ScrambleAlphabets.h"

#include <string.h>

#include <vector>

#include "base/DebugLog.h"
#include "base/RemoteNames.h"
#include "platform/win32/Security.h"

namespace {

// A table's value is small; a larger one is no table and is not read.
constexpr DWORD kLargestTable = 1024;

// Rights by which an entry lets its holder read the key's values.
constexpr ACCESS_MASK kReadRights = KEY_QUERY_VALUE | GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL;

// Owns one SID of the NT authority for a scope. The count says how many of the two numbers are
// used: the system's SID, with count 1, ignores its second.
struct Sid {
    PSID sid = nullptr;
    Sid(BYTE count, DWORD first, DWORD second)
    {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        AllocateAndInitializeSid(&nt, count, first, second, 0, 0, 0, 0, 0, 0, &sid);
    }
    ~Sid() { FreeSid(sid); }
};

// Whether the key's DACL lets only administrators and the system read its
// values. No DACL, or a null one, lets everyone.
bool OnlyAdministratorsRead(HKEY key)
{
    // This call, with no buffer, is expected to fail; it only reports the size the descriptor
    // needs.
    DWORD size = 0;
    if (RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size) != ERROR_INSUFFICIENT_BUFFER)
        return false;
    std::vector<BYTE> descriptor(size);
    if (RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS)
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted) || !present || !dacl)
        return false;
    ACL_SIZE_INFORMATION info = {};
    if (!GetAclInformation(dacl, &info, sizeof info, AclSizeInformation))
        return false;
    Sid administrators(2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    Sid system(1, SECURITY_LOCAL_SYSTEM_RID, 0);
    // An empty list grants nobody anything: the loop finds no reader and the key passes.
    for (DWORD i = 0; i < info.AceCount; i++) {
        LPVOID entry = nullptr;
        if (!GetAce(dacl, i, &entry))
            return false;
        auto* header = static_cast<ACE_HEADER*>(entry);
        // Deny entries only take rights away; inherit-only ones guard subkeys.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        // The SID lies inline at the end of the entry, so the address of its first part is the
        // SID's.
        PSID holder = &allowed->SidStart;
        // One other holder with a single read right refuses the key; an entry granting only
        // KEY_SET_VALUE does not count.
        if ((allowed->Mask & kReadRights) && !EqualSid(holder, administrators.sid) && !EqualSid(holder, system.sid))
            return false;
    }
    return true;
}

bool IsAlphabet(const std::string& text)
{
    if (text.size() != (size_t)ScrambleAlphabets::kAlphabetLength)
        return false;
    // From '!' to '~': spaces, control characters and bytes above ASCII are refused.
    for (unsigned char c : text)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

void Wipe(CStdStr& text)
{
    // Overwritten before the length is dropped, since clear alone would leave the bytes in memory.
    explicit_bzero(text.data(), text.size());
    text.clear();
}

} // namespace

// An empty name ends the name table. The result indexes arrays of kFieldCount, so at most three
// names may stand before that end.
int ScrambleAlphabets::FieldPosition(const CStdStr& fieldName)
{
    for (int i = 0; *RemoteNames::CredentialFields[i] != '\0'; i++)
        if (fieldName.CompareNoCase(RemoteNames::CredentialFields[i]) == 0)
            return i;
    return 0;
}

bool ScrambleAlphabets::Load()
{
    Clear();
    HKEY key = nullptr;
    // READ_CONTROL is needed to read the access list; the check and both reads use this one
    // handle.
    LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, RemoteNames::ScrambleKey, 0, KEY_QUERY_VALUE | READ_CONTROL, &key);
    if (opened != ERROR_SUCCESS)
        return Fail("RegOpenKeyEx of the key", (DWORD)opened);
    bool ok = OnlyAdministratorsRead(key)
                  ? ReadTable(key, RemoteNames::FirstScrambleTable, m_first)
                        && ReadTable(key, RemoteNames::SecondScrambleTable, m_second)
                  : Fail("the key may be read by others than administrators and the system",
                         ERROR_INVALID_SECURITY_DESCR);
    RegCloseKey(key);
    if (ok)
        m_lastError = ERROR_SUCCESS;
    return ok;
}

bool ScrambleAlphabets::ReadTable(HKEY key, const char* valueName, CStdStr (&table)[kFieldCount])
{
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG result = RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size);
    if (result != ERROR_SUCCESS)
        return Fail(CStdStr("RegQueryValueEx of ") + valueName, (DWORD)result);
    if (type != REG_MULTI_SZ || size > kLargestTable)
        return Fail(CStdStr(valueName) + " is no list of texts of its size", ERROR_INVALID_DATA);
    // The two extra zeros end the list even when the stored value lacks its terminators, so strlen
    // stays inside the buffer.
    std::vector<char> data(size + 2, '\0');
    result = RegQueryValueExA(key, valueName, nullptr, &type, (LPBYTE)data.data(), &size);
    int count = 0;
    // The count can reach four while only three texts are stored: a fourth marks the list as too
    // long.
    for (const char* text = data.data(); result == ERROR_SUCCESS && *text != '\0' && count <= kFieldCount;
         text += strlen(text) + 1) {
        if (count < kFieldCount)
            table[count] = text;
        count++;
    }
    // Wiped before the result is judged, so the failing returns below leave no raw copy either.
    explicit_bzero(data.data(), data.size());
    if (result != ERROR_SUCCESS)
        return Fail(CStdStr("RegQueryValueEx of ") + valueName, (DWORD)result);
    bool valid = count == kFieldCount;
    for (int i = 0; valid && i < kFieldCount; i++)
        valid = IsAlphabet(table[i]);
    if (!valid)
        return Fail(CStdStr(valueName) + " holds no three alphabets", ERROR_INVALID_DATA);
    return true;
}

// Returns false so that callers can return it directly. When the second table fails, the first is
// wiped with it.
bool ScrambleAlphabets::Fail(const CStdStr& what, DWORD error)
{
    // The texts read stay out of the line: they are the secret.
    GetDebugLog() << "ScrambleAlphabets::Load: " << what << " (" << RemoteNames::ScrambleKey << ") failed ["
                  << error << "]" << std::endl;
    Clear();
    m_lastError = error;
    return false;
}

void ScrambleAlphabets::Clear()
{
    for (int i = 0; i < kFieldCount; i++) {
        Wipe(m_first[i]);
        Wipe(m_second[i]);
    }
}
