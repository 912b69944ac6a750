// PostScript jobs prepared in place and converted to PDF by the host's
// Ghostscript through the agent's converter batch; the PDF judged by pdfinfo.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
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

// Where the copy count sits against the reader's blocks of 64 KiB and its
// lines of at most 999 bytes: a comment across a block boundary is found
// whole; one cut by the line limit counts only within its piece.
struct CopiesCase {
    const char* name;
    std::string job;
    int copies;
};

const std::string kCopiesTag = "%%BeginNonPPDFeature: NumCopies ";
constexpr size_t kBlock = 64 * 1024;

// Comment lines of 100 bytes up to that size, the last one left open so that
// the text after it continues that line.
std::string Filler(size_t size)
{
    std::string text;
    for (; size >= 100; size -= 100)
        text += "%" + std::string(98, 'x') + "\n";
    if (size)
        text += "%" + std::string(size - 1, 'x');
    return text;
}

class PSConversionCopies : public PSConversionTest, public ::testing::WithParamInterface<CopiesCase> {};

TEST_P(PSConversionCopies, ReadsTheFirstCopyCount)
{
    EXPECT_EQ(GetParam().copies, GetPSNumCopies(Job(GetParam().job).c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PSConversionCopies,
    ::testing::Values(
        CopiesCase{"CommentAcrossABlock", Filler(kBlock - 10) + kCopiesTag + "4\n", 4},
        CopiesCase{"CountAcrossABlock", Filler(kBlock - 33) + kCopiesTag + "12\n", 12},
        CopiesCase{"CommentAcrossABlockInALongLine",
                   Filler(kBlock - 1500) + "%" + std::string(1489, 'y') + kCopiesTag + "9\n", 9},
        CopiesCase{"CommentCutByTheLineLimit", "%" + std::string(979, 'x') + kCopiesTag + "3\n", 1},
        CopiesCase{"CountCutByTheLineLimit", "%" + std::string(965, 'x') + kCopiesTag + "78\n", 7},
        CopiesCase{"CommentInTheSecondPieceOfALine", "%" + std::string(1199, 'x') + kCopiesTag + "6\n", 6},
        CopiesCase{"CommentAfterALineEndRightAfterTheLimit",
                   "%" + std::string(998, 'x') + "\r\n" + kCopiesTag + "5\r\n", 5},
        CopiesCase{"FirstCommentWins", kCopiesTag + "2\n" + kCopiesTag + "5\n", 2},
        CopiesCase{"CommentAfterManyBlocks", Filler(1 << 20) + "\n" + kCopiesTag + "8\r\n", 8}),
    [](const ::testing::TestParamInfo<CopiesCase>& info) { return std::string(info.param.name); });

// The PDF with what Ghostscript stamps anew on each run (dates, document
// IDs) blanked out; everything else must match byte for byte.
std::string WithoutStamps(std::string pdf)
{
    const auto blank = [&pdf](const std::string& marker, const char* allowed) {
        for (size_t at = pdf.find(marker); at != std::string::npos; at = pdf.find(marker, at)) {
            at += marker.size();
            for (; at < pdf.size() && pdf[at] && std::strchr(allowed, pdf[at]); ++at)
                pdf[at] = '#';
        }
    };
    blank("Date>", "0123456789TZ:+-");
    blank("Date(D:", "0123456789Z+-'");
    blank("uuid:", "0123456789abcdef-");
    // The file identifier is random bytes, which Ghostscript writes in hex or
    // as a literal string as they come: its whole value goes, up to the end
    // of its trailer line.
    for (size_t at = pdf.find("/ID ["); at != std::string::npos; at = pdf.find("/ID [", at + 1))
        pdf.replace(at, pdf.find('\n', at) - at, "/ID #");
    return pdf;
}

// The host's Ghostscript with the options of the agent's converter batch; a
// conversion leaves TMPDIR set to the Windows name of the temporary folder,
// so it gets the host's.
void Ghostscript(const std::string& psHost, const std::string& pdfHost)
{
    const std::string command = "TMPDIR='" + QvHostPath(GetEnvironmentValue("TEMP")) +
                                "' gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dCompatibilityLevel=1.4 "
                                "'-sOutputFile=" + pdfHost + "' -f '" + psHost + "' >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
}

TEST_F(PSConversionTest, PdfIsGhostscriptsOfThePreparedJob)
{
    // A head of 25 lines, LF and CR LF mixed, then a page whose image data
    // spans several of the reader's blocks.
    std::vector<std::string> head = {"%!PS-Adobe-3.0", "%%Creator: Some Application 2.0", "%%Title: A pinned page",
                                     "%%Pages: 1"};
    while (head.size() < 24)
        head.push_back("%% comment line " + std::to_string(head.size() + 1));
    head.push_back("%%EndComments");
    std::string rest = "%%Page: 1 1\n/Times-Roman findfont 14 scalefont setfont\n72 720 moveto (A pinned page) show\n"
                       "gsave 72 200 translate 400 400 scale\n"
                       "200 200 8 [200 0 0 -200 0 200] currentfile /ASCIIHexDecode filter false 3 colorimage\n";
    unsigned sample = 12345;
    for (int row = 0; row < 200; ++row) {
        for (int i = 0; i < 600; ++i) {
            sample = sample * 1103515245u + 12345u;
            rest += "0123456789abcdef"[(sample >> 16) & 15];
        }
        rest += row % 2 ? "\r\n" : "\n";
    }
    rest += ">\ngrestore showpage\n%%EOF\n";
    std::string job, prepared;
    for (size_t i = 0; i < head.size(); ++i) {
        job += head[i] + (i % 3 ? "\n" : "\r\n");
        prepared += (i == 1 ? std::string("%%Creator: Quorvane 4.7") : head[i]) + "\r\n";
    }
    job += rest;
    prepared += rest;

    const std::string path = Job(job);
    m_conversion.SetKeepIntermediateFiles(TRUE);
    CString pdfPath;
    int copies = 0;
    ASSERT_TRUE(m_conversion.ConvertPSToPDF(path.c_str(), "", pdfPath, copies))
        << (LPCTSTR)m_conversion.GetLastErrorText();
    EXPECT_EQ(prepared, ReadHost(QvHostPath(path.c_str())));

    const std::string expectedPs = QvHostPath("C:\\Work\\expected.ps");
    const std::string expectedPdf = QvHostPath("C:\\Work\\expected.pdf");
    WriteHost(expectedPs, prepared);
    ASSERT_NO_FATAL_FAILURE(Ghostscript(expectedPs, expectedPdf));
    const std::string pdf = WithoutStamps(ReadHost(QvHostPath(pdfPath)));
    EXPECT_EQ(0u, pdf.rfind("%PDF-1.4", 0));
    EXPECT_TRUE(pdf == WithoutStamps(ReadHost(expectedPdf))) << "the agent's PDF differs from Ghostscript's";
}

// Ghostscript reads a "%" of its output name as a page number field: the
// batch hands the name on so that the PDF gets it as it is.
TEST_F(PSConversionTest, PercentInTheJobNameStaysInThePdfName)
{
    const std::string job = Job(ReadHost(GhostscriptSample("align.ps")), "C:\\Work\\50%d off%.ps");
    CString pdfPath;
    int copies = 0;
    ASSERT_TRUE(m_conversion.ConvertPSToPDF(job.c_str(), "", pdfPath, copies))
        << (LPCTSTR)m_conversion.GetLastErrorText();
    EXPECT_STREQ("C:\\Work\\50%d off%.pdf", pdfPath);
    EXPECT_NE(std::string::npos, PdfInfo(QvHostPath(pdfPath)).find("Pages:           1")) << PdfInfo(QvHostPath(pdfPath));
    for (const auto& entry : fs::directory_iterator(QvHostPath("C:\\Work")))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("501")) << entry.path();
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
              "# a host script\nfor a do case $a in @*) f=${a#@}; stat -c %a \"$f\" > '" + spy + ".mode'; cp \"$f\" '" + spy +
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
    WriteHost(QvHostPath("C:\\GS\\lib\\nopdf.bat"), "# a host script\nexit 0\n");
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

TEST_F(PSConversionTest, DurationIsDaysAndTimeNotADate)
{
    WriteHost(QvHostPath("C:\\GS\\lib\\nopdf.bat"), "# a host script\nexit 0\n");
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPS2PDFConverter("nopdf.bat"));
    EXPECT_FALSE(m_conversion.RunPS2PDFConverter("C:\\GS", Job("%!PS\n").c_str(), "", "C:\\Work\\job 1.pdf"));
    std::string duration;
    for (const std::string& line : Capture().Lines())
        if (line.rfind("Conversion duration: ", 0) == 0)
            duration = line.substr(21);
    // A batch that ends at once takes well under a minute.
    EXPECT_TRUE(std::regex_match(duration, std::regex(R"(0\+00:00:\d\d)"))) << Capture().Text();
}

TEST_F(PSConversionTest, QuoteInAPathStartsNothing)
{
    WriteHost(QvHostPath("C:\\GS\\lib\\spy.bat"), "# a host script\ntouch '" + QvHostPath("C:\\Work\\ran") + "'\n");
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
