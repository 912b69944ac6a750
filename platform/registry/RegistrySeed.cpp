// The version values and the shell folders of a new machine and a new
// account hive. Windows writes many more at setup and at logon; these are
// the ones installers read.
#include "platform/registry/internal/RegistrySeed.h"

#include <initializer_list>
#include <utility>

#include "platform/registry/WinReg.h"
#include "platform/win32/Machine.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/WinError.h"

namespace {

// Fills a fresh registry with the values that installers look up. Each seeding function walks from
// a root or hive down to a key, creating the missing levels, then writes text, numbers or folder
// paths there through the store. The first failure ends the run and its code goes back to the
// caller. Nothing here opens or commits a transaction, so the caller decides whether a
// half-written seed survives.
const std::initializer_list<const char*> kNtVersionKey = {"Software", "Microsoft", "Windows NT", "CurrentVersion"};
const std::initializer_list<const char*> kVersionKey = {"Software", "Microsoft", "Windows", "CurrentVersion"};
const std::initializer_list<const char*> kShellFoldersKey = {"Software", "Microsoft", "Windows", "CurrentVersion",
                                                             "Explorer", "Shell Folders"};

// Holds the place, not the path: the path depends on the account and is worked out only when the
// value is written.
struct TFolderValue {
    const char* name;
    QvFolderPlace place;
};

const TFolderValue kMachineVersionFolders[] = {
    {"ProgramFilesDir", QvFolders::ProgramFiles},
    {"CommonFilesDir", QvFolders::CommonFiles},
};
const TFolderValue kMachineShellFolders[] = {
    {"Common Desktop", QvFolders::CommonDesktop},
    {"Common Programs", QvFolders::CommonPrograms},
};
const TFolderValue kAccountShellFolders[] = {
    {"Desktop", QvFolders::Desktop},
    {"Programs", QvFolders::Programs},
    {"SendTo", QvFolders::SendTo},
};

// An empty list of names yields the root itself. On failure *key may be left at a level partway
// down.
LONG MakeKey(CRegistryStore& store, int64_t root, std::initializer_list<const char*> names, int64_t* key)
{
    *key = root;
    for (const char* name : names) {
        // *key serves as both parent and result. FindChild leaves it alone when the name is
        // missing, so CreateChild still gets the right parent.
        LONG result = store.FindChild(*key, name, key);
        if (result == ERROR_FILE_NOT_FOUND)
            result = store.CreateChild(*key, name, key);
        if (result != ERROR_SUCCESS)
            return result;
    }
    return ERROR_SUCCESS;
}

LONG SetText(CRegistryStore& store, int64_t key, const char* name, const std::string& text)
{
    // The stored size counts the closing NUL, as REG_SZ data does: "abc" takes 4 bytes, an empty
    // text 1.
    return store.SetValue(key, name, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1);
}

LONG SetNumber(CRegistryStore& store, int64_t key, const char* name, DWORD number)
{
    // Lowest byte first whatever the host's byte order: 0x0102 is stored as 02 01 00 00.
    const BYTE bytes[4] = {(BYTE)number, (BYTE)(number >> 8), (BYTE)(number >> 16), (BYTE)(number >> 24)};
    return store.SetValue(key, name, REG_DWORD, bytes, sizeof bytes);
}

template <size_t N>
LONG SetFolders(CRegistryStore& store, int64_t key, const TFolderValue (&values)[N], const std::string& account)
{
    for (const TFolderValue& value : values)
        if (LONG result = SetText(store, key, value.name, QvFolderPath(value.place, account)))
            return result;
    return ERROR_SUCCESS;
}

} // namespace

// The store calls this inside its opening transaction, only when it has just created the machine
// root; an error rolls the root back too, so the next opening seeds again.
LONG QvSeedMachineKeys(CRegistryStore& store, int64_t machineRoot)
{
    // The machine's folders are nobody's: no account's name goes into them.
    const std::string noAccount;
    int64_t key = 0;
    if (LONG result = MakeKey(store, machineRoot, kNtVersionKey, &key))
        return result;
    const std::string build = std::to_string(kQvSystemVersion.build);
    // The pairs must share one type for the list to compile, hence the explicit std::string.
    for (auto [name, text] : {std::pair{"CurrentVersion", std::string(kQvSystemVersion.currentVersion)},
                              std::pair{"CurrentBuildNumber", build}, std::pair{"CurrentBuild", build},
                              std::pair{"SystemRoot", QvFolderPath(QvFolders::Windows, noAccount)}})
        if (LONG result = SetText(store, key, name, text))
            return result;
    // With an empty service pack the value is absent, not empty.
    if (*kQvSystemVersion.servicePack)
        if (LONG result = SetText(store, key, "CSDVersion", kQvSystemVersion.servicePack))
            return result;
    for (auto [name, number] : {std::pair{"CurrentMajorVersionNumber", kQvSystemVersion.major},
                                std::pair{"CurrentMinorVersionNumber", kQvSystemVersion.minor}})
        if (LONG result = SetNumber(store, key, name, number))
            return result;
    // Starts again from the root; Software and Microsoft are found this time.
    if (LONG result = MakeKey(store, machineRoot, kVersionKey, &key))
        return result;
    if (LONG result = SetFolders(store, key, kMachineVersionFolders, noAccount))
        return result;
    if (LONG result = MakeKey(store, machineRoot, kShellFoldersKey, &key))
        return result;
    return SetFolders(store, key, kMachineShellFolders, noAccount);
}

// Run again on the same hive, it finds the keys and overwrites just these values.
LONG QvSeedAccountHive(CRegistryStore& store, int64_t hive, const std::string& account)
{
    int64_t key = 0;
    if (LONG result = MakeKey(store, hive, kShellFoldersKey, &key))
        return result;
    return SetFolders(store, key, kAccountShellFolders, account);
}
