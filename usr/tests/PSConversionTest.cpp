// PostScript jobs prepared in place and converted to PDF by the host's
// Ghostscript through the agent's converter batch; the PDF judged by pdfinfo.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/EnvironmentUtil.h"
#include "foundation/PathUtil.h"
#include "logging/LogFactory.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Machine.h"
#include "settings/QuorvaneSettings.h"
#include "testing/GhostscriptSample.h"
#include "testing/LogCapture.h"
#include "usr/PSConversion.h"
#include "GhostscriptFolder.h"

using namespace CQuorvaneCommon;

namespace {

namespace fs = std::filesystem;

qvtest::LogCapture& Capture()
{
    static qvtest::LogCapture* capture = [] {
        auto* appender = new qvtest::LogCapture("PSConversionCapture");
        appender->Attach("qorlog.Quorvane.Usr.PSConversion");
        return appender;
    }();
    return *capture;
}

// pdfinfo's output for the PDF, with the user password when given.
std::string PdfInfo(const std::string& hostPath, const std::string& password = "")
{
    std::string command = "pdfinfo " + (password.empty() ? "" : "-upw '" + password + "' ") + "'" + hostPath + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// A Ghostscript folder C:\GS with the agent's converter batch, a job folder
// and the user's temporary folder.
class PSConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeGhostscriptFolder());
        fs::create_directories(QvHostPath(GetEnvironmentValue("TEMP")));
        QvTakeMessageBoxes();
        Capture().Clear();
    }

    // A job file of the work folder holding the bytes; its Windows path.
    std::string Job(const std::string& bytes, const char* name = "C:\\Work\\job 1.ps")
    {
        WriteHost(QvHostPath(name), bytes);
        return name;
    }

    SavedVariables m_saved;
    CPSConversion m_conversion{LANG_ENGLISH, NULL, GetEnvironmentValue("PATH")};
};

struct PrepareCase {
    const char* name;
    std::string input;
    std::string output;
};

class PSConversionPrepare : public PSConversionTest, public ::testing::WithParamInterface<PrepareCase> {};

std::string Lines(int count, const char* end)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "%line " + std::to_string(i) + end;
    return text;
}

