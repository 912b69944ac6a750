// A GDI program's jobs on a printer of the package's 32-bit driver that ask
// the user something while they print: the account id, the job's summary,
// the fax's recipient, the output file's name, the turn of the sheets of a
// booklet printed two-sided by hand. Each dialog is answered by the user's
// steps; what it put into the job's DEVMODE is read back from the job the
// rendering module wrote, and a job the user cancelled is no job at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "ManualDuplexShown.h"
#include "ModalAnswer.h"
#include "platform/gdi/WinGdi.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "testing/DriverPackage.h"
#include "testing/WaitFor.h"
#include "ui/AccountTracking.h"
#include "ui/ConfigSummary.h"
#include "ui/FaxDialog.h"
#include "ui/FileDialog.h"
#include "ui/ManualDuplex.h"
#include "ui/OutputDestination.h"
#include "ui/PsDevMode.h"

namespace {

// Two-sided printing by hand, and the picture module of a model.
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Print Time"
*LanguageLevel: "3"
*KWFileBitmapID: "1"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*OpenUI *Duplex/Two-Sided: PickOne
*DefaultDuplex: None
*Duplex None/Off: ""
*Duplex DuplexNoTumble/Long Edge: ""
*CloseUI: *Duplex
*KWManualDuplexFront: "(front) print"
*KWManualDuplexBack: "(back) print"
)";

const char kPrinter[] = "Hallvik Print Time";
const char kPort[] = "C:\\printtime\\port.ps";
const char kNamedFile[] = "C:\\printtime\\named.prn";
const int kPages = 2;
const DWORD kFileDestination = 4;
const WORD kBooklet = 3;

// What the user gives the dialogs.
const char kAccountId[] = "20261220";
const char kRecipient[] = "Ada Lovelace";
const char kFaxNumber[] = "0123 456 W";
const char kSender[] = "Print room";
const char16_t kSummaryEvent[] = u"HLV_EVNT_BGP_WORKAROUND";
// The first picture of model 01's animation for the printer's notice.
const int kModelFirstPicture = 101;

// The dialogs a job may show.
enum class TDialog { Account, Summary, Fax, File, ManualDuplex };

// The user's answer to one dialog: go on with the job, or cancel it.
struct TAnswer {
    TDialog dialog;
    bool cancel = false;
};

struct TDialogKind {
    TDialog dialog;
    const char* name;          // as the case's record names it
    int mark;                  // a control only this dialog has
    void (*answer)(HWND dialog, bool cancel);
};

void AnswerAccount(HWND dialog, bool cancel)
{
    if (!cancel) {
        EXPECT_TRUE(QvUserType(GetDlgItem(dialog, IDC_ACCOUNT_ID), kAccountId));
    }
    EXPECT_TRUE(QvUiClick(GetDlgItem(dialog, cancel ? IDC_ACCOUNT_CANCEL_JOB : IDC_ACCOUNT_PRINT)));
}

// The printer picture paints for the summary while its event is there.
void AnswerSummary(HWND dialog, bool cancel)
{
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, kSummaryEvent);
    EXPECT_NE(nullptr, event) << "the summary's event while it is open";
    if (event)
        CloseHandle(event);
    EXPECT_TRUE(QvUiClick(GetDlgItem(dialog, cancel ? IDC_SUMMARY_CANCEL_JOB : IDC_SUMMARY_PRINT)));
}

void AnswerFax(HWND dialog, bool cancel)
{
    if (!cancel) {
        EXPECT_TRUE(QvUserType(GetDlgItem(dialog, IDC_FAX_RECIPIENT), kRecipient));
        EXPECT_TRUE(QvUserType(GetDlgItem(dialog, IDC_FAX_NUMBER), kFaxNumber));
        EXPECT_TRUE(QvUserType(GetDlgItem(dialog, IDC_FAX_SENDER), kSender));
    }
    EXPECT_TRUE(QvUiClick(GetDlgItem(dialog, cancel ? IDC_FAX_CANCEL_JOB : IDC_FAX_SEND)));
}

void AnswerFile(HWND dialog, bool cancel)
{
    if (!cancel) {
        EXPECT_TRUE(QvUserType(GetDlgItem(dialog, IDC_OUTPUT_FILE_NAME), kNamedFile));
    }
    EXPECT_TRUE(QvUiClick(GetDlgItem(dialog, cancel ? IDCANCEL : IDOK)));
}

// The instructions play the model's pictures for the printer's notice: its
// first frame is up, its line highlighted.
void AnswerManualDuplex(HWND dialog, bool)
{
    EXPECT_EQ(kModelFirstPicture, ShownPicture(dialog));
    EXPECT_EQ(0, HighlightedLine(dialog));
    EXPECT_TRUE(QvUiClick(GetDlgItem(dialog, MANUAL_DUPLEX_CLOSE)));
}

