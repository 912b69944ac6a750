// Printer rights on printers of the in-process spooler: reading and setting a
// printer's security, grants and revokes, the rights entries, the printers an
// account may print on, and the two flag texts.
#include "printconfig/Printer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PrintConfigTestSupport.h"
#include "foundation/ErrorText.h"
#include "testing/MachineFolder.h"
#include "platform/win32/Machine.h"

namespace {

using ::testing::IsSupersetOf;

// Name under which PrinterRightsWorld adds its printer. Tests that create a second CPrinter from
// it reach the same spooler printer as m_admin, through a handle with its own access.
const char kPrinter[] = "Rights Printer";
// Looked up by name on the machine running the test, so its SID differs between machines. Expected
// ACEs therefore write "U" and leave the SID to Resolve.
const char kAccount[] = "Guest";
// Used as a SID only and never looked up by name, so the tests need no such account to exist.
const char kOther[] = "S-1-5-21-1-2-3-1002";
const char kEveryone[] = "S-1-1-0";
const char kAdministrators[] = "S-1-5-32-544";
const BYTE kInherited = INHERITED_ACE;
// An inherit-only ACE takes no part in access checks on the printer itself; it only passes on to
// the objects below it, the jobs. Grants and revokes on the printer must leave such ACEs
// untouched.
const BYTE kJobsOnly = OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE;

// Uses EXPECT because ASSERT cannot leave a function that returns a value. A failed lookup marks
// the test failed and still returns whatever the text holds.
std::string SidTextOf(LPCTSTR account)
{
    CString text;
    EXPECT_TRUE(CSecurityDescriptor::GetTextualSidFromAccount(account, text)) << account;
    return (LPCTSTR)text;
}

// "U" stands for the account under test, whose SID the machine decides.
std::string Resolve(const std::string& sid)
{
    return sid == "U" ? SidTextOf(kAccount) : sid;
}

// One ACE in comparable form. Tests build the DACL from a list of these through SetAces, and
// AcesOf turns the stored DACL back into the same form.
struct Ace {
    BYTE type;
    BYTE flags;
    std::string sid;
    ACCESS_MASK mask;
    bool operator==(const Ace& other) const
    {
        // Both sides go through Resolve, so an expected "U" equals the textual SID that AcesOf
        // read from the printer. Type, flags and mask must match exactly.
        return type == other.type && flags == other.flags && Resolve(sid) == Resolve(other.sid)
            && mask == other.mask;
    }
};

// GoogleTest finds this by argument lookup and uses it to show ACEs in failure messages. The flags
// are cast to int because a BYTE would print as a character.
void PrintTo(const Ace& ace, std::ostream* out)
{
    *out << (ace.type == ACCESS_ALLOWED_ACE_TYPE ? "allow " : "deny ") << ace.sid << " flags "
         << (int)ace.flags << " mask " << std::hex << ace.mask;
}

Ace Allow(const std::string& sid, ACCESS_MASK mask, BYTE flags = 0)
{
    return {ACCESS_ALLOWED_ACE_TYPE, flags, sid, mask};
}

Ace Deny(const std::string& sid, ACCESS_MASK mask, BYTE flags = 0)
{
    return {ACCESS_DENIED_ACE_TYPE, flags, sid, mask};
}

// Owns the binary SID that the conversion allocates and frees it with LocalFree. Copying is
// deleted because two owners would free the same SID twice. The pointer starts null, which
// LocalFree accepts, so a failed conversion does no harm.
struct SidOf {
    PSID sid = nullptr;
    explicit SidOf(const std::string& text)
    {
        EXPECT_TRUE(CSecurityDescriptor::GetSidFromTextualSid(Resolve(text).c_str(), sid)) << text;
    }
    ~SidOf() { LocalFree(sid); }
    SidOf(const SidOf&) = delete;
    SidOf& operator=(const SidOf&) = delete;
};

// Sets a DACL of exactly these ACEs through the printer's open handle.
void SetAces(CPrinter& printer, const std::vector<Ace>& aces)
{
    // Backing store for the ACL. The descriptor below is in absolute form and only points at this
    // list, so the buffer has to live until SetSecurityDescriptor has returned.
    std::vector<BYTE> acl(1024);
    PACL list = reinterpret_cast<PACL>(acl.data());
    // A failing ASSERT leaves only this helper, not the calling test, which then runs on with the
    // DACL as it was.
    ASSERT_TRUE(InitializeAcl(list, (DWORD)acl.size(), ACL_REVISION));
    for (const Ace& ace : aces) {
        SidOf sid(ace.sid);
        // These calls append at the end and do not sort. A case can thus set up an order such as
        // an allow ACE ahead of an inherited denial and check how a change treats it.
        ASSERT_TRUE(ace.type == ACCESS_ALLOWED_ACE_TYPE
                        ? AddAccessAllowedAceEx(list, ACL_REVISION, ace.flags, ace.mask, sid.sid)
                        : AddAccessDeniedAceEx(list, ACL_REVISION, ace.flags, ace.mask, sid.sid));
    }
    SECURITY_DESCRIPTOR sd;
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    // The DACL is marked present, so an empty list of ACEs gives an empty DACL, which grants
    // nothing, and not a missing one, which would grant everything.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, list, FALSE));
    ASSERT_TRUE(printer.SetSecurityDescriptor(&sd));
}

// Reads the DACL back in stored order. An unreadable descriptor fails the test and yields an empty
// list, so the message, not the list, tells the two apart.
std::vector<Ace> AcesOf(CPrinter& printer)
{
    std::vector<Ace> aces;
    CSecurityDescriptor* read = nullptr;
    if (!printer.GetSecurityDescriptor(&read)) {
        ADD_FAILURE() << "descriptor unreadable: " << GetLastError();
        return aces;
    }
    // The object handed out by this overload belongs to the caller; the pointer deletes it on
    // return.
    std::unique_ptr<CSecurityDescriptor> sd(read);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    EXPECT_TRUE(sd->GetSecurityDescriptorDacl(present, dacl, defaulted));
    // A null DACL skips the loop and gives the same empty list as a DACL without ACEs. A test that
    // must tell them apart has to check access as well.
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        LPVOID ace = nullptr;
        EXPECT_TRUE(GetAce(dacl, i, &ace));
        auto* header = static_cast<ACE_HEADER*>(ace);
        PSID sid = nullptr;
        CString text;
        EXPECT_TRUE(sd->GetAceSid(i, sid) && CSecurityDescriptor::SidToString(sid, text));
        // Allow and deny ACEs have the same layout, so the cast to ACCESS_ALLOWED_ACE reads the
        // mask of either type.
        aces.push_back({header->AceType, header->AceFlags, (LPCTSTR)text, static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask});
    }
    return aces;
}

