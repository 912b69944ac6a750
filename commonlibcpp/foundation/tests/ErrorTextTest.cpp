// The error texts as callers log them: the exact text for each kind of code,
// the fallbacks, the buffers' sharing and bounds, and WinINet's table being
// consulted only while that library is loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/ErrorText.h"
#include "platform/shell/CommDlg.h"
#include "platform/shell/ShellApi.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"

namespace {

// In decimal this is 536914893, the number that the fallback text shows.
const DWORD kUnknownCode = 0x2000ABCD;           // customer bit set: no table has it
const DWORD kInternetTimeout = 12002;             // ERROR_INTERNET_TIMEOUT, WinINet's table only
const DWORD kLongSystemText = ERROR_REGISTRY_CORRUPT; // a system text longer than the service buffer

// The system, common dialog and service suites share this type. Because the text is a std::string,
// comparing it with a returned character pointer compares the characters and not the addresses.
struct CodeCase {
    DWORD code;
    std::string text;
};

class SystemErrorText : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SystemErrorText, GivesTextWithDecimalAndHexCode)
{
    // The form with an explicit code is checked first, then the one that fetches the code itself.
    // Both must give the same text.
    EXPECT_EQ(GetParam().text, GetSystemErrorText(GetParam().code));
    // Plants the code that GetLastErrorText reads for itself.
    SetLastError(GetParam().code);
    EXPECT_EQ(GetParam().text, GetLastErrorText());
    // Building the text calls other system functions, which may set the last error. A caller that
    // logs first and then tests the code depends on finding it unchanged.
    EXPECT_EQ(GetParam().code, GetLastError()) << "logging the error must not change it";
}

// A known code gives its text and then the code in parentheses, in decimal and as eight hex
// digits. Without a text only "Error" and the two numbers remain, with no parentheses. The timeout
// code gets this short form here because WinINet is not loaded.
INSTANTIATE_TEST_SUITE_P(Cases, SystemErrorText, ::testing::Values(
    CodeCase{ERROR_SUCCESS, "The operation completed successfully. (0/00000000h)"},
    CodeCase{ERROR_FILE_NOT_FOUND, "The system cannot find the file specified. (2/00000002h)"},
    CodeCase{ERROR_ACCESS_DENIED, "Access is denied. (5/00000005h)"},
    CodeCase{kUnknownCode, "Error 536914893/2000ABCDh"},
    CodeCase{kInternetTimeout, "Error 12002/00002EE2h"}));

TEST(SystemErrorTextBuffer, NextCallOverwritesTheText)
{
    LPCTSTR first = GetSystemErrorText(ERROR_FILE_NOT_FOUND);
    // The text is copied before the next call because the returned pointer leads to a buffer that
    // the call overwrites.
    std::string firstText = first;
    LPCTSTR second = GetSystemErrorText(kUnknownCode);
    // Both sides are plain pointers, so this compares addresses and shows that the calls share one
    // buffer. The next line compares characters, since one side is a std::string.
    EXPECT_EQ(first, second);
    EXPECT_NE(firstText, first);
    EXPECT_STREQ("Error 536914893/2000ABCDh", first);
}

TEST(SystemErrorTextWinInet, TableIsAskedOnlyWhileLoaded)
{
    // The test depends on no one in this process having WinINet loaded. An earlier test that left
    // it loaded would stop this one here.
    ASSERT_EQ(nullptr, GetModuleHandleA("wininet.dll"));
    EXPECT_STREQ("Error 12002/00002EE2h", GetSystemErrorText(kInternetTimeout));
    EXPECT_EQ(nullptr, GetModuleHandleA("wininet.dll")) << "asking for a text must not load WinINet";

    // The test takes its own reference to the library, which has to be released again below, or
    // later tests would see WinINet's texts.
    HMODULE wininet = LoadLibraryA("wininet.dll");
    ASSERT_NE(nullptr, wininet);
    EXPECT_STREQ("The request has timed out. (12002/00002EE2h)", GetSystemErrorText(kInternetTimeout));
    // The system's own table still comes first.
    EXPECT_STREQ("The system cannot find the file specified. (2/00000002h)", GetSystemErrorText(ERROR_FILE_NOT_FOUND));
    // This must drop the last reference, so that the library really leaves the process before the
    // final check.
    ASSERT_TRUE(FreeLibrary(wininet));

    // The fallback is back after unloading, so whether the library is present must be found out on
    // each call and not remembered from an earlier one.
    EXPECT_STREQ("Error 12002/00002EE2h", GetSystemErrorText(kInternetTimeout));
}

