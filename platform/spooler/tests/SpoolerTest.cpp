// The winspool contract the callers rely on: record layouts and sizes, access
// to printers and the server, printer data, the default printer, adding and
// removing printers, and a second process seeing the same printers.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/registry/RegImport.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/TcpXcv.h"
#include "platform/spooler/WinSpool.h"
#include "testing/MachineFolder.h"
#include "SpoolerTestSupport.h"
#include "platform/win32/Account.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Machine.h"
#include "platform/win32/TestClock.h"

namespace {

using ::testing::HasSubstr;

// This name has to stay equal to the last part of the driver key in kFixture, since the spooler
// refuses to add a printer whose driver it does not know. Level2Lines and kLayouts repeat it as
// text in the decoder lines they expect.
const char kDriver[] = "QV Test Driver";
// Registry text that gives a test its driver, its port monitor and two ports. Commas stand for
// backslashes in a port key, so `,,srv,share` is listed as `\\srv\share`. That port has no
// Description, and the level 2 port case expects the monitor's name in its place.
const char kFixture[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\QV Test Driver]
"Driver"="qvtest.dll"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor]
"Driver"="QvTestMon.dll"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor\Ports\QV1:]
"Description"="Quorvane Port"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor\Ports\,,srv,share]
)";

// Gives the binary SID for either form the tests use: SID text is parsed by hand, and other text
// is looked up as an account name. The bytes are a copy, so the caller has to keep the vector
// alive while an API holds a pointer into it.
std::vector<BYTE> SidOf(const std::string& who)
{
    if (who.compare(0, 2, "S-") == 0) {
        // Well-known SIDs by their texts: S-1-1-0 Everyone, S-1-5-32-544 Administrators.
        std::vector<BYTE> sid(8);
        // Skipping four characters drops "S-1-", so "S-1-5-32-544" leaves "5-32-544": authority 5,
        // then the subauthorities 32 and 544.
        std::vector<DWORD> subs;
        std::stringstream parts(who.substr(4));
        std::string part;
        std::getline(parts, part, '-');
        sid[0] = 1;
        // The authority is a six-byte big-endian number in bytes 2 to 7. Filling just the last
        // byte is enough for values below 256, and the vector's zeros serve as the others.
        sid[7] = (BYTE)std::stoul(part);
        while (std::getline(parts, part, '-'))
            subs.push_back((DWORD)std::stoul(part));
        // Byte 1 holds the number of subauthorities and can be set once they have all been read.
        // For S-1-5-32-544 it is 2, which makes the SID 8 + 2 * 4 = 16 bytes long.
        sid[1] = (BYTE)subs.size();
        // Subauthorities are stored low byte first, unlike the authority: 544 is 0x220 and becomes
        // 20 02 00 00.
        for (DWORD sub : subs)
            for (int i = 0; i < 4; ++i)
                sid.push_back((BYTE)(sub >> (8 * i)));
        return sid;
    }
    // The guard lasts until the function returns, so the lookup below runs inside it. Descriptor
    // calls this function for its ACEs and its owner, and the caller's own account is back in
    // force afterwards.
    AsUser user(who.c_str());
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidLength = sizeof(sid);
    char domain[256];
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    EXPECT_TRUE(LookupAccountNameA(nullptr, who.c_str(), sid, &sidLength, domain, &domainLength, &use)) << who;
    // The buffer has room for the longest SID, so the result is cut to the length this one really
    // has.
    return std::vector<BYTE>(sid, sid + GetLengthSid(sid));
}

// One access rule for Descriptor. The who field takes either form SidOf understands, an account
// name or SID text, and flags carries the inheritance bits.
struct Ace {
    BYTE type;
    BYTE flags;
    ACCESS_MASK mask;
    std::string who;
};

// A self-relative descriptor with the owner (none when empty) and a DACL of the ACEs.
std::vector<BYTE> Descriptor(const std::string& owner, const std::vector<Ace>& aces)
{
    // The ACL is built in this local buffer and copied into the result at the end, so nothing
    // returned points back here.
    BYTE aclBuffer[1024];
    PACL acl = reinterpret_cast<PACL>(aclBuffer);
    InitializeAcl(acl, sizeof(aclBuffer), ACL_REVISION);
    // Entries are appended in the order given and not sorted into deny before allow. The access
    // cases depend on this, because two of them differ in nothing but the order of the same two
    // ACEs.
    for (const Ace& ace : aces) {
        std::vector<BYTE> sid = SidOf(ace.who);
        if (ace.type == ACCESS_ALLOWED_ACE_TYPE)
            AddAccessAllowedAceEx(acl, ACL_REVISION, ace.flags, ace.mask, sid.data());
        else
            AddAccessDeniedAceEx(acl, ACL_REVISION, ace.flags, ace.mask, sid.data());
    }
    // An absolute descriptor holds pointers, not copies. The ACL buffer and ownerSid therefore
    // have to live until MakeSelfRelativeSD has packed them into one block.
    SECURITY_DESCRIPTOR absolute;
    InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    // Leaving the owner out is what lets a caller send a DACL by itself, as the level 3 SetPrinter
    // test does to check that the old owner stays.
    std::vector<BYTE> ownerSid = owner.empty() ? std::vector<BYTE>() : SidOf(owner);
    if (!ownerSid.empty())
        SetSecurityDescriptorOwner(&absolute, ownerSid.data(), FALSE);
    // The DACL is marked present even without ACEs. An empty DACL grants nothing, while an absent
    // one would grant everything, so `Descriptor("alice", {})` leaves alice with her rights as
    // owner and no more.
    SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE);
    // With no buffer the first call just reports the size needed; the second fills a vector of
    // exactly that size.
    DWORD length = 0;
    MakeSelfRelativeSD(&absolute, nullptr, &length);
    std::vector<BYTE> result(length);
    EXPECT_TRUE(MakeSelfRelativeSD(&absolute, result.data(), &length));
    return result;
}

// Base of the spooler tests. A new fixture object is made for each test, so the tests start from
// the same registry content and share no printers through it.
class SpoolerMachine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed import is fatal, and googletest then skips the test body, so no test runs
        // without its driver and ports.
        std::string error;
        ASSERT_TRUE(QvRegImport(kFixture, &error)) << error;
    }

    // Adds a printer as the host user (an administrator) and closes it.
    void Add(const char* name, const char* port = "LPT1:", const std::vector<BYTE>& security = {})
    {
        // Zeroed fields reach the spooler as null pointers and zero numbers, so a test states just
        // the name, port, driver and, if it needs one, the descriptor.
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(name);
        info.pPortName = const_cast<char*>(port);
        info.pDriverName = const_cast<char*>(kDriver);
        // The record wants a writable pointer, hence the copy. An empty vector becomes null, which
        // gives the printer the default descriptor.
        std::vector<BYTE> copy = security;
        info.pSecurityDescriptor = copy.empty() ? nullptr : copy.data();
        HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        // A fatal failure in a helper leaves the helper and not the test that called it, so the
        // printer's name is put in the message to explain the failures that follow.
        ASSERT_NE(nullptr, printer) << name << ": " << GetLastError();
        ClosePrinter(printer);
    }

    // Opens a printer with exactly the rights asked for and hands the handle to the caller, who
    // closes it. A refusal is recorded as a failure and does not stop the test.
    HANDLE Open(const char* name, ACCESS_MASK access)
    {
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, access};
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterA(name, &printer, &defaults)) << name << ": " << GetLastError();
        return printer;
    }

    // Built with the fixture object and so before SetUp, which means the registry import already
    // finds it in place. Its folder also takes the files handed to the record decoder.
    MachineFolder m_machine;
};

// ---------------------------------------------------------------- layouts

// The printer the layout cases read: every text field set, non-ASCII included.
void AddLayoutPrinter(const char* name, const char* port)
{
    // Both layout printers get the same share name, comment and location, so the expected lines
    // differ just by name, port, status and job count. Fields left at zero test what the spooler
    // fills in, such as winprint and RAW.
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(name);
    info.pShareName = const_cast<char*>("d1");
    info.pPortName = const_cast<char*>(port);
    info.pDriverName = const_cast<char*>(kDriver);
    info.pComment = const_cast<char*>("Zimmer ß");
    info.pLocation = const_cast<char*>("Etage 2");
    // The layout cases expect Attributes=72, which is this shared bit (8) plus the local bit (64)
    // that the spooler adds itself.
    info.Attributes = PRINTER_ATTRIBUTE_SHARED;
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, printer) << GetLastError();
    ClosePrinter(printer);
}

