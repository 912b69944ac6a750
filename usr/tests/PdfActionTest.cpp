// The engine's PDF actions as the user meets them: the action dialog (played
// through the headless windows inside its modal loop), the file dialog and
// message boxes answered by script, the shell's journal, the Simple MAPI
// outbox, and one job converted by the host's Ghostscript.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Base64.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/PathUtil.h"
#include "messages/MessageText.h"
#include "platform/mfc/Wnd.h"
#include "platform/registry/WinReg.h"
#include "platform/shell/CommDlg.h"
#include "platform/shell/ShellApi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Machine.h"
#include "printconfig/QuorvaneCommonText.h"
#include "settings/QuorvaneSettings.h"
#include "testing/GhostscriptSample.h"
#include "testing/LogCapture.h"
#include "usr/MyFileDialog.h"
#include "usr/PDFChooseActionDlg.h"
#include "usr/PPBackProcess.h"
#include "EnginePageTestSupport.h"
#include "GhostscriptFolder.h"
#include "UserAtDialog.h"

using namespace CQuorvaneCommon;

namespace {

namespace fs = std::filesystem;

// The appender is made on first use, attached to these four categories and never deleted, so it
// outlives whatever still logs while the process ends. Its text piles up from test to test, so
// each fixture here clears it at the end of its SetUp.
qvtest::LogCapture& Capture()
{
    static qvtest::LogCapture* capture = [] {
        auto* appender = new qvtest::LogCapture("PdfActionCapture");
        for (const char* category : {"qorlog.Quorvane.QuorvaneUsr.PPBackProcess", "qorlog.Quorvane.Usr.PSConversion",
                                     "qorlog.Quorvane.QuorvaneUsr.PDFChooseActionDlg",
                                     "qorlog.Quorvane.QuorvaneUsr.MyFileDialog"})
            appender->Attach(category);
        return appender;
    }();
    return *capture;
}

// The engine is given Windows paths while std::filesystem works on host paths, so a folder or file
// is translated here before the test touches it directly.
std::string Host(const CString& windowsPath)
{
    return QvHostPath(windowsPath);
}

// pdfinfo's output for the PDF, with the user password when given.
std::string PdfInfo(const std::string& hostPath, const std::string& password = "")
{
    // The single quotes let a name with a space, such as "job 7.pdf", reach pdfinfo as one
    // argument; neither path nor password may hold a single quote itself. Standard error is joined
    // to the output, so a PDF that is refused gives its error text instead of nothing.
    std::string command = "pdfinfo " + (password.empty() ? "" : "-upw '" + password + "' ") + "'" + hostPath + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        // fread adds no terminating zero, so exactly n bytes are appended; a count of 0, at the
        // end of the output or on an error, ends the loop.
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// The value of a "Name:   value" line of pdfinfo, empty without one.
std::string InfoField(const std::string& info, const std::string& name)
{
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + ":", 0) == 0) {
            // The search starts behind the colon. For "Pages:   3" it starts at index 6 and finds
            // the value at 9; a line with nothing but spaces there gives the empty string.
            const size_t value = line.find_first_not_of(' ', name.size() + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    return std::string();
}

BOOL Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id));
}

BOOL Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// What the dialog showed when the user came to it.
struct TShown {
    // Stays false when the step ran without a window or never ran, which tells "no dialog" from a
    // dialog with everything unchecked and disabled.
    bool up = false;
    // A list rather than one id, so a test can also see that no button, or more than one, is
    // checked.
    std::vector<int> checked;   // the action buttons checked
    BOOL encrypt = FALSE;
    std::string password;
    BOOL encryptEnabled = FALSE;
    BOOL passwordEnabled = FALSE;
    BOOL okEnabled = FALSE;
};

// Takes a snapshot without changing the dialog. It has to run from a step inside the modal loop,
// while the controls exist; the copy is what the test examines after the dialog has closed. A null
// window gives the default values.
TShown Look(HWND dialog)
{
    TShown shown;
    if (!dialog)
        return shown;
    shown.up = true;
    for (int id : {IDC_PDF_ACTION_OPEN, IDC_PDF_ACTION_MAIL, IDC_PDF_ACTION_SAVE_AS})
        if (Checked(dialog, id))
            shown.checked.push_back(id);
    shown.encrypt = Checked(dialog, IDC_PDF_ENCRYPT);
    // Holds 127 characters and the terminating zero; a longer password would be cut, so the tests
    // keep theirs short.
    char text[128] = {};
    GetDlgItemTextA(dialog, IDC_PDF_PASSWORD, text, sizeof(text));
    shown.password = text;
    shown.encryptEnabled = Enabled(dialog, IDC_PDF_ENCRYPT);
    shown.passwordEnabled = Enabled(dialog, IDC_PDF_PASSWORD);
    shown.okEnabled = Enabled(dialog, IDOK);
    return shown;
}

// The assertion leaves only this function, so the calling step goes on after a missing dialog. A
// click that does not succeed is reported with the control's id.
void Click(HWND dialog, int id)
{
    ASSERT_NE(nullptr, dialog) << "no dialog is up";
    EXPECT_TRUE(QvUiClick(GetDlgItem(dialog, id))) << id;
}

