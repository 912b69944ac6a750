// Session queries and enumerations as the bindings read them: each class's
// answer in the size and layout the callers take apart, per product.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WtsLibrary.h"
#include "platform/win32/Account.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "platform/ui/MessageBox.h"
#include "platform/wts/Session.h"

namespace {

// The session most tests below start from. Their expected answers repeat these values, so a change
// here has to be made there too: the id 3 gives the station name RDP-Tcp#3. The state is left at
// its default, which the tests expect to be WTSActive.
TQvSession RdpSession()
{
    TQvSession s;
    s.id = 3;
    s.user = "carol";
    s.domain = "OFFICE";
    s.protocolType = WTS_PROTOCOL_TYPE_RDP;
    s.clientName = "WS-CAROL";
    s.clientDirectory = "C:\\Program Files\\Client";
    s.clientAddress = "192.168.10.42";
    s.clientProductId = 81;
    s.clientHardwareId = 0x12345678;
    s.clientBuildNumber = 2600;
    s.horizontalResolution = 1920;
    s.verticalResolution = 1080;
    s.colorDepth = 8;
    // One letter for each drive: "CE" is the source of the two entries that Drives() expects.
    s.clientFixedDrives = "CE";
    return s;
}

std::vector<BYTE> Bytes(const void* data, size_t size)
{
    return std::vector<BYTE>((const BYTE*)data, (const BYTE*)data + size);
}

// Takes the value's memory as it lies, any padding included, so the type chosen at the call fixes
// the expected size: Value<USHORT>(81) is two bytes and Value<ULONG>(3) is four.
template <class T>
std::vector<BYTE> Value(T value)
{
    return Bytes(&value, sizeof(value));
}

// The terminating null is part of the answer, so Text("carol") is six bytes and Text("") is one.
std::vector<BYTE> Text(const char* text)
{
    return Bytes(text, std::strlen(text) + 1);
}

struct QueryCase {
    WtsProduct product;
    USHORT vmwareProtocol;        // of the session queried
    WTS_INFO_CLASS infoClass;
    bool ok;
    // Looked at only when ok is false; the successful rows leave it 0.
    DWORD error;
    std::vector<BYTE> answer;     // of the A form
};

class Query : public ::testing::TestWithParam<QueryCase> {};

// Compares the raw bytes of the answer, so that a wrong size or field offset fails as surely as a
// wrong value. This is the layout that callers cast the buffer to.
TEST_P(Query, AnswersInTheLayoutCallersRead)
{
    const QueryCase& c = GetParam();
    TQvSession session = RdpSession();
    session.vmwareProtocol = c.vmwareProtocol;
    ASSERT_TRUE(QvCreateSession(session));
    WtsLibrary library(c.product);
    auto query = library.Get<PFN_WTSQuerySessionInformationA>("QuerySessionInformationA");
    ASSERT_NE(nullptr, query);
    // Neither start value is a possible result of a refusal, so the checks below show that a
    // failed query really sets the pointer to null and the size to 0.
    LPSTR buffer = (LPSTR)1;
    DWORD bytes = 99;
    BOOL ok = query(WTS_CURRENT_SERVER_HANDLE, 3, c.infoClass, &buffer, &bytes);
    ASSERT_EQ(c.ok, !!ok);
    if (!ok) {
        EXPECT_EQ(c.error, GetLastError());
        EXPECT_EQ(nullptr, buffer);
        EXPECT_EQ(0u, bytes);
        // A refused query hands over no memory, so there is nothing to free.
        return;
    }
    EXPECT_EQ(c.answer, Bytes(buffer, bytes));
    library.Get<PFN_WTSFreeMemory>("FreeMemory")(buffer);
}

WTS_CLIENT_ADDRESS Address()
{
    WTS_CLIENT_ADDRESS address;
    // The whole structure is compared byte by byte, so the bytes that are not set below have to be
    // 0 and not whatever was on the stack.
    std::memset(&address, 0, sizeof(address));
    address.AddressFamily = 2;
    const BYTE ip[4] = {192, 168, 10, 42};
    // The four bytes of the address begin at index 2: 192 is in Address[2] and 42 in Address[5]. A
    // caller that read them from index 0 would get two zeros first.
    std::memcpy(address.Address + 2, ip, 4);
    return address;
}

// Cleared first for the same reason as in Address(): the entries beyond Count are part of the
// compared answer.
WF_CLIENT_DRIVES Drives()
{
    WF_CLIENT_DRIVES drives;
    std::memset(&drives, 0, sizeof(drives));
    drives.Count = 2;
    drives.Drives[0] = {'C', WF_DRIVE_FIXED};
    drives.Drives[1] = {'E', WF_DRIVE_FIXED};
    return drives;
}

// The Microsoft library answers the protocol type from protocolType and the VMware one from
// vmwareProtocol, so a session with RDP and 3 is RDP to the first and 3 to the second. With
// vmwareProtocol 0 the VMware library refuses the query. The drive list is a Citrix class, which
// the Microsoft library does not support.
INSTANTIATE_TEST_SUITE_P(Cases, Query, ::testing::Values(
    QueryCase{kMicrosoft, 0, WTSSessionId, true, 0, Value<ULONG>(3)},
    QueryCase{kMicrosoft, 0, WTSUserName, true, 0, Text("carol")},
    QueryCase{kMicrosoft, 0, WTSWinStationName, true, 0, Text("RDP-Tcp#3")},
    QueryCase{kMicrosoft, 0, WTSDomainName, true, 0, Text("OFFICE")},
    QueryCase{kMicrosoft, 0, WTSConnectState, true, 0, Value<INT>(WTSActive)},
    QueryCase{kMicrosoft, 0, WTSClientBuildNumber, true, 0, Value<ULONG>(2600)},
    QueryCase{kMicrosoft, 0, WTSClientName, true, 0, Text("WS-CAROL")},
    QueryCase{kMicrosoft, 0, WTSClientDirectory, true, 0, Text("C:\\Program Files\\Client")},
    QueryCase{kMicrosoft, 0, WTSClientProductId, true, 0, Value<USHORT>(81)},
    QueryCase{kMicrosoft, 0, WTSClientHardwareId, true, 0, Value<ULONG>(0x12345678)},
    QueryCase{kMicrosoft, 0, WTSClientAddress, true, 0, Value(Address())},
    QueryCase{kMicrosoft, 0, WTSClientDisplay, true, 0, Value(WTS_CLIENT_DISPLAY{1920, 1080, 8})},
    QueryCase{kMicrosoft, 0, WTSClientProtocolType, true, 0, Value<USHORT>(WTS_PROTOCOL_TYPE_RDP)},
    QueryCase{kMicrosoft, 0, WTSOEMId, true, 0, Text("")},
    QueryCase{kMicrosoft, 0, WFClientDrives, false, ERROR_NOT_SUPPORTED, {}},
    // The Microsoft interface sees a session of VMware's agent as a console.
    QueryCase{kMicrosoft, 3, WTSClientProtocolType, true, 0, Value<USHORT>(WTS_PROTOCOL_TYPE_RDP)},
    QueryCase{kCitrix, 0, WTSClientName, true, 0, Text("WS-CAROL")},
    QueryCase{kCitrix, 0, WFClientDrives, true, 0, Value(Drives())},
    QueryCase{kCitrix, 0, WFServerVersion, false, ERROR_NOT_SUPPORTED, {}},
    QueryCase{kVmware, 3, WTSClientProtocolType, true, 0, Value<USHORT>(3)},
    QueryCase{kVmware, 9, WTSClientProtocolType, true, 0, Value<USHORT>(9)},
    QueryCase{kVmware, 8, WTSClientAddress, true, 0, Value(Address())},
    QueryCase{kVmware, 0, WTSClientProtocolType, false, ERROR_NOT_SUPPORTED, {}}));

// Here protocolType keeps its default, unlike in RdpSession, so the Microsoft library must answer
// 0 for the same session that the VMware library reports as 3.
TEST(Query, VmwareSessionLooksLikeConsoleToMicrosoft)
{
    TQvSession s;
    s.id = 4;
    s.user = "dave";
    s.vmwareProtocol = QV_VMWARE_PROTOCOL_PCOIP;
    ASSERT_TRUE(QvCreateSession(s));
    for (const WtsProduct& product : {kMicrosoft, kVmware}) {
        WtsLibrary library(product);
        LPSTR buffer = nullptr;
        DWORD bytes = 0;
        ASSERT_TRUE(library.Get<PFN_WTSQuerySessionInformationA>("QuerySessionInformationA")(
            WTS_CURRENT_SERVER_HANDLE, 4, WTSClientProtocolType, &buffer, &bytes));
        // Checked before the cast below, which reads exactly two bytes.
        ASSERT_EQ(2u, bytes);
        EXPECT_EQ(product.prefix == kMicrosoft.prefix ? 0 : 3, *(USHORT*)buffer);
        library.Get<PFN_WTSFreeMemory>("FreeMemory")(buffer);
    }
}

// The session of the process comes from QUORVANE_SESSION, which is 3 only while the query runs.
// WTS_CURRENT_SESSION must be turned into that number, not answered as it was passed in.
TEST(Query, CurrentSessionIsTheProcesssOwn)
{
    TQvSession s = RdpSession();
    ASSERT_TRUE(QvCreateSession(s));
    ::setenv("QUORVANE_SESSION", "3", 1);
    WtsLibrary library(kMicrosoft);
    LPSTR buffer = nullptr;
    DWORD bytes = 0;
    BOOL ok = library.Get<PFN_WTSQuerySessionInformationA>("QuerySessionInformationA")(
        WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSSessionId, &buffer, &bytes);
    ::unsetenv("QUORVANE_SESSION");
    ASSERT_TRUE(ok);
    EXPECT_EQ(3u, *(ULONG*)buffer);
    library.Get<PFN_WTSFreeMemory>("FreeMemory")(buffer);
    // A session number that is not in the table is refused with its own error and not answered
    // with an empty value.
    EXPECT_FALSE(library.Get<PFN_WTSQuerySessionInformationA>("QuerySessionInformationA")(
        WTS_CURRENT_SERVER_HANDLE, 12, WTSSessionId, &buffer, &bytes));
    EXPECT_EQ((DWORD)ERROR_CTX_WINSTATION_NOT_FOUND, GetLastError());
}

TEST(Query, WideFormsAnswerUtf16)
{
    TQvSession s = RdpSession();
    // The name is stored as UTF-8, where each accented letter takes two bytes, so a conversion
    // that went byte by byte would give 11 characters instead of 9.
    s.clientName = "Poste-\xC3\xA9t\xC3\xA9";
    ASSERT_TRUE(QvCreateSession(s));
    WtsLibrary library(kMicrosoft);
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    ASSERT_TRUE(library.Get<PFN_WTSQuerySessionInformationW>("QuerySessionInformationW")(
        WTS_CURRENT_SERVER_HANDLE, 3, WTSClientName, &buffer, &bytes));
    EXPECT_EQ(std::u16string(u"Poste-\u00e9t\u00e9"), std::u16string(buffer));
    // The size is in bytes and includes the terminator: 9 characters and a null make 10 units of 2
    // bytes, which is 20.
    EXPECT_EQ((std::u16string(u"Poste-\u00e9t\u00e9").size() + 1) * 2, bytes);
    library.Get<PFN_WTSFreeMemory>("FreeMemory")(buffer);

    PWTS_SESSION_INFOW sessions = nullptr;
    DWORD count = 0;
    ASSERT_TRUE(library.Get<PFN_WTSEnumerateSessionsW>("EnumerateSessionsW")(WTS_CURRENT_SERVER_HANDLE, 0, 1,
                                                                             &sessions, &count));
    // Services and the console are in the table from the start, and the session created above
    // comes third.
    ASSERT_EQ(3u, count);
    EXPECT_EQ(std::u16string(u"Services"), std::u16string(sessions[0].pWinStationName));
    EXPECT_EQ(std::u16string(u"RDP-Tcp#3"), std::u16string(sessions[2].pWinStationName));
    // One call frees the array, and the station names it points to are not freed on their own.
    library.Get<PFN_WTSFreeMemory>("FreeMemory")(sessions);
}

TEST(Query, CitrixClientInfoIsOneRecord)
{
    ASSERT_TRUE(QvCreateSession(RdpSession()));
    WtsLibrary library(kCitrix);
    LPSTR buffer = nullptr;
    DWORD bytes = 0;
    ASSERT_TRUE(library.Get<PFN_WFQuerySessionInformationA>("QuerySessionInformationA")(
        WTS_CURRENT_SERVER_HANDLE, 3, WFClientInfo, &buffer, &bytes));
    // At least the size of the record, not exactly that, so the library may return a larger block
    // as long as the record stands at its start.
    ASSERT_GE(bytes, sizeof(WF_CLIENT_INFOA));
    auto* info = (WF_CLIENT_INFOA*)buffer;
    EXPECT_STREQ("WS-CAROL", info->Name);
    EXPECT_STREQ("C:\\Program Files\\Client", info->Directory);
    EXPECT_EQ(2600u, info->BuildNumber);
    EXPECT_EQ(81u, info->ProductID);
    EXPECT_EQ(0x12345678u, info->HardwareId);
    WTS_CLIENT_ADDRESS address = Address();
    // The address inside the record must have the same layout as the answer to WTSClientAddress
    // alone.
    EXPECT_EQ(0, std::memcmp(&info->Address, &address, sizeof(address)));
    library.Get<PFN_WFFreeMemory>("FreeMemory")(buffer);
}

TEST(Enumerate, SessionsOfTheTable)
{
    ASSERT_TRUE(QvCreateSession(RdpSession()));
    for (const WtsProduct& product : {kMicrosoft, kCitrix}) {
        WtsLibrary library(product);
        auto enumerate = library.Get<PFN_WTSEnumerateSessionsA>("EnumerateSessionsA");
        PWTS_SESSION_INFOA sessions = nullptr;
        DWORD count = 0;
        // The third argument is the version of the request. Only 1 is accepted, and 2 must be
        // refused, not answered in the layout of version 1.
        EXPECT_FALSE(enumerate(WTS_CURRENT_SERVER_HANDLE, 0, 2, &sessions, &count));
        EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
        ASSERT_TRUE(enumerate(WTS_CURRENT_SERVER_HANDLE, 0, 1, &sessions, &count));
        ASSERT_EQ(3u, count);
        EXPECT_EQ(0u, sessions[0].SessionId);
        EXPECT_STREQ("Services", sessions[0].pWinStationName);
        EXPECT_EQ(WTSDisconnected, sessions[0].State);
        EXPECT_STREQ("Console", sessions[1].pWinStationName);
        EXPECT_EQ(3u, sessions[2].SessionId);
        EXPECT_STREQ("RDP-Tcp#3", sessions[2].pWinStationName);
        EXPECT_EQ(WTSActive, sessions[2].State);
        library.Get<PFN_WTSFreeMemory>("FreeMemory")(sessions);
    }
}

// Starts a process as the user of session 3 and follows it through each view of it: its session by
// process id, its entry in the process list, and the right to end it. It has to stay alive through
// all of these, hence the long sleep.
TEST(Enumerate, ProcessesWithTheirSessionsAndAChildStartedIntoOne)
{
    ASSERT_TRUE(QvCreateSession(RdpSession()));
    HANDLE token = nullptr;
    ASSERT_TRUE(QvSessionUserToken(3, &token));
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    // An array and not a literal, because the parameter is a pointer to characters that may be
    // written to.
    char command[] = "/bin/sleep 60";
    ASSERT_TRUE(CreateProcessAsUserA(token, nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &child));
    // The token is needed only to start the child, whose own handles are closed at the end of the
    // test.
    CloseHandle(token);

    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(child.dwProcessId, &session));
    EXPECT_EQ(3u, session);
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    EXPECT_EQ(1u, session);
    // Far above any process id that Linux gives out, so it cannot belong to a running process by
    // chance.
    EXPECT_FALSE(ProcessIdToSessionId(0x7FFFFFF0, &session));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    PROCESS_INFORMATION none{};
    // A process handle is a valid handle but not a token, so the call must check the kind. The
    // result goes to a separate structure, which keeps the handles of the real child from being
    // overwritten.
    EXPECT_FALSE(CreateProcessAsUserA(child.hProcess, nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &startup, &none));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());

    WtsLibrary library(kMicrosoft);
    PWTS_PROCESS_INFOA processes = nullptr;
    DWORD count = 0;
    ASSERT_TRUE(library.Get<PFN_WTSEnumerateProcessesA>("EnumerateProcessesA")(WTS_CURRENT_SERVER_HANDLE, 0, 1,
                                                                               &processes, &count));
    bool sawSelf = false, sawChild = false;
    for (DWORD i = 0; i < count; ++i) {
        if (processes[i].ProcessId == GetCurrentProcessId()) {
            sawSelf = true;
            EXPECT_EQ(1u, processes[i].SessionId);
            // The name of the test program itself, so renaming its build target means changing
            // this line as well.
            EXPECT_STREQ("platform_wts_tests", processes[i].pProcessName);
        }
        if (processes[i].ProcessId == child.dwProcessId) {
            sawChild = true;
            EXPECT_EQ(3u, processes[i].SessionId);
            // The list gives the bare program name, without the folder and arguments it was
            // started with.
            EXPECT_STREQ("sleep", processes[i].pProcessName);
            ASSERT_NE(nullptr, processes[i].pUserSid);
            BYTE carol[SECURITY_MAX_SID_SIZE];
            DWORD carolLength = sizeof(carol);
            char domain[64];
            DWORD domainLength = sizeof(domain);
            SID_NAME_USE use;
            // The account is known under its own name while it is the current one.
            ::setenv("QUORVANE_USER", "carol", 1);
            EXPECT_TRUE(LookupAccountNameA(nullptr, "carol", carol, &carolLength, domain, &domainLength, &use));
            ::unsetenv("QUORVANE_USER");
            EXPECT_TRUE(EqualSid(carol, processes[i].pUserSid));
        }
    }
    library.Get<PFN_WTSFreeMemory>("FreeMemory")(processes);
    EXPECT_TRUE(sawSelf);
    EXPECT_TRUE(sawChild);

    // Only the process's own account or an administrator may end it.
    auto terminate = library.Get<PFN_WTSTerminateProcess>("TerminateProcess");
    ::setenv("QUORVANE_USER", "mallory", 1);
    // The refusal is tried first, while the child is certain to be running. The reverse order
    // would find no process left to refuse.
    EXPECT_FALSE(terminate(WTS_CURRENT_SERVER_HANDLE, child.dwProcessId, 7));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    ::setenv("QUORVANE_USER", "carol", 1);
    EXPECT_TRUE(terminate(WTS_CURRENT_SERVER_HANDLE, child.dwProcessId, 7));
    ::unsetenv("QUORVANE_USER");
    // The child would sleep for 60 seconds, so ending within 10 shows that the terminate call did
    // it and not that the sleep ran out.
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(child.hProcess, 10000));
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
}