// Picks the API in the layout test's call lambda. Its number also appears in the printed
// parameter, so new values are best added at the end.
enum class Call { GetPrinter, EnumPrinters, EnumPorts, GetJob, EnumJobs, EnumMonitors };

// One record layout to check: which call at which level, the name the decoder knows the record by,
// and the lines it should print, in order and without line ends.
struct LayoutCase {
    Call call;
    DWORD level;
    const char* kind;
    // "{owner}" stands for the adding account's SID, "{user}" for its name,
    // "{machine}" for this computer's name.
    std::vector<std::string> lines;
};

// A layout paired with the form of the API to use. The expected lines are the same for both forms,
// because the decoder turns either encoding into the same text.
struct LayoutParam {
    LayoutCase layout;
    bool wide;
};

// Used by googletest to describe a parameter. The kind is not enough, as GetPrinter and
// EnumPrinters share "printer1"; the call number tells them apart as 0 and 1.
std::ostream& operator<<(std::ostream& out, const LayoutParam& p)
{
    return out << p.layout.kind << (p.wide ? " W" : " A") << " call " << (int)p.layout.call;
}

// The descriptor a new printer gets when none is given. Control 8004 is self-relative (8000) plus
// DACL present (4). An ACE reads type:flags:mask:SID. Administrators get 000F000C, full printer
// access; the flags 09, object-inherit (1) plus inherit-only (8), mark entries that apply to
// documents and not to the printer; Everyone gets 00020008, reading the descriptor (20000) and
// printing (8).
const char kDefaultSecurity[] = "rev=1 control=8004 owner={owner} group=S-1-5-18"
                                " ace=0:00:000F000C:S-1-5-32-544 ace=0:09:000F0030:S-1-5-32-544"
                                " ace=0:09:000F0030:S-1-3-0 ace=0:00:00020008:S-1-1-0";

// Expected lines of one PRINTER_INFO_2. The index is the record's place in the buffer. The text
// "null" means a null pointer, while nothing after the equals sign means an empty string, and the
// two must not be swapped.
std::vector<std::string> Level2Lines(int index, const std::string& name, const std::string& port)
{
    std::string i = std::to_string(index) + ".";
    return {i + "pServerName=null", i + "pPrinterName=" + name, i + "pShareName=d1", i + "pPortName=" + port,
            i + "pDriverName=QV Test Driver", i + "pComment=Zimmer ß", i + "pLocation=Etage 2",
            i + "pDevMode=null", i + "pSepFile=", i + "pPrintProcessor=winprint", i + "pDatatype=RAW",
            i + "pParameters=", i + "pSecurityDescriptor=" + kDefaultSecurity, i + "Attributes=72",
            i + "Priority=1", i + "DefaultPriority=0", i + "StartTime=0", i + "UntilTime=0",
            // The first printer is paused with its two jobs queued.
            i + (name == "Drücker 1" ? "Status=1" : "Status=0"), i + (name == "Drücker 1" ? "cJobs=2" : "cJobs=0"),
            i + "AveragePPM=0"};
}

// Takes the first list by value so it can be extended without touching the caller's list.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lines for the nine built-in local ports, which take indexes 0 to 8. Ports of other monitors
// follow, so the callers number theirs from 9; adding a port here shifts those numbers too.
std::vector<std::string> LocalPortLines(int level)
{
    std::vector<std::string> lines;
    int i = 0;
    for (const char* port : {"LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:", "COM3:", "COM4:", "FILE:", "nul:"}) {
        std::string p = std::to_string(i++) + ".";
        if (level == 1) {
            lines.push_back(p + "pName=" + port);
        } else {
            lines.insert(lines.end(), {p + "pPortName=" + port, p + "pMonitorName=Local Port",
                                       p + "pDescription=Local Port", p + "fPortType=1", p + "Reserved=0"});
        }
    }
    return lines;
}

// The job the job cases read: spooled to the paused printer at a fixed time.
const char kSubmitted[] = "2026-03-04 05:06:07.008 day 3";

// Expected lines of one JOB_INFO_1. The id serves as the position as well, because the paused
// printer holds jobs 1 and 2 in the order they were sent. Both have two pages and none printed.
std::vector<std::string> Job1Lines(int index, DWORD id)
{
    std::string i = std::to_string(index) + ".";
    return {i + "JobId=" + std::to_string(id), i + "pPrinterName=Drücker 1", i + "pMachineName=\\\\{machine}",
            i + "pUserName={user}", i + "pDocument=Brief ü" + std::to_string(id), i + "pDatatype=RAW",
            i + "pStatus=null", i + "Status=0", i + "Priority=1", i + "Position=" + std::to_string(id),
            i + "TotalPages=2", i + "PagesPrinted=0", i + "Submitted=" + kSubmitted};
}

// Expected lines of one JOB_INFO_2. Size is 10 * id, matching the data the test writes: 10 bytes
// for job 1 and 20 for job 2. The notify name is expected to be the submitting user.
std::vector<std::string> Job2Lines(int index, DWORD id)
{
    std::string i = std::to_string(index) + ".";
    return {i + "JobId=" + std::to_string(id), i + "pPrinterName=Drücker 1", i + "pMachineName=\\\\{machine}",
            i + "pUserName={user}", i + "pDocument=Brief ü" + std::to_string(id), i + "pNotifyName={user}",
            i + "pDatatype=RAW", i + "pPrintProcessor=winprint", i + "pParameters=", i + "pDriverName=QV Test Driver",
            i + "pDevMode=null", i + "pStatus=null", i + "pSecurityDescriptor=null", i + "Status=0", i + "Priority=1",
            i + "Position=" + std::to_string(id), i + "StartTime=0", i + "UntilTime=0", i + "TotalPages=2",
            i + "Size=" + std::to_string(10 * id), i + "Submitted=" + kSubmitted, i + "Time=0", i + "PagesPrinted=0"};
}

// The two built-in monitors come first and the one from kFixture last. Level 1 has the name alone;
// level 2 adds the environment and the DLL, which for the third comes from its Driver value.
std::vector<std::string> MonitorLines(int level)
{
    std::vector<std::string> lines;
    const char* const monitors[][2] = {
        {"Local Port", "localspl.dll"}, {"Standard TCP/IP Port", "tcpmon.dll"}, {"Quorvane Monitor", "QvTestMon.dll"}};
    for (int i = 0; i < 3; ++i) {
        std::string p = std::to_string(i) + ".";
        lines.push_back(p + "pName=" + monitors[i][0]);
        if (level == 2) {
            lines.push_back(p + "pEnvironment=Windows x64");
            lines.push_back(p + "pDLLName=" + monitors[i][1]);
        }
    }
    return lines;
}

// The table of expected layouts. Alpha stands before Drücker 1 although the test adds it second,
// so the order of enumeration is checked as well. The level 1 description is name, driver and
// location joined by commas, and level 3 of EnumJobs links each job to the next, 1 to 2 and 2 to
// 0.
const std::vector<LayoutCase> kLayouts = {
    {Call::GetPrinter, 1, "printer1",
     {"0.Flags=8388608", "0.pDescription=Drücker 1,QV Test Driver,Etage 2", "0.pName=Drücker 1",
      "0.pComment=Zimmer ß"}},
    {Call::GetPrinter, 2, "printer2", Level2Lines(0, "Drücker 1", "QV1:")},
    {Call::GetPrinter, 3, "printer3", {std::string("0.pSecurityDescriptor=") + kDefaultSecurity}},
    {Call::GetPrinter, 4, "printer4", {"0.pPrinterName=Drücker 1", "0.pServerName=null", "0.Attributes=72"}},
    {Call::GetPrinter, 7, "printer7", {"0.pszObjectGUID=null", "0.dwAction=4"}},
    {Call::EnumPrinters, 1, "printer1",
     {"0.Flags=8388608", "0.pDescription=Alpha,QV Test Driver,Etage 2", "0.pName=Alpha", "0.pComment=Zimmer ß",
      "1.Flags=8388608", "1.pDescription=Drücker 1,QV Test Driver,Etage 2", "1.pName=Drücker 1",
      "1.pComment=Zimmer ß"}},
    {Call::EnumPrinters, 2, "printer2", Join(Level2Lines(0, "Alpha", "LPT1:"), Level2Lines(1, "Drücker 1", "QV1:"))},
    {Call::EnumPrinters, 4, "printer4",
     {"0.pPrinterName=Alpha", "0.pServerName=null", "0.Attributes=72", "1.pPrinterName=Drücker 1",
      "1.pServerName=null", "1.Attributes=72"}},
    {Call::EnumPorts, 1, "port1", Join(LocalPortLines(1), {"9.pName=\\\\srv\\share", "10.pName=QV1:"})},
    {Call::EnumPorts, 2, "port2",
     Join(LocalPortLines(2),
          {"9.pPortName=\\\\srv\\share", "9.pMonitorName=Quorvane Monitor", "9.pDescription=Quorvane Monitor",
           "9.fPortType=1", "9.Reserved=0", "10.pPortName=QV1:", "10.pMonitorName=Quorvane Monitor",
           "10.pDescription=Quorvane Port", "10.fPortType=1", "10.Reserved=0"})},
    {Call::GetJob, 1, "job1", Job1Lines(0, 2)},
    {Call::GetJob, 2, "job2", Job2Lines(0, 2)},
    {Call::EnumJobs, 1, "job1", Join(Job1Lines(0, 1), Job1Lines(1, 2))},
    {Call::EnumJobs, 2, "job2", Join(Job2Lines(0, 1), Job2Lines(1, 2))},
    {Call::EnumJobs, 3, "job3", {"0.JobId=1", "0.NextJobId=2", "0.Reserved=0", "1.JobId=2", "1.NextJobId=0",
                                 "1.Reserved=0"}},
    {Call::EnumMonitors, 1, "monitor1", MonitorLines(1)},
    {Call::EnumMonitors, 2, "monitor2", MonitorLines(2)},
};