// Opens a handle of its own for printers that no fixture member holds open. Replacing the DACL
// needs WRITE_DAC, which PRINTER_ALL_ACCESS includes.
void SetAcesOn(const char* printerName, const std::vector<Ace>& aces)
{
    CPrinter printer(printerName);
    ASSERT_TRUE(printer.OpenPrinter(PRINTER_ALL_ACCESS));
    SetAces(printer, aces);
}

// One printer on a port of the monitor, held open with every right by the
// account that added it (an administrator and its owner).
class PrinterRightsWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The driver and the ports have to exist before a printer can be added on one of them.
        RegisterDriverAndPorts();
        AddTestPrinter(kPrinter, "QV01:");
        ASSERT_TRUE(m_admin.OpenPrinter(PRINTER_ALL_ACCESS));
    }

    // Declared before m_admin, so it is built first and destroyed last, after the printer object
    // is gone.
    MachineFolder m_machine;
    // Access is decided when the handle is opened, so this handle still reads and writes the
    // descriptor after a test has installed a DACL that would refuse a new open.
    CPrinter m_admin{kPrinter};
};

// Grant and Revoke name the account, while GrantSid and RevokeSid pass its textual SID. RevokeSid
// takes no mask and removes all explicit allowances of the account at once.
enum class RightsOp { Grant, GrantSid, Revoke, RevokeSid };

