// Printers of the product created and removed on the in-process spooler: the
// substitution driver, the printer data written, the rights restricted to an
// account (or the printer removed again), deletion once the queue is empty,
// and the queue's status and job count.
#include "printconfig/PrinterCreation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PrintConfigTestSupport.h"
#include "foundation/ErrorText.h"
#include "foundation/SecurityDescriptor.h"
#include "printconfig/Printer.h"
#include "printconfig/PrinterConfig.h"
#include "testing/MachineFolder.h"
#include "testing/WaitFor.h"

namespace {

// Must equal the last part of the registry key below, since that key is what makes the driver
// known to the spooler. The key has no values; its presence is enough for a printer to be created
// with it.
const char kSubstitute[] = "Quorvane Substitute Driver";
const char kSubstituteDriver[] = R"(REGEDIT4
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\Quorvane Substitute Driver]
)";

// Deletions that wait only a moment: what is tested is what they wait for.
const TPrinterDeletionWaits kShortWaits = {1, 1};

// Asks the spooler by opening the printer with default rights. An open that fails for another
// reason also counts as absent.
bool Exists(const char* name)
{
    HANDLE printer = nullptr;
    if (!OpenPrinter(name, &printer, nullptr))
        return false;
    ClosePrinter(printer);
    return true;
}

// Gives 0 for an empty queue and also for a printer that cannot be opened, so a zero says
// something about the queue only where the printer is known to exist.
DWORD JobCount(const char* name)
{
    HANDLE printer = nullptr;
    if (!OpenPrinter(name, &printer, nullptr))
        return 0;
    DWORD status = 0, jobs = 0;
    EXPECT_TRUE(GetPrinterStatusAndJobs(printer, status, jobs));
    ClosePrinter(printer);
    return jobs;
}

// The SIDs of the printer's access entries, in order, with their masks.
std::vector<std::pair<std::string, ACCESS_MASK>> Entries(const char* name)
{
    std::vector<std::pair<std::string, ACCESS_MASK>> entries;
    CPrinter printer(name);
    // Reading the access entries takes READ_CONTROL. If the open or the read fails the list is
    // empty, so a check that an entry is missing should stand beside one that another entry is
    // there.
    PRINTER_DEFAULTS defaults = {nullptr, nullptr, READ_CONTROL};
    if (!printer.OpenPrinter(&defaults))
        return entries;
    CSecurityDescriptor* descriptor = nullptr;
    if (!printer.GetSecurityDescriptor(&descriptor))
        return entries;
    // The descriptor handed out belongs to the caller; this frees it on return.
    std::unique_ptr<CSecurityDescriptor> owner(descriptor);
    DWORD count = 0;
    descriptor->GetAceCount(count);
    for (DWORD i = 0; i < count; ++i) {
        PSID sid = nullptr;
        CString text;
        ACCESS_MASK mask = 0;
        descriptor->GetAceSid(i, sid);
        CSecurityDescriptor::SidToString(sid, text);
        descriptor->GetAceAccessMask(i, mask);
        entries.emplace_back((LPCTSTR)text, mask);
    }
    return entries;
}

// True if a single entry for the SID holds all the bits of mask; further bits do no harm. The
// default mask 0 accepts any entry of that SID. Rights spread over several entries are not added
// up, and the kind of entry, allowing or denying, is not looked at.
bool HasSid(const std::vector<std::pair<std::string, ACCESS_MASK>>& entries, const std::string& sid,
            ACCESS_MASK mask = 0)
{
    for (const auto& [entrySid, entryMask] : entries)
        if (entrySid == sid && (entryMask & mask) == mask)
            return true;
    return false;
}

// Looks the SID up by account name, so the tests need not write out the SID of an account such as
// Guest.
std::string SidOf(const char* account)
{
    CString text;
    EXPECT_TRUE(CSecurityDescriptor::GetTextualSidFromAccount(account, text)) << account;
    return (LPCTSTR)text;
}