// Doubles the table, with the A form first and the W form second for each layout: 17 layouts give
// 34 parameters.
std::vector<LayoutParam> LayoutParams()
{
    std::vector<LayoutParam> params;
    for (const LayoutCase& layout : kLayouts)
        for (bool wide : {false, true})
            params.push_back({layout, wide});
    return params;
}

class SpoolerRecordLayout : public SpoolerMachine, public ::testing::WithParamInterface<LayoutParam> {};

// Calls the API with no buffer, with one byte too few and with the exact size, then has a separate
// program decode the raw bytes. Reading the records back through the same C++ structs would not
// show a wrong offset, as writer and reader would share it.
TEST_P(SpoolerRecordLayout, PacksRecordsFrontTextsBackAndTellsTheSize)
{
    const LayoutCase& c = GetParam().layout;
    const bool wide = GetParam().wide;
    // Added in the reverse of the order the enumeration cases expect, so a spooler that listed
    // printers as they were added would fail them.
    AddLayoutPrinter("Drücker 1", "QV1:");
    AddLayoutPrinter("Alpha", "LPT1:");
    HANDLE printer = Open("Drücker 1", PRINTER_ALL_ACCESS);
    ASSERT_NE(nullptr, printer);
    // Pausing comes before the jobs are sent. It keeps both queued, which the job cases and the
    // lines Status=1 and cJobs=2 depend on.
    ASSERT_TRUE(SetPrinterA(printer, 0, nullptr, PRINTER_CONTROL_PAUSE));
    // In SYSTEMTIME the day of the week stands between month and day, so the second 3 is Wednesday
    // and the 4 is the date. This is the moment written out in kSubmitted.
    SYSTEMTIME at = {2026, 3, 3, 4, 5, 6, 7, 8};
    FILETIME clock;
    SystemTimeToFileTime(&at, &clock);
    // With the clock fixed, the submission time in the job records can be compared as exact text.
    // It is released again once both jobs are in.
    QvSetTestClock(&clock);
    // The loop counter is also the job id the spooler should return: numbering starts at 1 on the
    // fresh machine, and the job cases ask for id 2.
    for (DWORD id = 1; id <= 2; ++id) {
        // Job n has n * 10 bytes on two pages.
        std::string name = "Brief ü" + std::to_string(id);
        // The output file and data type are left null; the job lines expect the type to come out
        // as RAW.
        DOC_INFO_1A doc = {name.data(), nullptr, nullptr};
        ASSERT_EQ(id, StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc))) << GetLastError();
        std::string data(10 * id, 'x');
        DWORD written = 0;
        for (int page = 0; page < 2; ++page) {
            ASSERT_TRUE(StartPagePrinter(printer));
            // Half the data goes on each page, so job 1 writes 5 + 5 bytes and job 2 writes 10 +
            // 10.
            ASSERT_TRUE(WritePrinter(printer, data.data(), (DWORD)data.size() / 2, &written));
            ASSERT_TRUE(EndPagePrinter(printer));
        }
        ASSERT_TRUE(EndDocPrinter(printer));
    }
    QvSetTestClock(nullptr);

    // Gives the six APIs one signature so the size checks below are written once. GetPrinter and
    // GetJob report no count, so it is preset to 1 for them, and the Enum functions overwrite it.
    auto call = [&](BYTE* buffer, DWORD size, DWORD* needed, DWORD* count) -> BOOL {
        *count = 1;
        switch (c.call) {
        case Call::GetPrinter:
            return wide ? GetPrinterW(printer, c.level, buffer, size, needed)
                        : GetPrinterA(printer, c.level, buffer, size, needed);
        case Call::EnumPrinters:
            return wide ? EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, c.level, buffer, size, needed, count)
                        : EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, c.level, buffer, size, needed, count);
        case Call::EnumPorts:
            return wide ? EnumPortsW(nullptr, c.level, buffer, size, needed, count)
                        : EnumPortsA(nullptr, c.level, buffer, size, needed, count);
        case Call::GetJob:
            return wide ? GetJobW(printer, 2, c.level, buffer, size, needed)
                        : GetJobA(printer, 2, c.level, buffer, size, needed);
        // Starts at the first job and asks for up to 10, more than the two that are queued, so the
        // limit does not cut the list.
        case Call::EnumJobs:
            return wide ? EnumJobsW(printer, 0, 10, c.level, buffer, size, needed, count)
                        : EnumJobsA(printer, 0, 10, c.level, buffer, size, needed, count);
        case Call::EnumMonitors:
            return wide ? EnumMonitorsW(nullptr, c.level, buffer, size, needed, count)
                        : EnumMonitorsA(nullptr, c.level, buffer, size, needed, count);
        }
        return FALSE;
    };

    DWORD needed = 0, count = 0;
    EXPECT_FALSE(call(nullptr, 0, &needed, &count));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    ASSERT_GT(needed, 0u);
    // Kept apart because the later calls write to needed again and must report this same value.
    const DWORD size = needed;
    // The 64 extra bytes are not part of the size passed to the call. The 0xCD filling makes bytes
    // the call leaves unwritten show up in the decoded records, where zeros could pass for real
    // values.
    std::vector<BYTE> buffer(size + 64, 0xCD);
    // One byte less has to fail and still report the full size. Together with the success below,
    // this shows that the size is exact and not just large enough.
    EXPECT_FALSE(call(buffer.data(), size - 1, &needed, &count));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(size, needed);
    ASSERT_TRUE(call(buffer.data(), size, &needed, &count)) << GetLastError();
    EXPECT_EQ(size, needed);
    ClosePrinter(printer);

    // The records hold absolute pointers into this buffer. The decoder therefore gets the buffer's
    // address next to the file, to turn a pointer into a place in the file, and the vector must
    // not be resized before that.
    std::string path = m_machine.Dir() + "/records.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(buffer.data()), size);
    RunResult decoded = RunProgram({"/usr/bin/python3", QV_RECORD_DECODER, path,
                             std::to_string((uintptr_t)buffer.data()), c.kind, std::to_string(count),
                             wide ? "W" : "A"});
    ASSERT_EQ(0, decoded.status) << decoded.out;

    // Account and computer names depend on the machine running the test, so they are put into the
    // expected lines here and not in the table.
    std::string owner = QvAccountSid(HostUser());
    std::string expected;
    for (std::string line : c.lines) {
        // Replaces the first occurrence of each mark in a line, which is enough as no line in the
        // table has the same mark twice.
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{owner}", owner},
                                          {"{user}", HostUser()}, {"{machine}", QvComputerName()}})
            if (size_t at = line.find(mark); at != std::string::npos)
                line.replace(at, mark.size(), value);
        expected += line + "\n";
    }
    // Comparing one joined string also catches missing, extra or reordered fields, which checks
    // line by line could miss.
    EXPECT_EQ(expected, decoded.out);
}

INSTANTIATE_TEST_SUITE_P(Levels, SpoolerRecordLayout, ::testing::ValuesIn(LayoutParams()));

