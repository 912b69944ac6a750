// The driver at GDI's document events, on DCs of a printer of the package
// rendered by the rendering module's stand-in: the DC refused for an old
// module, print to file, the job file of a post-processed job and its second
// spooling, the job-time questions at the first page, the fax cover page,
// and the status window and toner monitor, which start only for a job sent
// from this computer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AttachedPackage.h"
#include "ModalAnswer.h"
#include "platform/gdi/WinGdi.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Utf16.h"
#include "driverpkg/StandInJournal.h"
#include "testing/DriverPackage.h"
#include "testing/WaitFor.h"
#include "ui/AccountTracking.h"
#include "ui/ConfigSummary.h"
#include "ui/DocumentEvents.h"
#include "ui/FaxDialog.h"
#include "ui/ManualDuplex.h"

namespace {

// The same name is written out in MakeDC, in the expected box text, in the registry path of the
// summary switch and in the expected program arguments, so a change here has to be made there too.
const char kPrinterName[] = "Hallvik Events";
// The two manual duplex texts are what the post-processing cases expect around a printed job, as
// the defaults of front and back in TEdfRoadCase.
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Events"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *Duplex/Duplex: PickOne
*DefaultDuplex: None
*Duplex None/Off: ""
*Duplex DuplexNoTumble/Long Edge: ""
*CloseUI: *Duplex
*KWManualDuplexFront: "front"
*KWManualDuplexBack: "back"
)";

// The installed package with this program's core attached and a printer of
// its driver.
class DocumentEventsCore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_package = std::make_unique<DriverPackage>("KQDRVP1.PPD", kPpd);
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        m_attached.Attach(*m_package, kPrinterName);
        // Taking the boxes empties their record, so that a test sees just those its own calls
        // bring up.
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        // The core was attached to this package, so it is released while the package still exists.
        m_attached.Release();
        QvTakeMessageBoxes();
        m_package.reset();
    }

    std::unique_ptr<DriverPackage> m_package;
    AttachedPackage m_attached;
};

// Calls the driver's event entry directly, since the record's size is what the case varies and a
// DC made through GDI would not let it do so.
TEST_F(DocumentEventsCore, ACreationRecordTooShortForItsFieldsIsNotHandled)
{
    std::u16string device = QvUtf16(kPrinterName);
    DOCEVENT_CREATEDCPRE pre{nullptr, reinterpret_cast<PWSTR>(device.data()), nullptr, FALSE};
    // The last size is one byte short of the whole record, which catches a check that is off by
    // one.
    for (ULONG size : {ULONG(0), ULONG(15), ULONG(sizeof(pre) - 1)}) {
        SCOPED_TRACE(size);
        // The output starts as a pointer that no DEVMODE of the driver can have, so the comparison
        // after the call shows whether the driver wrote to it.
        PDEVMODEW made = reinterpret_cast<PDEVMODEW>(&pre);
        EXPECT_EQ(DOCUMENTEVENT_UNSUPPORTED, PsDocumentEvent(m_attached.Printer(), nullptr,
                                                             DOCUMENTEVENT_CREATEDCPRE, size, &pre, sizeof made,
                                                             &made));
        EXPECT_EQ(reinterpret_cast<PDEVMODEW>(&pre), made);
    }
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
}

// The defaults describe a plain job, so a case names just the settings that differ from it.
struct TEdfCase {
    const char* label;
    WORD pageLayout = 0;
    DWORD lastPageFirst = 0;
    short duplex = DMDUP_SIMPLEX;
    LONG manualDuplex = 0;
    BOOL needed = FALSE;
};

// Shows which settings count alone and which need each other: booklet, poster and reversed order
// are enough by themselves, while two-sided printing needs the file only when the printer's PPD
// also says it is done by hand.
TEST(DocumentEventsJobFile, AJobGoesThroughItsJobFileForALayoutTheFileAloneGives)
{
    const TEdfCase cases[] = {
        {.label = "plain"},
        {.label = "plain on a printer that duplexes by hand", .manualDuplex = 1},
        {.label = "page layout 1", .pageLayout = 1},
        {.label = "booklet", .pageLayout = 3, .needed = TRUE},
        {.label = "poster", .pageLayout = 4, .needed = TRUE},
        {.label = "last page first", .lastPageFirst = 1, .needed = TRUE},
        {.label = "duplex by the printer", .duplex = DMDUP_VERTICAL},
        {.label = "duplex by hand", .duplex = DMDUP_VERTICAL, .manualDuplex = 1, .needed = TRUE},
    };
    auto documentData = std::make_unique<DOCUMENTDATA>();
    auto ppd = std::make_unique<PPDOBJ>();
    for (const TEdfCase& c : cases) {
        SCOPED_TRACE(c.label);
        *documentData = DOCUMENTDATA{};
        documentData->devMode.pageLayout = c.pageLayout;
        documentData->devMode.lastPageFirst = c.lastPageFirst;
        documentData->devMode.dm.dmDuplex = c.duplex;
        // The PPD object is shared by the cases and not cleared, so this field has to be set in
        // each round; otherwise a manual duplex case would leak into the next one.
        ppd->manualDuplex = c.manualDuplex;
        EXPECT_EQ(c.needed, IsEDFNeeded(documentData.get(), ppd.get()));
    }
}

// A job information block as the module hands it back: the header with the
// given size and offsets, then the bytes.
std::vector<BYTE> JobInfoBlock(DWORD size, std::vector<DWORD> offsets, const std::u16string& strings)
{
    JOBINFO header = {};
    // The size is stored as given, even where it contradicts the bytes that follow. The refusal
    // cases depend on that.
    header.size = size;
    // Offsets that a case leaves out become 0, which stands for a string that is not there.
    offsets.resize(4);
    header.docNameOffset = offsets[0];
    header.outputOffset = offsets[1];
    header.printFileOffset = offsets[2];
    header.jobFileOffset = offsets[3];
    // The block holds the header and the complete text whatever header.size says, so a case can
    // have a terminator in memory that lies outside the stated size.
    std::vector<BYTE> block(sizeof(header) + strings.size() * sizeof(char16_t));
    std::memcpy(block.data(), &header, sizeof(header));
    std::memcpy(block.data() + sizeof(header), strings.data(), strings.size() * sizeof(char16_t));
    return block;
}

struct TJobInfoCase {
    const char* label;
    std::vector<BYTE> block;
    DWORD read;   // what the module's size said; 0 for the block's own
    BOOL whole;
};