TEST_P(PSConversionPrepare, RewritesTheHead)
{
    const PrepareCase& c = GetParam();
    const std::string job = Job(c.input);
    ASSERT_TRUE(m_conversion.PreparePostScript(job.c_str())) << (LPCTSTR)m_conversion.GetLastErrorText();
    EXPECT_EQ(c.output, ReadHost(QvHostPath(job.c_str())));
    EXPECT_FALSE(fs::exists(QvHostPath("C:\\Work\\job 1.temp")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PSConversionPrepare,
    ::testing::Values(
        PrepareCase{"CreatorRewrittenInAnyCase", "%!PS-Adobe-3.0\n%%CREATOR: Word 16\n%%Title: x\r\nshowpage\n",
                    "%!PS-Adobe-3.0\r\n%%Creator: Quorvane 4.7\r\n%%Title: x\r\nshowpage\r\n"},
        // Only the first 25 lines get CR LF; the rest is copied as it was,
        // a creator line there included.
        PrepareCase{"RestCopiedUnchanged", Lines(25, "\n") + "%%Creator: late\nrest\n",
                    Lines(25, "\r\n") + "%%Creator: late\nrest\n"},
        PrepareCase{"FewLinesWithoutLastLineEnd", "%!PS\nshowpage", "%!PS\r\nshowpage"},
        PrepareCase{"LongLineStaysWhole", "%!PS\n%" + std::string(5000, 'x') + "\nshowpage\n",
                    "%!PS\r\n%" + std::string(5000, 'x') + "\r\nshowpage\r\n"},
        PrepareCase{"LineEndRightAfterTheLimit", "%" + std::string(2045, 'x') + "\r\n%" + std::string(2046, 'y') + "\n",
                    "%" + std::string(2045, 'x') + "\r\n%" + std::string(2046, 'y') + "\r\n"},
        PrepareCase{"CreatorInsideALongLineStays", "%" + std::string(3000, 'x') + "%%Creator: y\n",
                    "%" + std::string(3000, 'x') + "%%Creator: y\r\n"},
        PrepareCase{"FullLineEndedByCrLf", "%" + std::string(2046, 'x') + "\r\nshowpage\n",
                    "%" + std::string(2046, 'x') + "\r\nshowpage\r\n"},
        PrepareCase{"EmptyFile", "", ""}),
    [](const ::testing::TestParamInfo<PrepareCase>& info) { return std::string(info.param.name); });

TEST_F(PSConversionTest, MissingJobFailsWithItsText)
{
    EXPECT_FALSE(m_conversion.PreparePostScript("C:\\Work\\none.ps"));
    EXPECT_NE(-1, m_conversion.GetLastErrorText().Find("Unable to open file 'C:\\Work\\none.ps'"))
        << (LPCTSTR)m_conversion.GetLastErrorText();
}

TEST_F(PSConversionTest, NumberOfCopies)
{
    EXPECT_EQ(3, GetPSNumCopies(Job("%!PS\n%%BeginNonPPDFeature: NumCopies 3\n1 dict\n").c_str()));
    EXPECT_EQ(1, GetPSNumCopies(Job("%!PS\n%%BeginNonPPDFeature: numcopies 3\n").c_str()));
    EXPECT_EQ(1, GetPSNumCopies("C:\\Work\\none.ps"));
}

TEST_F(PSConversionTest, SampleBecomesAPdfAndTheJobGoes)
{
    const std::string sample = GhostscriptSample("align.ps");
    ASSERT_FALSE(sample.empty()) << "Ghostscript's examples are not installed";
    const std::string job = Job(ReadHost(sample));
    CString pdfPath;
    int copies = 0;
    ASSERT_TRUE(m_conversion.ConvertPSToPDF(job.c_str(), "", pdfPath, copies))
        << (LPCTSTR)m_conversion.GetLastErrorText();
    EXPECT_STREQ("C:\\Work\\job 1.pdf", pdfPath);
    EXPECT_EQ(1, copies);
    EXPECT_NE(std::string::npos, PdfInfo(QvHostPath(pdfPath)).find("Pages:           1")) << PdfInfo(QvHostPath(pdfPath));
    EXPECT_NE(std::string::npos, PdfInfo(QvHostPath(pdfPath)).find("Encrypted:       no"));
    EXPECT_FALSE(fs::exists(QvHostPath(job.c_str())));
    EXPECT_TRUE(Capture().Has("Conversion ok")) << Capture().Text();
    // Once delivered, the PDF goes too.
    EXPECT_TRUE(m_conversion.RemoveConvertedFile(pdfPath));
    EXPECT_FALSE(fs::exists(QvHostPath(pdfPath)));
}

TEST_F(PSConversionTest, KeptFilesStay)
{
    const std::string job = Job(ReadHost(GhostscriptSample("align.ps")));
    m_conversion.SetKeepIntermediateFiles(TRUE);
    CString pdfPath;
    int copies = 0;
    ASSERT_TRUE(m_conversion.ConvertPSToPDF(job.c_str(), "", pdfPath, copies));
    EXPECT_TRUE(m_conversion.RemoveConvertedFile(pdfPath));
    EXPECT_TRUE(fs::exists(QvHostPath(job.c_str())));
    EXPECT_TRUE(fs::exists(QvHostPath(pdfPath)));
}

TEST_F(PSConversionTest, PasswordGoesInAnArgumentFileOfTheUserAlone)
{
    // A converter that notes the rights and the text of its argument file
    // before it hands on to the real one.
    const std::string spy = QvHostPath("C:\\Work\\spy");
    WriteHost(QvHostPath("C:\\GS\\lib\\spy.bat"),
              "for a do case $a in @*) f=${a#@}; stat -c %a \"$f\" > '" + spy + ".mode'; cp \"$f\" '" + spy +
                  ".args';; esac; done\n"
                  "exec sh \"$(dirname \"$0\")/ps2pdf14.bat\" \"$@\"\n");
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPS2PDFConverter("spy.bat"));
    const std::string job = Job(ReadHost(GhostscriptSample("align.ps")));
    const char password[] = "s3cret pw";
    CString pdfPath;
    int copies = 0;
    ASSERT_TRUE(m_conversion.ConvertPSToPDF(job.c_str(), password, pdfPath, copies))
        << (LPCTSTR)m_conversion.GetLastErrorText();

    EXPECT_EQ("600\n", ReadHost(spy + ".mode"));
    EXPECT_NE(std::string::npos, ReadHost(spy + ".args").find("-sUserPassword=\"s3cret pw\""));
    const std::string info = PdfInfo(QvHostPath(pdfPath), password);
    EXPECT_NE(std::string::npos, info.find("Pages:           1")) << info;
    EXPECT_NE(std::string::npos, info.find("Encrypted:       yes")) << info;
    EXPECT_EQ(std::string::npos, PdfInfo(QvHostPath(pdfPath)).find("Pages:"));
    // The argument file is gone, and no line told the password.
    for (const auto& entry : fs::directory_iterator(QvHostPath(GetEnvironmentValue("TEMP"))))
        EXPECT_NE(0u, entry.path().filename().string().rfind("qgs", 0)) << entry.path();
    EXPECT_FALSE(Capture().Lines().empty());
    EXPECT_FALSE(Capture().Mentions("s3cret")) << Capture().Text();
}

TEST_F(PSConversionTest, ConverterWithoutPdfFails)
{
    WriteHost(QvHostPath("C:\\GS\\lib\\nopdf.bat"), "exit 0\n");
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPS2PDFConverter("nopdf.bat"));
    const std::string job = Job("%!PS\nshowpage\n");
    // A PDF of an earlier run does not pass for this one's.
    WriteHost(QvHostPath("C:\\Work\\job 1.pdf"), "%PDF-1.4 old");
    CString pdfPath;
    int copies = 0;
    EXPECT_FALSE(m_conversion.ConvertPSToPDF(job.c_str(), "", pdfPath, copies));
    EXPECT_TRUE(Capture().Has("The file 'C:\\Work\\job 1.pdf' has not been generated.")) << Capture().Text();
    EXPECT_TRUE(fs::exists(QvHostPath(job.c_str())));
    std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Unable to convert file 'C:\\Work\\job 1.ps' to 'C:\\Work\\job 1.pdf'", boxes[0].text);
    EXPECT_EQ("Error", boxes[0].caption);
}

TEST_F(PSConversionTest, QuoteInAPathStartsNothing)
{
    WriteHost(QvHostPath("C:\\GS\\lib\\spy.bat"), "touch '" + QvHostPath("C:\\Work\\ran") + "'\n");
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPS2PDFConverter("spy.bat"));
    EXPECT_FALSE(m_conversion.RunPS2PDFConverter("C:\\GS", "C:\\Work\\a\" -dNOSAFER \"b.ps", "",
                                                 "C:\\Work\\b.pdf"));
    EXPECT_NE(-1, m_conversion.GetLastErrorText().Find("holds a double quote"));
    EXPECT_FALSE(fs::exists(QvHostPath("C:\\Work\\ran")));
}

TEST_F(PSConversionTest, MissingBatchIsNamed)
{
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPS2PDFConverter("none.bat"));
    EXPECT_FALSE(m_conversion.RunPS2PDFConverter("C:\\GS", "C:\\Work\\job 1.ps", "", "C:\\Work\\job 1.pdf"));
    EXPECT_TRUE(Capture().Has("Unable to find conversion's batch 'C:\\GS\\lib\\none.bat'")) << Capture().Text();
}

} // namespace