// Plays another account while it lives.
class AsAccount
{
public:
    explicit AsAccount(const char* account) { ::setenv("QUORVANE_USER", account, 1); }
    // Removes the variable instead of restoring an earlier value, so two of these objects cannot
    // be nested: the end of the inner one would end the outer one too. The environment belongs to
    // the whole process, other threads included.
    ~AsAccount() { ::unsetenv("QUORVANE_USER"); }
};

class PrinterCreation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDriverAndPorts();
        std::string error;
        ASSERT_TRUE(QvRegImport(kSubstituteDriver, &error)) << error;
        // The capture is not owned by the fixture, so lines from before this test are dropped;
        // otherwise they could satisfy its log checks.
        m_log.Clear();
    }

    // Creates a printer with fixed settings, so a test states just the name, the drivers and the
    // rights. The 1 and 0 are direct printing and direct net USB; the driver test reads all these
    // settings back.
    BOOL Add(const char* name, const char* driver, const char* substitution, PSECURITY_DESCRIPTOR descriptor = nullptr,
             const char* account = nullptr)
    {
        return AddProductPrinterEx(name, "Desk HP", "print-srv", "QV01:", driver, substitution, 1, 0, "Floor 2",
                                   "Sales", descriptor, account);
    }

    MachineFolder m_machine;
    LineCapture& m_log = CaptureOf("qorlog.Quorvane.PrinterConfig");
};

// A driver and its substitute, and the outcome. lastError is 0 for a printer that was added, also
// when the first driver was refused.
struct DriverCase {
    const char* name;
    const char* driver;
    const char* substitution;
    BOOL added;
    DWORD lastError;
    const char* usedDriver;  // the printer's driver, or the one the failure line names
    bool triedSubstitution;
};

class PrinterCreationDriver : public PrinterCreation, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(PrinterCreationDriver, FallsBackOnTheSubstitutionDriverOnlyForAnUnknownDriver)
{
    const DriverCase& c = GetParam();
    EXPECT_EQ(c.added, Add("P", c.driver, c.substitution));
    // The last error is part of the result: a creation rescued by the substitution driver must not
    // leave the first attempt's ERROR_UNKNOWN_PRINTER_DRIVER behind.
    EXPECT_EQ(c.lastError, GetLastError());
    EXPECT_EQ(c.triedSubstitution, m_log.Mentions("trying to create it with substitution driver"));
    if (!c.added) {
        EXPECT_FALSE(Exists("P"));
        EXPECT_TRUE(m_log.Has(std::string("Unable to add printer 'P' (Driver:") + c.usedDriver + ") ("
                              + GetSystemErrorText(c.lastError) + ")"))
            << m_log.Text();
        // Without a printer there is no configuration to compare.
        return;
    }
    CPrinterConfig config;
    ASSERT_TRUE(config.ReadPrinterConfig("P"));
    EXPECT_STREQ(c.usedDriver, config.GetDriverName());
    EXPECT_STREQ("QV01:", config.GetPortName());
    EXPECT_STREQ("Sales", config.GetComment());
    EXPECT_STREQ("Floor 2", config.GetLocation());
    EXPECT_STREQ("Desk HP", config.GetLocalPrinterName());
    EXPECT_STREQ("print-srv", config.GetRemoteHost());
    EXPECT_EQ(1, config.GetIsDirectPrinting());
    EXPECT_EQ(0, config.GetIsDirectNetUSB());
    EXPECT_TRUE(m_log.Has("Printer 'P' added successfully."));
}

// An empty substitution means no second attempt, and the failure line names the driver first asked
// for. With a substitution that is unknown as well, the second attempt is made and the failure
// line names the substitute.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterCreationDriver,
    ::testing::Values(
        DriverCase{"KnownDriver", kDriver, kSubstitute, TRUE, 0, kDriver, false},
        DriverCase{"UnknownDriverWithSubstitution", "No Such Driver", kSubstitute, TRUE, 0, kSubstitute, true},
        DriverCase{"UnknownDriverWithoutSubstitution", "No Such Driver", "", FALSE, ERROR_UNKNOWN_PRINTER_DRIVER,
                   "No Such Driver", false},
        DriverCase{"UnknownSubstitution", "No Such Driver", "Nor This One", FALSE, ERROR_UNKNOWN_PRINTER_DRIVER,
                   "Nor This One", true}),
    [](const ::testing::TestParamInfo<DriverCase>& info) { return std::string(info.param.name); });