void SetHKCRValue(const char* path, const char* value)
{
    HKEY key = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL));
    // The NULL value name writes the key's default value, where file classes keep their data. The
    // length counts the terminating zero, as REG_SZ data should.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, NULL, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                            DWORD(std::strlen(value) + 1)));
    RegCloseKey(key);
}

const char kPdf[] = "C:\\Work\\report.pdf";
// Only the header looks like a PDF. The tests that use it copy, open or attach the file unread, so
// the bytes just have to be recognisable afterwards.
const char kPdfBytes[] = "%PDF-1.4 the report as the workstation sent it\n";

// A user with documents and desktop folders, a PDF to act on and the
// Simple MAPI stand-in of the build tree.
class PdfActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The former value is kept before the variable is overwritten, since TearDown has to give
        // it back to the tests that follow in this process.
        if (const char* path = ::getenv("QUORVANE_LIB_PATH"))
            m_libPath = path;
        ::setenv("QUORVANE_LIB_PATH", QV_MAPI32_DIR, 1);
        // The message boxes and log lines are compared with English texts, so the language must
        // not depend on the default.
        ASSERT_TRUE(RegSetHKCUQuorvaneLanguage(LANG_ENGLISH));
        m_profile = GetEnvironmentValue("USERPROFILE");
        m_documents = m_profile + "\\Documents";
        m_desktop = m_profile + "\\Desktop";
        fs::create_directories(Host(m_documents));
        fs::create_directories(Host(m_desktop));
        WriteHost(QvHostPath(kPdf), kPdfBytes);
        // Taking the records also empties them. Boxes and file dialogs left by an earlier test
        // would otherwise be counted in this one.
        QvTakeMessageBoxes();
        QvTakeFileDialogs();
        Capture().Clear();
    }

    void TearDown() override
    {
        m_user.Finish();
        QvTakeMessageBoxes();
        QvTakeFileDialogs();
        // An empty optional means that the variable was not set at all, so it is removed again
        // rather than set to an empty string.
        if (m_libPath)
            ::setenv("QUORVANE_LIB_PATH", m_libPath->c_str(), 1);
        else
            ::unsetenv("QUORVANE_LIB_PATH");
    }

    // The user answers the action dialog with the action button and OK.
    void ChooseAndConfirm(int buttonId)
    {
        // The step is only queued here and runs later, inside the modal loop that DoPDFAction
        // enters, so this must be called before that. The button id is captured by value because
        // this function has returned by then. The look comes before the clicks and so records what
        // the dialog proposed, not what the user chose.
        m_user.Then([this, buttonId](HWND dialog) {
            m_shown = Look(dialog);
            Click(dialog, buttonId);
            Click(dialog, IDOK);
        });
    }

    std::vector<std::string> Outbox()
    {
        std::vector<std::string> mails;
        const std::string folder = Host(m_profile + "\\Mail\\Outbox");
        // Without a mail sent the folder may not exist, which counts as an empty outbox. The
        // directory order is unspecified, so callers should rely on the number of mails or on a
        // single one.
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".eml")
                    mails.push_back(ReadHost(entry.path().string()));
        return mails;
    }

    // Actions are numbered 0 for open, 1 for mail and 2 for save as. The password is enciphered
    // before it is stored, because the engine deciphers what it reads from the setting.
    void StoreChoice(int action, int encrypt, const char* password)
    {
        ASSERT_TRUE(RegSetHKCUQuorvaneUSRPdfAction(action));
        ASSERT_TRUE(RegSetHKCUQuorvaneUSRPDFEncrypt(encrypt));
        CString enciphered;
        ASSERT_TRUE(EncryptToHexText(password, enciphered));
        ASSERT_TRUE(RegSetHKCUQuorvaneUSRPDFPassword(enciphered));
    }

    CString StoredPassword()
    {
        CString password;
        // EXPECT and not ASSERT, because an ASSERT cannot leave a function that returns a value.
        EXPECT_TRUE(DecryptHexText(RegGetHKCUQuorvaneUSRPDFPassword(), password));
        return password;
    }

    std::optional<std::string> m_libPath;
    CString m_profile;
    CString m_documents;
    CString m_desktop;
    CUserAtDialog m_user{IDC_PDF_ACTION_OPEN};
    // Filled by the queued steps, read after DoPDFAction has returned and the windows are gone.
    TShown m_shown;
    CPPBackProcess m_page;
};

// ---- without the dialog: into the default save directory ----

struct DefaultDirectoryCase {
    const char* name;
    const char* setting;
    const char* folderBelowProfile;   // or, when NULL, the folder below
    const char* expanded;
};

class PdfDefaultDirectory : public PdfActionTest, public ::testing::WithParamInterface<DefaultDirectoryCase> {};

