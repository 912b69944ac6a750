/*
 * Tests the file dialogs without a user: answers are queued with QvScriptFileDialog, the dialog
 * function is called, and its result, the extended error and the caller's buffers are compared.
 * One test runs a table of answers against the rules for the file buffer. The others cover a
 * dialog without a script and the question asked before an existing file is overwritten. Records
 * of dialogs and message boxes pile up between calls, so the tests take them out at the end, and a
 * script must be queued before the call it is meant for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/shell/CommDlg.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/File.h"

namespace {

// The agent's save dialog record: 260 characters of file, 64 of title.
struct FileRecord {
    // maxFile is only the size told to the dialog; the array always has 260 characters, so a small
    // value tests the limit without a small buffer.
    FileRecord(DWORD flags, const char* proposed, DWORD maxFile = 260)
    {
        std::memset(&ofn, 0, sizeof ofn);
        ofn.lStructSize = sizeof ofn;
        // The array was zeroed by its initialiser before this body runs and the last character is
        // never written, so the text always ends with a zero.
        std::strncpy(file, proposed, sizeof file - 1);
        ofn.lpstrFile = file;
        ofn.nMaxFile = maxFile;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        // The list ends with two zeros: the one written out here and the one the compiler adds to
        // the literal.
        ofn.lpstrFilter = "PDF files (*.pdf)\0*.pdf\0All files (*.*)\0*.*\0";
        ofn.lpstrDefExt = "*.pdf";
        ofn.Flags = flags;
    }
    OPENFILENAMEA ofn;
    char file[260] = "";
    char title[64] = "";
};

// A scripted answer against the buffer rules: the result, the extended error
// and what the buffer holds (zeros shown as '|').
struct FileCase {
    // The first three fields are the input, the rest what is expected. An empty answer list stands
    // for Cancel.
    DWORD flags;
    DWORD maxFile;
    std::vector<std::string> answer;
    BOOL result;
    DWORD error;
    std::string buffer;   // up to the first double zero
    WORD nameOffset;
    WORD extensionOffset;
    const char* title;
};

// Makes a buffer with inner zeros comparable: "C:\out", zero, "a.pdf", zero, zero is shown as
// C:\out|a.pdf. It stops at the first double zero, or at a zero in the last place.
std::string Shown(const char* buffer, size_t size)
{
    std::string shown;
    for (size_t i = 0; i < size; ++i) {
        if (buffer[i] == '\0' && (i + 1 == size || buffer[i + 1] == '\0'))
            break;
        shown += buffer[i] ? buffer[i] : '|';
    }
    return shown;
}

TEST(FileDialog, AnswersFollowTheBufferRules)
{
    // C:\out\report.pdf has its name at 7 and its extension at 14, and needs 17 characters and a
    // zero: 18, or 0x12. Two files need C:\out, a.pdf and b.pdf with a zero each, 19, and one more
    // zero to end the list: 20, or 0x14, so a buffer of 19 is one short.
    const FileCase cases[] = {
        {0, 260, {"C:\\out\\report.pdf"}, TRUE, 0, "C:\\out\\report.pdf", 7, 14, "report.pdf"},
        {0, 260, {"C:\\out\\report"}, TRUE, 0, "C:\\out\\report.pdf", 7, 14, "report.pdf"},     // default extension
        {0, 260, {}, FALSE, 0, "C:\\proposed.pdf", 0, 0, ""},                                     // Cancel
        {0, 10, {"C:\\out\\report.pdf"}, FALSE, FNERR_BUFFERTOOSMALL, "\x12", 0, 0, ""},         // 18 needed
        {0, 17, {"C:\\out\\report.pdf"}, FALSE, FNERR_BUFFERTOOSMALL, "\x12", 0, 0, ""},
        {0, 18, {"C:\\out\\report.pdf"}, TRUE, 0, "C:\\out\\report.pdf", 7, 14, "report.pdf"},  // exactly enough
        {OFN_ALLOWMULTISELECT | OFN_EXPLORER, 260, {"C:\\out\\a.pdf", "C:\\out\\b.pdf"}, TRUE, 0,
         "C:\\out|a.pdf|b.pdf", 7, 0, "a.pdf"},
        {OFN_ALLOWMULTISELECT, 260, {"C:\\out\\a.pdf"}, TRUE, 0, "C:\\out\\a.pdf", 7, 9, "a.pdf"},
        {OFN_ALLOWMULTISELECT | OFN_EXPLORER, 19, {"C:\\out\\a.pdf", "C:\\out\\b.pdf"}, FALSE, FNERR_BUFFERTOOSMALL,
         "\x14", 0, 0, ""},
        {OFN_FILEMUSTEXIST, 260, {"C:\\nowhere\\a.pdf"}, FALSE, 0, "C:\\proposed.pdf", 0, 0, ""},
    };
    for (const FileCase& c : cases) {
        FileRecord record(c.flags, "C:\\proposed.pdf", c.maxFile);
        QvScriptFileDialog(c.answer);
        EXPECT_EQ(c.result, GetOpenFileNameA(&record.ofn)) << c.buffer;
        EXPECT_EQ(c.error, CommDlgExtendedError()) << c.buffer;
        // When the buffer is too small, its first two bytes hold the size needed, low byte first:
        // 18 is stored as 0x12 and 0x00.
        if (c.error == FNERR_BUFFERTOOSMALL)
            EXPECT_EQ(c.buffer + std::string(1, '\0'), std::string(record.file, 2)) << "the size needed";
        else
            EXPECT_EQ(c.buffer, Shown(record.file, std::min<size_t>(c.maxFile, sizeof record.file))) << c.buffer;
        // The offsets are compared only after success.
        if (c.result) {
            EXPECT_EQ(c.nameOffset, record.ofn.nFileOffset) << c.buffer;
            EXPECT_EQ(c.extensionOffset, record.ofn.nFileExtension) << c.buffer;
        }
        EXPECT_STREQ(c.title, record.title) << c.buffer;
    }
    const std::vector<QvFileDialogRecord> asked = QvTakeFileDialogs();
    // Each call leaves one record, including the cancelled and the failed ones.
    ASSERT_EQ(std::size(cases), asked.size());
    EXPECT_EQ("PDF files (*.pdf)|*.pdf|All files (*.*)|*.*|", asked[0].filter);
    EXPECT_EQ("C:\\proposed.pdf", asked[0].proposed);
}

TEST(FileDialog, UnscriptedDialogTakesTheProposedNameOrCancels)
{
    FileRecord proposed(OFN_HIDEREADONLY, "C:\\Temp\\job.pdf");
    EXPECT_TRUE(GetSaveFileNameA(&proposed.ofn));
    EXPECT_STREQ("job.pdf", proposed.title);
    FileRecord empty(0, "");
    // With neither a script nor a proposed name the dialog counts as cancelled: FALSE with an
    // extended error of 0, which tells it apart from a real failure.
    EXPECT_FALSE(GetSaveFileNameA(&empty.ofn));
    EXPECT_EQ(0u, CommDlgExtendedError());
    FileRecord wrongSize(0, "C:\\a.pdf");
    // Any size other than that of the structure is expected to be refused before a dialog is
    // shown.
    wrongSize.ofn.lStructSize = 76;
    EXPECT_FALSE(GetOpenFileNameA(&wrongSize.ofn));
    EXPECT_EQ(DWORD(CDERR_STRUCTSIZE), CommDlgExtendedError());
    QvTakeFileDialogs();
}

TEST(FileDialog, OverwritePromptAsksBeforeAnExistingFileIsChosen)
{
    // The file has to exist, or OFN_OVERWRITEPROMPT would have nothing to ask about.
    HANDLE file = CreateFileA("C:\\existing.pdf", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    // Drops boxes left by earlier tests, so that exactly the two from the loop are counted below.
    QvTakeMessageBoxes();
    for (int reply : {IDNO, IDYES}) {
        FileRecord record(OFN_OVERWRITEPROMPT, "");
        QvScriptFileDialog({"C:\\existing.pdf"});
        QvScriptMessageBox(reply);
        // Answering No gives the same result as Cancel: FALSE, with no extended error.
        EXPECT_EQ(reply == IDYES, GetSaveFileNameA(&record.ofn) != FALSE);
        EXPECT_EQ(0u, CommDlgExtendedError());
    }
    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(UINT(MB_YESNO), boxes[0].type & MB_TYPEMASK);
    // Without a script no one confirms: the file is kept.
    FileRecord record(OFN_OVERWRITEPROMPT, "C:\\existing.pdf");
    EXPECT_FALSE(GetSaveFileNameA(&record.ofn));
    // Both lists are emptied so that later tests start without these records.
    QvTakeMessageBoxes();
    QvTakeFileDialogs();
}

} // namespace