TEST_F(PrinterCreation, ThePlainFormLeavesTheSpoolersRightsAndItsPrintProcessor)
{
    ASSERT_TRUE(AddProductPrinter("P", "Desk HP", "print-srv", "QV01:", kDriver, "", 0, 0, "", ""));
    // S-1-1-0 is the SID of Everyone. Its entry comes from the rights the spooler gives a new
    // printer, so finding it shows that nothing was restricted.
    EXPECT_TRUE(HasSid(Entries("P"), "S-1-1-0"));
    // This system is of a version that chooses its own print processor.
    EXPECT_TRUE(m_log.Mentions("PrintProcessor:[NotSpecified])..."));
    // A second creation under the same name is refused with the spooler's error; it is not taken
    // as a change to the existing printer.
    EXPECT_TRUE(AddProductPrinter("P", "", "", "QV01:", kDriver, "", 0, 0, "", "") == FALSE);
    EXPECT_EQ((DWORD)ERROR_PRINTER_ALREADY_EXISTS, GetLastError());
}

TEST_F(PrinterCreation, AnAccountGetsAllRightsAndEveryoneNone)
{
    ASSERT_TRUE(Add("P", kDriver, "", nullptr, "Guest"));
    const auto entries = Entries("P");
    EXPECT_FALSE(HasSid(entries, "S-1-1-0"));
    // Checked together with the missing entry for Everyone: an empty list of entries would pass
    // that check but fails this one.
    EXPECT_TRUE(HasSid(entries, SidOf("Guest"), PRINTER_ALL_ACCESS));
    EXPECT_TRUE(m_log.Mentions("setting rights with user 'Guest'..."));
    EXPECT_TRUE(m_log.Has("Removing rights on 'P' for everyone..."));
    // From here to the end of the test the calls run as Guest. Opening with all access shows that
    // the entry really grants the rights, beyond being listed.
    AsAccount guest("Guest");
    HANDLE printer = nullptr;
    PRINTER_DEFAULTS defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinter("P", &printer, &defaults)) << GetLastError();
    ClosePrinter(printer);
}

TEST_F(PrinterCreation, APrinterWhoseRightsCannotBeRestrictedIsRemovedAgain)
{
    EXPECT_FALSE(Add("P", kDriver, "", nullptr, "No Such Account"));
    // The caller gets the error of the account that could not be resolved, even though the printer
    // has been removed since.
    EXPECT_EQ((DWORD)ERROR_NONE_MAPPED, GetLastError());
    EXPECT_FALSE(Exists("P"));
    EXPECT_TRUE(m_log.Has(std::string("Unable to add rights for user 'No Such Account' (")
                          + GetSystemErrorText(ERROR_NONE_MAPPED) + ")"));
    EXPECT_FALSE(m_log.Mentions("added successfully"));
}

TEST_F(PrinterCreation, AGivenDescriptorIsThePrintersFromTheStart)
{
    // Administrators alone, and Guest may print.
    CSecurityDescriptor descriptor;
    ASSERT_TRUE(descriptor.AddAccessAllowedAceForAdministrators(PRINTER_ALL_ACCESS));
    ASSERT_TRUE(descriptor.AddAccessAllowedAceForAccount("Guest", PRINTER_ACCESS_USE));
    // With a descriptor given, the account is not used: its name is never resolved, so the call
    // succeeds where an unknown account alone makes it fail.
    ASSERT_TRUE(Add("P", kDriver, "", descriptor.GetDescriptor(), "Ignored Account"));
    const auto entries = Entries("P");
    EXPECT_FALSE(HasSid(entries, "S-1-1-0"));
    EXPECT_TRUE(HasSid(entries, SidOf("Guest"), PRINTER_ACCESS_USE));
    // Guest keeps just the right to print that the descriptor grants; a printer restricted by
    // account would have given all access.
    EXPECT_FALSE(HasSid(entries, SidOf("Guest"), PRINTER_ACCESS_ADMINISTER));
    EXPECT_FALSE(m_log.Mentions("setting rights with user"));
}