TEST_P(PdfDefaultDirectory, SavesWithoutAQuestion)
{
    const DefaultDirectoryCase& c = GetParam();
    // This machine setting is what leads DoPDFAction past the dialog; the user's setting below
    // then names the target directory.
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRUseDefaultSaveDirForPDFPrinters(1));
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPDFDefaultSaveDir(c.setting));
    ::setenv("QV_PDF_EXPORTS", "C:\\Exports", 1);
    // The profile is known only at run time, so a case names just the part below it: "Documents"
    // becomes the profile's Documents folder. The last case has NULL there and gives the whole
    // path, C:\Exports\pdf\2024, expected once QV_PDF_EXPORTS is replaced by C:\Exports.
    const CString folder = c.folderBelowProfile ? m_profile + "\\" + c.folderBelowProfile : CString(c.expanded);
    // The copy does not create a missing target directory, as the next test shows, so it has to
    // exist beforehand.
    fs::create_directories(Host(folder));
    // No dialog is expected. Should one come up, this step cancels it, so the test fails on
    // m_shown.up instead of waiting in the modal loop for an answer.
    m_user.Then([this](HWND dialog) {
        m_shown = Look(dialog);
        if (dialog)
            Click(dialog, IDCANCEL);
    });

    m_page.DoPDFAction(kPdf, 1, NULL, NULL);
    // Settles the queued step before m_shown is read below.
    m_user.Finish();
    ::unsetenv("QV_PDF_EXPORTS");

    EXPECT_FALSE(m_shown.up) << "no question is asked";
    EXPECT_TRUE(QvTakeFileDialogs().empty());
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    EXPECT_EQ(kPdfBytes, ReadHost(Host(folder + "\\report.pdf")));
    EXPECT_EQ(kPdfBytes, ReadHost(QvHostPath(kPdf))) << "the PDF is copied, not moved";
    // The brackets make the whole folder count: a setting logged with its variable unexpanded, or
    // a longer path that merely begins alike, would not match.
    EXPECT_TRUE(Capture().Mentions("[" + std::string(folder) + "]")) << Capture().Text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PdfDefaultDirectory,
    ::testing::Values(DefaultDirectoryCase{"Empty", "", "Documents", NULL},
                      DefaultDirectoryCase{"MyDocumentsAnyCase", "%mYdOcUmEnTs%", "Documents", NULL},
                      DefaultDirectoryCase{"MyDesktopLowerCase", "%mydesktop%", "Desktop", NULL},
                      DefaultDirectoryCase{"VariableAndSubfolder", "%QV_PDF_EXPORTS%\\pdf\\2024", NULL,
                                           "C:\\Exports\\pdf\\2024"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PdfActionTest, FailedCopyIntoTheDefaultDirectoryShowsTheError)
{
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRUseDefaultSaveDirForPDFPrinters(1));
    // This folder is never created, which is what makes the copy fail.
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPDFDefaultSaveDir("C:\\Nowhere"));

    m_page.DoPDFAction(kPdf, 1, NULL, NULL);

    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    // A find result of 0 means that the text begins this way. The reason in parentheses comes
    // after the compared part, so its wording may vary.
    EXPECT_EQ(0u, boxes[0].text.find("Unable to copy file 'C:\\Work\\report.pdf' to 'C:\\Nowhere\\report.pdf' ("))
        << boxes[0].text;
    EXPECT_EQ(std::string(GetMessageText(LANG_ENGLISH, MSG_LEVEL_ERROR, MSG_ERROR)), boxes[0].caption);
    EXPECT_EQ(UINT(MB_ICONERROR), boxes[0].type & MB_ICONERROR);
    EXPECT_FALSE(fs::exists(QvHostPath("C:\\Nowhere")));
}

// ---- with the dialog ----

TEST_F(PdfActionTest, CancelledDialogChangesAndDoesNothing)
{
    StoreChoice(1, 1, "kept secret");
    // The enciphered text is kept as stored, so the later comparison shows that the setting itself
    // was left alone.
    const CString storedPassword = RegGetHKCUQuorvaneUSRPDFPassword();
    const char job[] = "%!PS-Adobe-3.0\n%%Creator: an application\nshowpage\n";
    WriteHost(QvHostPath("C:\\Work\\job 3.ps"), job);
    m_user.Then([this](HWND dialog) {
        m_shown = Look(dialog);
        // The user changes everything, then thinks better of it.
        Click(dialog, IDC_PDF_ACTION_SAVE_AS);
        // The password is typed before the next click on purpose: encryption is stored as on, so
        // that click unticks it, and the field is enabled only while it is ticked.
        EXPECT_TRUE(QvUiType(GetDlgItem(dialog, IDC_PDF_PASSWORD), "another", TRUE));
        Click(dialog, IDC_PDF_ENCRYPT);
        Click(dialog, IDCANCEL);
    });

    CPrintDatasUSR record;
    // An empty PDF name with form 0 and a PostScript path stands for a job still to be converted.
    // The calls with kPdf, 1 and two NULLs hand over a finished PDF instead.
    m_page.DoPDFAction("", 0, "C:\\Work\\job 3.ps", &record);

    ASSERT_TRUE(m_shown.up);
    // The stored action 1 is the mail button, and this look was taken before the user changed
    // anything.
    EXPECT_EQ(std::vector<int>{IDC_PDF_ACTION_MAIL}, m_shown.checked);
    EXPECT_TRUE(m_shown.encrypt);
    EXPECT_TRUE(m_shown.passwordEnabled);
    EXPECT_EQ("kept secret", m_shown.password) << "the stored password is shown deciphered";
    EXPECT_EQ(1, RegGetHKCUQuorvaneUSRPdfAction());
    EXPECT_EQ(1, RegGetHKCUQuorvaneUSRPDFEncrypt());
    EXPECT_STREQ(storedPassword, RegGetHKCUQuorvaneUSRPDFPassword());
    EXPECT_EQ(job, ReadHost(QvHostPath("C:\\Work\\job 3.ps"))) << "nothing is converted";
    EXPECT_FALSE(fs::exists(QvHostPath("C:\\Work\\job 3.pdf")));
    EXPECT_TRUE(Outbox().empty());
    EXPECT_TRUE(QvTakeFileDialogs().empty());
    EXPECT_TRUE(QvReadShellJournal().empty());
    // The log line is written for a confirmed choice only. The spelling is that of the logged text
    // and has to match it.
    EXPECT_FALSE(Capture().Mentions("Action choosen"));
}