// A server handle from OpenServerA works in place of WTS_CURRENT_SERVER_HANDLE until it is closed.
// After that, the same query must fail with ERROR_INVALID_HANDLE and not quietly fall back to the
// local machine.
TEST(Server, OnlyThisComputerOpens)
{
    WtsLibrary library(kMicrosoft);
    auto open = library.Get<PFN_WTSOpenServerA>("OpenServerA");
    auto close = library.Get<PFN_WTSCloseServer>("CloseServer");
    // Kept in a string of its own because the function takes a pointer to writable characters,
    // which data() gives.
    std::string self = QvComputerName();
    HANDLE server = open(self.data());
    ASSERT_NE(nullptr, server);
    LPSTR buffer = nullptr;
    DWORD bytes = 0;
    EXPECT_TRUE(library.Get<PFN_WTSQuerySessionInformationA>("QuerySessionInformationA")(server, 1, WTSSessionId,
                                                                                         &buffer, &bytes));
    library.Get<PFN_WTSFreeMemory>("FreeMemory")(buffer);
    close(server);
    EXPECT_FALSE(library.Get<PFN_WTSQuerySessionInformationA>("QuerySessionInformationA")(server, 1, WTSSessionId,
                                                                                          &buffer, &bytes));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    char other[] = "FARAWAY";
    EXPECT_EQ(nullptr, open(other));
    EXPECT_EQ((DWORD)RPC_S_SERVER_UNAVAILABLE, GetLastError());
}