// One change to the DACL: the ACEs before it, the call, and the ACEs expected after it. The lists
// are compared in order, so a case also fixes where a rewritten ACE ends up.
struct RightsCase {
    const char* name;
    std::vector<Ace> before;
    RightsOp op;
    ACCESS_MASK mask;
    // True when the call has to store a new DACL. When false, before and after are equal and the
    // call must succeed even on a handle that cannot write.
    bool writes;
    std::vector<Ace> after;
    // Whether the account holds PRINTER_ACCESS_USE afterwards, with its groups counted in. In
    // GrantGoesBeforeInheritedAces its own mask 0x30004 lacks 0x8, and the right comes from the
    // inherited ACE for Everyone.
    bool accountPrints;
};

void PrintTo(const RightsCase& c, std::ostream* out)
{
    *out << c.name;
}

// Maps the operation to the matching CPrinter call. The mask is ignored for RevokeSid, which is
// why those cases carry 0.
BOOL Change(CPrinter& printer, const RightsCase& c)
{
    const std::string sid = SidTextOf(kAccount);
    switch (c.op) {
    case RightsOp::Grant: return printer.GrantRights(kAccount, c.mask);
    case RightsOp::GrantSid: return printer.GrantRightsForSid(sid.c_str(), c.mask);
    case RightsOp::Revoke: return printer.RevokeRights(kAccount, c.mask);
    case RightsOp::RevokeSid: return printer.RevokeRights(sid.c_str());
    }
    // Reached only for a value outside the enumeration.
    return FALSE;
}

class PrinterRightsChange : public PrinterRightsWorld, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(PrinterRightsChange, GivesTheDaclAndWritesOnlyWhenItChanges)
{
    const RightsCase& c = GetParam();
    // Goes through the fixture's handle, since most of these DACLs would not let the test open the
    // printer again with full access.
    SetAces(m_admin, c.before);

    // A handle that may read but not write the descriptor: the change fails
    // exactly when it has something to write, and then leaves it as it was.
    {
        CPrinter reader(kPrinter);
        // Succeeds even where the DACL grants the opener nothing, because Windows gives the owner
        // of an object READ_CONTROL regardless of it.
        ASSERT_TRUE(reader.OpenPrinter(READ_CONTROL));
        // For a case that writes, Change must return FALSE here; for one that does not, it must
        // return TRUE. The double negation turns BOOL into bool for the comparison.
        EXPECT_EQ(!c.writes, !!Change(reader, c));
        EXPECT_EQ(c.before, AcesOf(m_admin));
    }

    // Starts again from c.before, as the attempt above left the DACL alone. With the full handle
    // every case succeeds, including those with nothing to write.
    ASSERT_TRUE(Change(m_admin, c));
    EXPECT_EQ(c.after, AcesOf(m_admin));
    SidOf account("U");
    EXPECT_EQ(c.accountPrints, !!m_admin.HasRights(account.sid, PRINTER_ACCESS_USE));
}

