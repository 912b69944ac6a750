/*
 * Tests mutexes, events and file mappings through their Win32 calls, mostly checking a result
 * together with the GetLastError value it leaves. Tables cover access between accounts and
 * sessions, refused names and the bounds of views; single tests cover lifetime, ownership and
 * handle values. The acting account and session come from environment variables, which are state
 * of the whole process and are inherited by a child at its start. Tests with a second process wait
 * for a line it prints before they act, so the two sides run in a known order. Some tests also
 * look at or overwrite the files that back the objects, under kobj in QvMachineDir().
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Account.h"
#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/FileMapping.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Security.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Thread.h"
#include "testing/ChildProcess.h"

namespace {

// Picks the Win32 function used by Create and Open. A row names a kind for its creator and another
// for its opener, so a name can be reached as the wrong kind of object.
enum class Kind { Mutex, Event, Mapping };
// None passes no security attributes at all, Everyone grants GENERIC_ALL and EveryoneSynchronize
// grants SYNCHRONIZE alone.
enum class Grant { None, Everyone, EveryoneSynchronize };

// Runs as the account and session a row names, then goes back.
class AsAccount
{
public:
    // Overwrites any value already set, for the whole process and not just the calling thread, so
    // no other thread should be working with objects while one of these lives.
    AsAccount(const char* account, const char* session)
    {
        ::setenv("QUORVANE_USER", account, 1);
        ::setenv("QUORVANE_SESSION", session, 1);
    }
    // Unsets the variables instead of putting earlier values back, so two of these must not be
    // nested: the inner one would end the outer one's account as well.
    ~AsAccount()
    {
        ::unsetenv("QUORVANE_USER");
        ::unsetenv("QUORVANE_SESSION");
    }
};

// A descriptor whose DACL lets Everyone have the rights.
class Descriptor
{
public:
    // Builds a chain of pointers inside the object: m_attributes points to m_descriptor, which
    // refers to m_acl. A copy would still point into the original, so it is used in place and must
    // outlive the call that receives Attributes().
    explicit Descriptor(DWORD rights)
    {
        // The world authority with the single subauthority 0 is the SID S-1-1-0, which stands for
        // Everyone.
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &m_everyone);
        // The whole buffer is offered as room for the list. The one entry needs little of it: 8
        // bytes of ACL header and 20 of entry, the SID taking 12 of those.
        InitializeAcl(reinterpret_cast<PACL>(m_acl), sizeof(m_acl), ACL_REVISION);
        AddAccessAllowedAce(reinterpret_cast<PACL>(m_acl), ACL_REVISION, rights, m_everyone);
        InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION);
        // TRUE marks the DACL as present. Without that mark the list would not count, and the
        // descriptor would not express the grant under test.
        SetSecurityDescriptorDacl(&m_descriptor, TRUE, reinterpret_cast<PACL>(m_acl), FALSE);
        m_attributes = {sizeof(SECURITY_ATTRIBUTES), &m_descriptor, FALSE};
    }
    // The entry in the ACL holds its own copy of the SID, so m_everyone is needed only while the
    // list is built and is freed here once.
    ~Descriptor() { FreeSid(m_everyone); }
    LPSECURITY_ATTRIBUTES Attributes() { return &m_attributes; }

private:
    PSID m_everyone = nullptr;
    // A BYTE array alone may start at any address, but this one is used as an ACL structure, so
    // its alignment is forced.
    alignas(8) BYTE m_acl[256];
    SECURITY_DESCRIPTOR m_descriptor;
    SECURITY_ATTRIBUTES m_attributes;
};

// Makes the object in a fixed starting state: the mutex unowned, the event manual-reset and unset,
// the mapping 64 KiB with no file behind it. The last error is left as the call set it, for the
// caller to read.
HANDLE Create(Kind kind, LPSECURITY_ATTRIBUTES security, const char* name)
{
    switch (kind) {
    case Kind::Mutex:
        return CreateMutexA(security, FALSE, name);
    case Kind::Event:
        return CreateEventA(security, TRUE, FALSE, name);
    case Kind::Mapping:
        return CreateFileMappingA(INVALID_HANDLE_VALUE, security, PAGE_READWRITE, 0, 65536, name);
    }
    // Reached only by a value outside the enumeration, since each enumerator returns from the
    // switch.
    return NULL;
}

// Passes the access bits on unchanged, so they must be rights of the kind being opened: FILE_MAP_
// rights for a mapping, EVENT_ or MUTEX_ rights or SYNCHRONIZE for the others.
HANDLE Open(Kind kind, DWORD access, const char* name)
{
    switch (kind) {
    case Kind::Mutex:
        return OpenMutexA(access, FALSE, name);
    case Kind::Event:
        return OpenEventA(access, FALSE, name);
    case Kind::Mapping:
        return OpenFileMappingA(access, FALSE, name);
    }
    return NULL;
}

// One object made by one account in one session, then reached by another
// (Create again when openAccess is 0, else Open with those rights, as the
// opener's kind).
struct AccessCase {
    Kind kind;
    const char* name;
    const char* creator;
    const char* creatorSession;
    Grant grant;
    // Usually the same as kind; the rows where it differs expect ERROR_INVALID_HANDLE, because the
    // name is taken by another kind of object.
    Kind openerKind;
    const char* opener;
    const char* openerSession;
    // Zero is the switch to Create, so a row cannot ask Open for an empty set of rights.
    DWORD openAccess;
    // Kept apart from lastError because a handle can come with an error code: creating a name that
    // exists gives a handle and ERROR_ALREADY_EXISTS.
    bool opened;
    // Compared for successful rows too, so an open that works must also leave ERROR_SUCCESS
    // behind.
    DWORD lastError;
};

class NamedObjectAccess : public ::testing::TestWithParam<AccessCase> {};

// Makes the object under the creator's account and session, then reaches for it under the
// opener's. The first handle stays open until the end, so a row that finds nothing fails because
// of the name or the rights and not because the object has gone.
TEST_P(NamedObjectAccess, GivesTheObjectOrTheError)
{
    const AccessCase& c = GetParam();
    // Both descriptors are built for every row and live to the end of the test, as security may
    // point into either of them.
    Descriptor everyone(GENERIC_ALL);
    Descriptor synchronize(SYNCHRONIZE);
    LPSECURITY_ATTRIBUTES security = c.grant == Grant::Everyone ? everyone.Attributes()
                                     : c.grant == Grant::EveryoneSynchronize ? synchronize.Attributes()
                                                                             : nullptr;
    // Declared outside the block so that the handle outlasts the creator's identity, which ends
    // with the inner scope.
    HANDLE made;
    {
        AsAccount as(c.creator, c.creatorSession);
        made = Create(c.kind, security, c.name);
    }
    ASSERT_NE((HANDLE)NULL, made) << GetLastError();
    HANDLE reached;
    DWORD error;
    {
        AsAccount as(c.opener, c.openerSession);
        reached = c.openAccess ? Open(c.openerKind, c.openAccess, c.name) : Create(c.openerKind, nullptr, c.name);
        // Read before the scope closes, so that neither the unsetting of the variables nor a later
        // call can replace the error being tested.
        error = GetLastError();
    }
    EXPECT_EQ(c.opened, reached != NULL);
    EXPECT_EQ(c.lastError, error);
    if (reached)
        CloseHandle(reached);
    CloseHandle(made);
}

// Global names are shared by sessions, while Local and bare names belong to one: alice's Local
// object from session 1 is not found from session 2. Without a descriptor another account is
// denied, but ALICE still counts as alice. A grant of SYNCHRONIZE lets bob open for waiting, yet
// not for EVENT_MODIFY_STATE, nor by creating again, which asks for more than waiting. A mapping
// stays closed to bob even when Everyone is granted all rights. The rows can reuse one name
// because each closes its handles before the next begins.
INSTANTIATE_TEST_SUITE_P(Cases, NamedObjectAccess, ::testing::Values(
    AccessCase{.kind = Kind::Mutex, .name = "Global\\QvAccess", .creator = "alice", .creatorSession = "1",
               .grant = Grant::None, .openerKind = Kind::Mutex, .opener = "alice", .openerSession = "2",
               .openAccess = SYNCHRONIZE, .opened = true, .lastError = ERROR_SUCCESS},
    AccessCase{.kind = Kind::Mutex, .name = "Local\\QvAccess", .creator = "alice", .creatorSession = "1",
               .grant = Grant::None, .openerKind = Kind::Mutex, .opener = "alice", .openerSession = "2",
               .openAccess = SYNCHRONIZE, .opened = false, .lastError = ERROR_FILE_NOT_FOUND},
    AccessCase{.kind = Kind::Mutex, .name = "QvAccess", .creator = "alice", .creatorSession = "2",
               .grant = Grant::None, .openerKind = Kind::Mutex, .opener = "alice", .openerSession = "2",
               .openAccess = 0, .opened = true, .lastError = ERROR_ALREADY_EXISTS},
    AccessCase{.kind = Kind::Mutex, .name = "Local\\QvAccess", .creator = "alice", .creatorSession = "2",
               .grant = Grant::None, .openerKind = Kind::Mutex, .opener = "alice", .openerSession = "2",
               .openAccess = MUTEX_ALL_ACCESS, .opened = true, .lastError = ERROR_SUCCESS},
    AccessCase{.kind = Kind::Event, .name = "Global\\QvAccess", .creator = "alice", .creatorSession = "1",
               .grant = Grant::None, .openerKind = Kind::Event, .opener = "bob", .openerSession = "1",
               .openAccess = SYNCHRONIZE, .opened = false, .lastError = ERROR_ACCESS_DENIED},
    AccessCase{.kind = Kind::Event, .name = "Global\\QvAccess", .creator = "alice", .creatorSession = "1",
               .grant = Grant::Everyone, .openerKind = Kind::Event, .opener = "bob", .openerSession = "2",
               .openAccess = EVENT_MODIFY_STATE, .opened = true, .lastError = ERROR_SUCCESS},
    AccessCase{.kind = Kind::Event, .name = "Global\\QvAccess", .creator = "alice", .creatorSession = "1",
               .grant = Grant::EveryoneSynchronize, .openerKind = Kind::Event, .opener = "bob",
               .openerSession = "1", .openAccess = SYNCHRONIZE, .opened = true, .lastError = ERROR_SUCCESS},
    AccessCase{.kind = Kind::Event, .name = "Global\\QvAccess", .creator = "alice", .creatorSession = "1",
               .grant = Grant::EveryoneSynchronize, .openerKind = Kind::Event, .opener = "bob",
               .openerSession = "1", .openAccess = EVENT_MODIFY_STATE, .opened = false,
               .lastError = ERROR_ACCESS_DENIED},
    AccessCase{.kind = Kind::Event, .name = "Global\\QvAccess", .creator = "alice", .creatorSession = "1",
               .grant = Grant::EveryoneSynchronize, .openerKind = Kind::Event, .opener = "bob",
               .openerSession = "1", .openAccess = 0, .opened = false, .lastError = ERROR_ACCESS_DENIED},
    AccessCase{.kind = Kind::Mapping, .name = "Global\\QvAccess", .creator = "alice", .creatorSession = "1",
               .grant = Grant::Everyone, .openerKind = Kind::Mapping, .opener = "bob", .openerSession = "1",
               .openAccess = FILE_MAP_READ, .opened = false, .lastError = ERROR_ACCESS_DENIED},
    AccessCase{.kind = Kind::Mapping, .name = "Global\\QvAccess", .creator = "alice", .creatorSession = "1",
               .grant = Grant::None, .openerKind = Kind::Mapping, .opener = "ALICE", .openerSession = "3",
               .openAccess = FILE_MAP_WRITE, .opened = true, .lastError = ERROR_SUCCESS},
    AccessCase{.kind = Kind::Mutex, .name = "Global\\QvAccess", .creator = "alice", .creatorSession = "1",
               .grant = Grant::None, .openerKind = Kind::Event, .opener = "alice", .openerSession = "1",
               .openAccess = SYNCHRONIZE, .opened = false, .lastError = ERROR_INVALID_HANDLE},
    AccessCase{.kind = Kind::Event, .name = "QvAccess", .creator = "alice", .creatorSession = "1",
               .grant = Grant::None, .openerKind = Kind::Mapping, .opener = "alice", .openerSession = "1",
               .openAccess = 0, .opened = false, .lastError = ERROR_INVALID_HANDLE}));

// Case counts in object names here, so the two spellings must give two events with separate
// states.
TEST(NamedObject, NamesDifferingInCaseAreDifferentObjects)
{
    HANDLE lower = CreateEventA(NULL, TRUE, FALSE, "Global\\qvcase");
    HANDLE upper = CreateEventA(NULL, TRUE, FALSE, "Global\\QVCASE");
    // Belongs to the second creation: ERROR_ALREADY_EXISTS here would mean that it had found the
    // first event.
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
    // Setting one and then polling the other with a zero timeout shows that they share no state.
    SetEvent(upper);
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(lower, 0));
    CloseHandle(lower);
    CloseHandle(upper);
}

// Names that would be paths, or too long for a key.
struct NameCase {
    // Held as a std::string so that rows can build long names by repeating a character.
    std::string name;
    DWORD lastError;
};

class NamedObjectName : public ::testing::TestWithParam<NameCase> {};

// Tries the name with each kind of object, so the three creation paths must share the same rule.
// It then checks that no file was left where a name with dots would have led.
TEST_P(NamedObjectName, IsRefusedByEveryKind)
{
    for (Kind kind : {Kind::Mutex, Kind::Event, Kind::Mapping}) {
        EXPECT_EQ((HANDLE)NULL, Create(kind, nullptr, GetParam().name.c_str()));
        // Read directly after the creation it belongs to, before the next kind can overwrite it.
        EXPECT_EQ(GetParam().lastError, GetLastError());
    }
    // From a folder such as kobj/global, the name ../x would land at kobj/x, and ..\..\x one level
    // higher at x. Both places must stay empty.
    EXPECT_FALSE(std::filesystem::exists(QvMachineDir() + "/kobj/x"));
    EXPECT_FALSE(std::filesystem::exists(QvMachineDir() + "/x"));
}

// A prefix is accepted once, at the front, and must be followed by a name. Two dots are refused
// even inside a word, as in a..b, and so is a forward slash. The limit on length is not a plain
// count of characters: 81 spaces are already too long, though that is far fewer than the 241
// letters of the row before.
INSTANTIATE_TEST_SUITE_P(Cases, NamedObjectName, ::testing::Values(
    NameCase{"Global\\Local\\x", ERROR_INVALID_NAME},
    NameCase{"Local\\Global\\x", ERROR_INVALID_NAME},
    NameCase{"Global\\..", ERROR_INVALID_NAME},
    NameCase{"..\\..\\x", ERROR_INVALID_NAME},
    NameCase{"a..b", ERROR_INVALID_NAME},
    NameCase{"Global\\../x", ERROR_INVALID_NAME},
    NameCase{"x/y", ERROR_INVALID_NAME},
    NameCase{"Global\\", ERROR_INVALID_NAME},
    NameCase{std::string(241, 'q'), ERROR_FILENAME_EXCED_RANGE},
    NameCase{std::string(81, ' '), ERROR_FILENAME_EXCED_RANGE}));

// The W and A functions must reach the same object when the UTF-16 and UTF-8 spellings mean the
// same text, including a character outside the BMP.
TEST(NamedObject, WideNamesOutsideAsciiAndTheBmpMeetTheirUtf8Twins)
{
    // U+1F5A8 takes two UTF-16 units, a surrogate pair. Converting each unit by itself would not
    // give the four bytes F0 9F 96 A8 used in the other spelling.
    const char16_t wide[] = u"Global\\Qv\u00e9v\U0001F5A8";
    // The v after \xa9 also ends that hex escape; a hex digit in its place would be read as part
    // of it.
    const char* utf8 = "Global\\Qv\xc3\xa9v\xf0\x9f\x96\xa8";
    HANDLE event = CreateEventW(NULL, FALSE, FALSE, reinterpret_cast<LPCWSTR>(wide));
    ASSERT_NE((HANDLE)NULL, event);
    HANDLE twin = OpenEventA(EVENT_ALL_ACCESS, FALSE, utf8);
    ASSERT_NE((HANDLE)NULL, twin);
    // Set through one handle and waited for through the other, which succeeds only if both name
    // the same event.
    SetEvent(twin);
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    HANDLE mutex = CreateMutexW(NULL, FALSE, reinterpret_cast<LPCWSTR>(u"Qv\u00e9"));
    EXPECT_NE((HANDLE)NULL, OpenMutexW(SYNCHRONIZE, FALSE, reinterpret_cast<LPCWSTR>(u"Qv\u00e9")));
    const char16_t broken[] = {u'Q', 0xD800, u'x', 0};
    EXPECT_EQ((HANDLE)NULL, CreateEventW(NULL, FALSE, FALSE, reinterpret_cast<LPCWSTR>(broken)));
    EXPECT_EQ((DWORD)ERROR_INVALID_NAME, GetLastError());
    for (HANDLE handle : {event, twin, mutex})
        CloseHandle(handle);
}

// An object belongs to its open handles together, not to its creator's: closing the first handle
// leaves it alive, and closing the last one frees the name.
TEST(NamedObject, LivesWhileAHandleIsOpen)
{
    // Manual-reset and set from the start, which is what later tells this object from a new one.
    HANDLE first = CreateEventA(NULL, TRUE, TRUE, "Global\\QvLife");
    HANDLE second = OpenEventA(SYNCHRONIZE, FALSE, "Global\\QvLife");
    ASSERT_NE((HANDLE)NULL, second);
    CloseHandle(first);
    // Asks for an auto-reset event that is unset. If this made a new object the wait on it would
    // time out, so a successful wait shows that the arguments were ignored in favour of the
    // existing event.
    HANDLE third = CreateEventA(NULL, FALSE, FALSE, "Global\\QvLife");
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(third, 0));    // still the first, manual and set
    CloseHandle(second);
    CloseHandle(third);
    // Only now are all three handles closed, so the name must be unknown again.
    EXPECT_EQ((HANDLE)NULL, OpenEventA(SYNCHRONIZE, FALSE, "Global\\QvLife"));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
}

// Takes the mutex and returns without releasing it, so the thread ends as its owner. The result of
// the wait becomes the thread's exit code.
DWORD WINAPI TakeAndEnd(LPVOID mutex)
{
    return WaitForSingleObject((HANDLE)mutex, INFINITE);
}

// The last error belongs to a thread, so it has to be read here and carried out as the exit code;
// the creating thread could not see it.
DWORD WINAPI ReleaseFromOtherThread(LPVOID mutex)
{
    return ReleaseMutex((HANDLE)mutex) ? ERROR_SUCCESS : GetLastError();
}

// Runs the routine to its end before returning its exit code. Callers rely on this: when it
// returns, the thread has ended and whatever it still owned is left without an owner.
DWORD RunThread(LPTHREAD_START_ROUTINE routine, HANDLE mutex)
{
    HANDLE thread = CreateThread(NULL, 0, routine, mutex, 0, NULL);
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
}

// A mutex counts how often its owner has taken it. Created owned it stands at 1, the wait makes it
// 2, two releases bring it to 0 and a third is refused.
TEST(Mutex, CountsItsOwnersTakingsAndRefusesOthersRelease)
{
    HANDLE mutex = CreateMutexA(NULL, TRUE, "QvCount");
    ASSERT_NE((HANDLE)NULL, mutex);
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(mutex, 0));
    // The refused release must also leave the count alone, or the second of the two releases below
    // would fail.
    EXPECT_EQ((DWORD)ERROR_NOT_OWNER, RunThread(ReleaseFromOtherThread, mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ((DWORD)ERROR_NOT_OWNER, GetLastError());
    CloseHandle(mutex);
}

// An abandoned mutex still passes to the next waiter, who is told once by WAIT_ABANDONED and then
// owns it like any other.
TEST(Mutex, AnOwnerThreadEndingHoldingItAbandonsItOnce)
{
    // The cast gives both list entries one type, which the loop needs. The null name covers a
    // mutex without a name.
    for (const char* name : {"QvAbandoned", (const char*)nullptr}) {
        HANDLE mutex = CreateMutexA(NULL, FALSE, name);
        ASSERT_EQ((DWORD)WAIT_OBJECT_0, RunThread(TakeAndEnd, mutex));
        // The owner has already ended, so the second allowed is only a bound that keeps a failure
        // from hanging the test.
        EXPECT_EQ((DWORD)WAIT_ABANDONED, WaitForSingleObject(mutex, 1000));
        EXPECT_TRUE(ReleaseMutex(mutex));          // the waiter owned it
        // Taken again after a proper release, it must give the plain result: the abandonment is
        // not reported a second time.
        EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(mutex, 0));
        EXPECT_TRUE(ReleaseMutex(mutex));
        CloseHandle(mutex);
    }
}

// The rights asked for at opening stay with the handle. The mutex is free, so a handle with
// SYNCHRONIZE would get it at once; this one fails for want of that right.
TEST(Mutex, AHandleOpenedWithoutSynchronizeCannotWait)
{
    HANDLE mutex = CreateMutexA(NULL, FALSE, "QvRights");
    HANDLE query = OpenMutexA(MUTANT_QUERY_STATE, FALSE, "QvRights");
    ASSERT_NE((HANDLE)NULL, query);
    EXPECT_EQ((DWORD)WAIT_FAILED, WaitForSingleObject(query, 0));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    CloseHandle(query);
    CloseHandle(mutex);
}

// The other process, on this machine folder and account.
class Peer : public ChildProcess
{
public:
    // The caller gives only the peer's command and its operands; the path of the program is put in
    // front before the base class starts it.
    explicit Peer(std::vector<std::string> arguments) : ChildProcess(WithProgram(std::move(arguments))) {}

private:
    // Static because it runs while the base class argument is being worked out, before there is a
    // Peer object to call it on.
    static std::vector<std::string> WithProgram(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), QV_OBJECTPEER_PATH);
        return arguments;
    }
};

// The end of a whole process must abandon its mutexes just as the end of a thread does, even when
// it is killed and can run no cleanup.
TEST(NamedObjectProcesses, AHolderKilledWhileOwningAbandonsTheMutex)
{
    Peer holder({"hold", "Global\\QvKilled"});
    // Two entries are the whole match and the captured digit. Waiting for this line makes sure
    // that the peer has the mutex before the test looks for it.
    ASSERT_EQ(2u, holder.WaitFor("held=(\\d)").size());
    // Opened before the kill, so this handle keeps the object alive once the holder's own handle
    // has gone.
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "Global\\QvKilled");
    ASSERT_NE((HANDLE)NULL, mutex);
    // A timeout proves that the peer really owns the mutex; otherwise the later result would say
    // nothing about the kill.
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(mutex, 20));
    ::kill(holder.Pid(), SIGKILL);
    // Up to ten seconds are allowed, since the signal only asks for the end of the process and the
    // wait may start before it has happened.
    EXPECT_EQ((DWORD)WAIT_ABANDONED, WaitForSingleObject(mutex, 10000));
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(NamedObjectProcesses, AWaiterTimesOutAgainstALiveOwner)
{
    // Created owned by this thread, so the first peer can only time out until the release below.
    HANDLE mutex = CreateMutexA(NULL, TRUE, "Global\\QvOwned");
    Peer waiter({"wait", "Global\\QvOwned", "50"});
    // The first entry is the whole matched text, here wait=258, as WAIT_TIMEOUT is 258.
    EXPECT_EQ("wait=" + std::to_string(WAIT_TIMEOUT), waiter.WaitFor("wait=\\d+").at(0));
    ReleaseMutex(mutex);
    // With the mutex released, a second peer gets it and prints 0, the value of WAIT_OBJECT_0. The
    // longer limit leaves room for slow machines.
    Peer taker({"wait", "Global\\QvOwned", "5000"});
    EXPECT_EQ("wait=0", taker.WaitFor("wait=\\d+").at(0));
    CloseHandle(mutex);
}

TEST(NamedObjectProcesses, AMappingIsSharedWithAnotherProcess)
{
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, 4096, "Local\\QvShared");
    ASSERT_NE((HANDLE)NULL, mapping);
    // A length of 0 maps everything from the offset to the end. The view exists before the writer
    // starts, so the text can reach it only through shared memory.
    const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(nullptr, view);
    Peer writer({"write", "Local\\QvShared", "from the peer"});
    EXPECT_EQ("written=1", writer.WaitFor("written=\\d+").at(0));
    EXPECT_STREQ("from the peer", view);
    struct stat info;
    // With no session set in the environment, a Local name has its file under session1.
    const std::string data = QvMachineDir() + "/kobj/session1/QvShared.mem";
    ASSERT_EQ(0, ::stat(data.c_str(), &info));
    // Only the owner may read or write the file that holds the shared bytes.
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_TRUE(UnmapViewOfFile(view));
    CloseHandle(mapping);
}

// A killed creator cannot remove its object, so the next open has to notice that nobody holds it
// and report the name as unknown.
TEST(NamedObjectProcesses, ACrashedCreatorsObjectIsSweptAtTheNextOpen)
{
    Peer creator({"event", "Global\\QvCrashed"});
    ASSERT_EQ("event=1", creator.WaitFor("event=\\d").at(0));
    // Shows that the object could be reached while its creator lived. The handle is closed again
    // before the kill, because an open one would rightly keep the object alive.
    HANDLE seen = OpenEventA(SYNCHRONIZE, FALSE, "Global\\QvCrashed");
    ASSERT_NE((HANDLE)NULL, seen);
    CloseHandle(seen);
    ::kill(creator.Pid(), SIGKILL);
    // The kill only sends a signal. Without this wait the open could still meet a living creator.
    creator.WaitExit();
    EXPECT_EQ((HANDLE)NULL, OpenEventA(SYNCHRONIZE, FALSE, "Global\\QvCrashed"));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    // The failed open must have cleared away the file as well, not just passed over it.
    EXPECT_FALSE(std::filesystem::exists(QvMachineDir() + "/kobj/global/QvCrashed"));
}

// A probe under another host account reaches only the object whose
// descriptor opens it: without one, the object's file is its creator's alone.
TEST(NamedObjectProcesses, AnotherHostAccountReachesOnlyWhatADescriptorOpens)
{
    // Changing to another user id takes root, and setpriv is the tool that does it, so without
    // both the test is skipped and does not fail.
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to start a probe as another host account";
    Descriptor everyone(GENERIC_ALL);
    HANDLE own = CreateEventA(NULL, TRUE, FALSE, "Global\\QvHostOwn");
    HANDLE shared = CreateEventA(everyone.Attributes(), TRUE, FALSE, "Global\\QvHostShared");
    ASSERT_TRUE(own && shared);
    ::chmod(QvMachineDir().c_str(), 0755);
    ::setenv("QUORVANE_USER", "bob", 1);
    // Both probes start while QUORVANE_USER is bob and inherit it, so they differ from the creator
    // in emulated account and in host user id. The folder was opened to 0755 just before, so that
    // user id 4242 can enter it and the outcome depends on the objects' own files.
    ChildProcess ownProbe({"/usr/bin/setpriv", "--reuid=4242", "--regid=4242", "--clear-groups", QV_OBJECTPEER_PATH,
                           "open", "Global\\QvHostOwn"});
    ChildProcess sharedProbe({"/usr/bin/setpriv", "--reuid=4242", "--regid=4242", "--clear-groups",
                              QV_OBJECTPEER_PATH, "open", "Global\\QvHostShared"});
    ::unsetenv("QUORVANE_USER");
    EXPECT_EQ("open=" + std::to_string(ERROR_ACCESS_DENIED), ownProbe.WaitFor("open=\\d+").at(0));
    EXPECT_EQ("open=0", sharedProbe.WaitFor("open=\\d+").at(0));
    CloseHandle(own);
    CloseHandle(shared);
}

// A page another account's process wrote: a descriptor length past its
// field, or a part of the descriptor past its bytes, grants nothing.
TEST(NamedObject, AnOverwrittenPageGrantsNothingAndIsReadWithinItsBounds)
{
    struct Forgery {
        // Counted from the start of the event's file: 12 for the first forgery and 12 + 4 + 256 +
        // 16 = 288 for the second.
        long offset;
        uint32_t value;
    };
    // The descriptor's length field, then its DACL's offset.
    for (Forgery forgery : {Forgery{12, 0xFFFFFFFFu}, Forgery{12 + 4 + 256 + 16, 0xFFFF0000u}}) {
        // Grants Everyone all rights, which would let bob in, as the access table shows. The
        // denial below therefore comes from the overwritten bytes.
        Descriptor everyone(GENERIC_ALL);
        HANDLE event = CreateEventA(everyone.Attributes(), TRUE, FALSE, "Global\\QvForged");
        ASSERT_NE((HANDLE)NULL, event);
        // Opened for update, which keeps the other bytes; a plain write mode would empty the file
        // first.
        FILE* page = std::fopen((QvMachineDir() + "/kobj/global/QvForged").c_str(), "r+b");
        ASSERT_NE(nullptr, page);
        std::fseek(page, forgery.offset, SEEK_SET);
        std::fwrite(&forgery.value, sizeof(forgery.value), 1, page);
        // Closing flushes the buffered value into the file, so it has to come before the open that
        // should meet it.
        std::fclose(page);
        {
            AsAccount as("bob", "1");
            EXPECT_EQ((HANDLE)NULL, OpenEventA(SYNCHRONIZE, FALSE, "Global\\QvForged"));
            EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
        }
        // Ends the object, so the next forgery starts from a newly written page.
        CloseHandle(event);
    }
}

// Views against the mapping's size and protection.
struct ViewCase {
    DWORD protect;
    DWORD access;
    DWORD offset;
    // Zero stands for all that remains from offset to the end of the mapping.
    SIZE_T bytes;
    bool mapped;
    // Compared only when mapped is false, so successful rows just carry 0.
    DWORD lastError;
};

class MappingView : public ::testing::TestWithParam<ViewCase> {};

// Maps one view of an unnamed mapping of 3 * 65536 = 196608 bytes. Without a name the rows cannot
// meet each other's objects.
TEST_P(MappingView, LiesWithinTheMapping)
{
    const ViewCase& c = GetParam();
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, c.protect, 0, 3 * 65536, NULL);
    ASSERT_NE((HANDLE)NULL, mapping);
    LPVOID view = MapViewOfFile(mapping, c.access, 0, c.offset, c.bytes);
    EXPECT_EQ(c.mapped, view != NULL);
    if (!c.mapped) {
        EXPECT_EQ(c.lastError, GetLastError());
    }
    if (view) {
        EXPECT_TRUE(UnmapViewOfFile(view));
    }
    CloseHandle(mapping);
}

// The bound is exact: offset 131072 with 65536 bytes ends at 196608 and maps, while one byte more
// is refused. An offset at the very end leaves nothing to map. Offset 4096 is inside but not a
// multiple of 64 KiB, which has its own error. A read-only mapping refuses a write view but allows
// a copy view, since copied pages never write back; an execute view needs a mapping made with
// execute protection.
INSTANTIATE_TEST_SUITE_P(Cases, MappingView, ::testing::Values(
    ViewCase{PAGE_READWRITE, FILE_MAP_WRITE, 0, 0, true, 0},
    ViewCase{PAGE_READWRITE, FILE_MAP_READ, 2 * 65536, 65536, true, 0},
    ViewCase{PAGE_READWRITE, FILE_MAP_READ, 2 * 65536, 65537, false, ERROR_ACCESS_DENIED},
    ViewCase{PAGE_READWRITE, FILE_MAP_READ, 3 * 65536, 0, false, ERROR_ACCESS_DENIED},
    ViewCase{PAGE_READWRITE, FILE_MAP_READ, 0, 3 * 65536 + 1, false, ERROR_ACCESS_DENIED},
    ViewCase{PAGE_READWRITE, FILE_MAP_READ, 4096, 16, false, ERROR_MAPPED_ALIGNMENT},
    ViewCase{PAGE_READONLY, FILE_MAP_WRITE, 0, 0, false, ERROR_ACCESS_DENIED},
    ViewCase{PAGE_READONLY, FILE_MAP_COPY, 0, 16, true, 0},
    ViewCase{PAGE_READWRITE, FILE_MAP_READ | FILE_MAP_EXECUTE, 0, 16, false, ERROR_ACCESS_DENIED}));

TEST(FileMapping, OfAFileSharesItsBytesAndACopyViewKeepsItsOwn)
{
    const std::string path = "C:\\mapped.bin";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // Sizes of 0 mean the file's present size, and the file is empty, so there is nothing to map.
    EXPECT_EQ((HANDLE)NULL, CreateFileMappingA(file, NULL, PAGE_READWRITE, 0, 0, NULL));
    EXPECT_EQ((DWORD)ERROR_FILE_INVALID, GetLastError());
    // Asking for 8192 bytes of an empty file makes the file grow to that size, as the last size
    // check confirms.
    HANDLE mapping = CreateFileMappingA(file, NULL, PAGE_READWRITE, 0, 8192, "QvFileMapping");
    ASSERT_NE((HANDLE)NULL, mapping);
    char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(nullptr, view);
    // Seven bytes take in the terminator, so the view and the file can be compared as strings.
    std::memcpy(view, "mapped", 7);
    HANDLE again = OpenFileMappingA(FILE_MAP_READ, FALSE, "QvFileMapping");
    // Read access on the mapping is enough for a copy view, whose writes go to private pages.
    char* copy = static_cast<char*>(MapViewOfFile(again, FILE_MAP_COPY, 0, 0, 16));
    ASSERT_NE(nullptr, copy);
    copy[0] = 'M';
    EXPECT_STREQ("mapped", view);
    // A view is released by its base address only; a pointer further inside it is refused and the
    // view stays mapped.
    EXPECT_FALSE(UnmapViewOfFile(view + 1));
    EXPECT_EQ((DWORD)ERROR_INVALID_ADDRESS, GetLastError());
    // Both mapping handles are closed while the views are still in use, to show that a view does
    // not depend on them.
    CloseHandle(mapping);
    CloseHandle(again);
    EXPECT_STREQ("mapped", view);                // the view keeps the mapping
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(UnmapViewOfFile(copy));
    char bytes[7] = {};
    DWORD read = 0;
    // The file handle has not been used for reading or writing yet, so it reads from offset 0 and
    // must find what the view wrote.
    EXPECT_TRUE(ReadFile(file, bytes, 7, &read, NULL));
    EXPECT_EQ(7u, read);
    EXPECT_STREQ("mapped", bytes);
    EXPECT_EQ(8192u, GetFileSize(file, NULL));
    CloseHandle(file);
}

// Steers the counter for new handles up to 2^32 and then onto a value in use. New handles must
// stay below the limit and must not repeat a live one.
TEST(HandleTable, NewObjectsTakeValuesBelow2To32)
{
    HANDLE kept = CreateEventA(NULL, TRUE, FALSE, NULL);
    // Starts 8 below the limit. A counter that simply ran on in steps of 4 would give the third
    // object 2^32 itself.
    QvSetNextHandleValue((uintptr_t(1) << 32) - 8);
    std::vector<HANDLE> made = {CreateMutexA(NULL, FALSE, NULL), CreateEventA(NULL, TRUE, FALSE, "QvLow"),
                                CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, 4096, NULL),
                                HeapCreate(0, 0, 0)};
    // Points the counter at the value of kept, which is still open, so the next creation has to
    // pass over it.
    QvSetNextHandleValue((uintptr_t)kept);
    made.push_back(CreateMutexA(NULL, FALSE, "QvLowToo"));
    for (HANDLE handle : made) {
        ASSERT_NE((HANDLE)NULL, handle);
        EXPECT_LT((uintptr_t)handle, uintptr_t(1) << 32);
        EXPECT_NE(kept, handle);
    }
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(kept, 0));   // the live value still names its event
    // A heap is ended by HeapDestroy and not by CloseHandle, so it leaves the list before the
    // closing loop. Index 3 is still its place, as the later mutex was added behind it.
    HeapDestroy(made[3]);
    made.erase(made.begin() + 3);
    for (HANDLE handle : made)
        CloseHandle(handle);
    CloseHandle(kept);
}

} // namespace