class CommonDialogErrorText : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CommonDialogErrorText, GivesTableTextOrFallback)
{
    EXPECT_EQ(GetParam().text, GetCommonDialogErrorText(GetParam().code));
    // Stands in for a dialog that failed, so that the form without a parameter finds this code as
    // the extended error.
    QvSetCommDlgExtendedError(GetParam().code);
    EXPECT_EQ(GetParam().text, GetLastCommonDialogErrorText());
}

// The fallback shows the code in decimal only, so 0x100D appears as 4109 and 0x5000 as 20480. 13
// and 0x100D come directly after the last listed codes of their groups, and 0x5000 lies beyond the
// Find and Replace range. The general code is zero, so even zero yields a text here and not an
// empty string.
INSTANTIATE_TEST_SUITE_P(Cases, CommonDialogErrorText, ::testing::Values(
    CodeCase{CDERR_GENERALCODES, "General error codes for common dialog boxes. These errors are in the range 0x0000 through 0x0FFF."},
    CodeCase{CDERR_STRUCTSIZE, "The lStructSize member of the initialization structure for the corresponding common dialog box is invalid."},
    CodeCase{CDERR_REGISTERMSGFAIL, "The RegisterWindowMessage function returned an error code when it was called by the common dialog box function."},
    CodeCase{13, "CommDlgError 13"},
    CodeCase{PDERR_PRINTERCODES, "Error codes for the Print common dialog box. These errors are in the range 0x1000 through 0x1FFF."},
    CodeCase{PDERR_NODEFAULTPRN, "A default printer does not exist."},
    CodeCase{PDERR_DEFAULTDIFFERENT, "You called the PrintDlg function with the DN_DEFAULTPRN flag specified in the wDefault member of "
                                     "the DEVNAMES structure, but the printer described by the other structure members did not match "
                                     "the current default printer."},
    CodeCase{0x100D, "CommDlgError 4109"},
    CodeCase{CFERR_CHOOSEFONTCODES, "Error codes for the Font common dialog box. These errors are in the range 0x2000 through 0x2FFF."},
    CodeCase{FNERR_FILENAMECODES, "Error codes for the Open and Save As common dialog boxes. These errors are in the range 0x3000 through 0x3FFF."},
    CodeCase{FNERR_INVALIDFILENAME, "A file name is invalid."},
    CodeCase{FRERR_FINDREPLACECODES, "Error codes for the Find and Replace common dialog boxes. These errors are in the range 0x4000 through 0x4FFF."},
    CodeCase{FRERR_BUFFERLENGTHZERO, "A member of the FINDREPLACE structure points to an invalid buffer."},
    CodeCase{0x5000, "CommDlgError 20480"},
    CodeCase{CDERR_DIALOGFAILURE, "The dialog box could not be created."}));

// Every code the table names has a text of its own, none the fallback.
TEST(CommonDialogErrorTextTable, EveryListedCodeHasAText)
{
    const DWORD codes[] = {
        CDERR_GENERALCODES, CDERR_STRUCTSIZE, CDERR_INITIALIZATION, CDERR_NOTEMPLATE, CDERR_NOHINSTANCE,
        CDERR_LOADSTRFAILURE, CDERR_FINDRESFAILURE, CDERR_LOADRESFAILURE, CDERR_LOCKRESFAILURE, CDERR_MEMALLOCFAILURE,
        CDERR_MEMLOCKFAILURE, CDERR_NOHOOK, CDERR_REGISTERMSGFAIL, PDERR_PRINTERCODES, PDERR_SETUPFAILURE,
        PDERR_PARSEFAILURE, PDERR_RETDEFFAILURE, PDERR_LOADDRVFAILURE, PDERR_GETDEVMODEFAIL, PDERR_INITFAILURE,
        PDERR_NODEVICES, PDERR_NODEFAULTPRN, PDERR_DNDMMISMATCH, PDERR_CREATEICFAILURE, PDERR_PRINTERNOTFOUND,
        PDERR_DEFAULTDIFFERENT, CFERR_CHOOSEFONTCODES, CFERR_NOFONTS, CFERR_MAXLESSTHANMIN, FNERR_FILENAMECODES,
        FNERR_SUBCLASSFAILURE, FNERR_INVALIDFILENAME, FNERR_BUFFERTOOSMALL, FRERR_FINDREPLACECODES,
        FRERR_BUFFERLENGTHZERO, CDERR_DIALOGFAILURE};
    // The 12 compared characters are the length of "CommDlgError", the start of the fallback.
    // Printing the code on failure tells which entry of the list has no text.
    for (DWORD code : codes)
        EXPECT_NE(0, std::strncmp("CommDlgError", GetCommonDialogErrorText(code), 12)) << code;
}