// A grant gathers the account's allow ACEs into one, placed after the other explicit ACEs and
// before inherited ones: 0x10004 with 0x8 added gives 0x1000C. Bits denied to the account are left
// out, so granting 0x1000C against a denial of 0x8 adds 0x10004, which joins the held 0x20000 to
// 0x30004. Revoking 0x8 from 0x1000C leaves 0x10004, and an ACE whose mask would become 0
// disappears. Denials and inherit-only ACEs stay as they are.
INSTANTIATE_TEST_SUITE_P(Cases, PrinterRightsChange, ::testing::Values(
    RightsCase{"GrantJoinsHeldRightsInOneAceLast",
               {Allow(kOther, 0x8), Allow("U", 0x10004), Allow(kEveryone, 0x20000)}, RightsOp::Grant, 0x8, true,
               {Allow(kOther, 0x8), Allow(kEveryone, 0x20000), Allow("U", 0x1000C)}, true},
    RightsCase{"GrantFoldsSeveralAllowAces",
               {Allow("U", 0x8), Allow(kOther, 0x8), Allow("U", 0x20000)}, RightsOp::GrantSid, 0x10004, true,
               {Allow(kOther, 0x8), Allow("U", 0x3000C)}, true},
    RightsCase{"GrantToNewSidAppends",
               {Allow(kOther, 0x8)}, RightsOp::GrantSid, 0x8, true,
               {Allow(kOther, 0x8), Allow("U", 0x8)}, true},
    RightsCase{"GrantOfHeldRightsWritesNothing",
               {Allow("U", 0x1000C)}, RightsOp::Grant, 0x8, false,
               {Allow("U", 0x1000C)}, true},
    RightsCase{"GrantOfNothingWritesNothing",
               {Allow(kOther, 0x8)}, RightsOp::Grant, 0, false,
               {Allow(kOther, 0x8)}, false},
    RightsCase{"RevokeOfOnlyRightRemovesTheAces",
               {Allow("U", 0x8), Allow(kOther, 0x8)}, RightsOp::Revoke, 0x8, true,
               {Allow(kOther, 0x8)}, false},
    RightsCase{"RevokeOfPartKeepsTheRest",
               {Allow("U", 0x1000C), Allow(kOther, 0x8)}, RightsOp::Revoke, 0x8, true,
               {Allow(kOther, 0x8), Allow("U", 0x10004)}, false},
    RightsCase{"RevokeOfUnheldRightWritesNothing",
               {Allow("U", 0x10004)}, RightsOp::Revoke, 0x8, false,
               {Allow("U", 0x10004)}, false},
    RightsCase{"RevokeBySidRemovesEveryAllowAce",
               {Allow("U", 0x8), Allow(kOther, 0x8), Allow("U", 0x20000)}, RightsOp::RevokeSid, 0, true,
               {Allow(kOther, 0x8)}, false},
    // Denials of the account.
    RightsCase{"GrantOfDeniedRightWritesNothing",
               {Deny("U", 0x8), Allow(kEveryone, 0x8)}, RightsOp::Grant, 0x8, false,
               {Deny("U", 0x8), Allow(kEveryone, 0x8)}, false},
    RightsCase{"GrantKeepsDenialFirstAndLeavesItsBitsOut",
               {Deny("U", 0x8), Allow("U", 0x20000)}, RightsOp::Grant, 0x1000C, true,
               {Deny("U", 0x8), Allow("U", 0x30004)}, false},
    RightsCase{"GrantDoesNotLiftInheritedDenial",
               {Allow(kOther, 0x8), Deny("U", 0x8, kInherited)}, RightsOp::GrantSid, 0x8, false,
               {Allow(kOther, 0x8), Deny("U", 0x8, kInherited)}, false},
    RightsCase{"GrantGoesBeforeInheritedAces",
               {Deny(kOther, 0x8), Allow("U", 0x20000), Allow(kEveryone, 0x8, kInherited)}, RightsOp::Grant, 0x10004,
               true, {Deny(kOther, 0x8), Allow("U", 0x30004), Allow(kEveryone, 0x8, kInherited)}, true},
    RightsCase{"GrantMakesInheritedAllowExplicit",
               {Allow("U", 0x8, kInherited)}, RightsOp::Grant, 0x20000, true,
               {Allow("U", 0x20008)}, true},
    RightsCase{"GrantLeavesJobAcesAlone",
               {Allow("U", 0x8), Allow("U", JOB_ALL_ACCESS, kJobsOnly)}, RightsOp::Grant, 0x10004, true,
               {Allow("U", JOB_ALL_ACCESS, kJobsOnly), Allow("U", 0x1000C)}, true},
    RightsCase{"RevokeKeepsDenial",
               {Deny("U", 0x10004), Allow("U", 0x2000C)}, RightsOp::Revoke, 0x8, true,
               {Deny("U", 0x10004), Allow("U", 0x20004)}, false},
    RightsCase{"RevokeBySidKeepsDenialOverGroupAllow",
               {Deny("U", 0x8), Allow(kEveryone, 0x8), Allow("U", 0x20000)}, RightsOp::RevokeSid, 0, true,
               {Deny("U", 0x8), Allow(kEveryone, 0x8)}, false},
    RightsCase{"RevokeWithOnlyDenialWritesNothing",
               {Deny("U", 0x8)}, RightsOp::Revoke, 0x8, false,
               {Deny("U", 0x8)}, false}),
    [](const ::testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.name); });