// The port record of the Standard TCP/IP Port monitor as its GetConfigInfo
// command gives it, read by the decoder in Windows' layout.
TEST_F(SpoolerMachine, TcpPortRecordHasWindowsLayout)
{
    // Zeroing the record first ends the texts, as the copies below leave out the terminator, and
    // gives zero to the fields that are not set.
    PORT_DATA_1 add = {};
    const std::u16string name = u"IP_printer.example", host = u"printer.example", community = u"public";
    std::memcpy(add.sztPortName, name.c_str(), name.size() * 2);
    std::memcpy(add.sztHostAddress, host.c_str(), host.size() * 2);
    std::memcpy(add.sztSNMPCommunity, community.c_str(), community.size() * 2);
    add.dwVersion = 1;
    add.dwProtocol = PROTOCOL_RAWTCP_TYPE;
    add.cbSize = sizeof(add);
    add.dwPortNumber = 9101;
    add.dwSNMPEnabled = 1;
    add.dwSNMPDevIndex = 3;
    // Adding a port changes the server, so the monitor is opened with the right to administer it.
    // Reading the port's settings further down works with no rights named.
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    ASSERT_TRUE(OpenPrinterA(",XcvMonitor Standard TCP/IP Port", &xcv, &defaults)) << GetLastError();
    DWORD needed = 0, status = 0;
    // Two results have to be checked: the return value says whether the command was delivered, and
    // status says how the monitor answered it.
    ASSERT_TRUE(XcvDataW(xcv, u"AddPort", reinterpret_cast<PBYTE>(&add), sizeof(add), nullptr, 0, &needed, &status));
    ASSERT_EQ((DWORD)ERROR_SUCCESS, status);
    ClosePrinter(xcv);
    // The monitor is addressed as ",XcvMonitor" plus its name, and one port as ",XcvPort" plus the
    // port's name. The port can be opened here because AddPort has just created it.
    ASSERT_TRUE(OpenPrinterA(",XcvPort IP_printer.example", &xcv, nullptr)) << GetLastError();
    CONFIG_INFO_DATA_1 request = {};
    request.dwVersion = 1;
    // Filled with 0xCD so that a field the monitor leaves unwritten is seen. The expected line
    // "0.Reserved=0 nonzero" covers the reserved bytes in the same way.
    std::vector<BYTE> buffer(sizeof(PORT_DATA_1), 0xCD);
    ASSERT_TRUE(XcvDataW(xcv, u"GetConfigInfo", reinterpret_cast<PBYTE>(&request), sizeof(request), buffer.data(),
                         (DWORD)buffer.size(), &needed, &status));
    ASSERT_EQ((DWORD)ERROR_SUCCESS, status);
    EXPECT_EQ(sizeof(PORT_DATA_1), needed);
    ClosePrinter(xcv);

    std::string path = m_machine.Dir() + "/port.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    // The address passed is 0 because this record keeps its texts in fixed arrays and has no
    // pointers to resolve.
    RunResult decoded = RunProgram({"/usr/bin/python3", QV_RECORD_DECODER, path, "0", "portdata1", "1", "W"});
    ASSERT_EQ(0, decoded.status) << decoded.out;
    EXPECT_EQ("0.sztPortName=IP_printer.example\n0.dwVersion=1\n0.dwProtocol=1\n0.cbSize=964\n0.dwReserved=0\n"
              "0.sztHostAddress=printer.example\n0.sztSNMPCommunity=public\n0.dwDoubleSpool=0\n0.sztQueue=\n"
              "0.sztIPAddress=\n0.Reserved=0 nonzero\n0.dwPortNumber=9101\n0.dwSNMPEnabled=1\n"
              "0.dwSNMPDevIndex=3\n",
              decoded.out);
}

// The buffers are large and the printer exists, so the level is what the calls have to object to.
// Each check names the error, as a plain failure could have another cause.
TEST_F(SpoolerMachine, RejectsLevelsNoCallerUses)
{
    Add("P1");
    HANDLE printer = Open("P1", PRINTER_ALL_ACCESS);
    DWORD needed = 0, count = 0;
    BYTE buffer[512];
    EXPECT_FALSE(GetPrinterA(printer, 5, buffer, sizeof(buffer), &needed));
    EXPECT_EQ((DWORD)ERROR_INVALID_LEVEL, GetLastError());
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 3, buffer, sizeof(buffer), &needed, &count));
    EXPECT_EQ((DWORD)ERROR_INVALID_LEVEL, GetLastError());
    EXPECT_FALSE(EnumPortsA(nullptr, 3, buffer, sizeof(buffer), &needed, &count));
    EXPECT_EQ((DWORD)ERROR_INVALID_LEVEL, GetLastError());
    EXPECT_FALSE(SetPrinterA(printer, 4, buffer, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_LEVEL, GetLastError());
    ClosePrinter(printer);
}

// The directory publishing a driver asks for: with no directory, the printer
// only remembers whether it was last published, at level 7 and in its
// attributes, and only its administrator may change that.
TEST_F(SpoolerMachine, PublishingAtLevel7IsRecordedForTheAdministrator)
{
    Add("P");
    // One step in a sequence and not an independent case: the printer is shared by all rows.
    struct TPublishCase {
        const char* label;
        ACCESS_MASK access;
        DWORD action;
        DWORD error;        // 0: the call succeeds
        DWORD actionAfter;  // what level 7 then tells
    };
    // The order matters. A refused row expects the state left by the last accepted one: after
    // "publish", both the refused unpublish and the unknown action must still show
    // DSPRINT_PUBLISH. Republish and update are both remembered as published.
    const TPublishCase cases[] = {
        {"publish", PRINTER_ALL_ACCESS, DSPRINT_PUBLISH, 0, DSPRINT_PUBLISH},
        {"user may not unpublish", PRINTER_ACCESS_USE, DSPRINT_UNPUBLISH, ERROR_ACCESS_DENIED, DSPRINT_PUBLISH},
        {"unknown action", PRINTER_ALL_ACCESS, 0x40, ERROR_INVALID_PARAMETER, DSPRINT_PUBLISH},
        {"unpublish", PRINTER_ALL_ACCESS, DSPRINT_UNPUBLISH, 0, DSPRINT_UNPUBLISH},
        {"user may not publish", PRINTER_ACCESS_USE, DSPRINT_PUBLISH, ERROR_ACCESS_DENIED, DSPRINT_UNPUBLISH},
        {"republish", PRINTER_ALL_ACCESS, DSPRINT_REPUBLISH, 0, DSPRINT_PUBLISH},
        {"update", PRINTER_ALL_ACCESS, DSPRINT_UPDATE, 0, DSPRINT_PUBLISH},
    };
    for (const TPublishCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Rights are fixed when the handle is opened. The "user" rows run under the same account
        // as the others and are refused because their handle was opened for printing alone.
        HANDLE printer = Open("P", c.access);
        PRINTER_INFO_7W info = {nullptr, c.action};
        EXPECT_EQ(c.error == 0, bool(SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&info), 0)));
        // The last error says something just after a failure, so it is not looked at when the call
        // succeeded.
        if (c.error) {
            EXPECT_EQ(c.error, GetLastError());
        }
        BYTE buffer[256];
        DWORD needed = 0;
        // Read through the same handle, which also shows that a handle opened for printing may see
        // the state it is not allowed to change.
        ASSERT_TRUE(GetPrinterW(printer, 7, buffer, sizeof(buffer), &needed));
        EXPECT_EQ(c.actionAfter, reinterpret_cast<PRINTER_INFO_7W*>(buffer)->dwAction);
        ASSERT_TRUE(GetPrinterW(printer, 4, buffer, sizeof(buffer), &needed));
        // The state is kept in two views, the action at level 7 and the published bit in the
        // attributes, and they have to agree after refused calls too.
        EXPECT_EQ(c.actionAfter == DSPRINT_PUBLISH,
                  bool(reinterpret_cast<PRINTER_INFO_4W*>(buffer)->Attributes & PRINTER_ATTRIBUTE_PUBLISHED));
        ClosePrinter(printer);
    }
    HANDLE printer = Open("P", PRINTER_ALL_ACCESS);
    EXPECT_FALSE(SetPrinterW(printer, 7, nullptr, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    ClosePrinter(printer);
}

TEST_F(SpoolerMachine, EnumeratesLocalPrintersButNoConnections)
{
    // Both values start at 1 so that the zeros below must have been written by the call. With no
    // printers there is nothing to copy, so a null buffer succeeds.
    DWORD needed = 1, count = 1;
    EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(0u, needed);
    EXPECT_EQ(0u, count);
    Add("P1");
    // Asking for connections alone succeeds with a count of 0 although P1 exists, as a local
    // printer is no connection.
    EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(0u, count);
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // More than the bare record is needed, because the texts are packed into the same buffer
    // behind it.
    EXPECT_GT(needed, (DWORD)sizeof(PRINTER_INFO_2A));
    // A server name that cannot be this computer's, as it is made by putting a prefix before the
    // real one.
    std::string other = "\\\\NOT-" + QvComputerName();
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, other.c_str(), 2, nullptr, 0, &needed, &count));
    EXPECT_EQ((DWORD)ERROR_INVALID_NAME, GetLastError());
}