class ServiceErrorText : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ServiceErrorText, GivesTableText)
{
    // As with the other families, the form that is given the code and the one that reads the last
    // error must agree.
    EXPECT_EQ(GetParam().text, GetServiceErrorText(GetParam().code));
    SetLastError(GetParam().code);
    EXPECT_EQ(GetParam().text, GetLastServiceErrorText());
}

// The service table comes before the system's: access denied gives a sentence about the handle
// here, not "Access is denied." These texts also carry no code at the end.
INSTANTIATE_TEST_SUITE_P(Cases, ServiceErrorText, ::testing::Values(
    CodeCase{ERROR_PATH_NOT_FOUND, "The service binary file could not be found."},
    CodeCase{ERROR_ACCESS_DENIED, "The handle does not have the required access right."},
    CodeCase{ERROR_MORE_DATA, "There are more service entries than would fit into the lpServices buffer."},
    CodeCase{ERROR_DEPENDENT_SERVICES_RUNNING, "The service cannot be stopped because other running services are dependent on it."},
    CodeCase{ERROR_SERVICE_REQUEST_TIMEOUT, "The process for the service was started, but it did not call StartServiceCtrlDispatcher, "
                                            "or the thread that called StartServiceCtrlDispatcher may be blocked in a control handler "
                                            "function."},
    CodeCase{ERROR_SERVICE_DEPENDENCY_DELETED, "The service depends on a service that does not exist or has been marked for deletion."}));

// Codes outside the table: the system's text, copied into the service buffer
// and cut to its 200 characters.
class ServiceErrorTextFallback : public ::testing::TestWithParam<DWORD> {};

TEST_P(ServiceErrorTextFallback, GivesSystemTextInItsOwnBuffer)
{
    // A copy is needed, because the later calls overwrite the system buffer.
    std::string system = GetSystemErrorText(GetParam());
    // rfind from position 0 returns 0 only when the text starts with "Error ". Such a start would
    // mean that the system has no text either, and the test would then compare one fallback with
    // another.
    ASSERT_NE(0u, system.rfind("Error ", 0)) << "the system has a text for " << GetParam();

    LPCTSTR text = GetServiceErrorText(GetParam());
    // The buffer of 200 characters leaves room for 199 and the terminator. A shorter text passes
    // through substr whole, so one expectation serves both lengths.
    EXPECT_EQ(system.substr(0, 199), text);
    // Overwrites the system buffer on purpose. A service text that merely pointed there would
    // change with it.
    GetSystemErrorText(kUnknownCode);
    EXPECT_EQ(system.substr(0, 199), text) << "the service text must not share the system buffer";
}

// Two codes with ordinary texts and one whose text is too long, so that both the plain copy and
// the cut are covered.
INSTANTIATE_TEST_SUITE_P(Cases, ServiceErrorTextFallback, ::testing::Values(
    DWORD{ERROR_INVALID_SERVICE_ACCOUNT}, DWORD{ERROR_FILE_NOT_FOUND}, kLongSystemText));

TEST(ServiceErrorTextFallbackCut, LongSystemTextIsCutToTheBuffer)
{
    std::string system = GetSystemErrorText(kLongSystemText);
    // Makes sure that the text really is too long, since otherwise the check of the length below
    // would say nothing about cutting. The size includes the code at the end of the system text.
    ASSERT_GT(system.size(), 199u);
    EXPECT_EQ(199u, std::strlen(GetServiceErrorText(kLongSystemText)));
}