TEST_F(PdfActionTest, OpenGoesToTheReaderOfPdfFiles)
{
    // The reader is found in two steps: the extension names a class, and the class holds the open
    // command, in which "%1" stands for the file.
    SetHKCRValue(".pdf", "AcroExch.Document");
    SetHKCRValue("AcroExch.Document\\shell\\open\\command", "\"C:\\Reader\\AcroRd32.exe\" \"%1\"");
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPdfAction(0));
    ChooseAndConfirm(IDC_PDF_ACTION_OPEN);

    m_page.DoPDFAction(kPdf, 1, NULL, NULL);

    EXPECT_EQ(std::vector<int>{IDC_PDF_ACTION_OPEN}, m_shown.checked);
    const std::vector<std::string> journal = QvReadShellJournal();
    ASSERT_EQ(1u, journal.size());
    // The journal separates call, verb and command line by tabs. The path has taken the place of
    // %1 inside the quotes the command already had.
    EXPECT_EQ("ShellExecute\topen\t\"C:\\Reader\\AcroRd32.exe\" \"C:\\Work\\report.pdf\"", journal[0]);
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    EXPECT_TRUE(Capture().Has("Action choosen: 'PDF open'")) << Capture().Text();
}

TEST_F(PdfActionTest, OpenWithoutAReaderShowsTheError)
{
    // No class for .pdf is registered here, so the test relies on the registry not carrying over
    // what the previous test stored.
    ChooseAndConfirm(IDC_PDF_ACTION_OPEN);

    m_page.DoPDFAction(kPdf, 1, NULL, NULL);

    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].text.find("Unable to visualize file 'C:\\Work\\report.pdf' (")) << boxes[0].text;
    EXPECT_EQ(std::string(GetMessageText(LANG_ENGLISH, MSG_LEVEL_ERROR, MSG_ERROR)), boxes[0].caption);
    EXPECT_TRUE(QvReadShellJournal().empty());
}

std::string Base64(const std::string& text)
{
    // Room for the padded text and a terminating zero. Multiplying before dividing keeps the size
    // from falling short: for one byte it is 4 * 3 / 3 + 1 = 5, four characters and the zero.
    std::string out(4 * (text.size() + 2) / 3 + 1, '\0');
    // The encoder returns the length it wrote, and resize cuts the string to it, so no spare zeros
    // spoil the searches in the mail.
    out.resize(Base64Encode(reinterpret_cast<const BYTE*>(text.data()), int(text.size()), out.data()));
    return out;
}

// The compose dialog of the mail program sends by default; the user may
// close it instead, which is no failure.
struct MailCase {
    const char* name;
    int composeReply;   // 0: its default button
    size_t mails;
};

class PdfMail : public PdfActionTest, public ::testing::WithParamInterface<MailCase> {};