// ---------------------------------------------------------------- access

struct AccessCase {
    // Printed as the name of the case. The cases are independent, each with its own fixture and
    // its own printer P.
    const char* label;
    const char* owner;  // nullptr: the default descriptor of a new printer
    // Used together with an owner. When the owner is null this list is ignored and the printer
    // keeps the default descriptor.
    std::vector<Ace> aces;
    const char* user;     // nullptr: the host user, an administrator
    const char* printer;  // nullptr: the print server
    ACCESS_MASK desired;
    // The last error expected from the open, or 0 when it has to succeed.
    DWORD error;
};

std::ostream& operator<<(std::ostream& out, const AccessCase& c)
{
    return out << c.label;
}

const char kEveryone[] = "S-1-1-0";
const char kAdmins[] = "S-1-5-32-544";
const BYTE kAllow = ACCESS_ALLOWED_ACE_TYPE;
const BYTE kDeny = ACCESS_DENIED_ACE_TYPE;

class SpoolerAccess : public SpoolerMachine, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(SpoolerAccess, GrantsWhatTheDescriptorAllows)
{
    const AccessCase& c = GetParam();
    // The printer is added before the switch of account below, since an ordinary user is not
    // allowed to add one.
    Add("P", "LPT1:", c.owner ? Descriptor(c.owner, c.aces) : std::vector<BYTE>());
    AsUser user(c.user);
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, c.desired};
    HANDLE handle = nullptr;
    // The result is compared with the expectation in both directions, so a right granted too
    // freely fails the test as well as one wrongly refused.
    BOOL ok = OpenPrinterA(c.printer, &handle, &defaults);
    EXPECT_EQ(c.error == 0, ok != FALSE);
    if (ok)
        EXPECT_TRUE(ClosePrinter(handle));
    else
        EXPECT_EQ(c.error, GetLastError());
}

// ACEs are read in order and the first that mentions a right settles it. With "deny before allow"
// alice is refused printing, and with the same two swapped she gets it. A denied administer right
// spoils a request for full access but not one for printing and READ_CONTROL. An owner gets
// READ_CONTROL and WRITE_DAC whatever the ACEs say.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerAccess, ::testing::Values(
    AccessCase{"admin manages", nullptr, {}, nullptr, "P", PRINTER_ALL_ACCESS, 0},
    AccessCase{"everyone prints", nullptr, {}, "alice", "P", PRINTER_ACCESS_USE, 0},
    AccessCase{"no defaults mean print", nullptr, {}, "alice", "P", 0, 0},
    AccessCase{"generic read maps to print", nullptr, {}, "alice", "P", GENERIC_READ, 0},
    AccessCase{"user cannot manage", nullptr, {}, "alice", "P", PRINTER_ALL_ACCESS, ERROR_ACCESS_DENIED},
    AccessCase{"generic all maps to manage", nullptr, {}, "alice", "P", GENERIC_ALL, ERROR_ACCESS_DENIED},
    AccessCase{"user cannot change the DACL", nullptr, {}, "alice", "P", WRITE_DAC, ERROR_ACCESS_DENIED},
    AccessCase{"owner reads and changes the DACL", "alice", {}, "alice", "P", READ_CONTROL | WRITE_DAC, 0},
    AccessCase{"owner rights survive a deny", "alice", {{kDeny, 0, WRITE_DAC, "alice"}}, "alice", "P",
               READ_CONTROL | WRITE_DAC, 0},
    AccessCase{"owner gets nothing more", "alice", {}, "alice", "P", PRINTER_ACCESS_USE, ERROR_ACCESS_DENIED},
    AccessCase{"deny before allow", "Administrator",
               {{kDeny, 0, PRINTER_ACCESS_USE, "alice"}, {kAllow, 0, PRINTER_ACCESS_USE, kEveryone}}, "alice", "P",
               PRINTER_ACCESS_USE, ERROR_ACCESS_DENIED},
    AccessCase{"deny after allow is too late", "Administrator",
               {{kAllow, 0, PRINTER_ACCESS_USE, kEveryone}, {kDeny, 0, PRINTER_ACCESS_USE, "alice"}}, "alice", "P",
               PRINTER_ACCESS_USE, 0},
    AccessCase{"administrators denied one right", "Administrator",
               {{kDeny, 0, PRINTER_ACCESS_ADMINISTER, kAdmins}, {kAllow, 0, PRINTER_ALL_ACCESS, kAdmins}}, nullptr,
               "P", PRINTER_ALL_ACCESS, ERROR_ACCESS_DENIED},
    AccessCase{"administrators keep the others", "Administrator",
               {{kDeny, 0, PRINTER_ACCESS_ADMINISTER, kAdmins}, {kAllow, 0, PRINTER_ALL_ACCESS, kAdmins}}, nullptr,
               "P", PRINTER_ACCESS_USE | READ_CONTROL, 0},
    AccessCase{"generic rights in an ACE", "Administrator", {{kAllow, 0, GENERIC_ALL, kAdmins}}, nullptr, "P",
               PRINTER_ALL_ACCESS, 0},
    AccessCase{"a user is no administrator", "Administrator", {{kAllow, 0, GENERIC_ALL, kAdmins}}, "alice", "P",
               PRINTER_ACCESS_USE, ERROR_ACCESS_DENIED},
    AccessCase{"inherit-only ACEs are for documents", "Administrator",
               {{kAllow, OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE, PRINTER_ACCESS_USE, kEveryone}}, "alice", "P",
               PRINTER_ACCESS_USE, ERROR_ACCESS_DENIED},
    AccessCase{"server enumerates for everyone", nullptr, {}, "alice", nullptr, 0, 0},
    AccessCase{"server administered by admins", nullptr, {}, nullptr, nullptr, SERVER_ALL_ACCESS, 0},
    AccessCase{"server not by users", nullptr, {}, "alice", nullptr, SERVER_ACCESS_ADMINISTER, ERROR_ACCESS_DENIED},
    AccessCase{"unknown printer", nullptr, {}, nullptr, "Nope", PRINTER_ACCESS_USE, ERROR_INVALID_PRINTER_NAME}));