TEST_F(PrinterRightsWorld, RevokeAllRightsLeavesAnEmptyDaclThatLetsNobodyPrint)
{
    // Mixes allowances and a denial, since this call clears both kinds, unlike the revokes for a
    // single account.
    SetAces(m_admin, {Allow(kEveryone, 0x8), Deny("U", 0x20000), Allow(kAdministrators, 0xF000C)});
    ASSERT_TRUE(m_admin.RevokeAllRights());
    EXPECT_TRUE(AcesOf(m_admin).empty());
    SidOf everyone(kEveryone);
    // A null DACL would also read as an empty list but would let everyone print. This check and
    // the refused open below show that the DACL is present and empty.
    EXPECT_FALSE(m_admin.HasRights(everyone.sid, PRINTER_ACCESS_USE));
    CPrinter user(kPrinter);
    // The test account owns the printer and is an administrator, but ownership implies no right to
    // print, so even its new open is refused.
    EXPECT_FALSE(user.OpenPrinter(PRINTER_ACCESS_USE));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
}

TEST_F(PrinterRightsWorld, RightsEntriesNameAccountSidRightsAndMask)
{
    SetAces(m_admin, {Allow(kEveryone, 0x8), Allow(kAdministrators, 0xF000C), Deny("U", 0x10010),
                      Allow("S-1-5-21-9-9-9-4321", 0x80000000)});
    // Each entry reads account, SID, rights and mask, joined by exclamation marks, in DACL order,
    // with the mask as eight hex digits. A SID without an account leaves the first part empty. The
    // entry of the deny ACE has the same form as the others.
    const std::vector<std::string> expected = {
        "Everyone!S-1-1-0!PRINT!00000008",
        "BUILTIN\\Administrators!S-1-5-32-544!PRINT PRINTER_MANAGER READ_CONTROL WRITE_DAC WRITE_OWNER!000F000C",
        QvComputerName() + "\\Guest!" + SidTextOf(kAccount) + "!DOCUMENT_MANAGER!00010010",
        "!S-1-5-21-9-9-9-4321!GENERIC_READ!80000000",
    };
    CStringArray rights;
    // Must be gone afterwards: GetPrinterRights replaces the content of the array and does not
    // append to it.
    rights.Add("left over");
    ASSERT_TRUE(m_admin.GetPrinterRights(rights));
    EXPECT_EQ(expected, Strings(rights));

    CSecurityDescriptor* read = nullptr;
    ASSERT_TRUE(m_admin.GetSecurityDescriptor(&read));
    std::unique_ptr<CSecurityDescriptor> sd(read);
    CStringArray again;
    // The free function, given a descriptor already read, must produce the same entries as the
    // call on the printer.
    ASSERT_TRUE(EnumPrinterRights(*sd, again));
    EXPECT_EQ(expected, Strings(again));
}

TEST_F(PrinterRightsWorld, BareDescriptorIsACopyThatSetsBack)
{
    SetAces(m_admin, {Allow(kEveryone, 0x8), Allow(kOther, 0x10004)});
    PSECURITY_DESCRIPTOR copy = nullptr;
    ASSERT_TRUE(m_admin.GetSecurityDescriptor(&copy));
    // Changes the printer between reading and restoring. If the descriptor read above merely
    // referred to the live one, setting it back would keep this DACL and the last check would
    // fail.
    SetAces(m_admin, {Allow(kOther, 0x8)});
    ASSERT_TRUE(m_admin.SetSecurityDescriptor(copy));
    // This overload hands out a bare block that the caller releases with LocalFree, unlike the
    // CSecurityDescriptor overload, whose object is deleted.
    LocalFree(copy);
    EXPECT_EQ((std::vector<Ace>{Allow(kEveryone, 0x8), Allow(kOther, 0x10004)}), AcesOf(m_admin));
}