TEST_P(PdfMail, HandsThePdfToTheMailProgram)
{
    const MailCase& c = GetParam();
    // The reply has to be scripted before DoPDFAction runs, since the compose dialog comes up
    // within that call. With 0 nothing is scripted and the default button sends the mail.
    if (c.composeReply)
        QvScriptMessageBox(c.composeReply);
    ChooseAndConfirm(IDC_PDF_ACTION_MAIL);

    m_page.DoPDFAction(kPdf, 1, NULL, NULL);

    EXPECT_TRUE(Capture().Has("Action choosen: 'PDF mail to'")) << Capture().Text();
    // Holds for both cases: a user who closes the compose dialog must not leave a MAPI error in
    // the log either.
    EXPECT_FALSE(Capture().Mentions("MAPI")) << Capture().Text();
    EXPECT_EQ(1, RegGetHKCUQuorvaneUSRPdfAction());
    const std::vector<std::string> mails = Outbox();
    // An ASSERT, because mails[0] is read below; the closed case expects none and ends at the
    // return.
    ASSERT_EQ(c.mails, mails.size());
    if (mails.empty())
        return;
    EXPECT_NE(std::string::npos, mails[0].find("Subject: Sending file: 'report.pdf'\r\n")) << mails[0];
    // The body stands encoded in the mail, so its encoded form is searched. Its 39 characters are
    // a multiple of three and give 52 without padding.
    EXPECT_NE(std::string::npos, mails[0].find(Base64("Please find attached file 'report.pdf'."))) << mails[0];
    EXPECT_NE(std::string::npos, mails[0].find("filename=\"report.pdf\"")) << mails[0];
    // The first 40 encoded characters stand for the first 30 bytes of the file. That is enough to
    // recognise it and shorter than the usual 76-character line, so a line break does not disturb
    // the search.
    EXPECT_NE(std::string::npos, mails[0].find(Base64(kPdfBytes).substr(0, 40))) << mails[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, PdfMail,
                         ::testing::Values(MailCase{"Sent", 0, 1}, MailCase{"ClosedByTheUser", IDCANCEL, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PdfActionTest, SecondSaveAsProposesTheFirstOnesDirectory)
{
    // The switch for saving without a question is not set here, so this directory serves only as
    // the first proposal in the save dialog.
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPDFDefaultSaveDir("%MyDesktop%"));
    fs::create_directories(QvHostPath("C:\\Exports\\first"));
    WriteHost(QvHostPath("C:\\Work\\second.pdf"), "%PDF-1.4 second");

    // For each call both answers are queued first, the action dialog's and then the file dialog's,
    // because DoPDFAction shows the two one after the other before it returns.
    ChooseAndConfirm(IDC_PDF_ACTION_SAVE_AS);
    QvScriptFileDialog({"C:\\Exports\\first\\chosen.pdf"});
    m_page.DoPDFAction(kPdf, 1, NULL, NULL);
    ChooseAndConfirm(IDC_PDF_ACTION_SAVE_AS);
    QvScriptFileDialog({"C:\\Exports\\first\\again.pdf"});
    m_page.DoPDFAction("C:\\Work\\second.pdf", 1, NULL, NULL);

    const std::vector<QvFileDialogRecord> dialogs = QvTakeFileDialogs();
    ASSERT_EQ(2u, dialogs.size());
    EXPECT_EQ(std::string(m_desktop + "\\report.pdf"), dialogs[0].proposed);
    // Only the directory is taken over from the first save. The name is that of the PDF now at
    // hand, second.pdf, and not the chosen.pdf typed before.
    EXPECT_EQ("C:\\Exports\\first\\second.pdf", dialogs[1].proposed);
    for (const QvFileDialogRecord& dialog : dialogs) {
        EXPECT_TRUE(dialog.save);
        EXPECT_EQ("PDF files (*.pdf)|*.pdf|All files (*.*)|*.*|", dialog.filter);
        EXPECT_EQ(DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), dialog.flags);
    }
    EXPECT_EQ(kPdfBytes, ReadHost(QvHostPath("C:\\Exports\\first\\chosen.pdf")));
    EXPECT_EQ("%PDF-1.4 second", ReadHost(QvHostPath("C:\\Exports\\first\\again.pdf")));
    EXPECT_TRUE(Capture().Has("file 'C:\\Exports\\first\\again.pdf' saved successfully.")) << Capture().Text();
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    EXPECT_EQ(2, RegGetHKCUQuorvaneUSRPdfAction());
}

TEST_F(PdfActionTest, CancelledSaveDialogSavesNothing)
{
    ChooseAndConfirm(IDC_PDF_ACTION_SAVE_AS);
    // An empty list of paths is the user's Cancel.
    QvScriptFileDialog({});

    m_page.DoPDFAction(kPdf, 1, NULL, NULL);

    // The dialog was shown and recorded even though it was cancelled; without this check the test
    // would also pass if the action had stopped earlier.
    ASSERT_EQ(1u, QvTakeFileDialogs().size());
    // SetUp made this folder empty, so a file in it could only come from this save.
    EXPECT_TRUE(fs::is_empty(Host(m_documents)));
    EXPECT_FALSE(Capture().Mentions("Saving file")) << Capture().Text();
}

TEST_F(PdfActionTest, FileAsItIsIsNeverConvertedNorEncrypted)
{
    // Save as, encryption on and a password: all that a job would need to be encrypted, so a
    // finished PDF that stays unchanged does so because of its form alone.
    StoreChoice(2, 1, "stored one");
    QvScriptFileDialog({"C:\\Exports\\as-is.pdf"});
    fs::create_directories(QvHostPath("C:\\Exports"));
    m_user.Then([this](HWND dialog) {
        m_shown = Look(dialog);
        Click(dialog, IDOK);
    });

    m_page.DoPDFAction(kPdf, 1, NULL, NULL);

    ASSERT_TRUE(m_shown.up);
    EXPECT_FALSE(m_shown.encryptEnabled);
    EXPECT_FALSE(m_shown.passwordEnabled);
    // OK stays enabled because a password is stored. With encryption on and no password it would
    // be disabled even for a finished PDF, as the table of update rules below shows.
    EXPECT_TRUE(m_shown.okEnabled);
    EXPECT_EQ(kPdfBytes, ReadHost(QvHostPath("C:\\Exports\\as-is.pdf")));
    EXPECT_FALSE(Capture().Mentions("Converting file")) << Capture().Text();
    EXPECT_FALSE(Capture().Mentions("stored one")) << Capture().Text();
    // Confirming stores the choice again, so the two disabled controls must hand back their old
    // values instead of clearing the user's settings.
    EXPECT_EQ(1, RegGetHKCUQuorvaneUSRPDFEncrypt());
    EXPECT_STREQ("stored one", StoredPassword());
}

// No button stands for a stored number that is no action, so confirming it
// as it is gives the first action.
TEST_F(PdfActionTest, UnknownStoredActionChecksNoButtonAndConfirmsAsOpen)
{
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPdfAction(7));
    m_user.Then([this](HWND dialog) {
        m_shown = Look(dialog);
        Click(dialog, IDOK);
    });

    m_page.DoPDFAction(kPdf, 1, NULL, NULL);

    ASSERT_TRUE(m_shown.up);
    EXPECT_TRUE(m_shown.checked.empty());
    EXPECT_TRUE(Capture().Has("Action choosen: 'PDF open'")) << Capture().Text();
    // The unknown 7 is replaced by the confirmed 0, so the next dialog has a button to check.
    EXPECT_EQ(0, RegGetHKCUQuorvaneUSRPdfAction());
}