TEST(DocumentEventsJobFile, AJobInformationBlockIsUsedOnlyWhenItsStringsEndWithinIt)
{
    // The length is given because the text has zeros inside. Doc and its zero take 4 characters,
    // the path and its zero 9, and the literal's own zero makes 14, which is 28 bytes.
    const std::u16string two(u"Doc\0C:\\x.prn\0", 14);
    const DWORD header = sizeof(JOBINFO);
    const DWORD full = header + 28;
    // The second string starts at header + 8, after 4 characters of 2 bytes. A size of header + 4
    // covers just the first two characters of Doc, so that string counts as unfinished although
    // its zero follows in memory. With header + 6 and the text Doc alone there is no zero at all.
    // An offset equal to the size is refused too, as no character can start there.
    const TJobInfoCase cases[] = {
        {"two strings", JobInfoBlock(full, {header, header + 8}, two), 0, TRUE},
        {"no strings", JobInfoBlock(header, {}, u""), 0, TRUE},
        {"its size past what was read", JobInfoBlock(full + 2, {header}, two), 0, FALSE},
        {"its size short of its header", JobInfoBlock(header - 1, {}, u""), 0, FALSE},
        {"less read than a header", JobInfoBlock(header, {}, u""), header - 1, FALSE},
        {"an offset inside the header", JobInfoBlock(full, {8}, two), 0, FALSE},
        {"an offset past its size", JobInfoBlock(full, {0, 0, 0, full}, two), 0, FALSE},
        {"an offset between characters", JobInfoBlock(full, {header + 1}, two), 0, FALSE},
        {"a string without its end", JobInfoBlock(header + 6, {header}, u"Doc"), 0, FALSE},
        {"a string ending past its size", JobInfoBlock(header + 4, {header}, two), 0, FALSE},
    };
    for (const TJobInfoCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A read of 0 stands for the whole block; the one case that sets it claims a byte less
        // than a header, so the fields of the header may not be relied on.
        EXPECT_EQ(c.whole, IsJobInfoWhole(c.block.data(), c.read ? c.read : DWORD(c.block.size())));
    }
}