// Disconnecting keeps the session in the table with a new state, while logging off removes it, so
// QvGetSession succeeds after the first and fails after the second. The session's own user may do
// both, and another user is refused.
TEST(Server, DisconnectAndLogoffChangeTheTable)
{
    TQvSession s = RdpSession();
    ASSERT_TRUE(QvCreateSession(s));
    WtsLibrary library(kMicrosoft);
    ::setenv("QUORVANE_USER", "mallory", 1);
    EXPECT_FALSE(library.Get<PFN_WTSDisconnectSession>("DisconnectSession")(WTS_CURRENT_SERVER_HANDLE, 3, TRUE));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    ::setenv("QUORVANE_USER", "carol", 1);
    EXPECT_TRUE(library.Get<PFN_WTSDisconnectSession>("DisconnectSession")(WTS_CURRENT_SERVER_HANDLE, 3, TRUE));
    TQvSession back;
    ASSERT_TRUE(QvGetSession(3, &back));
    EXPECT_EQ(WTSDisconnected, back.state);
    EXPECT_TRUE(library.Get<PFN_WTSLogoffSession>("LogoffSession")(WTS_CURRENT_SERVER_HANDLE, 3, TRUE));
    ::unsetenv("QUORVANE_USER");
    EXPECT_FALSE(QvGetSession(3, &back));
}