TEST_F(PdfActionTest, WithoutAStoredActionSaveAsIsProposed)
{
    m_user.Then([this](HWND dialog) {
        m_shown = Look(dialog);
        Click(dialog, IDCANCEL);
    });

    m_page.DoPDFAction(kPdf, 1, NULL, NULL);

    EXPECT_EQ(std::vector<int>{IDC_PDF_ACTION_SAVE_AS}, m_shown.checked);
    EXPECT_TRUE(Capture().Mentions("Choose PDF action on server")) << Capture().Text();
}

// The engine page started as the sheet starts it, and a Ghostscript folder
// C:\GS with the agent's converter batch, as the conversion's own tests make it.
class PdfConversionActionTest : public EnginePageTest
{
protected:
    void SetUp() override
    {
        EnginePageTest::SetUp();
        ASSERT_TRUE(RegSetHKCUQuorvaneLanguage(LANG_ENGLISH));
        // A failed ASSERT inside the helper leaves only the helper; this wrapper ends SetUp as
        // well, so the page is not started on a half-made folder.
        ASSERT_NO_FATAL_FAILURE(MakeGhostscriptFolder());
        m_desktop = GetEnvironmentValue("USERPROFILE") + "\\Desktop";
        fs::create_directories(Host(m_desktop));
        StartPage(std::make_unique<CPPBackProcess>());
        QvTakeMessageBoxes();
        QvTakeFileDialogs();
        // Cleared last, so that what starting the page logs is not taken for output of the action.
        Capture().Clear();
    }

    void TearDown() override
    {
        // The user's steps are ended before the base class takes down what they act on.
        m_user.Finish();
        EnginePageTest::TearDown();
    }

    SavedVariables m_saved;
    CString m_desktop;
    CUserAtDialog m_user{IDC_PDF_ACTION_OPEN};
    TShown m_shown;
};

TEST_F(PdfConversionActionTest, ConfirmedChoiceIsStoredAndTheJobConvertedWithThePassword)
{
    const std::string sample = GhostscriptSample("align.ps");
    ASSERT_FALSE(sample.empty()) << "Ghostscript's examples are not installed";
    // The example is copied instead of used in place, because the conversion puts its PDF next to
    // the job. The space in the name also shows that the path survives the way through the
    // converter's command line.
    WriteHost(QvHostPath("C:\\Work\\job 7.ps"), ReadHost(sample));
    // Mail is stored at first, so that the 2 found at the end can only come from this dialog.
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPdfAction(1));
    QvScriptFileDialog({std::string(m_desktop + "\\job 7.pdf")});
    TShown afterEncrypt;
    // Capturing the locals by reference is fine here: the step runs during DoPDFAction, while this
    // function is still active.
    m_user.Then([&](HWND dialog) {
        m_shown = Look(dialog);
        Click(dialog, IDC_PDF_ACTION_SAVE_AS);
        Click(dialog, IDC_PDF_ENCRYPT);
        // A second look between the tick and the typing, the only moment when a password is asked
        // for and missing.
        afterEncrypt = Look(dialog);
        EXPECT_TRUE(QvUiType(GetDlgItem(dialog, IDC_PDF_PASSWORD), "s3cret", TRUE));
        Click(dialog, IDOK);
    });

    CPrintDatasUSR record;
    m_page->DoPDFAction("", 0, "C:\\Work\\job 7.ps", &record);

    EXPECT_TRUE(m_shown.encryptEnabled);
    EXPECT_FALSE(m_shown.passwordEnabled);
    EXPECT_TRUE(afterEncrypt.passwordEnabled);
    EXPECT_FALSE(afterEncrypt.okEnabled) << "no OK while the password asked for is missing";
    EXPECT_EQ(2, RegGetHKCUQuorvaneUSRPdfAction());
    EXPECT_EQ(1, RegGetHKCUQuorvaneUSRPDFEncrypt());
    const CString stored = RegGetHKCUQuorvaneUSRPDFPassword();
    // The prefix marks an enciphered value, and 0 means that the stored text begins with it.
    EXPECT_EQ(0, stored.Find("{CRYPTED_VALUE}")) << (LPCTSTR)stored;
    CString deciphered;
    EXPECT_TRUE(DecryptHexText(stored, deciphered));
    EXPECT_STREQ("s3cret", deciphered);
    EXPECT_FALSE(Capture().Mentions("s3cret")) << "the password never reaches a log";

    const std::string saved = Host(m_desktop + "\\job 7.pdf");
    ASSERT_TRUE(fs::exists(saved)) << Capture().Text();
    EXPECT_FALSE(fs::exists(QvHostPath("C:\\Work\\job 7.pdf"))) << "the conversion's own PDF goes once saved";
    // Without the password pdfinfo prints an error and no page count, so a missing "Pages:" shows
    // that the file stayed closed.
    EXPECT_EQ(std::string::npos, PdfInfo(saved).find("Pages:")) << "the PDF opens with its password only";
    const std::string info = PdfInfo(saved, "s3cret");
    // Only the beginning is compared, since pdfinfo goes on with the permissions after "yes".
    EXPECT_EQ(0u, InfoField(info, "Encrypted").find("yes")) << info;
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
}