// Printer "P" in the state a case needs; "HeldJob" is a queue of one job
// that waits (paused) on an idle printer.
enum class Queue { Idle, Paused, HeldJob };

// Adds printer "P" and brings its queue into the given state. A failed ASSERT returns from this
// helper alone, and the calling test goes on.
void MakeQueue(Queue queue)
{
    AddTestPrinter("P", "QV01:");
    if (queue == Queue::Idle)
        return;
    HANDLE printer = nullptr;
    PRINTER_DEFAULTS defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinter("P", &printer, &defaults));
    // The printer is paused before a job is sent, so the job cannot be printed before it is itself
    // held.
    ASSERT_TRUE(SetPrinter(printer, 0, nullptr, PRINTER_CONTROL_PAUSE));
    if (queue == Queue::HeldJob) {
        // The document name in DOC_INFO_1 is a pointer to writable characters, so it points into a
        // string and not at a literal.
        std::string document = "Doc";
        DOC_INFO_1 doc = {document.data(), nullptr, nullptr};
        const DWORD job = StartDocPrinter(printer, 1, reinterpret_cast<LPBYTE>(&doc));
        ASSERT_NE(0u, job);
        char data[] = "data";
        DWORD written = 0;
        ASSERT_TRUE(WritePrinter(printer, data, 4, &written));
        ASSERT_TRUE(EndDocPrinter(printer));
        // The job has to be held before the printer resumes, or it would print and leave the
        // queue. Afterwards the printer is idle and the job is what keeps the queue from being
        // empty.
        ASSERT_TRUE(SetJob(printer, job, 0, nullptr, JOB_CONTROL_PAUSE));
        ASSERT_TRUE(SetPrinter(printer, 0, nullptr, PRINTER_CONTROL_RESUME));
    }
    ClosePrinter(printer);
}

// A queue, the arguments of the deletion and its outcome. deleted and lastError are separate
// because a forced deletion can remove the printer and still report ERROR_BUSY. A null logged
// means that no line is checked.
struct DeleteCase {
    const char* name;
    Queue queue;
    DWORD attempts;
    BOOL force;
    bool deleted;
    DWORD lastError;
    const char* logged;
};

class PrinterDeletion : public PrinterCreation, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(PrinterDeletion, DeletesOnceTheQueueIsEmptyOrWhenForced)
{
    const DeleteCase& c = GetParam();
    MakeQueue(c.queue);
    m_log.Clear();
    // An expected error of 0 stands for a TRUE result. Whether the printer is gone is checked on
    // its own below, as the two can differ.
    EXPECT_EQ(c.lastError == 0, CPrinterConfig::DeletePrinter("P", c.attempts, c.force, kShortWaits));
    EXPECT_EQ(c.lastError, GetLastError());
    EXPECT_EQ(c.deleted, !Exists("P"));
    // The job is cancelled even when the printer stays. The count is asked for just in cases where
    // the printer should still exist, since JobCount gives 0 for a missing one as well.
    if (c.queue == Queue::HeldJob && c.attempts > 0 && !c.deleted) {
        EXPECT_EQ(0u, JobCount("P"));
    }
    if (c.logged) {
        EXPECT_TRUE(m_log.Has(c.logged)) << m_log.Text();
    }
}

