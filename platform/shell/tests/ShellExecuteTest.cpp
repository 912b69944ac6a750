/*
 * Checks how the shell opens files by the registry's associations, how it logs an exit from
 * Windows and how it browses for folders. A command whose program is not on the machine ends up as
 * a line in the shell journal, while one whose program exists is really started and leaves the
 * journal alone. The folder browser takes its answer from a script or from the selection its
 * callback makes, and keeps a record of each dialog for the tests to take. Associations, files and
 * scripted answers therefore have to be in place before the call that uses them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "platform/shell/ShellApi.h"
#include "platform/ui/Window.h"
#include "platform/win32/Handle.h"

namespace {

// Sets the unnamed default value of a key under HKEY_CLASSES_ROOT, which is where associations
// keep the class name or the command. The stored size counts the terminating zero. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void SetClassValue(const char* path, const char* value)
{
    HKEY key = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, NULL, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                            DWORD(std::strlen(value) + 1)));
    RegCloseKey(key);
}

// Leaves an empty file at the path; CREATE_ALWAYS also empties one that is already there.
void Touch(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
}

// A target against the associations: the result and the journal's line.
struct ShellCase {
    const char* verb;
    const char* file;
    const char* parameters;
    // Values above 32 mean success, so 42 stands for any of them; an error code of 32 or less must
    // match exactly.
    INT_PTR result;
    const char* journal;   // nullptr: nothing written
};

TEST(ShellExecute, FollowsTheAssociationsOfTheRegistry)
{
    SetClassValue(".pdf", "AcroExch.Document");
    SetClassValue("AcroExch.Document\\shell\\open\\command", "\"C:\\Reader\\AcroRd32.exe\" \"%1\"");
    SetClassValue("AcroExch.Document\\shell\\print\\command", "\"C:\\Reader\\AcroRd32.exe\" /p %1");
    // This command sits directly under the extension with no class name between, and it has no %1.
    // The shell then appends the quoted path itself: notepad.exe "C:\Spool\trace.log".
    SetClassValue(".log\\shell\\open\\command", "notepad.exe");
    SetClassValue("mailto\\shell\\open\\command", "\"C:\\Mail\\mail.exe\" %1 %*");
    CreateDirectoryA("C:\\Spool", NULL);
    Touch("C:\\Spool\\job 1.pdf");
    Touch("C:\\Spool\\trace.log");
    Touch("C:\\Spool\\data.xyz");

    // The quotes around a path come from the command, not from the shell: "%1" gives "C:\Spool\job
    // 1.pdf", while the bare %1 of the print command leaves the blank unprotected. A file name
    // that arrives in quotes is stripped of them first, and one with quotes inside it is treated
    // as a missing file. A missing folder gives SE_ERR_PNF, a missing file in an existing folder
    // SE_ERR_FNF.
    const ShellCase cases[] = {
        {"open", "C:\\Spool\\job 1.pdf", NULL, 42, "ShellExecute\topen\t\"C:\\Reader\\AcroRd32.exe\" \"C:\\Spool\\job 1.pdf\""},
        {NULL, "\"C:\\Spool\\job 1.pdf\"", NULL, 42, "ShellExecute\topen\t\"C:\\Reader\\AcroRd32.exe\" \"C:\\Spool\\job 1.pdf\""},
        {"print", "C:\\Spool\\job 1.pdf", NULL, 42, "ShellExecute\tprint\t\"C:\\Reader\\AcroRd32.exe\" /p C:\\Spool\\job 1.pdf"},
        {"open", "C:\\Spool\\trace.log", NULL, 42, "ShellExecute\topen\tnotepad.exe \"C:\\Spool\\trace.log\""},
        {"open", "mailto:info@example.com", "-x", 42, "ShellExecute\topen\t\"C:\\Mail\\mail.exe\" mailto:info@example.com -x"},
        {"open", "C:\\Spool", NULL, 42, "ShellExecute\topen\texplorer.exe \"C:\\Spool\""},
        {"edit", "C:\\Spool\\job 1.pdf", NULL, SE_ERR_NOASSOC, nullptr},
        {"open", "C:\\Spool\\data.xyz", NULL, SE_ERR_NOASSOC, nullptr},
        {"open", "http://www.example.com", NULL, SE_ERR_NOASSOC, nullptr},
        {"open", "C:\\Spool\\missing.pdf", NULL, SE_ERR_FNF, nullptr},
        {"open", "C:\\NoFolder\\missing.pdf", NULL, SE_ERR_PNF, nullptr},
        {"open", "C:\\Spool\\job\" /evil \"1.pdf", NULL, SE_ERR_FNF, nullptr},
        {"open", "", NULL, SE_ERR_FNF, nullptr},
    };
    // Reading the journal does not empty it, so the expected length grows by one with each
    // success. After the six successes it must stay at 6 through all the refusals.
    size_t lines = 0;
    for (const ShellCase& c : cases) {
        const INT_PTR result = reinterpret_cast<INT_PTR>(ShellExecuteA(NULL, c.verb, c.file, c.parameters, NULL, 1));
        if (c.result > 32)
            EXPECT_GT(result, 32) << c.file;
        else
            EXPECT_EQ(c.result, result) << c.file;
        const std::vector<std::string> journal = QvReadShellJournal();
        if (c.journal) {
            ASSERT_EQ(lines + 1, journal.size()) << c.file;
            EXPECT_EQ(c.journal, journal.back()) << c.file;
            ++lines;
        } else {
            EXPECT_EQ(lines, journal.size()) << c.file;
        }
    }
}

TEST(ShellExecute, StartsACommandWhoseProgramExists)
{
    const std::string out = QvMachineDir() + "/printargs.out";
    ::setenv("QV_PRINTARGS_OUT", out.c_str(), 1);
    // The program's path is quoted as well, so that a blank in the build folder does not split it.
    const std::string command = "\"" + QvWindowsPath(QV_PRINTARGS_PATH) + "\" \"%1\"";
    SetClassValue(".txt", "txtfile");
    SetClassValue("txtfile\\shell\\open\\command", command.c_str());
    Touch("C:\\notes of mine.txt");
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // Without this flag hProcess is not filled in. With it the caller owns the handle, waits on it
    // and closes it.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = "C:\\notes of mine.txt";
    info.nShow = 1;
    ASSERT_TRUE(ShellExecuteExA(&info));
    ASSERT_NE(nullptr, info.hProcess);
    // The output file is complete only once the program has ended, so the wait must come before
    // the reading.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, 30000));
    CloseHandle(info.hProcess);
    ::unsetenv("QV_PRINTARGS_OUT");
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The argument is the second line. Had the path been split at its blanks, there would be three
    // arguments and so more lines.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(QvHostPath("C:\\notes of mine.txt"), lines[1]) << "one argument, the path with its blanks";
    EXPECT_TRUE(QvReadShellJournal().empty());

    info.lpFile = "C:\\absent.txt";
    EXPECT_FALSE(ShellExecuteExA(&info));
    // The same failure is reported twice, as a shell code in hInstApp and as a Win32 code in
    // GetLastError.
    EXPECT_EQ(SE_ERR_FNF, reinterpret_cast<INT_PTR>(info.hInstApp));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST(ShellExecute, ExitWindowsIsJournaled)
{
    EXPECT_TRUE(ExitWindowsEx(EWX_LOGOFF, 0));
    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0));
    // The flags are journaled in hexadecimal: EWX_LOGOFF is 0, and EWX_REBOOT (2) with EWX_FORCE
    // (4) makes 0x6.
    EXPECT_EQ((std::vector<std::string>{"ExitWindowsEx\t0x0", "ExitWindowsEx\t0x6"}), QvReadShellJournal());
}

// Selects the folder whose path the caller put into lParam of BROWSEINFOA, which arrives here as
// data. TRUE as the message's WPARAM says that a path string follows and not an item list.
int CALLBACK SelectInitialFolder(HWND window, UINT message, LPARAM, LPARAM data)
{
    if (message == BFFM_INITIALIZED)
        SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

TEST(FolderBrowser, AnswersWithTheScriptOrTheInitialFolder)
{
    CreateDirectoryA("C:\\GS", NULL);
    char name[MAX_PATH];
    char path[MAX_PATH];
    BROWSEINFOA info{};
    info.pszDisplayName = name;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON | BIF_RETURNFSANCESTORS;
    EXPECT_EQ(nullptr, SHBrowseForFolderA(&info)) << "nothing selected: Cancel";

    QvScriptFolderBrowser("C:\\GS");
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    ASSERT_NE(nullptr, chosen);
    ASSERT_TRUE(SHGetPathFromIDListA(chosen, path));
    EXPECT_STREQ("C:\\GS", path);
    EXPECT_STREQ("GS", name);
    ILFree(chosen);

    info.lpfn = SelectInitialFolder;
    info.lParam = reinterpret_cast<LPARAM>("C:\\GS");
    chosen = SHBrowseForFolderA(&info);
    ASSERT_NE(nullptr, chosen);
    ILFree(chosen);
    // The callback is still set and would choose C:\GS, so a null result shows that the scripted
    // answer outranks the initial selection.
    QvScriptFolderBrowser("C:\\NotThere");
    EXPECT_EQ(nullptr, SHBrowseForFolderA(&info)) << "only file-system folders";
    QvScriptFolderBrowser("");
    EXPECT_EQ(nullptr, SHBrowseForFolderA(&info)) << "an empty answer is Cancel";
}


// What the callback tells the browser, as the record shows it.
int CALLBACK TellTheBrowser(HWND window, UINT message, LPARAM lParam, LPARAM)
{
    char path[MAX_PATH] = "";
    if (message == BFFM_INITIALIZED) {
        SetWindowTextA(window, "Ghostscript folder");
        SendMessageA(window, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>("C:\\GS"));
    } else if (message == BFFM_SELCHANGED && SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) {
        // Each change of selection sets the status text and the OK button anew. C:\GS gives
        // "found" and an enabled button; any other folder disables it, and the browser then
        // returns null even for a scripted answer.
        const bool gs = std::strcmp(path, "C:\\GS") == 0;
        SendMessageA(window, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(gs ? "found" : "no Ghostscript here"));
        SendMessageA(window, BFFM_ENABLEOK, 0, gs);
    }
    return 0;
}

TEST(FolderBrowser, RecordsWhatTheUserSaw)
{
    CreateDirectoryA("C:\\GS", NULL);
    CreateDirectoryA("C:\\Other", NULL);
    char name[MAX_PATH];
    BROWSEINFOA info{};
    info.pszDisplayName = name;
    info.lpszTitle = "Choose the folder";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = TellTheBrowser;
    LPITEMIDLIST root = ILCreateFromPathA("C:\\");
    info.pidlRoot = root;
    // Drops the records of earlier dialogs, so that exactly the two shown below are counted.
    QvTakeFolderBrowsers();

    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    EXPECT_NE(nullptr, chosen);
    ILFree(chosen);
    QvScriptFolderBrowser("C:\\Other");
    EXPECT_EQ(nullptr, SHBrowseForFolderA(&info)) << "OK is disabled there";

    const std::vector<QvFolderBrowserRecord> shown = QvTakeFolderBrowsers();
    ASSERT_EQ(2u, shown.size());
    for (const QvFolderBrowserRecord& record : shown) {
        EXPECT_EQ("Choose the folder", record.title);
        EXPECT_EQ(UINT(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT), record.flags);
        EXPECT_EQ("C:\\", record.root);
        EXPECT_EQ("Ghostscript folder", record.caption);
    }
    EXPECT_EQ("C:\\GS", shown[0].selection);
    EXPECT_EQ("found", shown[0].status);
    EXPECT_TRUE(shown[0].okEnabled);
    EXPECT_TRUE(shown[0].chosen);
    EXPECT_EQ("C:\\Other", shown[1].selection);
    EXPECT_EQ("no Ghostscript here", shown[1].status);
    EXPECT_FALSE(shown[1].okEnabled);
    EXPECT_FALSE(shown[1].chosen);
    EXPECT_TRUE(QvTakeFolderBrowsers().empty());
    // The browser only borrows pidlRoot: the test created the list, uses it for both dialogs and
    // frees it after the last.
    ILFree(root);
}

} // namespace