// ---- the dialog itself ----

// What the dialog enables for the form, the stored choice and what the user
// then does.
struct UpdateRuleCase {
    const char* name;
    // 0 is a job still to be converted, 1 a PDF passed on as it is.
    int form;
    int encrypt;
    const char* password;
    std::function<void(HWND)> act;   // the user's doing, or nothing
    BOOL encryptEnabled;
    BOOL passwordEnabled;
    BOOL okEnabled;
};

class PdfDialogUpdateRule : public ::testing::TestWithParam<UpdateRuleCase> {};

TEST_P(PdfDialogUpdateRule, EnablesWhatTheChoiceAllows)
{
    const UpdateRuleCase& c = GetParam();
    CUserAtDialog user(IDC_PDF_ACTION_OPEN);
    CPDFChooseActionDlg dialog;
    // The members are set before DoModal, which fills the controls from them when the window is
    // created.
    dialog.m_form = c.form;
    dialog.m_encrypt = c.encrypt;
    dialog.m_password = c.password;
    TShown shown;
    DWORD passwordStyle = 0;
    user.Then([&](HWND window) {
        // The user's doing comes before the look, so the snapshot shows the rules applied after
        // it. A case with nullptr leaves the dialog as it opened.
        if (c.act)
            c.act(window);
        shown = Look(window);
        passwordStyle = DWORD(GetWindowLongPtrA(GetDlgItem(window, IDC_PDF_PASSWORD), GWL_STYLE));
        // Cancel, because OK is disabled in some of the cases and could not close the dialog
        // there.
        Click(window, IDCANCEL);
    });

    EXPECT_EQ(IDCANCEL, dialog.DoModal());

    ASSERT_TRUE(shown.up);
    EXPECT_EQ(c.encryptEnabled, shown.encryptEnabled);
    EXPECT_EQ(c.passwordEnabled, shown.passwordEnabled);
    EXPECT_EQ(c.okEnabled, shown.okEnabled);
    EXPECT_TRUE(passwordStyle & ES_PASSWORD) << "the password is masked";
}

// The click toggles: it ticks the box in a case that starts with 0 and unticks it in one that
// starts with 1.
void ClickEncrypt(HWND dialog)
{
    Click(dialog, IDC_PDF_ENCRYPT);
}

// Three rules give the expected columns. Encryption can be ticked only for form 0. The password
// can be typed only for form 0 with encryption ticked. OK is disabled whenever encryption is
// ticked and the password is empty, whatever the form: 1, 1 and "" give FALSE three times.
// "PasswordErased" starts with the two letters "pw" and types two backspaces, which brings it to
// the same state as no password at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, PdfDialogUpdateRule,
    ::testing::Values(
        UpdateRuleCase{"JobPlain", 0, 0, "", nullptr, TRUE, FALSE, TRUE},
        UpdateRuleCase{"JobEncryptedWithoutPassword", 0, 1, "", nullptr, TRUE, TRUE, FALSE},
        UpdateRuleCase{"JobEncryptedWithPassword", 0, 1, "pw", nullptr, TRUE, TRUE, TRUE},
        UpdateRuleCase{"EncryptTickedByTheUser", 0, 0, "", ClickEncrypt, TRUE, TRUE, FALSE},
        UpdateRuleCase{"PasswordTyped", 0, 0, "",
                       [](HWND dialog) {
                           // The tick comes first, because the password field is disabled without
                           // it.
                           ClickEncrypt(dialog);
                           QvUiType(GetDlgItem(dialog, IDC_PDF_PASSWORD), "x", TRUE);
                       },
                       TRUE, TRUE, TRUE},
        UpdateRuleCase{"PasswordErased", 0, 1, "pw",
                       [](HWND dialog) { QvUiType(GetDlgItem(dialog, IDC_PDF_PASSWORD), "\b\b", FALSE); }, TRUE,
                       TRUE, FALSE},
        UpdateRuleCase{"EncryptUnticked", 0, 1, "", ClickEncrypt, TRUE, FALSE, TRUE},
        UpdateRuleCase{"PdfPlain", 1, 0, "", nullptr, FALSE, FALSE, TRUE},
        UpdateRuleCase{"PdfEncryptedWithoutPassword", 1, 1, "", nullptr, FALSE, FALSE, FALSE},
        UpdateRuleCase{"PdfEncryptedWithPassword", 1, 1, "pw", nullptr, FALSE, FALSE, TRUE}),
    [](const auto& info) { return std::string(info.param.name); });