const TDialogKind kDialogs[] = {
    {TDialog::Account, "account", IDC_ACCOUNT_ID, &AnswerAccount},
    {TDialog::Summary, "summary", IDC_SUMMARY_SWITCH, &AnswerSummary},
    {TDialog::Fax, "fax", IDC_FAX_NUMBER, &AnswerFax},
    {TDialog::File, "file", IDC_OUTPUT_FILE_NAME, &AnswerFile},
    {TDialog::ManualDuplex, "manual duplex", MANUAL_DUPLEX_CLOSE, &AnswerManualDuplex},
};

const TDialogKind* KindOfWindow(HWND dialog)
{
    for (const TDialogKind& kind : kDialogs)
        if (GetDlgItem(dialog, kind.mark))
            return &kind;
    return nullptr;
}

// Where the job's bytes are read: the spool file of the job the paused
// printer holds, or, with the printer running, the file the job lands in.
enum class TLands { Held, Port, NamedFile };

struct TJobCase {
    const char* label;
    void (*prepare)(PSDEVMODE&);
    DWORD summary = 0;                       // the user's "EnableSummary"
    std::vector<TAnswer> answers = {};
    std::vector<std::string> seen = {};      // "<when>: <dialog>", in order
    TLands lands = TLands::Held;
};

// What the rendering module's job says its DEVMODE asked for: nothing when
// it asked for neither.
struct TJobSettings {
    std::string account;
    std::vector<BYTE> fax;
};

TJobSettings SettingsOf(const std::string& job)
{
    TJobSettings settings;
    std::istringstream lines(job);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("%ZozadevAccount: ", 0) == 0)
            settings.account = line.substr(17);
        if (line.rfind("%ZozadevFax: ", 0) != 0)
            continue;
        for (size_t at = 13; at + 1 < line.size(); at += 2)
            settings.fax.push_back(BYTE(std::stoi(line.substr(at, 2), nullptr, 16)));
    }
    return settings;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PrintTimeRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_package = std::make_unique<DriverPackage>("KQDRVP1.PPD", kPpd);
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        ASSERT_NO_FATAL_FAILURE(AddPrinterOnLocalPort(kPrinter, kPort, &m_printer));
        std::filesystem::create_directories(QvHostPath("C:\\printtime"));
        ASSERT_TRUE(DriverPackage::PlaceEdfUtility());
        DriverPackage::SetEdfScript("take");
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        if (m_printer)
            ClosePrinter(m_printer);
        QvTakeMessageBoxes();
        DriverPackage::TakeEdfJournal();
        m_package.reset();
    }

    std::vector<BYTE> DefaultDevMode() const
    {
        std::u16string name(kPrinter, kPrinter + std::strlen(kPrinter));
        std::vector<BYTE> bytes(sizeof(PSDEVMODE));
        EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, m_printer, name.data(),
                                            reinterpret_cast<DEVMODEW*>(bytes.data()), nullptr, DM_OUT_BUFFER));
        return bytes;
    }

    void SetSummarySwitch(DWORD on) const
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER,
                                                 (std::string("Software\\Hallvik\\Printers\\") + kPrinter).c_str(), 0,
                                                 nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        RegSetValueExA(key, "EnableSummary", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
        RegCloseKey(key);
    }

    std::vector<DWORD> Jobs() const
    {
        DWORD needed = 0, count = 0;
        JOB_INFO_1A jobs[16] = {};
        std::vector<DWORD> ids;
        if (EnumJobsA(m_printer, 0, 16, 1, reinterpret_cast<LPBYTE>(jobs), sizeof(jobs), &needed, &count))
            for (DWORD i = 0; i < count; ++i)
                ids.push_back(jobs[i].JobId);
        return ids;
    }

    // The dialog on top gets the user's answer for its kind; one already
    // answered is waited out, one the user has no answer for is cancelled,
    // so that no case waits on it.
    void Meet()
    {
        const HWND dialog = CModalAnswer::TopDialog();
        if (!dialog)
            return;
        if (std::find(m_answered.begin(), m_answered.end(), dialog) != m_answered.end()) {
            if (++m_waits < 1000)
                m_answer->Post([this] { Meet(); });
            return;
        }
        m_answered.push_back(dialog);
        const TDialogKind* kind = KindOfWindow(dialog);
        if (!kind) {
            char title[128] = {};
            GetWindowTextA(dialog, title, sizeof(title));
            m_seen.push_back(m_when + ": " + title);
            EndDialog(dialog, IDCANCEL);
            return;
        }
        m_seen.push_back(m_when + ": " + kind->name);
        const auto answer = std::find_if(m_pending.begin(), m_pending.end(),
                                         [&](const TAnswer& a) { return a.dialog == kind->dialog; });
        const bool cancel = answer == m_pending.end() || answer->cancel;
        if (answer != m_pending.end())
            m_pending.erase(answer);
        kind->answer(dialog, cancel);
        m_answer->Post([this] { Meet(); });
    }
    // The boxes of the call, recorded at that moment of the job.
    void NoteBoxes()
    {
        for (const QvMessageBoxRecord& box : QvTakeMessageBoxes())
            m_seen.push_back(m_when + ": box " + box.caption + ": " + box.text);
    }
    // The user's answers, given as each dialog comes up.
    void Arm(const std::vector<TAnswer>& answers)
    {
        m_pending = answers;
        m_answered.clear();
        m_seen.clear();
        m_waits = 0;
    }
    // The dialogs of the program's next call meet the user.
    void During(const char* when)
    {
        m_when = when;
        m_answer->Post([this] { Meet(); });
    }

    // The program's document of kPages pages with the DEVMODE, the user
    // answering each dialog of each call; the job's id, 0 when none started.
    DWORD Print(const std::vector<BYTE>& devMode)
    {
        std::u16string device(kPrinter, kPrinter + std::strlen(kPrinter));
        HDC dc = CreateDCW(u"WINSPOOL", device.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devMode.data()));
        EXPECT_NE(nullptr, dc) << GetLastError();
        if (!dc)
            return 0;
        DOCINFOW doc = {sizeof(DOCINFOW), u"Print time", nullptr, nullptr, 0};
        During("start");
        const int job = StartDocW(dc, &doc);
        NoteBoxes();
        for (int page = 1; job > 0 && page <= kPages; ++page) {
            During(page == 1 ? "first page" : "later page");
            StartPage(dc);
            NoteBoxes();
            const std::string body = "Page " + std::to_string(page);
            TextOutA(dc, 100, 100, body.c_str(), int(body.size()));
            EndPage(dc);
        }
        During("end");
        if (job > 0)
            EndDoc(dc);
        NoteBoxes();
        DeleteDC(dc);
        return job > 0 ? DWORD(job) : 0;
    }

    std::unique_ptr<DriverPackage> m_package;
    HANDLE m_printer = nullptr;
    std::vector<TAnswer> m_pending;
    std::vector<HWND> m_answered;
    std::vector<std::string> m_seen;
    std::string m_when;
    int m_waits = 0;
    // Last: the steps it still holds find the case whole.
    std::unique_ptr<CModalAnswer> m_answer = std::make_unique<CModalAnswer>();
};