TEST_F(SpoolerMachine, SecurityLevelsNeedTheirRightsAndKeepOmittedParts)
{
    Add("P");
    const std::string host = HostUser();
    // Large enough for the records read here, so the test can do without size queries.
    std::vector<BYTE> buffer(4096);
    DWORD needed = 0;
    {
        AsUser alice("alice");
        HANDLE user = Open("P", PRINTER_ACCESS_USE);
        EXPECT_FALSE(GetPrinterA(user, 3, buffer.data(), (DWORD)buffer.size(), &needed));
        EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
        // Level 2 is open to a user who may just print, but without the right to read the
        // descriptor the field comes back null instead of failing the whole call as level 3 does.
        ASSERT_TRUE(GetPrinterA(user, 2, buffer.data(), (DWORD)buffer.size(), &needed));
        EXPECT_EQ(nullptr, reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->pSecurityDescriptor);
        std::vector<BYTE> open = Descriptor("", {{kAllow, 0, PRINTER_ALL_ACCESS, kEveryone}});
        PRINTER_INFO_3 info = {open.data()};
        EXPECT_FALSE(SetPrinterA(user, 3, reinterpret_cast<LPBYTE>(&info), 0));
        EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
        ClosePrinter(user);
    }

    // A DACL alone replaces the DACL and keeps the owner.
    HANDLE admin = Open("P", READ_CONTROL | WRITE_DAC);
    std::vector<BYTE> aliceManages = Descriptor("", {{kAllow, 0, PRINTER_ALL_ACCESS, "alice"}});
    PRINTER_INFO_3 info = {aliceManages.data()};
    ASSERT_TRUE(SetPrinterA(admin, 3, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
    ASSERT_TRUE(GetPrinterA(admin, 3, buffer.data(), (DWORD)buffer.size(), &needed));
    PSECURITY_DESCRIPTOR sd = reinterpret_cast<PRINTER_INFO_3*>(buffer.data())->pSecurityDescriptor;
    // Will point into buffer, so the comparison with the host account's SID has to come before the
    // buffer is used again.
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(sd, &owner, &defaulted));
    std::vector<BYTE> hostSid = SidOf(host);
    EXPECT_TRUE(owner && EqualSid(owner, hostSid.data()));

    // A new owner needs WRITE_OWNER as well.
    std::vector<BYTE> aliceOwns = Descriptor("alice", {});
    // This descriptor carries a new owner and an empty DACL. The call has to be refused as a
    // whole: had the empty DACL been stored, alice could not open the printer for full access at
    // the end.
    info.pSecurityDescriptor = aliceOwns.data();
    EXPECT_FALSE(SetPrinterA(admin, 3, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    ClosePrinter(admin);

    AsUser alice("alice");
    // The proof that the DACL set above is in force: alice was limited to printing before and now
    // gets full access.
    HANDLE manager = Open("P", PRINTER_ALL_ACCESS);
    EXPECT_NE(nullptr, manager);
    ClosePrinter(manager);
}

// ---------------------------------------------------------------- printer data

struct DataCase {
    const char* label;
    const char* writeKey;  // nullptr: the plain form; "": nothing written
    // The type written and also the type expected back, even when the buffer is too short for the
    // data.
    DWORD type;
    std::string written;   // through the A form
    bool wide;
    const char* readKey;   // nullptr: the plain form
    // Buffer size in bytes offered to the read; 0 makes the test pass a null buffer.
    DWORD size;
    // The printer data functions return their code directly, so this is compared with the return
    // value and not with GetLastError.
    DWORD error;
    DWORD needed;
    std::string read;
};

std::ostream& operator<<(std::ostream& out, const DataCase& c)
{
    return out << c.label;
}

// Widens byte by byte, which is right for the ASCII key names used here; UTF-8 text needs Utf16
// instead. The cast to unsigned char keeps bytes above 0x7F from being sign-extended.
std::u16string W(const char* text)
{
    std::u16string result;
    for (const char* p = text; *p; ++p)
        result += (char16_t)(unsigned char)*p;
    return result;
}

class SpoolerPrinterData : public SpoolerMachine, public ::testing::WithParamInterface<DataCase> {};

TEST_P(SpoolerPrinterData, ReadsWhatWasWrittenWithSizeAndCode)
{
    const DataCase& c = GetParam();
    Add("P");
    HANDLE printer = Open("P", PRINTER_ALL_ACCESS);
    auto* bytes = reinterpret_cast<LPBYTE>(const_cast<char*>(c.written.data()));
    // A null key writes through the plain function, a named key through the Ex one, and an empty
    // key writes nothing, which leaves the value missing for the read.
    if (!c.writeKey) {
        ASSERT_EQ((DWORD)ERROR_SUCCESS, SetPrinterDataA(printer, "V", c.type, bytes, (DWORD)c.written.size()));
    } else if (*c.writeKey) {
        ASSERT_EQ((DWORD)ERROR_SUCCESS,
                  SetPrinterDataExA(printer, c.writeKey, "V", c.type, bytes, (DWORD)c.written.size()));
    }

    std::vector<BYTE> buffer(64, 0xCD);
    DWORD type = 0, needed = 0, error;
    BYTE* out = c.size ? buffer.data() : nullptr;
    if (c.wide) {
        std::u16string key = c.readKey ? W(c.readKey) : u"";
        error = c.readKey ? GetPrinterDataExW(printer, key.c_str(), u"V", &type, out, c.size, &needed)
                          : GetPrinterDataW(printer, u"V", &type, out, c.size, &needed);
    } else {
        error = c.readKey ? GetPrinterDataExA(printer, c.readKey, "V", &type, out, c.size, &needed)
                          : GetPrinterDataA(printer, "V", &type, out, c.size, &needed);
    }
    EXPECT_EQ(c.error, error);
    // For a missing value there is no size or type to compare, so both are checked in the other
    // cases, a too short buffer included.
    if (c.error != ERROR_FILE_NOT_FOUND) {
        EXPECT_EQ(c.needed, needed);
        EXPECT_EQ(c.type, type);
    }
    // On success needed is the number of bytes delivered, terminator included. Comparing by length
    // keeps the zero bytes that a C string comparison would stop at.
    if (c.error == ERROR_SUCCESS) {
        EXPECT_EQ(c.read, std::string(buffer.begin(), buffer.begin() + needed));
    }
    ClosePrinter(printer);
}

using namespace std::string_literals;

// The s suffix keeps the zero bytes in the literals. In the wide case "hé" with its terminator is
// 4 bytes of UTF-8 and comes back as 3 UTF-16 units, 6 bytes; the same letter stored as REG_BINARY
// stays 2 bytes, since text types alone are converted. A size query answers ERROR_MORE_DATA and
// not success.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerPrinterData, ::testing::Values(
    DataCase{"text fits", nullptr, REG_SZ, "hello\0"s, false, nullptr, 6, 0, 6, "hello\0"s},
    DataCase{"one byte short", nullptr, REG_SZ, "hello\0"s, false, nullptr, 5, ERROR_MORE_DATA, 6, ""},
    DataCase{"size query", nullptr, REG_BINARY, "\1\2\3"s, false, nullptr, 0, ERROR_MORE_DATA, 3, ""},
    DataCase{"missing value", "", REG_SZ, "", false, nullptr, 64, ERROR_FILE_NOT_FOUND, 0, ""},
    DataCase{"wide text is UTF-16", nullptr, REG_SZ, "h\xC3\xA9\0"s, true, nullptr, 6, 0, 6, "h\0\xE9\0\0\0"s},
    DataCase{"wide text short", nullptr, REG_SZ, "h\xC3\xA9\0"s, true, nullptr, 5, ERROR_MORE_DATA, 6, ""},
    DataCase{"wide binary unchanged", nullptr, REG_BINARY, "\xC3\xA9"s, true, nullptr, 8, 0, 2, "\xC3\xA9"s},
    DataCase{"own key", "DsSpooler", REG_DWORD, "\x2A\0\0\0"s, false, "DsSpooler", 4, 0, 4, "\x2A\0\0\0"s},
    DataCase{"plain forms use PrinterDriverData", nullptr, REG_DWORD, "\7\0\0\0"s, false, "PrinterDriverData", 4, 0,
             4, "\7\0\0\0"s},
    DataCase{"keys are apart", nullptr, REG_DWORD, "\7\0\0\0"s, false, "DsSpooler", 4, ERROR_FILE_NOT_FOUND, 0, ""},
    DataCase{"subkeys", "DsDriver\\Sub", REG_SZ, "x\0"s, true, "DsDriver\\Sub", 4, 0, 4, "x\0\0\0"s}));

TEST_F(SpoolerMachine, PrinterDataChangesNeedAdministerAndKeysMustBeNamed)
{
    Add("P");
    HANDLE admin = Open("P", PRINTER_ALL_ACCESS);
    BYTE value[] = {1, 0, 0, 0};
    ASSERT_EQ((DWORD)ERROR_SUCCESS, SetPrinterDataW(admin, u"V", REG_DWORD, value, sizeof(value)));
    std::u16string wide = u"Grüße";
    // The size is in bytes and includes the terminator: 5 letters and a zero make 6 units, 12
    // bytes.
    ASSERT_EQ((DWORD)ERROR_SUCCESS, SetPrinterDataW(admin, u"T", REG_SZ, reinterpret_cast<LPBYTE>(wide.data()),
                                                    (DWORD)((wide.size() + 1) * sizeof(char16_t))));
    char text[32] = {};
    DWORD type = 0, needed = 0;
    ASSERT_EQ((DWORD)ERROR_SUCCESS, GetPrinterDataA(admin, "T", &type, reinterpret_cast<LPBYTE>(text),
                                                    sizeof(text), &needed));
    EXPECT_STREQ("Grüße", text);
    // The A form counts UTF-8 bytes. The two non-ASCII letters take 2 bytes each, so the text has
    // 7 bytes and needed is 8.
    EXPECT_EQ(std::strlen("Grüße") + 1, needed);

    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, SetPrinterDataExA(admin, "", "V", REG_DWORD, value, sizeof(value)));
    // After C++ unescaping the key is `A\\B`, with an empty name between the two backslashes, and
    // it is refused like the empty key above.
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, SetPrinterDataExA(admin, "A\\\\B", "V", REG_DWORD, value, 4));
    {
        AsUser alice("alice");
        HANDLE user = Open("P", PRINTER_ACCESS_USE);
        EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, SetPrinterDataA(user, "V", REG_DWORD, value, sizeof(value)));
        EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, DeletePrinterDataA(user, "V"));
        // The right to print is enough to read a value, though not to set or delete it.
        EXPECT_EQ((DWORD)ERROR_SUCCESS, GetPrinterDataA(user, "V", &type, value, sizeof(value), &needed));
        ClosePrinter(user);
    }
    EXPECT_EQ((DWORD)ERROR_SUCCESS, DeletePrinterDataA(admin, "V"));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, DeletePrinterDataA(admin, "V"));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetPrinterDataA(admin, "V", &type, value, sizeof(value), &needed));
    ClosePrinter(admin);
    // Value T still exists, so the error has to come from the closed handle.
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetPrinterDataA(admin, "T", &type, value, sizeof(value), &needed));
}

