// The output file dialog over a job's DEVMODE: its title by the file kind
// the destination list chose, OK only with a name, a name no longer than
// the DEVMODE keeps, and the module's prompt answering 1 for OK and 0 for
// Cancel with the foreground window as the owner.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "AttachedPackage.h"
#include "ModalAnswer.h"
#include "platform/gdi/Snapshot.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/DocumentData.h"
#include "ui/FileDialog.h"
#include "ui/ModuleInit.h"
#include "ui/PsDevMode.h"

namespace {

// Runs the output file dialog modally, plays the user from inside its loop and examines the
// DEVMODE it leaves behind. SetStored prepares the name and the destination's position, and Stored
// reads the name back. The fixture's Run arms the answer before it opens the dialog, because the
// call returns only once that answer has closed it. FIELD_UNITS counts the characters of the name
// field with its terminator, so the longest name kept is FIELD_UNITS - 1.
enum : DWORD { FIELD_UNITS = sizeof(PSDEVMODE::outputTo) / sizeof(WCHAR) };

// A name of FIELD_UNITS characters fills the field and leaves no terminator, which one of the
// cases wants; a shorter one is ended by the zeros written first.
void SetStored(PSDEVMODE& devMode, const std::u16string& name, DWORD position)
{
    std::memset(devMode.outputTo, 0, sizeof(devMode.outputTo));
    std::memcpy(devMode.outputTo, name.data(), std::min<size_t>(name.size(), FIELD_UNITS) * sizeof(WCHAR));
    // The position, which decides the dialog's title, is kept in these reserved bytes.
    std::memcpy(devMode.reserved736, &position, sizeof(position));
}

// Scans for the terminator, so the field must have one; do not call it on a field filled to its
// last character.
std::u16string Stored(const PSDEVMODE& devMode)
{
    return std::u16string(reinterpret_cast<const char16_t*>(devMode.outputTo),
                          std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(devMode.outputTo)));
}

std::string Text(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

HWND NameEdit(HWND dialog)
{
    return GetDlgItem(dialog, IDC_OUTPUT_FILE_NAME);
}

bool OkEnabled(HWND dialog)
{
    return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
}

class OutputFileDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.AttachModule(m_package));
        // Created without WS_VISIBLE; it serves only as an owner for the dialog.
        m_owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_owner);
        m_devMode = std::make_unique<DOCUMENTDATA>();
        // Discards boxes recorded earlier, so that the tests' checks for none count only their
        // own.
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp fails, possibly before the window was made.
        if (m_owner)
            DestroyWindow(m_owner);
        m_attached.Release();
    }

    // The dialog run modally over the DEVMODE: meet acts as the user from
    // inside its loop. Whether it was met there, and the result.
    INT_PTR Run(const std::function<void(HWND)>& meet, bool* met)
    {
        *met = false;
        // The lambda refers to the caller's objects, which live on because the dialog ends before
        // Run returns. The flag tells a dialog that was never met from one that was merely
        // cancelled.
        m_answer.Arm([&](HWND dialog) {
            *met = true;
            meet(dialog);
        });
        return DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_OUTPUT_FILE), m_owner, fnFileDlg,
                               reinterpret_cast<LPARAM>(&DevMode()));
    }

    PSDEVMODE& DevMode() { return m_devMode->devMode; }

    DriverPackage m_package{"KQDRVPF.PPD", "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Output File\"\n"};
    // Declared after the package and so destroyed before it.
    AttachedPackage m_attached;
    HWND m_owner = nullptr;
    std::unique_ptr<DOCUMENTDATA> m_devMode;
    CModalAnswer m_answer;
};