TEST_F(PrinterRightsWorld, OperationsOnAnUnopenedPrinterFailWithoutTouchingIt)
{
    // Read through the open handle, because the closed object cannot show whether its failed calls
    // changed the printer.
    const std::vector<Ace> before = AcesOf(m_admin);
    LineCapture& log = CaptureOf("qorlog.common.printer");
    // Drops lines logged earlier, so that the checks below can only match what this test causes.
    log.Clear();
    CPrinter closed(kPrinter);
    CSecurityDescriptor* sd = nullptr;
    EXPECT_FALSE(closed.GetSecurityDescriptor(&sd));
    // A failed read leaves the caller's pointer null, so there is nothing to release.
    EXPECT_EQ(nullptr, sd);
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    CSecurityDescriptor empty;
    EXPECT_FALSE(closed.SetPrinterSecurityDescriptor(empty));
    EXPECT_FALSE(closed.GrantRights(kAccount, 0x8));
    EXPECT_FALSE(closed.RevokeAllRights());
    CStringArray rights;
    EXPECT_FALSE(closed.GetPrinterRights(rights));
    EXPECT_TRUE(log.Has("CPrinter::GetSecurityDescriptor: hPrinter==NULL"));
    EXPECT_TRUE(log.Has("CPrinter::SetPrinterSecurityDescriptor: hPrinter==NULL"));
    EXPECT_EQ(before, AcesOf(m_admin));
}

TEST_F(PrinterRightsWorld, OpenReportsRefusalsAndASecondOpen)
{
    LineCapture& log = CaptureOf("qorlog.common.printer");
    log.Clear();
    CPrinter missing("No Such Printer");
    EXPECT_FALSE(missing.OpenPrinter(READ_CONTROL | PRINTER_ACCESS_USE));
    // Saved at once, since later calls may overwrite the thread's last error while the log checks
    // below still need it.
    const DWORD error = GetLastError();
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, error);
    EXPECT_EQ(nullptr, missing.GetHandle());
    // The overload with a mask logs it as eight hex digits together with the printer name:
    // READ_CONTROL 0x20000 and PRINTER_ACCESS_USE 0x8 give 00020008. The overload without a mask
    // logs neither.
    EXPECT_TRUE(log.Has(std::string("CPrinter::OpenPrinter(ACCESS_MASK:00020008) 'No Such Printer': ")
                        + GetSystemErrorText(error)));
    EXPECT_FALSE(missing.OpenPrinter());
    EXPECT_TRUE(log.Has(std::string("CPrinter::OpenPrinter: ") + GetSystemErrorText(error)));

    // A second open on the same object is refused by either overload and keeps the first handle,
    // as the check of GetHandle shows.
    EXPECT_FALSE(m_admin.OpenPrinter(PRINTER_ACCESS_USE));
    EXPECT_FALSE(m_admin.OpenPrinter());
    EXPECT_TRUE(log.Has("CPrinter::OpenPrinter(ACCESS_MASK): Printer already opened"));
    EXPECT_TRUE(log.Has("CPrinter::OpenPrinter: Printer already opened"));
    EXPECT_NE(nullptr, m_admin.GetHandle());

    // The spooler's default access is printing only: the descriptor stays unread.
    CPrinter user(kPrinter);
    ASSERT_TRUE(user.OpenPrinter());
    PSECURITY_DESCRIPTOR sd = nullptr;
    EXPECT_FALSE(user.GetSecurityDescriptor(&sd));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_TRUE(log.Has(std::string("CPrinter::GetSecurityDescriptor: GetPrinter ")
                        + GetSystemErrorText(ERROR_ACCESS_DENIED)));
    // Close reports success once and resets the handle to null; with no handle left, the second
    // call returns FALSE.
    EXPECT_TRUE(user.Close());
    EXPECT_EQ(nullptr, user.GetHandle());
    EXPECT_FALSE(user.Close());
}