// Each action checks its one button and comes back from OK; 3 has none.
struct ActionCase {
    int action;
    int checkedId;   // 0: none
    // What m_action holds after OK. It is read back from the buttons, so with none checked the 3
    // comes back as 0.
    int confirmed;
};

class PdfDialogActions : public ::testing::TestWithParam<ActionCase> {};

TEST_P(PdfDialogActions, CheckTheButtonAndComeBack)
{
    const ActionCase& c = GetParam();
    CUserAtDialog user(IDC_PDF_ACTION_OPEN);
    CPDFChooseActionDlg dialog;
    // French, so that the caption compared below shows that the dialog follows m_language and not
    // some default language.
    dialog.m_language = LANG_FRENCH;
    dialog.m_action = c.action;
    TShown shown;
    std::string caption;
    user.Then([&](HWND window) {
        shown = Look(window);
        char text[128] = {};
        GetWindowTextA(window, text, sizeof(text));
        caption = text;
        Click(window, IDOK);
    });

    EXPECT_EQ(IDOK, dialog.DoModal());

    EXPECT_EQ(c.checkedId ? std::vector<int>{c.checkedId} : std::vector<int>{}, shown.checked);
    EXPECT_EQ(c.confirmed, dialog.m_action);
    EXPECT_EQ(std::string(GetMessageText(LANG_FRENCH, MSG_LEVEL_NONE, MSG_USR_QUORVANE_CHOOSE_ACTION)), caption);
}

INSTANTIATE_TEST_SUITE_P(Cases, PdfDialogActions,
                         ::testing::Values(ActionCase{0, IDC_PDF_ACTION_OPEN, 0}, ActionCase{1, IDC_PDF_ACTION_MAIL, 1},
                                           ActionCase{2, IDC_PDF_ACTION_SAVE_AS, 2}, ActionCase{3, 0, 0}));

TEST(PdfDialog, NeitherEnterNorAnOkCommandConfirmsAMissingPassword)
{
    CUserAtDialog user(IDC_PDF_ACTION_OPEN);
    CPDFChooseActionDlg dialog;
    // Encryption without a password is the state in which OK is disabled.
    dialog.m_encrypt = 1;
    user.Then([&](HWND window) {
        // The dialog manager turns Enter into a command of the default button, so the key is
        // passed through IsDialogMessage as a message loop would do. The lParam of 1 is the repeat
        // count.
        MSG enter{GetFocus(), WM_KEYDOWN, VK_RETURN, 1, 0, POINT{0, 0}};
        IsDialogMessageA(window, &enter);
        // Sent straight to the dialog, this command does not pass through the disabled button, so
        // the dialog's own handler has to refuse it.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Runs only while the dialog is still up.
        user.Then([](HWND still) { Click(still, IDCANCEL); });
    });

    // Had either attempt been accepted, the result would be IDOK.
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
}

// ---- the file dialog ----

TEST(MyFileDialog, KeepsTheBufferLimits)
{
    // 3 + 300 + 4 = 307 characters, well above the 260 of MAX_PATH.
    const std::string longName = "C:\\" + std::string(300, 'n') + ".pdf";
    CMyFileDialog tooLong(nullptr, FALSE, "PDF files (*.pdf)|*.pdf||", "*.pdf", longName.c_str(), OFN_HIDEREADONLY);
    // There is no fixture here, so records left by earlier tests are dropped before the dialogs
    // are counted.
    QvTakeFileDialogs();
    // Its default answer is the proposed name, which leaves no room for the
    // terminating zero.
    EXPECT_EQ(0, tooLong.DoModal());
    std::vector<QvFileDialogRecord> dialogs = QvTakeFileDialogs();
    ASSERT_EQ(1u, dialogs.size());
    // 259 characters and the terminating zero fill a buffer of 260 exactly.
    EXPECT_EQ(longName.substr(0, 259), dialogs[0].proposed);
    // Of the double bar that ends the filter list the record keeps one.
    EXPECT_EQ("PDF files (*.pdf)|*.pdf|", dialogs[0].filter);

    CMyFileDialog open(nullptr, TRUE, "All files (*.*)|*.*||", NULL, "", OFN_FILEMUSTEXIST);
    // The file has to exist, as OFN_FILEMUSTEXIST asks of the name the user picks.
    WriteHost(QvHostPath("C:\\In\\a rather long file name.pdf"), "x");
    QvScriptFileDialog({"C:\\In\\a rather long file name.pdf"});
    EXPECT_NE(0, open.DoModal());
    EXPECT_STREQ("C:\\In\\a rather long file name.pdf", open.GetPathName());
    EXPECT_STREQ("a rather long file name.pdf", open.GetFileName());
    dialogs = QvTakeFileDialogs();
    ASSERT_EQ(1u, dialogs.size());
    EXPECT_FALSE(dialogs[0].save);
}

} // namespace