TEST(ServiceErrorTextTable, EveryListedCodeHasAText)
{
    // The codes are ordinary system errors that the service table words in its own way, so each of
    // them has two different texts.
    const DWORD codes[] = {
        ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER, ERROR_INVALID_NAME,
        ERROR_MORE_DATA, ERROR_DEPENDENT_SERVICES_RUNNING, ERROR_INVALID_SERVICE_CONTROL, ERROR_SERVICE_REQUEST_TIMEOUT,
        ERROR_SERVICE_NO_THREAD, ERROR_SERVICE_DATABASE_LOCKED, ERROR_SERVICE_ALREADY_RUNNING, ERROR_SERVICE_DISABLED,
        ERROR_SERVICE_DOES_NOT_EXIST, ERROR_SERVICE_CANNOT_ACCEPT_CTRL, ERROR_SERVICE_NOT_ACTIVE,
        ERROR_DATABASE_DOES_NOT_EXIST, ERROR_SERVICE_DEPENDENCY_FAIL, ERROR_SERVICE_LOGON_FAILED,
        ERROR_SERVICE_MARKED_FOR_DELETE, ERROR_SERVICE_DEPENDENCY_DELETED};
    for (DWORD code : codes) {
        std::string system = GetSystemErrorText(code);
        // The fallback here is the system's own text and has no fixed beginning to look for. A
        // code missing from the table therefore shows itself by giving the same text as the
        // system.
        EXPECT_NE(system, GetServiceErrorText(code)) << code;
    }
}

// ShellExecute returns a pointer-sized value, so the code is kept as INT_PTR and not as a DWORD.
struct ShellCase {
    INT_PTR code;
    std::string text;
};

class ShellExecuteErrorText : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellExecuteErrorText, GivesTableTextOrFallback)
{
    EXPECT_EQ(GetParam().text, GetShellExecuteErrorText(GetParam().code));
}

// 1, 4, 12 and 25 are gaps between listed codes. For ShellExecute itself 33 means success, but
// this function still answers with the fallback. The low 32 bits of 0x100000002 are 2, the code
// for a missing file, so a function that shortened the code would give the wrong text. -1 shows
// that the number is printed with its sign.
INSTANTIATE_TEST_SUITE_P(Cases, ShellExecuteErrorText, ::testing::Values(
    ShellCase{0, "The operating system is out of memory or resources."},
    ShellCase{1, "ShellExecute error 1"},
    ShellCase{SE_ERR_FNF, "The specified file was not found."},
    ShellCase{SE_ERR_PNF, "The specified path was not found."},
    ShellCase{4, "ShellExecute error 4"},
    ShellCase{SE_ERR_ACCESSDENIED, "The operating system denied access to the specified file."},
    ShellCase{SE_ERR_OOM, "There was not enough memory to complete the operation."},
    ShellCase{ERROR_BAD_FORMAT, "The .exe file is invalid (non-Win32 .exe or error in .exe image)."},
    ShellCase{12, "ShellExecute error 12"},
    ShellCase{25, "ShellExecute error 25"},
    ShellCase{SE_ERR_SHARE, "A sharing violation occurred."},
    ShellCase{SE_ERR_NOASSOC, "There is no application associated with the given file name extension."},
    ShellCase{SE_ERR_DLLNOTFOUND, "The specified DLL was not found."},
    ShellCase{33, "ShellExecute error 33"},
    ShellCase{INT_PTR{0x100000002}, "ShellExecute error 4294967298"},
    ShellCase{-1, "ShellExecute error -1"}));

TEST(ShellExecuteErrorTextTable, EveryListedCodeHasAText)
{
    const INT_PTR codes[] = {0, SE_ERR_FNF, SE_ERR_PNF, SE_ERR_ACCESSDENIED, SE_ERR_OOM, ERROR_BAD_FORMAT, SE_ERR_SHARE,
                             SE_ERR_ASSOCINCOMPLETE, SE_ERR_DDETIMEOUT, SE_ERR_DDEFAIL, SE_ERR_DDEBUSY, SE_ERR_NOASSOC,
                             SE_ERR_DLLNOTFOUND};
    // "ShellExecute error" has 18 characters, so only the fixed start of the fallback is compared,
    // whatever number follows it.
    for (INT_PTR code : codes)
        EXPECT_NE(0, std::strncmp("ShellExecute error", GetShellExecuteErrorText(code), 18)) << code;
}

} // namespace