// ---------------------------------------------------------------- default printer

std::string UserValue(const char* key, const char* name)
{
    // Reads a text value of the current account. A missing key and a missing value come back as
    // two different marker texts, so a failed comparison shows which one was absent.
    std::string path = std::string("Software\\Microsoft\\Windows NT\\CurrentVersion\\") + key;
    // Starting from zeros keeps the text terminated for the std::string made from it below.
    char data[256] = {};
    DWORD size = sizeof(data);
    HKEY hkey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS)
        return "<no key>";
    LONG rc = RegQueryValueExA(hkey, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(data), &size);
    RegCloseKey(hkey);
    return rc == ERROR_SUCCESS ? std::string(data) : "<no value>";
}

TEST_F(SpoolerMachine, DefaultPrinterRoundTripsThroughTheAccountsValues)
{
    char name[64];
    DWORD count = sizeof(name);
    // No default has been set yet, and with no printers there is also nothing for the null name
    // below to choose.
    EXPECT_FALSE(GetDefaultPrinterA(name, &count));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_FALSE(SetDefaultPrinterA(nullptr));
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, GetLastError());

    Add("Alpha");
    Add("Drücker", "QV1:");
    // With none set, an empty name picks the first printer.
    ASSERT_TRUE(SetDefaultPrinterA(""));
    // The call reads count as the buffer size and writes the length back, so it has to be set
    // again before each use.
    count = sizeof(name);
    ASSERT_TRUE(GetDefaultPrinterA(name, &count));
    EXPECT_STREQ("Alpha", name);

    // The name is found regardless of case, and the values checked next carry the printer's own
    // spelling with a capital D.
    ASSERT_TRUE(SetDefaultPrinterA("drücker")) << GetLastError();
    EXPECT_EQ("Drücker,winspool,QV1:", UserValue("Windows", "Device"));
    EXPECT_EQ("winspool,QV1:", UserValue("Devices", "Drücker"));
    EXPECT_EQ("winspool,QV1:,15,45", UserValue("PrinterPorts", "Drücker"));
    ASSERT_TRUE(SetDefaultPrinterW(nullptr));  // keeps the default that is set

    // The A form counts bytes with the terminator: "Drücker" is 8 bytes in UTF-8, so length is 9.
    // A count of 8 is one too few and must come back corrected to 9, which the next call then uses
    // as it is.
    const DWORD length = (DWORD)std::strlen("Drücker") + 1;
    count = length - 1;
    EXPECT_FALSE(GetDefaultPrinterA(name, &count));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(length, count);
    ASSERT_TRUE(GetDefaultPrinterA(name, &count));
    EXPECT_STREQ("Drücker", name);
    EXPECT_EQ(length, count);

    char16_t wide[64];
    count = 0;
    EXPECT_FALSE(GetDefaultPrinterW(nullptr, &count));
    // The W form counts UTF-16 units, so the same name needs 7 + 1 = 8 here against 9 bytes above.
    EXPECT_EQ(8u, count);
    ASSERT_TRUE(GetDefaultPrinterW(wide, &count));
    EXPECT_EQ(std::u16string(u"Drücker"), std::u16string(wide));

    EXPECT_FALSE(SetDefaultPrinterA("Nope"));
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, GetLastError());
    {
        // The default belongs to the account.
        AsUser alice("alice");
        count = sizeof(name);
        EXPECT_FALSE(GetDefaultPrinterA(name, &count));
        EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    }
    HANDLE printer = Open("Drücker", PRINTER_ALL_ACCESS);
    // Deleting the default printer clears the setting. Alpha still exists, yet it is not promoted
    // in its place, so the query below finds nothing.
    ASSERT_TRUE(DeletePrinter(printer));
    ClosePrinter(printer);
    count = sizeof(name);
    EXPECT_FALSE(GetDefaultPrinterA(name, &count));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
}

// ---------------------------------------------------------------- adding, changing, deleting

struct AddCase {
    const char* label;
    const char* name;
    const char* port;
    const char* driver;
    // Null keeps the host user, who is an administrator.
    const char* user;
    DWORD level;
    DWORD error;
};

std::ostream& operator<<(std::ostream& out, const AddCase& c)
{
    return out << c.label;
}

class SpoolerAddPrinter : public SpoolerMachine, public ::testing::WithParamInterface<AddCase> {};

TEST_P(SpoolerAddPrinter, ChecksNamePortDriverAndRights)
{
    const AddCase& c = GetParam();
    // Gives the "existing name in another case" row something to collide with.
    Add("P1");
    AsUser user(c.user);
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(c.name);
    info.pPortName = const_cast<char*>(c.port);
    info.pDriverName = const_cast<char*>(c.driver);
    // The record is passed as a level 2 structure whatever the level says. The level 1 case
    // therefore relies on the level being refused before the record is read.
    HANDLE printer = AddPrinterA(nullptr, c.level, reinterpret_cast<LPBYTE>(&info));
    if (c.error) {
        EXPECT_EQ(nullptr, printer);
        EXPECT_EQ(c.error, GetLastError());
        return;
    }
    ASSERT_NE(nullptr, printer) << GetLastError();
    DWORD needed = 0;
    std::vector<BYTE> buffer(2048);
    ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), (DWORD)buffer.size(), &needed));
    auto* added = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    EXPECT_STREQ(c.name, added->pPrinterName);
    // Compared without case, as the caller may write "lpt2:" for the port LPT2:.
    EXPECT_STRCASEEQ(c.port, added->pPortName);
    ClosePrinter(printer);
}

// Each failing row breaks one thing and leaves the rest valid, so the error can be traced to that
// field. Backslash and comma are refused in printer names but not in port names, where
// `\\srv\share` is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerAddPrinter, ::testing::Values(
    AddCase{"local port", "P2", "FILE:", kDriver, nullptr, 2, 0},
    AddCase{"port in another case", "P2", "lpt2:", kDriver, nullptr, 2, 0},
    AddCase{"monitor port", "P2", "QV1:", kDriver, nullptr, 2, 0},
    AddCase{"monitor port with backslashes", "P2", "\\\\srv\\share", kDriver, nullptr, 2, 0},
    AddCase{"unknown port", "P2", "LPT9:", kDriver, nullptr, 2, ERROR_UNKNOWN_PORT},
    AddCase{"no port", "P2", nullptr, kDriver, nullptr, 2, ERROR_UNKNOWN_PORT},
    AddCase{"unknown driver", "P2", "LPT1:", "No Such Driver", nullptr, 2, ERROR_UNKNOWN_PRINTER_DRIVER},
    AddCase{"existing name in another case", "p1", "LPT1:", kDriver, nullptr, 2, ERROR_PRINTER_ALREADY_EXISTS},
    AddCase{"backslash in name", "a\\b", "LPT1:", kDriver, nullptr, 2, ERROR_INVALID_PRINTER_NAME},
    AddCase{"comma in name", "a,b", "LPT1:", kDriver, nullptr, 2, ERROR_INVALID_PRINTER_NAME},
    AddCase{"empty name", "", "LPT1:", kDriver, nullptr, 2, ERROR_INVALID_PRINTER_NAME},
    AddCase{"user may not add", "P2", "LPT1:", kDriver, "alice", 2, ERROR_ACCESS_DENIED},
    AddCase{"level 1", "P2", "LPT1:", kDriver, nullptr, 1, ERROR_INVALID_LEVEL}));