// Lists just the names that begin with EDF, so other temporary files that come or go do not
// disturb the comparison of two listings.
std::vector<std::string> JobFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(QvHostPath(folder.c_str())))
        if (entry.path().filename().string().rfind("EDF", 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

TEST(DocumentEventsJobFile, TheJobFileIsANewFileOfTheUsersTemporaryFolderThatOnlyItsOwnerReads)
{
    char folder[MAX_PATH] = {};
    ASSERT_NE(0u, GetTempPathA(sizeof(folder), folder));
    WCHAR first[MAX_PATH] = {}, second[MAX_PATH] = {};
    // The second call must see that the first name is taken, which works because the call creates
    // the file and does not merely propose a name.
    ASSERT_TRUE(CreateUniqueFileName(u"EDF", first, MAX_PATH));
    ASSERT_TRUE(CreateUniqueFileName(u"EDF", second, MAX_PATH));
    EXPECT_NE(QvUtf8(first), QvUtf8(second));
    for (LPCWSTR name : {first, second}) {
        const std::string path = QvUtf8(name);
        EXPECT_EQ(0u, path.rfind(std::string(folder) + "EDF", 0)) << path;
        // Uses lstat so that a symbolic link would show up as a link and fail the check for a
        // regular file, where stat would follow it to its target.
        struct stat made = {};
        ASSERT_EQ(0, ::lstat(QvHostPath(path.c_str()).c_str(), &made)) << path;
        EXPECT_TRUE(S_ISREG(made.st_mode));
        EXPECT_EQ(0600u, made.st_mode & 0777u);
        EXPECT_EQ(0, made.st_size);
    }
    // A name that does not fit leaves no file behind.
    const std::vector<std::string> before = JobFilesIn(folder);
    // Eight characters cannot hold the folder and the file name. The listing before the call
    // already contains the two files made above, so any difference comes from this call.
    WCHAR small[8] = {};
    EXPECT_FALSE(CreateUniqueFileName(u"EDF", small, 8));
    EXPECT_EQ(before, JobFilesIn(folder));
}

// A printer of the installed package on the FILE: port, whose DCs GDI hands
// the rendering module's stand-in; every case starts with its journals empty.
class DocumentEventsRoad : public ::testing::Test
{
public:
    // Static and public because the free functions that print a document need it without a fixture
    // object. The pointer to dm carries the driver's own fields with it: the cases change fields
    // outside dm and expect the driver to act on them.
    static HDC MakeDC(const PSDEVMODE& devMode)
    {
        return CreateDCW(nullptr, u"Hallvik Events", nullptr, &devMode.dm);
    }

protected:
    // Called from SetUp and not from a constructor, so the override of a derived fixture takes
    // effect.
    virtual const char* Ppd() const { return kPpd; }
    void SetUp() override
    {
        m_package = std::make_unique<DriverPackage>("KQDRVP1.PPD", Ppd());
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(kPrinterName);
        info.pPortName = const_cast<char*>("FILE:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        // The call returns an open handle to the new printer, which the fixture keeps for the
        // cases and closes in TearDown.
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        // The folder may be left from an earlier test, and that is accepted.
        ASSERT_TRUE(CreateDirectoryA("C:\\jobs", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        ResetJournals();
    }
    void TearDown() override
    {
        // SetUp can stop before the printer is added, and TearDown still runs then, so the handle
        // may be null here.
        if (m_printer)
            ClosePrinter(m_printer);
        ResetJournals();
        m_package.reset();
    }
    // Each of these calls returns what was recorded and empties the record; the results are
    // dropped on purpose. The journal of the EDF utility is not among them, so RunEdfRoadCases
    // empties that one itself.
    static void ResetJournals()
    {
        QvTakeMessageBoxes();
        DriverPackage::TakeRenderJournal();
        DriverPackage::TakeStatusJournal();
        DriverPackage::TakeTonerJournal();
    }

    // The printer's DEVMODE as the driver makes it, for a case to change.
    PSDEVMODE DevMode()
    {
        PSDEVMODE devMode = {};
        std::u16string name = QvUtf16(kPrinterName);
        // With no input DEVMODE the driver writes its defaults. The check is an EXPECT because an
        // ASSERT returns without a value and does not compile in a function that has one to
        // return.
        EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, m_printer, reinterpret_cast<LPWSTR>(name.data()), &devMode.dm,
                                            nullptr, DM_OUT_BUFFER));
        return devMode;
    }
    // The rendering module's document data on the DC, as the driver reads it.
    static std::unique_ptr<DOCUMENTDATA> ModuleData(HDC dc)
    {
        auto data = std::make_unique<DOCUMENTDATA>();
        // A result of 0 or less means the module did not answer, and the caller gets null instead
        // of a block of zeros that would look like real data.
        if (ExtEscape(dc, ESC_DOCUMENT_DATA, 0, nullptr, sizeof(DOCUMENTDATA), reinterpret_cast<LPSTR>(data.get()))
            <= 0)
            return nullptr;
        return data;
    }

    HANDLE m_printer = nullptr;

private:
    std::unique_ptr<DriverPackage> m_package;
};

// The escapes the driver sent the module with that number, in order.
std::vector<std::string> Escapes(const std::vector<std::string>& journal, int escape)
{
    std::vector<std::string> lines;
    // The tab belongs to the prefix, so a number does not match a longer one that begins with the
    // same digits: 500 would not pick up lines of 5007.
    const std::string start = std::to_string(escape) + "\t";
    for (const std::string& line : journal)
        if (line.rfind(start, 0) == 0)
            lines.push_back(line);
    return lines;
}

// What the driver's boxes were asked, in order.
std::vector<std::string> BoxTexts()
{
    // Empties the record as it reads it, so a second call returns just the boxes shown since the
    // first. Callers rely on this to tell apart what each step brought up.
    std::vector<std::string> texts;
    for (const QvMessageBoxRecord& box : QvTakeMessageBoxes())
        texts.push_back(box.caption + ": " + box.text);
    return texts;
}

// The fax dialog answered inside its loop: a recipient and number given,
// the cover page asked for or not, then the button pressed; the dialog met
// noted in asked.
void AnswerFax(CModalAnswer& answer, int button, bool cover, std::vector<std::string>* asked = nullptr)
{
    // The callback runs later, inside the dialog's own loop, and keeps copies of the arguments.
    // The vector behind asked is held by pointer and so has to outlive the dialog.
    answer.Arm([=](HWND dialog) {
        if (asked)
            asked->push_back(GetDlgItem(dialog, IDC_FAX_NUMBER) ? "fnFaxDlg" : "another dialog");
        SetDlgItemTextA(dialog, IDC_FAX_RECIPIENT, "Recipient");
        SetDlgItemTextA(dialog, IDC_FAX_NUMBER, "0123");
        CheckDlgButton(dialog, IDC_FAX_COVER, cover ? BST_CHECKED : BST_UNCHECKED);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    });
}

// Sets the session for the length of a scope. A null session leaves the environment alone;
// otherwise the variable is removed at the end, not put back to an earlier value.
class SessionOf
{
public:
    explicit SessionOf(const char* session)
    {
        if (session)
            ::setenv("QUORVANE_SESSION", session, 1);
        m_set = session != nullptr;
    }
    ~SessionOf()
    {
        if (m_set)
            ::unsetenv("QUORVANE_SESSION");
    }

private:
    bool m_set = false;
};

// Written as caption, colon and text, the form in which BoxTexts returns a box.
const char kMismatch[] =
    "KQDRVUI: The printer driver of Hallvik Events is not installed completely. Reinstall the driver of this printer.";

struct TCreateCase {
    const char* label;
    const char* switches = "";
    const char* session = nullptr;   // the process's own when null
    bool made = true;
    std::vector<std::string> boxes = {};
};

// The limit lies between 27 and 28, and both sides of it are tried. A module that does not answer
// the version question is treated like one that is too old.
TEST_F(DocumentEventsRoad, ADcIsMadeOnlyWithARenderingModuleRecentEnough)
{
    const TCreateCase cases[] = {
        {.label = "current module"},
        {.label = "oldest module that works", .switches = "version 28"},
        {.label = "too old", .switches = "version 27", .made = false, .boxes = {kMismatch}},
        {.label = "no version", .switches = "no-version-escape", .made = false, .boxes = {kMismatch}},
        {.label = "too old with no one to tell", .switches = "version 27", .session = "0", .made = false},
    };
    const PSDEVMODE devMode = DevMode();
    for (const TCreateCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetJournals();
        // The switches must be set before the DC is made, because the driver decides about the
        // module while CreateDCW runs.
        DriverPackage::SetRenderSwitches(c.switches);
        HDC dc = nullptr;
        {
            // The changed session covers just the creation of the DC. With session 0 the DC is
            // still refused, but no box may appear.
            SessionOf session(c.session);
            dc = MakeDC(devMode);
        }
        EXPECT_EQ(c.made, dc != nullptr);
        EXPECT_EQ(c.boxes, BoxTexts());
        if (dc)
            DeleteDC(dc);
    }
}

// One document of the given pages on a DC of the DEVMODE; StartDoc's
// result, the document ended when it started.
int PrintDocument(const PSDEVMODE& devMode, LPCWSTR output, int pages, LPCWSTR document = u"Events")
{
    HDC dc = DocumentEventsRoad::MakeDC(devMode);
    // A refused DC and a document that did not start both give a value that is not positive, so
    // callers need one check for the two.
    if (!dc)
        return 0;
    DOCINFOW doc = {sizeof(DOCINFOW), document, output, nullptr, 0};
    const int job = StartDocW(dc, &doc);
    if (job > 0) {
        for (int page = 0; page < pages; ++page) {
            StartPage(dc);
            EndPage(dc);
        }
        EndDoc(dc);
    }
    DeleteDC(dc);
    return job;
}

std::string HostFile(const char* windowsPath)
{
    return QvHostPath(windowsPath);
}

bool NonEmptyFile(const std::string& host)
{
    std::error_code error;
    // On an error file_size returns the largest value of its type, which is greater than 0, so the
    // error has to be checked as well. The order matters, since the call is what sets error.
    return std::filesystem::file_size(host, error) > 0 && !error;
}

void SetOutputName(PSDEVMODE& devMode, const char16_t* name)
{
    // The whole field is cleared first, so a short name leaves no tail of a longer one from the
    // case before and ends with a zero. The name must be shorter than the field, as the copy does
    // not check its length.
    std::memset(devMode.outputTo, 0, sizeof(devMode.outputTo));
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(devMode.outputTo), name,
                                     std::char_traits<char16_t>::length(name));
}

struct TFileCase {
    const char* label;
    const char16_t* name;
    // A reply of 0 also means that the dialog must not come up at all; the test compares this with
    // whether it was met.
    int reply = 0;                       // the button pressed in the file dialog, when it is asked
    std::vector<std::string> boxes = {};
    void (*prepare)() = nullptr;         // what the folder holds before
    bool started = false;
    const char* lands = nullptr;         // where the job is written
};

// The cases share one DEVMODE and differ in the output name it carries. A name that leads to a
// link, a device or a folder must keep the document from starting, and without a box or a prompt.
TEST_F(DocumentEventsRoad, APrintToFileDocumentStartsOnlyWithARegularFileItCanWrite)
{
    const TFileCase cases[] = {
        {.label = "no name, the prompt cancelled", .name = u"", .reply = IDCANCEL},
        {.label = "a name in the current folder", .name = u"out.prn", .started = true,
         .lands = "C:\\work\\out.prn"},
        {.label = "a link",
         .name = u"link.prn",
         .prepare = [] {
             std::filesystem::create_symlink(HostFile("C:\\jobs\\kept.prn"), HostFile("C:\\work\\link.prn"));
         }},
        {.label = "a device", .name = u"Z:\\dev\\null"},
        {.label = "a folder", .name = u"C:\\jobs"},
    };
    ASSERT_TRUE(CreateDirectoryA("C:\\work", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\other", nullptr));
    // The current folder belongs to the whole process, so it is remembered here and put back after
    // the cases.
    char previous[MAX_PATH] = {};
    ASSERT_NE(0u, GetCurrentDirectoryA(sizeof(previous), previous));
    PSDEVMODE devMode = DevMode();
    // The old destination bits are cleared before the new code is set; otherwise the two codes
    // would mix. The other option flags stay as the driver made them.
    devMode.optionFlags = (devMode.optionFlags & ~PSDM_OUTPUT_MASK) | 0x4;
    for (const TFileCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetJournals();
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
        if (c.prepare)
            c.prepare();
        SetOutputName(devMode, c.name);
        HDC dc = MakeDC(devMode);
        ASSERT_NE(nullptr, dc);
        bool prompted = false;
        CModalAnswer answer;
        // If the dialog lacks the expected button it is ended all the same, because its modal loop
        // would otherwise keep StartDocW from returning.
        answer.Arm([&](HWND dialog) {
            prompted = true;
            if (!QvUiClick(GetDlgItem(dialog, c.reply)))
                EndDialog(dialog, IDCANCEL);
        });
        // No output is given here, so the file's name has to come from the DEVMODE or from the
        // prompt.
        DOCINFOW doc = {sizeof(DOCINFOW), u"To file", nullptr, nullptr, 0};
        const int job = StartDocW(dc, &doc);
        EXPECT_EQ(c.reply != 0, prompted);
        EXPECT_EQ(c.boxes, BoxTexts());
        // The name given in the current folder is the folder's at the start.
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\other"));
        EXPECT_EQ(c.started, job > 0);
        if (job > 0) {
            StartPage(dc);
            EndPage(dc);
            EndDoc(dc);
        }
        DeleteDC(dc);
        const std::vector<std::string> journal = DriverPackage::TakeRenderJournal();
        // The job information is handed to the module only for a document that starts, so its
        // absence shows that a refused document did not get that far.
        EXPECT_EQ(c.started, !Escapes(journal, ESC_SET_JOB_INFO).empty());
        if (c.lands) {
            // The file is written after EndDoc has returned, so its content is waited for. It must
            // land in the folder that was current at StartDocW, although the current folder has
            // been changed since.
            EXPECT_TRUE(qvtest::WaitFor([&] { return NonEmptyFile(HostFile(c.lands)); }));
            EXPECT_FALSE(std::filesystem::exists(HostFile("C:\\other\\out.prn")));
        }
        // The link's target does not exist beforehand, so its appearance would mean that the
        // driver had written through the link.
        EXPECT_FALSE(std::filesystem::exists(HostFile("C:\\jobs\\kept.prn")));
    }
    SetCurrentDirectoryA(previous);
}

struct TEdfRoadCase {
    const char* label;
    void (*change)(PSDEVMODE&) = nullptr;
    // When false, the job must reach neither the job file nor the utility, and the fields below it
    // for texts and dialogs are not looked at.
    bool postProcessed = true;
    const char* script = "take";
    bool full = false;                     // the raw job's spool file cannot be written
    std::string front = "front";           // the PPD's texts around the job as it reaches the printer
    std::string back = "back";
    // The manual duplex dialogs shown at the document's end: "instructions"
    // (with the model's pictures) or "report".
    std::vector<std::string> prompts = {"instructions"};
};

std::string ReadFileBytes(const std::string& host)
{
    // A file that is not there reads as an empty string, so this can be polled before the port has
    // created the output.
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool QueueEmpty(HANDLE printer)
{
    DWORD needed = 0, count = 0;
    BYTE buffer[4096];
    // A call that fails, also because the jobs do not fit the buffer, counts as a queue that is
    // not empty. Callers that wait then go on waiting instead of passing too early.
    return EnumJobsA(printer, 0, 16, 1, buffer, sizeof(buffer), &needed, &count) && count == 0;
}

// The next job's spool file made the device that is always full; its path.
std::string FillNextSpoolFile(HANDLE printer)
{
    std::u16string output = u"C:\\jobs\\probe.prn";
    DOC_INFO_1W probe = {const_cast<LPWSTR>(u"probe"), output.data(), nullptr};
    // The probe job is there to learn the spooler's current number. If it gets 7, the next job is
    // 8 and its spool file 00008.SPL. No other job may start between this call and the one that is
    // meant to fail.
    const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&probe));
    if (!job || !AbortPrinter(printer))
        return std::string();
    char name[16];
    std::snprintf(name, sizeof(name), "/%05u.SPL", unsigned(job + 1));
    const std::string path = HostFile("C:\\Windows\\System32\\spool\\PRINTERS") + name;
    // Writes to /dev/full fail for lack of space, so the spooler meets a full disk for this one
    // job. An empty string tells the caller that the setup did not work.
    return ::symlink("/dev/full", path.c_str()) == 0 ? path : std::string();
}

// Follows a document from StartDocW to the printed file for each case, and is shared by the
// fixtures with and without the manual duplex texts. The DEVMODE comes from a callback, so every
// case starts from fresh driver defaults and no change carries over.
void RunEdfRoadCases(HANDLE printer, const std::function<PSDEVMODE()>& devModeOf,
                     const std::vector<TEdfRoadCase>& cases)
{
    ASSERT_TRUE(DriverPackage::PlaceEdfUtility());
    // The model whose pictures the manual duplex dialog shows.
    BYTE model = 1;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataA(printer, "BitmapId", REG_BINARY, &model, sizeof(model)));
    for (const TEdfRoadCase& c : cases) {
        SCOPED_TRACE(c.label);
        PSDEVMODE devMode = devModeOf();
        if (c.change)
            c.change(devMode);
        QvTakeMessageBoxes();
        DriverPackage::TakeRenderJournal();
        DriverPackage::TakeEdfJournal();
        DriverPackage::SetEdfScript(c.script);
        // The output of the case before has to go, or the wait at the end could be satisfied by
        // old bytes, and the dropped job of the full case could not be shown by the file's
        // absence.
        std::filesystem::remove(HostFile("C:\\jobs\\edf.prn"));
        HDC dc = DocumentEventsRoad::MakeDC(devMode);
        ASSERT_NE(nullptr, dc);
        DOCINFOW doc = {sizeof(DOCINFOW), u"Booklet", u"C:\\jobs\\edf.prn", nullptr, 0};
        ASSERT_GT(StartDocW(dc, &doc), 0);
        // Taking the journal here separates what was sent at the start of the document from what
        // is sent at its end, which is taken again after EndDoc.
        const std::vector<std::string> started = Escapes(DriverPackage::TakeRenderJournal(), ESC_SET_JOB_INFO);
        EXPECT_EQ(c.postProcessed, !started.empty());
        StartPage(dc);
        EndPage(dc);
        QvTakeMessageBoxes();
        // Must come after StartDocW and before EndDoc: the document's own job already has its
        // number by then, and the next one is the job that EndDoc spools from the job file.
        const std::string full = c.full ? FillNextSpoolFile(printer) : std::string();
        ASSERT_EQ(c.full, !full.empty());
        std::vector<std::string> prompts;
        {
            CModalAnswer answer;
            answer.Arm([&prompts](HWND dialog) {
                // The two dialogs are told apart by the picture control, which only the one with
                // instructions has. Both are closed with the same command, so EndDoc can return.
                prompts.push_back(GetDlgItem(dialog, MANUAL_DUPLEX_PICTURE) ? "instructions" : "report");
                SendMessageA(dialog, WM_COMMAND, MANUAL_DUPLEX_CLOSE, 0);
            });
            EndDoc(dc);
        }
        // A job that is not post-processed must show no dialog, whatever prompts says, because the
        // default of that field names one.
        EXPECT_EQ(c.postProcessed ? c.prompts : std::vector<std::string>{}, prompts);
        EXPECT_EQ(std::vector<std::string>{}, BoxTexts());
        const std::vector<std::string> ended = Escapes(DriverPackage::TakeRenderJournal(), ESC_SET_JOB_INFO);
        DeleteDC(dc);
        // This removes the link, not the device behind it.
        if (!full.empty())
            std::filesystem::remove(full);
        const std::vector<std::string> journal = DriverPackage::TakeEdfJournal();
        if (!c.postProcessed) {
            EXPECT_TRUE(journal.empty());
            continue;
        }
        // The kept block is dropped once the job has been spooled.
        ASSERT_FALSE(ended.empty());
        EXPECT_EQ("5007\t0", ended.back());
        // The utility was handed the job file this document made, which is
        // gone once the job is spooled again.
        ASSERT_FALSE(journal.empty());
        // A journal line holds the function's name, a number and the path, parted by tabs. Cutting
        // off this prefix leaves the path of the job file.
        const std::string handed = "edf_add_document_file_w\t1\t";
        ASSERT_EQ(0u, journal[0].rfind(handed, 0)) << journal[0];
        const std::string jobFile = journal[0].substr(handed.size());
        EXPECT_NE(std::string::npos, jobFile.find("\\EDF")) << jobFile;
        EXPECT_FALSE(std::filesystem::exists(HostFile(jobFile.c_str())));
        if (c.full) {
            EXPECT_TRUE(QueueEmpty(printer));
            EXPECT_FALSE(std::filesystem::exists(HostFile("C:\\jobs\\edf.prn"))) << "the job was dropped";
            continue;
        }
        // The port writes the file on the spooler's thread: the job may leave
        // the queue a moment before its last bytes reach the file.
        std::string printed;
        // The 14 is the length of %!PS-Adobe-3.0. With the texts front and back the file needs at
        // least 5 + 4 + 14 = 23 bytes.
        const size_t least = c.front.size() + c.back.size() + 14;
        // The size is tested before the end is compared, because subtracting the length of back
        // from a shorter size would wrap around. The end is part of the condition since an empty
        // queue alone does not mean that the last bytes are written.
        ASSERT_TRUE(qvtest::WaitFor([&] {
            printed = ReadFileBytes(HostFile("C:\\jobs\\edf.prn"));
            return QueueEmpty(printer) && printed.size() >= least && printed.compare(printed.size() - c.back.size(),
                                                                                     c.back.size(), c.back) == 0;
        })) << printed.size() << " bytes: " << printed;
        EXPECT_EQ(c.front + "%!PS-Adobe-3.0", printed.substr(0, c.front.size() + 14));
        EXPECT_EQ(c.back, printed.substr(printed.size() - c.back.size()));
    }
}

// Covers each setting that sends a job through the utility, and then how the utility's side can
// vary: a job it starts only when asked, one without two-sided callbacks, which gets neither texts
// nor dialogs, and one the spooler cannot store, which must vanish without output.
TEST_F(DocumentEventsRoad, APostProcessedJobGoesThroughItsJobFileAndTheEdfUtilityAtItsEnd)
{
    // A case that changes dmDuplex also sets DM_DUPLEX, since a DEVMODE field counts only when its
    // bit in dmFields is set.
    const std::vector<TEdfRoadCase> cases = {
        {.label = "plain", .postProcessed = false},
        {.label = "booklet", .change = [](PSDEVMODE& d) { d.pageLayout = 3; }},
        {.label = "last page first", .change = [](PSDEVMODE& d) { d.lastPageFirst = 1; }},
        {.label = "duplex by hand",
         .change = [](PSDEVMODE& d) { d.dm.dmDuplex = DMDUP_VERTICAL; d.dm.dmFields |= DM_DUPLEX; }},
        {.label = "started when asked", .change = [](PSDEVMODE& d) { d.lastPageFirst = 1; }, .script = "start"},
        {.label = "nothing for two-sided printing", .change = [](PSDEVMODE& d) { d.lastPageFirst = 1; },
         .script = "take\nno-callbacks", .front = "", .back = "", .prompts = {}},
        {.label = "the spooler cannot take the job", .change = [](PSDEVMODE& d) { d.lastPageFirst = 1; },
         .full = true, .prompts = {}},
    };
    RunEdfRoadCases(m_printer, [this] { return DevMode(); }, cases);
}

// Keeps the nickname of the other PPD but has neither the Duplex option nor the two manual duplex
// texts, so what differs in the results comes from these.
const char kSimplexPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Events"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
)";

// The same printer with a PPD that has no manual two-sided procedure.
class DocumentEventsRoadSimplex : public DocumentEventsRoad
{
protected:
    const char* Ppd() const override { return kSimplexPpd; }
};

// A booklet still needs the job file, but its output carries no texts around it. Two-sided
// printing alone no longer does, because nothing in this PPD says that it is done by hand.
TEST_F(DocumentEventsRoadSimplex, APpdWithoutAManualTwoSidedProcedureGivesTheUtilityNoTexts)
{
    // The stand-in asks the duplex monitor its state, so the report follows.
    const std::vector<TEdfRoadCase> cases = {
        {.label = "booklet", .change = [](PSDEVMODE& d) { d.pageLayout = 3; }, .front = "", .back = "",
         .prompts = {"report"}},
        {.label = "duplex is not by hand",
         .change = [](PSDEVMODE& d) { d.dm.dmDuplex = DMDUP_VERTICAL; d.dm.dmFields |= DM_DUPLEX; },
         .postProcessed = false},
    };
    RunEdfRoadCases(m_printer, [this] { return DevMode(); }, cases);
}

void SetSummarySwitch(DWORD on)
{
    HKEY key = nullptr;
    // Opens the key if it is already there, so the switch can be written for each case. A 0 is
    // written as well, which undoes the 1 of an earlier case.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Hallvik\\Printers\\Hallvik Events", 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueExA(key, "EnableSummary", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
    RegCloseKey(key);
}

struct TQuestionCase {
    const char* label;
    DWORD accounting = 0;
    DWORD summary = 0;
    DWORD output = 0;                      // the destination code
    // Only the first reply is looked at, and only for the accounting dialog: the number of its
    // cancel button cancels, and an empty list has an account typed in and the job printed.
    std::vector<int> replies = {};
    int summaryButton = IDC_SUMMARY_PRINT;  // pressed in the summary when it comes
    std::vector<std::string> asked = {};
    // Also chooses the button in the fax dialog, so a fax case needs no reply of its own.
    bool cancelled = false;
};

// The job summary met inside its loop: the boxes asked before it, then the
// summary itself, in the order they came; the button pressed. Behind another
// dialog it is looked for again, a bounded number of times.
void AnswerSummary(CModalAnswer& answer, int button, std::vector<std::string>& asked, int looks = 100)
{
    // The callback holds answer and asked by reference and arms itself again on the same object,
    // so both have to outlive the dialogs. The count goes down with each look, so a summary that
    // does not come cannot keep it going for ever.
    answer.Arm([&answer, button, &asked, looks](HWND dialog) {
        if (!GetDlgItem(dialog, IDC_SUMMARY_PRINT)) {
            if (looks > 0)
                AnswerSummary(answer, button, asked, looks - 1);
            return;
        }
        // Boxes shown before the summary are added first, which keeps the list in the order in
        // which the user would have met them.
        for (const std::string& text : BoxTexts())
            asked.push_back(text);
        asked.push_back("fnConfigDlg");
        // Posted and not sent, so the dialog handles the button in its own loop after this
        // callback has returned.
        PostMessageA(dialog, WM_COMMAND, WPARAM(button), 0);
    });
}

// The fax dialog met inside its loop once the dialogs before it are gone.
void AnswerFaxBehind(CModalAnswer& answer, int button, std::vector<std::string>* asked, int looks = 100)
{
    // On meeting the fax dialog it arms AnswerFax, which then fills in that same dialog on the
    // next look. While another dialog is in front it looks again, up to the given count.
    answer.Arm([&answer, button, asked, looks](HWND dialog) {
        if (GetDlgItem(dialog, IDC_FAX_NUMBER))
            AnswerFax(answer, button, false, asked);
        else if (looks > 0)
            AnswerFaxBehind(answer, button, asked, looks - 1);
    });
}

// Each case prints two pages of one document. The first page must bring the expected questions in
// order and leave their answers in the module's document data; the second must bring up no box.
TEST_F(DocumentEventsRoad, TheJobTimeQuestionsAreAskedInTheirOrderAtTheFirstPageOnly)
{
    // Destination 16 brings up the fax dialog, and the summary is then left out even when it is
    // switched on. Destination 1 turns accounting off. A cancelled accounting dialog ends the
    // questions, so the summary that is switched on in that case must not follow.
    const TQuestionCase cases[] = {
        {.label = "none asked"},
        {.label = "accounting and summary", .accounting = 1, .summary = 1, .asked = {"fnAcctTrackDlg", "fnConfigDlg"}},
        {.label = "accounting and fax", .accounting = 1, .output = 16, .asked = {"fnAcctTrackDlg", "fnFaxDlg"}},
        {.label = "the summary of a fax", .summary = 1, .output = 16, .asked = {"fnFaxDlg"}},
        {.label = "no accounting for that destination", .accounting = 1, .output = 1},
        {.label = "accounting cancelled", .accounting = 1, .summary = 1, .replies = {3092},
         .asked = {"fnAcctTrackDlg"}, .cancelled = true},
        {.label = "summary cancelled", .summary = 1, .summaryButton = IDC_SUMMARY_CANCEL_JOB, .asked = {"fnConfigDlg"},
         .cancelled = true},
        {.label = "fax cancelled", .output = 16, .asked = {"fnFaxDlg"}, .cancelled = true},
    };
    char user[64] = {}, computer[64] = {};
    DWORD size = sizeof(user);
    ASSERT_TRUE(GetUserNameA(user, &size));
    // GetUserNameA has overwritten size with the length of the name, so it must be set again
    // before the next call.
    size = sizeof(computer);
    ASSERT_TRUE(GetComputerNameA(computer, &size));
    for (const TQuestionCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetSummarySwitch(c.summary);
        PSDEVMODE devMode = DevMode();
        devMode.acctTrack = c.accounting;
        devMode.optionFlags = (devMode.optionFlags & ~PSDM_OUTPUT_MASK) | c.output;
        ResetJournals();
        HDC dc = MakeDC(devMode);
        ASSERT_NE(nullptr, dc);
        DOCINFOW doc = {sizeof(DOCINFOW), u"Questions", u"C:\\jobs\\questions.prn", nullptr, 0};
        ASSERT_GT(StartDocW(dc, &doc), 0);
        // The job-time dialogs are answered inside their loops, each
        // looked for behind the one before it.
        std::vector<std::string> asked;
        CModalAnswer answer;
        // States the rule the cases expect: accounting is asked when it is switched on, except for
        // destination 1. It decides both whether the dialog is answered and which account the
        // DEVMODE must hold.
        const bool accountAsked = c.accounting && c.output != 1;
        if (accountAsked)
            answer.Arm([&](HWND dialog) {
                if (!GetDlgItem(dialog, IDC_ACCOUNT_ID))
                    return;
                asked.push_back("fnAcctTrackDlg");
                const bool cancel = !c.replies.empty() && c.replies[0] == IDC_ACCOUNT_CANCEL_JOB;
                if (!cancel)
                    QvUserType(GetDlgItem(dialog, IDC_ACCOUNT_ID), "4711");
                QvUiClick(GetDlgItem(dialog, cancel ? IDC_ACCOUNT_CANCEL_JOB : IDC_ACCOUNT_PRINT));
            });
        // Armed in every case, so a summary that comes up where none is expected is answered and
        // lands in asked, which then differs from the expected list.
        AnswerSummary(answer, c.summaryButton, asked);
        if (c.output == 16)
            AnswerFaxBehind(answer, c.cancelled ? IDC_FAX_CANCEL_JOB : IDC_FAX_SEND, &asked);
        // The dialogs run inside this call, so the answers have to be armed before it, and it
        // returns when the last one is closed.
        StartPage(dc);
        for (const std::string& text : BoxTexts())
            asked.push_back(text);
        EXPECT_EQ(c.asked, asked);
        const std::unique_ptr<DOCUMENTDATA> first = ModuleData(dc);
        ASSERT_NE(nullptr, first);
        // A cancelled job must not carry an account, and where the question was not asked the
        // field stays empty.
        EXPECT_STREQ(accountAsked && !c.cancelled ? "4711" : "", first->devMode.accountId);
        EXPECT_EQ(c.cancelled, (first->devMode.optionFlags2 & PSDM2_CANCELLED) != 0);
        EXPECT_STREQ(user, first->devMode.senderUser);
        EXPECT_STREQ(computer, first->devMode.senderComputer);
        // The module ends a cancelled job at its first page.
        EXPECT_EQ(!c.cancelled, EndPage(dc) > 0);
        StartPage(dc);
        EXPECT_TRUE(BoxTexts().empty());
        EndPage(dc);
        EndDoc(dc);
        DeleteDC(dc);
    }
}

DWORD HandleCount()
{
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

// Uses the process's handle count as the measure: a page that kept something open for its texts
// would leave the count above what it was before the document.
TEST_F(DocumentEventsRoad, TextsOnEveryPageHandTheModuleItsDevModeAgainAndKeepNothingOfThePage)
{
    PSDEVMODE devMode = DevMode();
    devMode.optionFlags2 |= PSDM2_TEXTS_EVERY_PAGE;
    // The first document loads what every later one shares.
    ASSERT_GT(PrintDocument(devMode, u"C:\\jobs\\warm.prn", 2), 0);
    // The warm-up job must be written before the count is taken, as its output is still being
    // produced when PrintDocument returns.
    ASSERT_TRUE(qvtest::WaitFor([] { return NonEmptyFile(HostFile("C:\\jobs\\warm.prn")); }));
    const DWORD before = HandleCount();
    HDC dc = MakeDC(devMode);
    ASSERT_NE(nullptr, dc);
    DOCINFOW doc = {sizeof(DOCINFOW), u"Every page", u"C:\\jobs\\every.prn", nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    StartPage(dc);
    const std::unique_ptr<DOCUMENTDATA> first = ModuleData(dc);
    ASSERT_NE(nullptr, first);
    // The flag was set in the DEVMODE that made the DC, so finding it cleared in the module's data
    // shows that the driver handed over a changed DEVMODE at the page.
    EXPECT_EQ(0u, first->devMode.optionFlags2 & PSDM2_TEXTS_EVERY_PAGE);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    // The spooler's worker may still hold the job's file for a moment.
    EXPECT_TRUE(qvtest::WaitFor([&] { return HandleCount() <= before; })) << before << " " << HandleCount();
}

TEST_F(DocumentEventsRoad, AFaxWithItsCoverPageRequestedGetsTheCoverPageAfterItsLastPage)
{
    PSDEVMODE devMode = DevMode();
    devMode.optionFlags = (devMode.optionFlags & ~PSDM_OUTPUT_MASK) | 16;
    CModalAnswer answer;
    AnswerFax(answer, IDC_FAX_SEND, true);
    // One page is printed, so the cover page has to be page 2 of 2 in the module's comments, which
    // the checks below look for.
    ASSERT_GT(PrintDocument(devMode, u"C:\\jobs\\fax.prn", 1), 0);
    ASSERT_TRUE(qvtest::WaitFor([] { return NonEmptyFile(HostFile("C:\\jobs\\fax.prn")); }));
    std::ifstream in(HostFile("C:\\jobs\\fax.prn"), std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them this line would
    // declare a function and not a string.
    const std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The module's own page comments, not those of the pages it embeds.
    EXPECT_NE(std::string::npos, job.find("\n%%Page: 2 2\n"));
    EXPECT_NE(std::string::npos, job.find("%%Trailer\n%%Pages: 2\n"));
}

// The runs a recorder's journal held, taken: each run's arguments after the
// account, added to those taken before.
void TakeRuns(std::vector<std::string> (*take)(), std::vector<std::string>& runs)
{
    // Cuts off the account, which depends on the user running the tests. A line without a tab is
    // kept whole, because npos + 1 is 0.
    for (const std::string& line : take())
        runs.push_back(line.substr(line.find('\t') + 1));
}

// A take while a recorder appends loses no run: the recorders run detached.
TEST_F(DocumentEventsCore, TakingARecordersJournalLosesNoRunAppendedMeanwhile)
{
    const int kRuns = 2000;
    std::atomic<bool> done{false};
    std::thread recorder([&] {
        for (int i = 0; i < kRuns; ++i)
            qvjournal::AppendLine("kqstat-journal.txt", "account\trun " + std::to_string(i));
        // Set after the last line is appended, so the loop below cannot stop before all lines are
        // in the journal.
        done = true;
    });
    std::vector<std::string> runs;
    while (!done)
        TakeRuns(&DriverPackage::TakeStatusJournal, runs);
    recorder.join();
    // Lines may have been appended between the last take in the loop and the end of the thread;
    // this take collects them.
    TakeRuns(&DriverPackage::TakeStatusJournal, runs);
    // The count shows that nothing was lost or taken twice, and the first and last run that the
    // order held at both ends.
    ASSERT_EQ(size_t(kRuns), runs.size());
    EXPECT_EQ("run 0", runs.front());
    EXPECT_EQ("run " + std::to_string(kRuns - 1), runs.back());
}

struct TProgramsCase {
    const char* label;
    const char16_t* document;
    // An empty list means that the program must not start for this document.
    std::vector<std::string> status = {};   // the runs' arguments after the account
    std::vector<std::string> toner = {};
};

TEST_F(DocumentEventsRoad, TheStatusWindowAndTonerMonitorStartWithTheJobsNamesAsArguments)
{
    // With no document name the toner monitor gets a space in its place, joined to the printer's
    // name. A name with quotes could break up the command line, so neither program is started for
    // it.
    const TProgramsCase cases[] = {
        {.label = "a document",
         .document = u"Quarterly report",
         .status = {"Hallvik Events;FILE:;PP;"},
         .toner = {"Hallvik Events;Quarterly report;Hallvik PS;FILE:;PP;"}},
        {.label = "a document without a name",
         .document = u"",
         .status = {"Hallvik Events;FILE:;PP;"},
         .toner = {"Hallvik Events ;Hallvik PS;FILE:;PP;"}},
        {.label = "a name that would not stay one argument", .document = u"say \"hi\" & go"},
    };
    const PSDEVMODE devMode = DevMode();
    for (const TProgramsCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetJournals();
        ASSERT_GT(PrintDocument(devMode, u"C:\\jobs\\programs.prn", 1, c.document), 0);
        // A job with runs to wait for comes before the one without, whose
        // programs would have started by then.
        ASSERT_GT(PrintDocument(devMode, u"C:\\jobs\\programs.prn", 1, u"Control"), 0);
        std::vector<std::string> status, toner;
        ASSERT_TRUE(qvtest::WaitFor([&] {
            // Each poll empties the journals, so the runs are gathered in vectors that live across
            // the polls.
            TakeRuns(&DriverPackage::TakeStatusJournal, status);
            TakeRuns(&DriverPackage::TakeTonerJournal, toner);
            // One more run than the case expects is waited for, that of the control document.
            return status.size() >= c.status.size() + 1 && toner.size() >= c.toner.size() + 1;
        }));
        std::vector<std::string> expectedStatus = c.status, expectedToner = c.toner;
        expectedStatus.push_back("Hallvik Events;FILE:;PP;");
        expectedToner.push_back("Hallvik Events;Control;Hallvik PS;FILE:;PP;");
        // The programs run detached from the driver and may write their lines in a different order
        // from that of the jobs, so both sides are sorted before they are compared.
        std::sort(status.begin(), status.end());
        std::sort(toner.begin(), toner.end());
        std::sort(expectedStatus.begin(), expectedStatus.end());
        std::sort(expectedToner.begin(), expectedToner.end());
        EXPECT_EQ(expectedStatus, status);
        EXPECT_EQ(expectedToner, toner);
    }
}

// A job of the printer, still spooling, as the spooler records one that a
// client sent from the given computer.
class TClientJob
{
public:
    explicit TClientJob(const char* machine)
    {
        std::string account;
        QvProcessAccountName(GetCurrentProcessId(), &account);
        // If the printer does not open, the job number stays 0, and the test checks for that
        // before it uses the job.
        if (QvSpooler().Open(account, kPrinterName, PRINTER_ACCESS_USE, &m_handle) != ERROR_SUCCESS)
            return;
        QvDocState doc;
        doc.document = "Sent";
        doc.machineName = machine;
        QvSpooler().StartDoc(m_handle, doc, &m_id);
    }
    ~TClientJob()
    {
        // The job is aborted first, because that needs the handle which is closed next. The job
        // was left spooling and would otherwise stay unfinished.
        if (m_id)
            QvSpooler().Abort(m_handle);
        if (m_handle)
            QvSpooler().Close(m_handle);
    }
    // A copy would abort and close the same handle a second time.
    TClientJob(const TClientJob&) = delete;
    TClientJob& operator=(const TClientJob&) = delete;
    DWORD Id() const { return m_id; }

private:
    QvSpoolHandle m_handle = 0;
    DWORD m_id = 0;
};

TEST_F(DocumentEventsCore, TheStatusProgramsStartNotForAJobARemoteClientSent)
{
    const TClientJob remote("\\\\CLIENT7");
    // The spaces after the computer's name must not make the job look remote, so the comparison
    // has to hold without them.
    const TClientJob local(("\\\\" + QvComputerName() + "  ").c_str());
    ASSERT_NE(0u, remote.Id());
    ASSERT_NE(0u, local.Id());
    for (const TClientJob* job : {&remote, &local}) {
        // The event hands over the job's number as a LONG. The document's name and the sending
        // computer are not passed, so the driver has to get them from the spooler.
        LONG id = LONG(job->Id());
        // The event succeeds for the remote job too; leaving out the programs is not an error.
        EXPECT_EQ(DOCUMENTEVENT_SUCCESS, PsDocumentEvent(m_attached.Printer(), nullptr, DOCUMENTEVENT_STARTDOCPOST,
                                                         sizeof(id), &id, 0, nullptr));
    }
    std::vector<std::string> status, toner;
    ASSERT_TRUE(qvtest::WaitFor([&] {
        TakeRuns(&DriverPackage::TakeStatusJournal, status);
        TakeRuns(&DriverPackage::TakeTonerJournal, toner);
        return !status.empty() && !toner.empty();
    }));
    // Both jobs are named Sent, so it is the count and not the text that shows one of them started
    // nothing. The remote job's event is sent first.
    EXPECT_EQ(1u, status.size());
    ASSERT_EQ(1u, toner.size());
    EXPECT_NE(std::string::npos, toner[0].find(";Sent;"));
}

} // namespace