TEST_F(PrinterRightsWorld, HandleObjectIsUndefinedAndClosesTheHandle)
{
    HANDLE handle = nullptr;
    // Only READ_CONTROL is asked for, which is enough to read the DACL through the wrapping
    // object.
    PRINTER_DEFAULTS defaults = {nullptr, nullptr, READ_CONTROL};
    ASSERT_TRUE(OpenPrinter(kPrinter, &handle, &defaults));
    {
        // The object takes over the raw handle and closes it at the end of the block. It was given
        // no printer name, so GetName returns a fixed text.
        CPrinter printer(handle);
        EXPECT_STREQ("Undefined", printer.GetName());
        EXPECT_EQ(AcesOf(m_admin), AcesOf(printer));
    }
    // Closing again must fail, which shows that the object has already closed this handle. Code
    // that hands a handle to CPrinter must not close it itself.
    EXPECT_FALSE(ClosePrinter(handle));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
}

// Printers of the monitor: one everybody may print on (the spooler's
// default), one for administrators only, one nobody may open for printing,
// and one of another monitor.
class PrintersForAccountWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDriverAndPorts();
        AddTestPrinter("Open", "QV01:");
        AddTestPrinter("Admins", "QV02:");
        AddTestPrinter("Blocked", "QV02:");
        AddTestPrinter("Elsewhere", "OT01:");
        // The test process can open this printer as an administrator, while Guest has no right on
        // it. It covers the path where the open succeeds and the account check says no.
        SetAcesOn("Admins", {Allow(kAdministrators, PRINTER_ALL_ACCESS)});
        // The denial covers the test process as well, so the open itself fails and the enumeration
        // has an error to report.
        SetAcesOn("Blocked", {Deny(kEveryone, PRINTER_ACCESS_USE)});
    }

    // The callbacks are plain functions, so the fixture travels as the data pointer; tests pass
    // this for it, and the cast relies on that.
    static void Progress(LPCTSTR message, LPVOID data)
    {
        static_cast<PrintersForAccountWorld*>(data)->m_progress.push_back(message);
    }
    static void Error(LPCTSTR message, LPVOID data)
    {
        static_cast<PrintersForAccountWorld*>(data)->m_errors.push_back(message);
    }

    // The machine outlives the two message lists, which are collected anew for each test because
    // GoogleTest builds a fresh fixture.
    MachineFolder m_machine;
    std::vector<std::string> m_progress;
    std::vector<std::string> m_errors;
};

TEST_F(PrintersForAccountWorld, ListsWhereTheAccountMayPrintAndReportsUnopenablePrinters)
{
    CStringArray printers;
    printers.Add("kept");
    // Returns TRUE although one printer could not be opened; that failure goes to the error
    // callback and the enumeration moves on. Found names are appended, so the entry already in the
    // array stays first.
    ASSERT_TRUE(EnumPrintersForAccount(kAccount, kMonitor, printers, Progress, Error, this, PRINTER_ENUM_LOCAL));
    EXPECT_EQ((std::vector<std::string>{"kept", "Open"}), Strings(printers));
    EXPECT_EQ((std::vector<std::string>{std::string("OpenPrinter(Blocked) (") + GetSystemErrorText(ERROR_ACCESS_DENIED)
                                        + ")"}),
              m_errors);
    const std::string guest = QvComputerName() + "\\Guest";
    // Printers are visited as Admins, Blocked, Open, not in the order they were added. Blocked has
    // only its opening line, since its failure went to the error callback, and Elsewhere is absent
    // because it belongs to another monitor.
    const std::vector<std::string> expected = {
        "Enumerate printers for Guest...",
        "OriginalAccount:Guest SID:" + SidTextOf(kAccount) + " LookupAccount:" + guest,
        "Opening printer 'Admins'...",
        "Printer 'Admins' opened. Checking if user 'Guest' granted to this printer...",
        "Printer 'Admins' closed.",
        "Opening printer 'Blocked'...",
        "Opening printer 'Open'...",
        "Printer 'Open' opened. Checking if user 'Guest' granted to this printer...",
        "Access granted for 'Guest' on 'Open'",
        "Printer 'Open' closed.",
    };
    EXPECT_EQ(expected, m_progress);
}