TEST_F(SpoolerMachine, SetPrinterRenamesAndKeepsTheData)
{
    Add("P");
    Add("Other");
    HANDLE printer = Open("P", PRINTER_ALL_ACCESS);
    BYTE value[] = {9, 0, 0, 0};
    ASSERT_EQ((DWORD)ERROR_SUCCESS, SetPrinterDataA(printer, "V", REG_DWORD, value, sizeof(value)));
    std::vector<BYTE> buffer(4096);
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), (DWORD)buffer.size(), &needed));
    // The record is edited in place and sent back. Fields left alone keep pointing at texts inside
    // buffer, so the buffer has to stay unchanged in between.
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());

    // Differs from the existing printer Other by case alone, so the clash must be found without
    // regard to case.
    info->pPrinterName = const_cast<char*>("other");
    EXPECT_FALSE(SetPrinterA(printer, 2, buffer.data(), 0));
    EXPECT_EQ((DWORD)ERROR_PRINTER_ALREADY_EXISTS, GetLastError());
    info->pPrinterName = const_cast<char*>("Q");
    info->pComment = const_cast<char*>("moved");
    info->pPortName = const_cast<char*>("QV1:");
    ASSERT_TRUE(SetPrinterA(printer, 2, buffer.data(), 0)) << GetLastError();

    // The old name is gone at once, while the handle opened under it keeps working and shows the
    // renamed printer below.
    HANDLE old = nullptr;
    EXPECT_FALSE(OpenPrinterA("P", &old, nullptr));
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, GetLastError());
    std::vector<BYTE> after(4096);
    ASSERT_TRUE(GetPrinterA(printer, 2, after.data(), (DWORD)after.size(), &needed));
    auto* renamed = reinterpret_cast<PRINTER_INFO_2A*>(after.data());
    EXPECT_STREQ("Q", renamed->pPrinterName);
    EXPECT_STREQ("moved", renamed->pComment);
    EXPECT_STREQ("QV1:", renamed->pPortName);
    EXPECT_NE(nullptr, renamed->pSecurityDescriptor);
    DWORD type = 0;
    BYTE read[4] = {};
    // Printer data belongs to the printer and not to its name, so the value written before the
    // rename is still there.
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetPrinterDataA(printer, "V", &type, read, sizeof(read), &needed));
    EXPECT_EQ(9, read[0]);

    // The record just read is valid as it stands, so changing the driver name alone gives this
    // call its error.
    renamed->pDriverName = const_cast<char*>("No Such Driver");
    EXPECT_FALSE(SetPrinterA(printer, 2, after.data(), 0));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINTER_DRIVER, GetLastError());
    ClosePrinter(printer);

    AsUser alice("alice");
    HANDLE user = Open("Q", PRINTER_ACCESS_USE);
    // The buffer still holds the record that was accepted for the administrator, which leaves the
    // missing right as the reason for the refusal.
    EXPECT_FALSE(SetPrinterA(user, 2, buffer.data(), 0));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    ClosePrinter(user);
}

// A UTF-8 byte gives at most one UTF-16 unit, so size + 1 units are enough with the terminator.
// The returned count includes that terminator: "Wïde" is 5 bytes, 5 units come back, and 4 remain
// after the resize. A failed conversion returns 0 and gives an empty string.
std::u16string Utf16(const std::string& utf8)
{
    std::u16string result(utf8.size() + 1, u'\0');
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, result.data(), (int)result.size());
    result.resize(units > 0 ? units - 1 : 0);
    return result;
}

TEST_F(SpoolerMachine, WideFormsTakeTheSameRecords)
{
    // The record keeps pointers into these strings. They stay alive to the end of the test because
    // the same record is used again for the rename.
    std::u16string name = u"Wïde", port = u"QV1:", driver = Utf16(kDriver), comment = u"Kommentär";
    PRINTER_INFO_2W info = {};
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    info.pComment = comment.data();
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, added) << GetLastError();
    ClosePrinter(added);

    // Through this computer's name, as a client of the server would open it.
    std::u16string full = Utf16("\\\\" + QvComputerName() + "\\") + name;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    PRINTER_OPTIONSW options = {sizeof(options), PRINTER_OPTION_NO_CACHE};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinter2W(full.c_str(), &printer, &defaults, &options)) << GetLastError();
    std::u16string renamed = u"Wïder";
    // Just the name changes; port, driver and comment are sent again from the first record.
    info.pPrinterName = renamed.data();
    ASSERT_TRUE(SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
    ClosePrinter(printer);

    std::vector<BYTE> buffer(2048);
    DWORD needed = 0;
    printer = Open("Wïder", PRINTER_ACCESS_USE);
    // Written through the W forms and read through the A form, which shows that both work on the
    // same stored printer and that the texts survive the conversion.
    ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), (DWORD)buffer.size(), &needed));
    auto* read = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    EXPECT_STREQ("Wïder", read->pPrinterName);
    EXPECT_STREQ("Kommentär", read->pComment);
    ClosePrinter(printer);
    std::u16string other = Utf16("\\\\NOT-" + QvComputerName() + "\\") + renamed;
    EXPECT_FALSE(OpenPrinterW(other.c_str(), &printer, nullptr));
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, GetLastError());
}

// The extended open answers as the plain one does, whatever its options.
TEST_F(SpoolerMachine, TheExtendedWideOpenAnswersAsThePlainOne)
{
    Add("Wïde");
    // Covers an existing and a missing printer, with and without the two optional arguments. Null
    // defaults are passed as null to both functions.
    const struct {
        const char* name;
        bool defaults;
        bool options;
    } cases[] = {
        {"Wïde", true, true}, {"Wïde", false, false}, {"No Such Printer", true, true}, {"No Such Printer", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.defaults ? " with defaults" : "") + (c.options ? " with options" : ""));
        PRINTER_DEFAULTSA plainDefaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
        HANDLE plain = nullptr;
        // Reset before both opens so that their last errors can be compared, on success as well as
        // on failure.
        SetLastError(0);
        const BOOL plainOpened = OpenPrinterA(c.name, &plain, c.defaults ? &plainDefaults : nullptr);
        const DWORD plainError = GetLastError();

        const std::u16string name = Utf16(c.name);
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
        PRINTER_OPTIONSW options = {sizeof(options), PRINTER_OPTION_NO_CACHE};
        // Starts as something other than null, so the null expected after a failed open must have
        // been written by the call.
        HANDLE printer = INVALID_HANDLE_VALUE;
        SetLastError(0);
        EXPECT_EQ(plainOpened, OpenPrinter2W(name.c_str(), &printer, c.defaults ? &defaults : nullptr,
                                             c.options ? &options : nullptr));
        EXPECT_EQ(plainError, GetLastError());
        if (!plainOpened) {
            EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, plainError);
            EXPECT_EQ(nullptr, printer);
            // Both opens failed, so there is no handle to read from or to close.
            continue;
        }
        std::vector<BYTE> buffer(2048);
        DWORD needed = 0;
        ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), (DWORD)buffer.size(), &needed)) << GetLastError();
        EXPECT_STREQ(c.name, reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->pPrinterName);
        ClosePrinter(printer);
        ClosePrinter(plain);
    }
}

TEST_F(SpoolerMachine, DeletePrinterNeedsDeleteAndLeavesTheHandleToClose)
{
    Add("P");
    // Opened before the deletion and kept open, to see later what a handle to a deleted printer
    // answers.
    HANDLE user = Open("P", PRINTER_ACCESS_USE);
    EXPECT_FALSE(DeletePrinter(user));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    HANDLE admin = Open("P", PRINTER_ALL_ACCESS);
    ASSERT_TRUE(DeletePrinter(admin));
    DWORD needed = 0;
    BYTE buffer[512];
    // The handle itself is still valid, so the error names the deleted printer and not the handle.
    // Opening by name, in contrast, finds no such printer.
    EXPECT_FALSE(GetPrinterA(user, 2, buffer, sizeof(buffer), &needed));
    EXPECT_EQ((DWORD)ERROR_PRINTER_DELETED, GetLastError());
    HANDLE again = nullptr;
    EXPECT_FALSE(OpenPrinterA("P", &again, nullptr));
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, GetLastError());
    // DeletePrinter does not close the handle it is given, so both handles still need one close. A
    // second close of the same handle is refused.
    EXPECT_TRUE(ClosePrinter(admin));
    EXPECT_TRUE(ClosePrinter(user));
    EXPECT_FALSE(ClosePrinter(user));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    // The name is free again.
    Add("P");
}

TEST_F(SpoolerMachine, ASecondProcessSeesTheSamePrinters)
{
    Add("Mine");
    // The helper runs as a separate process and prints one line per printer, name and port, so it
    // can know of the printer through shared storage alone.
    RunResult listed = RunProgram({QV_SPOOLER_PEER, "list"});
    EXPECT_EQ(0, listed.status);
    EXPECT_EQ("Mine|LPT1:\n", listed.out);

    RunResult added = RunProgram({QV_SPOOLER_PEER, "add", "Theirs", "QV1:", kDriver});
    ASSERT_EQ(0, added.status) << added.out;
    // The other direction: a printer added by the helper, which has already ended, can be opened
    // here.
    HANDLE theirs = Open("Theirs", PRINTER_ACCESS_USE);
    EXPECT_NE(nullptr, theirs);
    ClosePrinter(theirs);
    RunResult again = RunProgram({QV_SPOOLER_PEER, "add", "theirs", "QV1:", kDriver});
    // 1802 is ERROR_PRINTER_ALREADY_EXISTS. The name differs from the first by case alone, so the
    // check for duplicates holds between separate processes too.
    EXPECT_EQ("error 1802\n", again.out);
}

} // namespace