std::string SpoolFile(DWORD job)
{
    char name[16];
    std::snprintf(name, sizeof(name), "/%05u.SPL", unsigned(job));
    return QvHostPath("C:\\Windows\\System32\\spool\\PRINTERS") + name;
}

// Whether the user went on in the dialog of the kind.
bool Accepted(const TJobCase& c, TDialog dialog)
{
    for (const TAnswer& answer : c.answers)
        if (answer.dialog == dialog)
            return !answer.cancel;
    return false;
}

// The driver's modules and the summary's event a job left behind it.
std::vector<std::string> LeftBehind()
{
    std::vector<std::string> left;
    if (DriverPackage::Loaded())
        left.push_back("KQDRVUI");
    if (GetModuleHandleA(DriverPackage::kRenderModule))
        left.push_back("ZOZADEV");
    for (const std::string& picture : DriverPackage::PictureModules())
        if (QvIsDataFileLoaded(picture.c_str()))
            left.push_back(picture);
    if (HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, kSummaryEvent)) {
        CloseHandle(event);
        left.push_back("the summary's event");
    }
    return left;
}

// The fax block's texts: wide, each in its own field.
const size_t kFaxRecipient = 0;
const size_t kFaxNumberAt = 62;
const size_t kFaxSender = 184;

std::string FaxText(const std::vector<BYTE>& block, size_t offset, size_t chars)
{
    std::string text;
    for (size_t at = offset; at + 1 < block.size() && at < offset + 2 * chars; at += 2) {
        const char16_t c = char16_t(block[at] | (block[at + 1] << 8));
        if (!c)
            break;
        text += c < 0x80 ? char(c) : '?';
    }
    return text;
}

bool Ended(const std::string& job)
{
    return job.find("%%EOF") != std::string::npos;
}

void ToUnnamedFile(PSDEVMODE& devMode)
{
    devMode.optionFlags = (devMode.optionFlags & ~PSDM_OUTPUT_MASK) | kFileDestination;
    std::memset(devMode.outputTo, 0, sizeof(devMode.outputTo));
}

