/*
 * Creates registry keys through the Windows registry API in a machine folder, then searches the
 * raw bytes of the two SQLite stores there to see which one kept a marker text. One table pairs
 * small key-making functions with the file expected to hold their marker, and a second table
 * covers the mode and owner of the private file and its companions. The remaining tests plant an
 * older database by hand, or use Peer and child processes to look at the same folder from another
 * process or host account. Each test constructs its MachineFolder before the first registry call
 * and starts a Peer only after that, because the peer works on the same folder.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "KeyDescriptors.h"
#include "RegistryPeer.h"
#include "platform/registry/WinReg.h"
#include "testing/ChildProcess.h"
#include "testing/MachineFolder.h"

namespace {

// The leading slash lets both names be appended directly to machine.Dir(), and SQLite's "-wal" and
// "-shm" suffixes go after them.
const char kMainFile[] = "/registry.db";
const char kPrivateFile[] = "/registry-private.db";

// With flags 0 both entries apply to the key alone; CONTAINER_INHERIT_ACE also hands them down to
// subkeys, since registry keys are containers.
Bytes AdminsAndSystemOnly(BYTE flags = 0)
{
    return Descriptor({{kAdministrators, flags, KEY_ALL_ACCESS}, {kSystem, flags, KEY_ALL_ACCESS}}, true);
}

// A file that cannot be opened gives an empty string, so Holds treats an absent store or log as
// holding nothing.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether the store's file or its log holds the text, in its own case or
// upper-cased as key and value names are also kept.
bool Holds(const std::string& store, const std::string& text)
{
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char may have.
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return (char)std::toupper(c); });
    // In WAL mode a committed change can sit in the log before it reaches the database file, so
    // both are searched. These are raw bytes, not rows: text left behind in a freed page still
    // counts as held.
    const std::string bytes = FileBytes(store) + FileBytes(store + "-wal");
    return bytes.find(text) != std::string::npos || bytes.find(upper) != std::string::npos;
}

// The result is that of the open if it fails, otherwise that of the query. A failed read leaves
// the text empty, so a caller comparing it with a marker notices the failure without looking at
// the result.
std::string ReadText(const char* path, const char* name, LONG* result)
{
    HKEY key = nullptr;
    char text[256] = {};
    *result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key);
    if (*result == ERROR_SUCCESS) {
        // The query may use 255 of the 256 zeroed bytes, so the text ends in a null even if the
        // stored data has none.
        DWORD size = sizeof(text) - 1;
        *result = RegQueryValueExA(key, name, nullptr, nullptr, (LPBYTE)text, &size);
        RegCloseKey(key);
    }
    return text;
}

// Reads through a handle that is already open, without resolving a path, which is how the cases
// check that a handle outlives a move.
std::string ReadText(HKEY key, const char* name)
{
    char text[256] = {};
    DWORD size = sizeof(text) - 1;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, name, nullptr, nullptr, (LPBYTE)text, &size)) << name;
    return text;
}

// Each way a key comes to keep something, and what the API still gives back.
void RestrictedValue(const std::string& marker)
{
    HKEY key = CreateMachineKey("Software\\Case", AdminsAndSystemOnly());
    ASSERT_EQ(ERROR_SUCCESS, WriteText(key, "Secret", marker));
    RegCloseKey(key);
    LONG result = 0;
    EXPECT_EQ(marker, ReadText("Software\\Case", "Secret", &result));
}

// Here the marker is the restricted key's own name. Software lists that name, so the security that
// matters for it is the parent's and not the key's.
void RestrictedKeysOwnName(const std::string& marker)
{
    RegCloseKey(CreateMachineKey(("Software\\" + marker).c_str(), AdminsAndSystemOnly()));
}

// The counterpart of RestrictedKeysOwnName: the marker names a child of the restricted key, so
// only those who may list that key should come across it.
void RestrictedKeysSubkey(const std::string& marker)
{
    RegCloseKey(CreateMachineKey("Software\\Case", AdminsAndSystemOnly()));
    RegCloseKey(CreateMachineKey(("Software\\Case\\" + marker).c_str()));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Case", 0, KEY_READ, &key));
    char name[64] = {};
    DWORD size = sizeof name;
    EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(marker, name);
    RegCloseKey(key);
}

// The child is given no security of its own; it is restricted only through the inheritable entries
// of its parent. OpenSubkeysValue builds the same pair without the inherit flag and expects the
// opposite file.
void InheritingSubkeysValue(const std::string& marker)
{
    RegCloseKey(CreateMachineKey("Software\\Case", AdminsAndSystemOnly(CONTAINER_INHERIT_ACE)));
    HKEY child = CreateMachineKey("Software\\Case\\Child");
    ASSERT_EQ(ERROR_SUCCESS, WriteText(child, "Secret", marker));
    RegCloseKey(child);
}

// Its own security lets every account read it, wherever its name is kept.
void OpenSubkeysValue(const std::string& marker)
{
    RegCloseKey(CreateMachineKey("Software\\Case", AdminsAndSystemOnly()));
    HKEY child = CreateMachineKey("Software\\Case\\Child");
    ASSERT_EQ(ERROR_SUCCESS, WriteText(child, "Plain", marker));
    RegCloseKey(child);
}

// A handle opened before the move keeps reaching the key.
void MovedInBySetSecurity(const std::string& marker)
{
    // The key starts out without restricting security, so its contents begin in the main file and
    // SetDacl has to move them.
    HKEY key = CreateMachineKey("Software\\Case");
    ASSERT_EQ(ERROR_SUCCESS, WriteText(key, "First", "one"));
    // The marker is written before the move, so the main file passes only if the old bytes are
    // gone too, not just the row.
    ASSERT_EQ(ERROR_SUCCESS, WriteText(key, "Secret", marker));
    RegCloseKey(CreateMachineKey("Software\\Case\\Child"));
    ASSERT_EQ(ERROR_SUCCESS, SetDacl(key, AdminsAndSystemOnly()));
    EXPECT_EQ(marker, ReadText(key, "Secret"));
    // The values keep their order, the subkeys stay listed.
    char name[64] = {};
    DWORD size = sizeof name;
    EXPECT_EQ(ERROR_SUCCESS, RegEnumValueA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ("First", name);
    // The size is both input and output: the call above left it at 5, the length of "First", while
    // "Child" needs 6 with its null.
    size = sizeof name;
    EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ("Child", name);
    RegCloseKey(key);
}

// Only the parent's security changes, yet the child's name has to move with it. Opening the child
// by path afterwards shows that the lookup still finds a name that moved.
void SubkeyMovedInWithItsParent(const std::string& marker)
{
    HKEY key = CreateMachineKey("Software\\Case");
    RegCloseKey(CreateMachineKey(("Software\\Case\\" + marker).c_str()));
    ASSERT_EQ(ERROR_SUCCESS, SetDacl(key, AdminsAndSystemOnly()));
    RegCloseKey(key);
    HKEY child = nullptr;
    EXPECT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("Software\\Case\\" + marker).c_str(), 0, KEY_READ, &child));
    RegCloseKey(child);
}

// The reverse move: once users get KEY_READ the value belongs in the main file again, and the
// handle opened before the change still reads it.
void MovedOutBySetSecurity(const std::string& marker)
{
    HKEY key = CreateMachineKey("Software\\Case", AdminsAndSystemOnly());
    ASSERT_EQ(ERROR_SUCCESS, WriteText(key, "Secret", marker));
    ASSERT_EQ(ERROR_SUCCESS, SetDacl(key, Descriptor({{kAdministrators, 0, KEY_ALL_ACCESS}, {kUsers, 0, KEY_READ}})));
    EXPECT_EQ(marker, ReadText(key, "Secret"));
    RegCloseKey(key);
}

void DeletedWithItsKey(const std::string& marker)
{
    HKEY key = CreateMachineKey("Software\\Case", AdminsAndSystemOnly());
    ASSERT_EQ(ERROR_SUCCESS, WriteText(key, "Secret", marker));
    RegCloseKey(CreateMachineKey("Software\\Case\\Child"));
    // The child goes first because RegDeleteKeyA refuses a key that still has subkeys.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key, "Child"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, "Secret"));
    RegCloseKey(key);
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Case"));
    LONG result = 0;
    ReadText("Software\\Case", "Secret", &result);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, result);
}

void UsersMayRead(const std::string& marker)
{
    HKEY key =
        CreateMachineKey("Software\\Case", Descriptor({{kAdministrators, 0, KEY_ALL_ACCESS}, {kUsers, 0, KEY_READ}}));
    ASSERT_EQ(ERROR_SUCCESS, WriteText(key, "Plain", marker));
    RegCloseKey(key);
}

// Others may put values in, not read them.
void UsersMayOnlyWrite(const std::string& marker)
{
    // An entry for everyone does not by itself make a key public. KEY_SET_VALUE carries no right
    // to query, so this key belongs in the private file, whereas the KEY_READ entry in
    // UsersMayRead keeps that one in the main file.
    HKEY key = CreateMachineKey("Software\\Case",
                                Descriptor({{kAdministrators, 0, KEY_ALL_ACCESS}, {kEveryone, 0, KEY_SET_VALUE}}));
    ASSERT_EQ(ERROR_SUCCESS, WriteText(key, "Secret", marker));
    RegCloseKey(key);
}

// Either leaves the file unchecked, for cases where the marker may or may not remain in it.
enum class Held { Yes, No, Either };

struct PlacementCase {
    const char* name;
    // The ASSERT macros need a function returning void. A fatal failure in a case leaves only that
    // function, and the test still goes on to its file checks.
    void (*make)(const std::string& marker);
    Held inMain;
    Held inPrivate;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its name instead of
// the struct's bytes.
std::ostream& operator<<(std::ostream& out, const PlacementCase& c)
{
    return out << c.name;
}

} // namespace

class RegistryPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(RegistryPlacement, KeepsWhatOnlyAdministratorsReadOutOfTheMainFile)
{
    MachineFolder machine;
    const PlacementCase& c = GetParam();
    // Each case searches for its own text, for example "QvMarkerMovedIn", which also has to be
    // valid as a key name because some cases use it as one.
    const std::string marker = std::string("QvMarker") + c.name;
    c.make(marker);
    // MovedOut, for example, expects the marker in the main file and skips the private one. EXPECT
    // lets a wrong first file be reported without hiding the second.
    for (auto [file, held] : {std::pair{kMainFile, c.inMain}, std::pair{kPrivateFile, c.inPrivate}}) {
        if (held == Held::Either)
            continue;
        EXPECT_EQ(held == Held::Yes, Holds(machine.Dir() + file, marker)) << file;
    }
}

// A value follows the security of the key it is in, a key's name that of its parent:
// RestrictedName therefore expects the main file and RestrictedSubkey the private one.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryPlacement, ::testing::Values(
    PlacementCase{.name = "RestrictedValue", .make = RestrictedValue, .inMain = Held::No, .inPrivate = Held::Yes},
    // The parent's enumeration lists it to every account.
    PlacementCase{.name = "RestrictedName", .make = RestrictedKeysOwnName, .inMain = Held::Yes, .inPrivate = Held::No},
    PlacementCase{.name = "RestrictedSubkey", .make = RestrictedKeysSubkey, .inMain = Held::No, .inPrivate = Held::Yes},
    PlacementCase{.name = "InheritingSubkey", .make = InheritingSubkeysValue, .inMain = Held::No,
                  .inPrivate = Held::Yes},
    PlacementCase{.name = "OpenSubkey", .make = OpenSubkeysValue, .inMain = Held::Yes, .inPrivate = Held::No},
    PlacementCase{.name = "MovedIn", .make = MovedInBySetSecurity, .inMain = Held::No, .inPrivate = Held::Yes},
    PlacementCase{.name = "SubkeyMovedIn", .make = SubkeyMovedInWithItsParent, .inMain = Held::No,
                  .inPrivate = Held::Yes},
    PlacementCase{.name = "MovedOut", .make = MovedOutBySetSecurity, .inMain = Held::Yes, .inPrivate = Held::Either},
    PlacementCase{.name = "Deleted", .make = DeletedWithItsKey, .inMain = Held::No, .inPrivate = Held::Either},
    PlacementCase{.name = "UsersRead", .make = UsersMayRead, .inMain = Held::Yes, .inPrivate = Held::No},
    PlacementCase{.name = "UsersWrite", .make = UsersMayOnlyWrite, .inMain = Held::No, .inPrivate = Held::Yes}));

// The private file and the log and shared-memory files SQLite makes beside
// it are the owner's alone, whatever the umask, also over files an earlier
// run left wider; root making them in another account's machine folder gives
// them to that account.
struct ModeCase { const char* name; bool leftOver; uid_t folderOwner; };

std::ostream& operator<<(std::ostream& out, const ModeCase& c)
{
    return out << c.name;
}

class RegistryPrivateModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RegistryPrivateModes, AreOwnerOnly)
{
    const ModeCase& c = GetParam();
    // A folderOwner of 0 means that the folder keeps the owner it was made with, so only the case
    // with another account needs root for chown.
    if (c.folderOwner && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the machine folder to another account";
    MachineFolder machine;
    const std::string store = machine.Dir() + kPrivateFile;
    if (c.folderOwner) {
        ASSERT_EQ(0, ::chown(machine.Dir().c_str(), c.folderOwner, c.folderOwner));
    }
    // With the umask cleared, an owner-only mode can only come from the store's own doing. The
    // umask belongs to the whole process, so nothing may return before it is restored; that is why
    // the write below uses EXPECT and not ASSERT.
    const mode_t previous = ::umask(0);
    if (c.leftOver)
        for (const std::string& path : {store, store + "-wal"}) {
            // Leaves an empty file, which SQLite accepts as a new database, and the chmod then
            // opens it to everyone.
            std::ofstream(path).close();
            ::chmod(path.c_str(), 0666);
        }
    HKEY key = CreateMachineKey("Software\\Case", AdminsAndSystemOnly());
    EXPECT_EQ(ERROR_SUCCESS, WriteText(key, "Secret", "enciphered"));
    RegCloseKey(key);
    ::umask(previous);
    // SQLite normally removes the log and the shared-memory file when the last connection closes,
    // so finding them here relies on the registry keeping its connection after RegCloseKey.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat st {};
        ASSERT_EQ(0, ::stat((store + suffix).c_str(), &st)) << suffix;
        // The mask drops the file type but keeps the setuid, setgid and sticky bits, so none of
        // those may be set either.
        EXPECT_EQ(0600u, st.st_mode & 07777) << suffix;
        EXPECT_EQ(c.folderOwner ? c.folderOwner : ::geteuid(), st.st_uid) << suffix;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryPrivateModes, ::testing::Values(
    ModeCase{.name = "Fresh", .leftOver = false, .folderOwner = 0},
    ModeCase{.name = "LeftOver", .leftOver = true, .folderOwner = 0},
    ModeCase{.name = "AnotherAccountsFolder", .leftOver = false, .folderOwner = 4242}),
    [](const auto& info) { return std::string(info.param.name); });

// A process that only meets keys every account reads never opens the private
// file: the registry's speed stays that of one file.
TEST(RegistryPrivateStore, IsOpenedOnlyByTheCallsThatNeedIt)
{
    MachineFolder machine;
    HKEY open = CreateMachineKey("Software\\Open");
    ASSERT_EQ(ERROR_SUCCESS, WriteText(open, "Plain", "visible"));
    RegCloseKey(open);
    // So far only a key readable by all exists, and the private file must not even have been
    // created.
    EXPECT_FALSE(std::filesystem::exists(machine.Dir() + kPrivateFile));
    HKEY guarded = CreateMachineKey("Software\\Guarded", AdminsAndSystemOnly());
    ASSERT_EQ(ERROR_SUCCESS, WriteText(guarded, "Secret", "enciphered"));
    RegCloseKey(guarded);

    // This process has opened the private file itself by writing the secret, so only a fresh
    // process can show which calls open it.
    Peer peer;
    ASSERT_TRUE(peer.Running());
    // Compares the targets of the peer's open descriptors with the private file's path. If /proc
    // cannot be read the answer is false, so the final EXPECT_TRUE also proves that the earlier
    // EXPECT_FALSE was a real observation.
    auto opened = [&] {
        std::error_code ignored;
        const std::string fds = "/proc/" + std::to_string(peer.Pid()) + "/fd";
        for (const auto& fd : std::filesystem::directory_iterator(fds, ignored))
            if (std::filesystem::read_symlink(fd.path(), ignored).string() == machine.Dir() + kPrivateFile)
                return true;
        return false;
    };
    EXPECT_EQ("value visible", peer.Ask("get Software\\Open Plain"));
    // Guarded is listed although its contents are restricted, and listing it must not open the
    // private file.
    EXPECT_EQ("names Guarded Microsoft Open", peer.Ask("names Software"));
    EXPECT_FALSE(opened());
    EXPECT_EQ("value enciphered", peer.Ask("get Software\\Guarded Secret"));
    EXPECT_TRUE(opened());
}

// A file written before the private store existed gives up what its
// protected keys hold on its first opening.
TEST(RegistryPrivateStore, AnOlderFilesProtectedKeysMoveIntoIt)
{
    MachineFolder machine;
    const std::string marker = "QvMarkerOlderFile";
    const Bytes security = AdminsAndSystemOnly();
    sqlite3* db = nullptr;
    // The database is built directly with SQLite before any registry call in this folder, because
    // the move is expected on the registry's first opening. The rows form the path 1
    // HKEY_LOCAL_MACHINE, 3 Software, 4 Guarded, 5 Child, each naming its parent's id.
    ASSERT_EQ(SQLITE_OK, sqlite3_open((machine.Dir() + kMainFile).c_str(), &db));
    ASSERT_EQ(SQLITE_OK,
              sqlite3_exec(db,
                           "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
                           " name TEXT NOT NULL, fold TEXT NOT NULL, written INTEGER NOT NULL, security BLOB,"
                           " UNIQUE(parent, fold));"
                           "CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL,"
                           " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, fold));"
                           "INSERT INTO keys VALUES(1, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE', 0, NULL);"
                           "INSERT INTO keys VALUES(2, 0, 'HKEY_USERS', 'HKEY_USERS', 0, NULL);"
                           "INSERT INTO keys VALUES(3, 1, 'Software', 'SOFTWARE', 0, NULL);"
                           "INSERT INTO keys VALUES(4, 3, 'Guarded', 'GUARDED', 0, NULL);"
                           "INSERT INTO keys VALUES(5, 4, 'Child', 'CHILD', 0, NULL);"
                           "PRAGMA user_version = 1;",
                           nullptr, nullptr, nullptr));
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "UPDATE keys SET security = ?1 WHERE id = 4", -1, &statement, nullptr));
    // SQLITE_STATIC makes SQLite use the bytes in place, so security has to stay alive and
    // unchanged until the statement is finalized.
    sqlite3_bind_blob(statement, 1, security.data(), (int)security.size(), SQLITE_STATIC);
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(statement));
    sqlite3_finalize(statement);
    // The value belongs to key 4 and has type 1, REG_SZ; char(0) adds the null that ends registry
    // text.
    const std::string insert = "INSERT INTO vals VALUES(1, 4, 'Secret', 'SECRET', 1, CAST('" + marker
        + "' || char(0) AS BLOB))";
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr));
    sqlite3_close(db);
    // Shows that the search finds the marker in the main file first; without this, its absence at
    // the end would prove nothing.
    ASSERT_TRUE(Holds(machine.Dir() + kMainFile, marker));

    LONG result = 0;
    // The first registry call in this folder, and so the one that opens the older file and sets
    // off the move.
    EXPECT_EQ(marker, ReadText("Software\\Guarded", "Secret", &result));
    EXPECT_EQ(ERROR_SUCCESS, result);
    HKEY child = nullptr;
    // Child's name lies under the restricted key, so it must still resolve after the move.
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Guarded\\Child", 0, KEY_READ, &child));
    RegCloseKey(child);
    EXPECT_FALSE(Holds(machine.Dir() + kMainFile, marker));
    EXPECT_TRUE(Holds(machine.Dir() + kPrivateFile, marker));
}

// Another host account reads the main file, as every account reads the
// machine's keys, but finds no trace of a protected key's value there and
// cannot open the private file, even when it claims to be an administrator.
TEST(RegistryPrivateStore, AnotherHostAccountFindsNoSecretInTheFiles)
{
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run a probe as another host account";
    MachineFolder machine;
    // Lets the other account enter the folder. Without it grep could not read the main file
    // either, and a refusal on the private file would say nothing about that file's own mode.
    ASSERT_EQ(0, ::chmod(machine.Dir().c_str(), 0755));
    const std::string before = "QvMarkerWrittenBefore";
    const std::string after = "QvMarkerWrittenAfter";
    HKEY open = CreateMachineKey("Software\\Open");
    ASSERT_EQ(ERROR_SUCCESS, WriteText(open, "Plain", "visible"));
    RegCloseKey(open);
    HKEY guarded = CreateMachineKey("Software\\Guarded");
    // One secret is written while the key is still open to all and has to be cleared out of the
    // main file; the other is written after the key is restricted.
    ASSERT_EQ(ERROR_SUCCESS, WriteText(guarded, "Earlier", before));
    ASSERT_EQ(ERROR_SUCCESS, SetDacl(guarded, AdminsAndSystemOnly()));
    ASSERT_EQ(ERROR_SUCCESS, WriteText(guarded, "Secret", after));
    RegCloseKey(guarded);

    // Clearing the supplementary groups keeps root's group memberships from giving the probe
    // access.
    const std::vector<std::string> other = {"/usr/bin/setpriv", "--reuid=4242", "--regid=4242", "--clear-groups"};
    // Option -a searches binary data as text, -i also finds upper-cased copies, and -F takes the
    // text literally. An exit code of 1 means that every file given was read, since an unreadable
    // one makes it 2 when nothing matches.
    auto grep = [&](const std::string& text, std::vector<std::string> files) {
        std::vector<std::string> command = other;
        command.insert(command.end(), {"/usr/bin/grep", "-q", "-a", "-i", "-F", "-e", text});
        for (std::string& file : files)
            command.push_back(machine.Dir() + file);
        ChildProcess probe(command);
        return probe.WaitExit();
    };
    const std::vector<std::string> mainFiles = {kMainFile, std::string(kMainFile) + "-wal"};
    // grep: 0 found, 1 read and not found, 2 unreadable.
    EXPECT_EQ(0, grep("visible", mainFiles));
    EXPECT_EQ(1, grep(before, mainFiles));
    EXPECT_EQ(1, grep(after, mainFiles));
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(2, grep(after, {kPrivateFile + std::string(suffix)})) << suffix;

    ::setenv("QUORVANE_USER", "Administrator", 1);
    // The peer gets its environment when it is spawned, so the variable must be set before this
    // line and can be removed right after it.
    Peer peer(other);
    ::unsetenv("QUORVANE_USER");
    ASSERT_TRUE(peer.Running());
    EXPECT_EQ("value visible", peer.Ask("get Software\\Open Plain"));
    EXPECT_EQ("names Guarded Microsoft Open", peer.Ask("names Software"));
    // Error 5 is ERROR_ACCESS_DENIED. The key's name is visible in the listing above, but its
    // values and subkeys are not.
    EXPECT_EQ("error 5", peer.Ask("get Software\\Guarded Secret"));
    EXPECT_EQ("error 5", peer.Ask("names Software\\Guarded"));
    // Nor does it change what every account reads.
    EXPECT_EQ("error 5", peer.Ask("set Software\\Open Plain changed"));
}

// Another process reads a key's value all the while changes of its security
// move the key's contents between the two files: every read finds it, also
// one that sees the first file before a move and the second after it.
TEST(RegistryPrivateStore, AMovingKeyStaysReadableForAnotherProcess)
{
    MachineFolder machine;
    HKEY key = CreateMachineKey("Software\\Moving");
    ASSERT_EQ(ERROR_SUCCESS, WriteText(key, "Value", "kept"));
    const Bytes open = Descriptor({{kAdministrators, 0, KEY_ALL_ACCESS}, {kUsers, 0, KEY_READ}});
    const Bytes sealed = AdminsAndSystemOnly();
    Peer peer;
    ASSERT_TRUE(peer.Running());
    // Written by the reader thread and polled by the loop below, hence atomic. The answer needs no
    // such care, as it is read only after the join.
    std::atomic<bool> done{false};
    std::string answer;
    // Ask blocks until the peer has answered, so it runs on its own thread while this one moves
    // the key.
    std::thread reader([&] {
        answer = peer.Ask("reads Software\\Moving Value 300");
        done = true;
    });
    // Even rounds seal the key and odd ones open it, so round 0 moves it into the private file and
    // round 1 back. The cap limits the moves, not the wait for the peer, which the join does.
    for (int moves = 0; !done && moves < 20000; ++moves)
        if (SetDacl(key, moves % 2 ? open : sealed) != ERROR_SUCCESS) {
            // Leaving the loop instead of the test matters: destroying a thread that has not been
            // joined would terminate the program.
            ADD_FAILURE() << "move " << moves;
            break;
        }
    reader.join();
    EXPECT_EQ("ok", answer);
    // The last move may have been in either direction, so the value must be readable from
    // whichever file now holds it.
    EXPECT_EQ("kept", ReadText(key, "Value"));
    RegCloseKey(key);
}