TEST(Server, MessageToASessionIsAnsweredAsItsBox)
{
    ASSERT_TRUE(QvCreateSession(RdpSession()));
    WtsLibrary library(kMicrosoft);
    auto send = library.Get<PFN_WTSSendMessageA>("SendMessageA");
    char title[] = "Quorvane";
    char text[] = "Printer ready";
    DWORD response = 0;
    // The answer is prepared before the message is sent, since the waiting call below returns only
    // once its box has been answered.
    QvScriptMessageBox(IDNO);
    // The lengths leave out the terminator: 8 for "Quorvane" and 13 for "Printer ready". As the
    // last argument asks to wait, the response is the button chosen in the box.
    ASSERT_TRUE(send(WTS_CURRENT_SERVER_HANDLE, 3, title, 8, text, 13, MB_YESNO, 30, &response, TRUE));
    EXPECT_EQ((DWORD)IDNO, response);
    // A length of 7 must cut the same text to "Printer", which shows that the length decides and
    // not the terminating null. Without waiting there is no button to report, so the response is
    // IDASYNC.
    ASSERT_TRUE(send(WTS_CURRENT_SERVER_HANDLE, 3, title, 8, text, 7, MB_OK, 30, &response, FALSE));
    EXPECT_EQ((DWORD)IDASYNC, response);
    // Taking the records also empties them, so the last check of the test sees only what the
    // refused message might have added, and that must be nothing.
    std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("Printer ready", boxes[0].text);
    EXPECT_EQ("Quorvane", boxes[0].caption);
    EXPECT_EQ("Printer", boxes[1].text);
    ::setenv("QUORVANE_USER", "mallory", 1);
    EXPECT_FALSE(send(WTS_CURRENT_SERVER_HANDLE, 3, title, 8, text, 13, MB_OK, 30, &response, TRUE));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    ::unsetenv("QUORVANE_USER");
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
}

} // namespace