TEST_F(PrintTimeRoad, TheDialogsOfAJobComeInTheirOrderAndWhatTheyAnswerReachesTheJob)
{
    const TJobCase cases[] = {
        {.label = "account tracking",
         .prepare = [](PSDEVMODE& d) { d.acctTrack = 1; },
         .answers = {{TDialog::Account}},
         .seen = {"first page: account"}},
        {.label = "account tracking cancelled",
         .prepare = [](PSDEVMODE& d) { d.acctTrack = 1; },
         .answers = {{TDialog::Account, true}},
         .seen = {"first page: account"}},
        {.label = "the summary after the account",
         .prepare = [](PSDEVMODE& d) { d.acctTrack = 1; },
         .summary = 1,
         .answers = {{TDialog::Account}, {TDialog::Summary}},
         .seen = {"first page: account", "first page: summary"}},
        {.label = "the summary cancelled",
         .prepare = [](PSDEVMODE&) {},
         .summary = 1,
         .answers = {{TDialog::Summary, true}},
         .seen = {"first page: summary"}},
        {.label = "a fax after the account, never its summary",
         .prepare = [](PSDEVMODE& d) { d.acctTrack = 1; d.optionFlags = (d.optionFlags & ~PSDM_OUTPUT_MASK) | OUTPUT_FAX; },
         .summary = 1,
         .answers = {{TDialog::Account}, {TDialog::Fax}},
         .seen = {"first page: account", "first page: fax"}},
        {.label = "a fax cancelled",
         .prepare = [](PSDEVMODE& d) { d.optionFlags = (d.optionFlags & ~PSDM_OUTPUT_MASK) | OUTPUT_FAX; },
         .answers = {{TDialog::Fax, true}},
         .seen = {"first page: fax"}},
        {.label = "to a file not named yet",
         .prepare = &ToUnnamedFile,
         .answers = {{TDialog::File}},
         .seen = {"start: file"},
         .lands = TLands::NamedFile},
        {.label = "to a file, its name not given",
         .prepare = &ToUnnamedFile,
         .answers = {{TDialog::File, true}},
         .seen = {"start: file"}},
        {.label = "a booklet two-sided by hand",
         .prepare =
             [](PSDEVMODE& d) {
                 d.pageLayout = kBooklet;
                 d.dm.dmDuplex = DMDUP_VERTICAL;
                 d.dm.dmFields |= DM_DUPLEX;
             },
         .answers = {{TDialog::ManualDuplex}},
         .seen = {"end: manual duplex"},
         .lands = TLands::Port},
    };
    for (const TJobCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetSummarySwitch(c.summary);
        std::vector<BYTE> devMode = DefaultDevMode();
        c.prepare(*reinterpret_cast<PSDEVMODE*>(devMode.data()));
        const bool held = c.lands == TLands::Held;
        ASSERT_TRUE(SetPrinterA(m_printer, 0, nullptr, held ? PRINTER_CONTROL_PAUSE : PRINTER_CONTROL_RESUME));
        std::filesystem::remove(QvHostPath(kPort));
        std::filesystem::remove(QvHostPath(kNamedFile));
        Arm(c.answers);
        const DWORD job = Print(devMode);
        EXPECT_EQ(c.seen, m_seen);
        EXPECT_EQ(std::vector<std::string>{}, LeftBehind());
        bool cancelled = false;
        for (const TAnswer& answer : c.answers)
            cancelled = cancelled || answer.cancel;
        if (cancelled) {
            EXPECT_TRUE(Jobs().empty()) << "the cancelled job was dropped";
            continue;
        }
        ASSERT_NE(0u, job);
        std::string printed;
        if (held) {
            EXPECT_EQ(std::vector<DWORD>{job}, Jobs());
            printed = ReadAll(SpoolFile(job));
            EXPECT_TRUE(SetJobA(m_printer, job, 0, nullptr, JOB_CONTROL_DELETE));
            EXPECT_TRUE(qvtest::WaitFor([&] { return Jobs().empty(); }));
        } else {
            const std::string where = c.lands == TLands::Port ? QvHostPath(kPort) : QvHostPath(kNamedFile);
            EXPECT_TRUE(qvtest::WaitFor([&] {
                printed = ReadAll(where);
                return Jobs().empty() && Ended(printed);
            })) << where;
        }
        EXPECT_TRUE(Ended(printed)) << printed.substr(0, 400);
        const TJobSettings settings = SettingsOf(printed);
        EXPECT_EQ(Accepted(c, TDialog::Account) ? kAccountId : "", settings.account);
        const bool fax = Accepted(c, TDialog::Fax);
        EXPECT_EQ(fax ? kRecipient : "", FaxText(settings.fax, kFaxRecipient, 31));
        EXPECT_EQ(fax ? kFaxNumber : "", FaxText(settings.fax, kFaxNumberAt, 61));
        EXPECT_EQ(fax ? kSender : "", FaxText(settings.fax, kFaxSender, 21));
    }
}

} // namespace