// With 0 attempts the queue is never found ready, so even an idle printer gives ERROR_BUSY. A held
// job needs two attempts: the first cancels it, the second finds the queue empty. With one attempt
// the job goes but no check follows, so the result is ERROR_BUSY. A paused printer without jobs
// stays busy through all three attempts. Force deletes in each of these cases but keeps the error.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterDeletion,
    ::testing::Values(
        DeleteCase{"Idle", Queue::Idle, 1, FALSE, true, 0, "Printer 'P' ready for removing."},
        DeleteCase{"NoCheck", Queue::Idle, 0, FALSE, false, ERROR_BUSY, nullptr},
        DeleteCase{"NoCheckForced", Queue::Idle, 0, TRUE, true, ERROR_BUSY,
                   "Deleting printer 'P' (ForcePrinterDeletion:1)..."},
        DeleteCase{"Paused", Queue::Paused, 3, FALSE, false, ERROR_BUSY,
                   "No jobs but printer busy (status 'paused') on 'P'"},
        DeleteCase{"PausedForced", Queue::Paused, 3, TRUE, true, ERROR_BUSY, nullptr},
        DeleteCase{"JobCancelledThenIdle", Queue::HeldJob, 2, FALSE, true, 0,
                   "Waiting for 0 seconds before deletion..."},
        DeleteCase{"JobCancelledInTheLastAttempt", Queue::HeldJob, 1, FALSE, false, ERROR_BUSY,
                   "Jobs are still present in queue [1 job(s)] on 'P', trying to cancel them..."},
        DeleteCase{"JobCancelledInTheLastAttemptForced", Queue::HeldJob, 1, TRUE, true, ERROR_BUSY, nullptr}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

TEST_F(PrinterCreation, DeletingAMissingPrinterFailsWithTheOpenError)
{
    // Force does not help here: without an open printer there is nothing to delete, and the error
    // of the open is returned.
    EXPECT_FALSE(DeletePrinterWhenIdle("Nowhere", 1, TRUE, kShortWaits));
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, GetLastError());
    EXPECT_TRUE(m_log.Has(std::string("Unable to open printer 'Nowhere' ")
                          + GetSystemErrorText(ERROR_INVALID_PRINTER_NAME) + ")"));
}

TEST_F(PrinterCreation, AForcedDeletionTheSpoolerRefusesReportsTheRefusal)
{
    MakeQueue(Queue::HeldJob);
    // While the deletion pauses after cancelling the job, someone else takes
    // the printer away: the deletion that follows cannot succeed.
    std::atomic<bool> removed{false};
    // Started before the deletion, because that call blocks this thread until it is over.
    std::thread other([&] {
        // The count reaches 0 once the deletion has cancelled the job, which is the sign that its
        // pause has begun. If that does not happen in time, the thread gives up, removed stays
        // false and the test fails on it.
        if (!qvtest::WaitFor([] { return JobCount("P") == 0; }))
            return;
        HANDLE printer = nullptr;
        PRINTER_DEFAULTS defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (OpenPrinter("P", &printer, &defaults)) {
            removed = DeletePrinter(printer) != FALSE;
            ClosePrinter(printer);
        }
    });
    // The single attempt finds the job, cancels it and pauses; force then makes it delete in any
    // case. The first wait is 500 instead of the usual 1 to give the other thread time to remove
    // the printer first.
    const BOOL deleted = CPrinterConfig::DeletePrinter("P", 1, TRUE, {500, 1});
    // Read before the join, which may change this thread's last error.
    const DWORD error = GetLastError();
    // The join comes before any ASSERT: leaving the test with a thread still joinable would end
    // the whole program.
    other.join();
    ASSERT_TRUE(removed);
    EXPECT_FALSE(deleted);
    // The error is not ERROR_INVALID_PRINTER_NAME, because the deletion had opened its handle
    // before the printer was removed.
    EXPECT_EQ((DWORD)ERROR_PRINTER_DELETED, error);
    EXPECT_TRUE(m_log.Has(std::string("DeletePrinter/DeletePrinter ") + GetSystemErrorText(ERROR_PRINTER_DELETED)));
}