TEST_F(OutputFileDialog, OpensWithTheTitleOfTheFileKindAndTheStoredNameSelected)
{
    // One character more than the field can keep with a terminator.
    const std::u16string full(FIELD_UNITS, u'f');
    struct TOpenCase {
        const char* label;
        DWORD position;
        std::u16string stored;
        const char* title;
        std::string shown;
        const char* gallery = nullptr;
    };
    // Positions 2 and 3 bring titles of their own; 0, 1 and 4 all show the template's "Print to
    // file".
    const TOpenCase cases[] = {
        {"the printer's position keeps the template's title", 0, u"", "Print to file", ""},
        {"the first file kind", 1, u"C:\\jobs\\out.prn", "Print to file", "C:\\jobs\\out.prn"},
        {"the second file kind", 2, u"C:\\jobs\\out.eps", "Print to an Encapsulated PostScript file",
         "C:\\jobs\\out.eps", "output-file.png"},
        {"the third file kind", 3, u"", "Print to an archive file", ""},
        {"the overlay kind", 4, u"C:\\~OVR0001.TMP", "Print to file", "C:\\~OVR0001.TMP"},
        {"a field without its terminator shows what it keeps", 1, full, "Print to file",
         std::string(FIELD_UNITS - 1, 'f')},
    };
    for (const TOpenCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetStored(DevMode(), c.stored, c.position);
        const PSDEVMODE before = DevMode();
        bool met = false;
        const INT_PTR result = Run(
            [&](HWND dialog) {
                HWND edit = NameEdit(dialog);
                EXPECT_EQ(c.title, Text(dialog));
                EXPECT_EQ(c.shown, Text(edit));
                EXPECT_EQ(!c.shown.empty(), OkEnabled(dialog));
                EXPECT_EQ(edit, GetFocus());
                // Both start with values that no case expects together, so a message that went
                // unanswered would fail the check even for an empty name.
                DWORD start = 1, end = 0;
                SendMessageA(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
                EXPECT_EQ(0u, start);
                EXPECT_EQ(DWORD(c.shown.size()), end) << "the stored name selected whole";
                // Leaves room for the terminator in the DEVMODE's field.
                EXPECT_EQ(LRESULT(FIELD_UNITS - 1), SendMessageA(edit, EM_GETLIMITTEXT, 0, 0));
                if (c.gallery) {
                    std::filesystem::create_directories(QV_GALLERY_DIR);
                    std::string error;
                    EXPECT_TRUE(QvSnapshotWindow(dialog, std::string(QV_GALLERY_DIR) + "/" + c.gallery, error))
                        << error;
                }
                // Closes the dialog; without it the modal call would not return.
                QvUiClick(GetDlgItem(dialog, IDCANCEL));
            },
            &met);
        EXPECT_TRUE(met);
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_EQ(0, std::memcmp(&before, &DevMode(), sizeof(before))) << "Cancel changes nothing";
        EXPECT_TRUE(QvTakeMessageBoxes().empty());
    }
}

TEST_F(OutputFileDialog, OkFollowsTheTypedNameAndKeepsWhatTheFieldHolds)
{
    SetStored(DevMode(), u"", 1);
    // Fills the field with bytes other than zero, so the terminator found at its end must have
    // been written by the dialog. The zero in the first place makes the stored name empty again.
    std::memset(DevMode().outputTo, 0x5A, sizeof(DevMode().outputTo));
    DevMode().outputTo[0] = 0;
    // Six characters more than the field keeps: FIELD_UNITS + 5 typed against FIELD_UNITS - 1
    // held.
    const std::string typed(FIELD_UNITS + 5, 'n');
    bool met = false;
    const INT_PTR result = Run(
        [&](HWND dialog) {
            HWND edit = NameEdit(dialog);
            EXPECT_FALSE(OkEnabled(dialog)) << "no name";
            // The dialog stays open after this, and the typing below goes on in it.
            EXPECT_FALSE(QvUiClick(GetDlgItem(dialog, IDOK))) << "a disabled OK does nothing";
            ASSERT_TRUE(QvUiType(edit, "a", FALSE));
            EXPECT_TRUE(OkEnabled(dialog)) << "one character";
            ASSERT_TRUE(QvUiType(edit, "\b", FALSE));
            EXPECT_FALSE(OkEnabled(dialog)) << "deleted again";
            ASSERT_TRUE(QvUiType(edit, typed, FALSE));
            EXPECT_EQ(std::string(FIELD_UNITS - 1, 'n'), Text(edit)) << "the edit takes what the field keeps";
            EXPECT_TRUE(OkEnabled(dialog));
            QvUiClick(GetDlgItem(dialog, IDOK));
        },
        &met);
    EXPECT_TRUE(met);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(std::u16string(FIELD_UNITS - 1, u'n'), Stored(DevMode()));
    EXPECT_EQ(0, DevMode().outputTo[FIELD_UNITS - 1]) << "terminated within the field";
}

// The module's export as the document events use it, owned by the
// foreground window.
TEST_F(OutputFileDialog, ThePromptAnswersOneForOkAndZeroForCancel)
{
    // The prompt is looked up by name in the loaded module, the way a caller outside it would
    // reach it.
    HMODULE module = m_package.Load();
    ASSERT_NE(nullptr, module);
    typedef INT_PTR (*PFN_PromptOutputFileName)(LPVOID documentData);
    const auto prompt = reinterpret_cast<PFN_PromptOutputFileName>(
        reinterpret_cast<void*>(GetProcAddress(module, "PromptOutputFileName")));
    ASSERT_NE(nullptr, prompt);
    struct TPromptCase {
        const char* label;
        const char16_t* stored;
        const char* typed;     // replaces the edit's text; null: untouched
        int button;
        INT_PTR result;
        const char16_t* after;
    };
    const TPromptCase cases[] = {
        {"OK with a typed name", u"", "C:\\jobs\\typed.prn", IDOK, 1, u"C:\\jobs\\typed.prn"},
        {"OK with the stored name", u"C:\\jobs\\kept.prn", nullptr, IDOK, 1, u"C:\\jobs\\kept.prn"},
        {"Cancel after an edit", u"C:\\jobs\\kept.prn", "C:\\jobs\\other.prn", IDCANCEL, 0, u"C:\\jobs\\kept.prn"},
        {"Cancel without a name", u"", nullptr, IDCANCEL, 0, u""},
    };
    for (const TPromptCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetStored(DevMode(), c.stored, 1);
        // The prompt is given no owner and takes the foreground window, so this has to be settled
        // before each call.
        ASSERT_TRUE(SetForegroundWindow(m_owner));
        bool met = false;
        HWND owner = nullptr;
        // Armed directly instead of through Run, because here the export opens the dialog itself.
        m_answer.Arm([&](HWND dialog) {
            met = true;
            // Asked while the dialog exists and compared after it has closed.
            owner = GetWindow(dialog, GW_OWNER);
            if (c.typed)
                QvUiType(NameEdit(dialog), c.typed, TRUE);
            QvUiClick(GetDlgItem(dialog, c.button));
        });
        EXPECT_EQ(c.result, prompt(m_devMode.get()));
        EXPECT_TRUE(met);
        EXPECT_EQ(m_owner, owner);
        EXPECT_EQ(std::u16string(c.after), Stored(DevMode()));
    }
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    // Comes after the last call, since the pointer to the prompt is not valid once the module is
    // gone.
    m_package.Unload(module);
}

} // namespace