TEST_F(PrintersForAccountWorld, EveryPrinterWithoutMonitorAndNoCallbacksNeeded)
{
    CStringArray printers;
    // Null callbacks and null data are accepted, and the failed open of Blocked then passes
    // without a report. Elsewhere now appears, while Admins and Blocked stay out because of their
    // rights.
    ASSERT_TRUE(EnumPrintersForAccount(kAccount, "", printers, nullptr, nullptr, nullptr, PRINTER_ENUM_LOCAL));
    EXPECT_EQ((std::vector<std::string>{"Elsewhere", "Open"}), Strings(printers));
}

TEST_F(PrintersForAccountWorld, UnknownAccountIsAnError)
{
    CStringArray printers;
    // The account is resolved before any printer is opened, so a failed lookup ends the call with
    // one error, one progress line and no printers.
    EXPECT_FALSE(
        EnumPrintersForAccount("No Such Account", kMonitor, printers, Progress, Error, this, PRINTER_ENUM_LOCAL));
    EXPECT_TRUE(Strings(printers).empty());
    EXPECT_EQ((std::vector<std::string>{std::string("GetSidFromAccount (") + GetSystemErrorText(ERROR_NONE_MAPPED)
                                        + ")"}),
              m_errors);
    EXPECT_EQ((std::vector<std::string>{"Enumerate printers for No Such Account..."}), m_progress);
}

// Shared by both flag suites: a bit mask and the exact text expected for it.
struct FlagTextCase {
    DWORD value;
    const char* text;
};

class PrinterStatusText : public ::testing::TestWithParam<FlagTextCase> {};

// Names are joined by commas without spaces, from the lowest bit up: 0x4000081 is 0x1, 0x80 and
// 0x4000000 and gives paused, offline and driver update needed. The table ends at 0x4000000, so
// 0x8000000 alone gives an empty text, and 0x7FFFFFF gives all 27 names.
TEST_P(PrinterStatusText, NamesTheSetBitsInTableOrder)
{
    EXPECT_STREQ(GetParam().text, PrinterStatusToString(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(Cases, PrinterStatusText, ::testing::Values(
    FlagTextCase{0, ""},
    FlagTextCase{0x600, "busy,printing"},
    FlagTextCase{0x1, "paused"},
    FlagTextCase{0x10000, "warning up"},
    FlagTextCase{0x4000000, "driver update needed"},
    FlagTextCase{0x8000000, ""},
    FlagTextCase{0x4000081, "paused,offline,driver update needed"},
    FlagTextCase{0x7FFFFFF,
                 "paused,error,pending deletion,paper jam,paper out,manual feed,paper problem,offline,io active,"
                 "busy,printing,output bin full,not available,waiting,processing,initializing,warning up,toner low,"
                 "no toner,page punt,user intervention,out of memory,door open,server unknown,power save,"
                 "server offline,driver update needed"}));

class PrinterEnumFlagsText : public ::testing::TestWithParam<FlagTextCase> {};

// The table is not in numeric order: 0x42 is 0x2 and 0x40 and gives Local, Network, and in 0x76
// Network (0x40) still comes before Connections (0x4), and Shared (0x20) before Remote (0x10).
// Bits without a name, here 0x1 and 0x8, add nothing. Reordering the table changes these texts.
TEST_P(PrinterEnumFlagsText, NamesTheSetFlagsInTableOrder)
{
    EXPECT_STREQ(GetParam().text, PrinterEnumFlagsToString(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(Cases, PrinterEnumFlagsText, ::testing::Values(
    FlagTextCase{0x42, "Local,Network"},
    FlagTextCase{0x76, "Local,Network,Connections,Shared,Remote"},
    FlagTextCase{0x14, "Connections,Remote"},
    FlagTextCase{0x1 | 0x8, ""},
    FlagTextCase{0, ""}));

} // namespace