TEST_F(PrinterCreation, QueueStateAndCancellingTheJobs)
{
    // On a paused printer the jobs stay in the queue, so their number is certain.
    MakeQueue(Queue::Paused);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTS defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinter("P", &printer, &defaults));
    std::string document = "Doc";
    DOC_INFO_1 doc = {document.data(), nullptr, nullptr};
    std::vector<DWORD> jobs;
    for (int i = 0; i < 3; ++i) {
        // Each pair of start and end makes a job of its own. The ids are kept to find the line
        // logged for each job when it is cancelled.
        jobs.push_back(StartDocPrinter(printer, 1, reinterpret_cast<LPBYTE>(&doc)));
        ASSERT_TRUE(EndDocPrinter(printer));
    }
    DWORD status = 0, count = 0;
    ASSERT_TRUE(GetPrinterStatusAndJobs(printer, status, count));
    EXPECT_EQ((DWORD)PRINTER_STATUS_PAUSED, status);
    EXPECT_EQ(3u, count);
    // A successful call leaves the last error at 0, so a caller may test either the result or the
    // error.
    EXPECT_EQ(0u, GetLastError());

    ASSERT_TRUE(CancelPrinterJobs(printer));
    ASSERT_TRUE(GetPrinterStatusAndJobs(printer, status, count));
    EXPECT_EQ(0u, count);
    for (DWORD job : jobs)
        EXPECT_TRUE(m_log.Has(" Flagging job id:" + std::to_string(job) + " to cancel+delete it..."));
    // An empty queue has nothing to cancel.
    EXPECT_TRUE(CancelPrinterJobs(printer));

    // A handle whose printer is gone keeps the outputs.
    ASSERT_TRUE(DeletePrinter(printer));
    // Marks that differ from what an empty queue would give, so a failed call that still wrote its
    // outputs would show.
    status = 77;
    count = 88;
    EXPECT_FALSE(GetPrinterStatusAndJobs(printer, status, count));
    EXPECT_EQ((DWORD)ERROR_PRINTER_DELETED, GetLastError());
    EXPECT_EQ(77u, status);
    EXPECT_EQ(88u, count);
    // A printer that is gone is a failure, unlike the empty queue above, which succeeds with
    // nothing to cancel.
    EXPECT_FALSE(CancelPrinterJobs(printer));
    // Deleting the printer does not close the handle, so it is still closed here.
    ClosePrinter(printer);
}

struct StatusCase {
    DWORD status;
    std::string text;
};

class PrinterStatusTexts : public ::testing::TestWithParam<StatusCase> {};

// The order of the texts comes from the table and not from the bit values: 0x201 is 0x200, busy,
// and 0x1, paused, and the higher bit's text comes first. A comma stands between texts, with none
// at the end.
TEST_P(PrinterStatusTexts, JoinsTheTextsOfTheSetBitsInTableOrder)
{
    EXPECT_EQ(GetParam().text, (LPCTSTR)GetPrinterStatusText(GetParam().status));
}

// 0x1FFFFFF sets the 25 lowest bits, and each has its text. The higher bits 0x2000000, 0x4000000
// and 0x80000000 have none and add nothing, not even a comma.
INSTANTIATE_TEST_SUITE_P(Cases, PrinterStatusTexts, ::testing::Values(
    StatusCase{0, ""},
    StatusCase{0x201, "The printer is busy,The printer is paused"},
    StatusCase{0x10000 | 0x200, "The printer is busy,The printer is warming up"},
    StatusCase{0x400000 | 0x2000, "The printer door is open,The printer is waiting"},
    StatusCase{0x2000000 | 0x4000000 | 0x80000000, ""},
    StatusCase{0x1FFFFFF,
               "The printer is busy,The printer door is open,The printer is in an error state,"
               "The printer is initializing,The printer is in an active input/output state,"
               "The printer is in a manual feed state,The printer is out of toner,"
               "The printer is not available for printing,The printer is offline,The printer has run out of memory,"
               "The printer's output bin is full,The printer cannot print the current page,"
               "Paper is jammed in the printer,The printer is out of paper,The printer has a paper problem,"
               "The printer is paused,The printer is being deleted,The printer is in power save mode,"
               "The printer is printing,The printer is processing a print job,The printer status is unknown,"
               "The printer is low on toner,The printer has an error that requires the user to do something,"
               "The printer is waiting,The printer is warming up"}));

} // namespace
