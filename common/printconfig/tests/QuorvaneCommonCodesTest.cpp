// The display texts of the codes: print and preview modes and readers in the
// catalogue's languages, the reader's program, and the channel's command names.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry/RegImport.h"
#include "printconfig/QuorvaneCommonCodes.h"
#include "testing/MachineFolder.h"

namespace {

// Selects which of the three text functions a case calls, so that one test body serves them all.
enum class CodeKind { PrintMode, PreviewMode, Reader };

// The code is a signed int because the negative value -1 is among the cases.
struct CodeTextCase {
    const char* name;
    CodeKind kind;
    DWORD language;
    int code;
    std::string text;
};

class CommonCodeText : public ::testing::TestWithParam<CodeTextCase> {};

TEST_P(CommonCodeText, IsTheCatalogueTextWithoutPrefix)
{
    const CodeTextCase& c = GetParam();
    CString text;
    // The enum values are all handled here. A new kind without its own case would leave the text
    // empty and fail the comparison below.
    switch (c.kind) {
    case CodeKind::PrintMode:
        text = CQuorvaneCommon::GetPrintModeText(c.language, c.code);
        break;
    case CodeKind::PreviewMode:
        text = CQuorvaneCommon::GetPreviewModeText(c.language, c.code);
        break;
    case CodeKind::Reader:
        text = CQuorvaneCommon::GetReaderName(c.language, c.code);
        break;
    }
    // Both sides are compared as std::string, which makes it a comparison of contents and prints
    // both texts on failure.
    EXPECT_EQ(c.text, std::string(text));
}

// An unknown code still yields a text, in the requested language and with the number at its end: 6
// gives "Unknown printing mode 6", and -1 in French keeps its sign. Reader codes are not a run
// from zero, as 89 and 99 are known while 90 between them is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommonCodeText,
    ::testing::Values(CodeTextCase{"PrintNone", CodeKind::PrintMode, LANG_ENGLISH, 0, "No printing"},
                      CodeTextCase{"PrintChoose", CodeKind::PrintMode, LANG_ENGLISH, 2, "Printing choose"},
                      // The codes 3 to 5 are not in the order of their texts.
                      CodeTextCase{"PrintSaveAs", CodeKind::PrintMode, LANG_ENGLISH, 3, "Save as..."},
                      CodeTextCase{"PrintMail", CodeKind::PrintMode, LANG_ENGLISH, 4, "send an email..."},
                      CodeTextCase{"PrintTo", CodeKind::PrintMode, LANG_ENGLISH, 5, "Printing to..."},
                      CodeTextCase{"PrintFrench", CodeKind::PrintMode, LANG_FRENCH, 0, "Pas d'impression"},
                      CodeTextCase{"PrintUnknown", CodeKind::PrintMode, LANG_ENGLISH, 6, "Unknown printing mode 6"},
                      CodeTextCase{"PrintUnknownNegative", CodeKind::PrintMode, LANG_FRENCH, -1,
                                   "Mode d'impression inconnu -1"},
                      CodeTextCase{"PreviewNone", CodeKind::PreviewMode, LANG_ENGLISH, 0, "No preview"},
                      CodeTextCase{"PreviewOn", CodeKind::PreviewMode, LANG_ENGLISH, 1, "Preview"},
                      CodeTextCase{"PreviewUnknown", CodeKind::PreviewMode, LANG_ENGLISH, 2,
                                   "Unknown preview mode 2"},
                      CodeTextCase{"ReaderAuto", CodeKind::Reader, LANG_FRENCH, 89, "PDF Auto."},
                      CodeTextCase{"ReaderSpecific", CodeKind::Reader, LANG_ENGLISH, 99, "<Specific>"},
                      CodeTextCase{"ReaderUnknown", CodeKind::Reader, LANG_ENGLISH, 90, "Unknown reader 90"}),
    [](const ::testing::TestParamInfo<CodeTextCase>& info) { return std::string(info.param.name); });

// Reader 89 is looked up in two steps: the default value of .pdf names a class, and that class's
// Shell\Open\Command holds the command line from which the program is taken.
TEST(CommonReaderPath, AutomaticReaderIsTheProgramOfThePdfAssociation)
{
    MachineFolder machine;
    // The path starts with a text so that the check below proves a failed lookup clears it.
    CString path = "old", error;
    // No association: no program to start, and the lookup says why.
    EXPECT_FALSE(CQuorvaneCommon::GetReaderPath(LANG_ENGLISH, 89, path, error));
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_NE(-1, error.Find(".pdf"));

    std::string importError;
    // After the C++ and the registry escapes the command reads "C:\Apps\reader.exe" "%1", with
    // both pairs of quotes. The expected path has neither the quotes nor the argument.
    ASSERT_TRUE(QvRegImport("REGEDIT4\n[HKEY_CLASSES_ROOT\\.pdf]\n@=\"AcroExch.Document\"\n"
                            "[HKEY_CLASSES_ROOT\\AcroExch.Document\\Shell\\Open\\Command]\n"
                            "@=\"\\\"C:\\\\Apps\\\\reader.exe\\\" \\\"%1\\\"\"\n",
                            &importError))
        << importError;
    // The error still holds the text of the failed lookup, so it is set afresh to show that a
    // successful call does not write to it.
    error = "untouched";
    EXPECT_TRUE(CQuorvaneCommon::GetReaderPath(LANG_ENGLISH, 89, path, error));
    EXPECT_STREQ("C:\\Apps\\reader.exe", path);
    EXPECT_STREQ("untouched", error);
}

// Code 99 has a display name in the cases above but no path here, so a name does not imply a
// program to start.
TEST(CommonReaderPath, OtherCodesHaveNoPath)
{
    MachineFolder machine;
    CString path, error;
    EXPECT_FALSE(CQuorvaneCommon::GetReaderPath(LANG_ENGLISH, 99, path, error));
    // On this failure the path is not empty but holds a placeholder, so callers must go by the
    // return value. The placeholder stays in English for both languages, while the error text
    // follows the language.
    EXPECT_STREQ("[Reader not defined 99]", path);
    EXPECT_STREQ("Unrecognized reader '99'", error);
    EXPECT_FALSE(CQuorvaneCommon::GetReaderPath(LANG_FRENCH, 7, path, error));
    EXPECT_STREQ("[Reader not defined 7]", path);
    EXPECT_STREQ("Lecteur non reconnu '7'", error);
}

TEST(CommonVcCommandName, NamesTheQorPrtCommands)
{
    // Code -1 alone gives an empty name, and other unlisted codes give the bracketed text. 65536
    // cut to 16 bits would be 0 and answer NACK, and 65535 would be -1 as a signed 16-bit value,
    // so the lookup has to use the full int.
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {0, "NACK"},
        {1, "ACK"},
        {9, "GetVersion"},
        {20, "FileExists"},
        {53, "RegGetValue"},
        {60, "FilePrint"},
        {90, "EnumDrives"},
        {134, "WinPrinterWrite"},
        {-1, ""},
        // Commands of the other channel only, gaps, and codes that would
        // wrap onto a command in 16 bits.
        {89, "[Unknown VC command]"},
        {200, "[Unknown VC command]"},
        {2, "[Unknown VC command]"},
        {65535, "[Unknown VC command]"},
        {65536, "[Unknown VC command]"},
        {-2, "[Unknown VC command]"},
    };
    // The code is added to the failure message because several rows expect the same text.
    for (const auto& c : cases)
        EXPECT_STREQ(c.name, CQuorvaneCommon::GetVcCommandName(c.code)) << c.code;
}

} // namespace
