// PDFDdePrintTest run as the built utility with the PDF reader's stand-in:
// the three commands the reader gets, the reader found through the ".pdf"
// association, and the runs that fail before or while talking to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfReaderStandIn.h"
#include "UtilRun.h"
#include "platform/registry/RegImport.h"

namespace {

const char kPdfAssociation[] = "REGEDIT4\n[HKEY_CLASSES_ROOT\\.pdf]\n@=\"AcroExch.Document\"\n"
                               "[HKEY_CLASSES_ROOT\\AcroExch.Document\\Shell\\Open\\Command]\n"
                               "@=\"\\\"C:\\\\Program Files\\\\Reader 11.0\\\\AcroRd32.exe\\\" \\\"%1\\\"\"\n";

bool Has(const UtilRun& run, const std::string& text)
{
    return run.output.find(text) != std::string::npos;
}

// The whole record is compared, so an extra, missing or reordered command fails the test. The runs
// pass only the printer's name; "Driver" and "LPT1" are not among their arguments.
const std::vector<std::string> kPrinted = {
    "ack [DocOpen(\"C:\\docs\\a.pdf\")]",
    "ack [FilePrintTo(\"C:\\docs\\a.pdf\",\"Office Printer\",\"Driver\",\"LPT1\")]",
    "ack [DocClose(\"C:\\docs\\a.pdf\")]",
};

using PdfDdePrintTest = ReaderWorld;

TEST_F(PdfDdePrintTest, SendsTheThreeCommandsEachRun)
{
    for (int run = 1; run <= 2; ++run) {
        // The second run starts the reader again while the first one serves.
        const UtilRun printed = RunUtil({"PDFDdePrintTest", kReaderPath, kDocument, "Office Printer"});
        EXPECT_EQ(0, printed.exitCode) << printed.output;
        EXPECT_TRUE(Has(printed, "Trying to print 'C:\\docs\\a.pdf' with '" + std::string(kReaderPath) +
                                     "' through DDE..."));
        EXPECT_TRUE(Has(printed, "PDF file 'C:\\docs\\a.pdf' successfully printed with '" + std::string(kReaderPath) +
                                     "' through DDE."))
            << printed.output;
    }
    // Both runs append to the one record file of the case, so two runs leave six lines, the second
    // three after the first.
    std::vector<std::string> twice = kPrinted;
    twice.insert(twice.end(), kPrinted.begin(), kPrinted.end());
    EXPECT_EQ(twice, Recorded());
}

TEST_F(PdfDdePrintTest, FindsTheReaderOfThePdfAssociation)
{
    ASSERT_TRUE(QvRegImport(kPdfAssociation));
    // The extension is given in capitals while the association and the expected message have
    // ".pdf", so the lookup must work whatever the case of the argument.
    const UtilRun printed = RunUtil({"PDFDdePrintTest", ".PDF", kDocument, "Office Printer"});
    EXPECT_EQ(0, printed.exitCode) << printed.output;
    EXPECT_TRUE(Has(printed, "Trying to extract PDF reader path from associated extension '.pdf'..."));
    EXPECT_TRUE(Has(printed, "PDF reader path found : '" + std::string(kReaderPath) + "'."));
    EXPECT_EQ(kPrinted, Recorded());
}

// Runs that fail: the exit code and the error the user reads.
struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    std::vector<std::string> arguments;
    // Searched for as a part of the output, not compared with all of it.
    std::string error;
    // Whether the record file exists after the run: false when the run fails before the reader
    // records anything, true even when the reader refuses the command.
    bool readerAsked;
};

class PdfDdePrintTestFailure : public ReaderWorld, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PdfDdePrintTestFailure, EndsWithResultOne)
{
    const FailureCase& c = GetParam();
    std::vector<std::string> arguments = {"PDFDdePrintTest"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const UtilRun failed = RunUtil(arguments);
    EXPECT_EQ(1, failed.exitCode) << failed.output;
    EXPECT_TRUE(Has(failed, c.error)) << failed.output;
    EXPECT_TRUE(Has(failed, "Error while executing command 'PDFDdePrintTest'."));
    EXPECT_EQ(c.readerAsked, RecordExists());
}

// Shared ending of both quote cases. Commands put their arguments between double quotes, so the
// document of QuoteInDocument would turn one DocOpen into [DocOpen("C:\docs\a.pdf")][AppExit("")],
// two commands.
const char kQuoteRefused[] =
    "(a PDF file path or printer name holding a double quote cannot be passed to the PDF reader).";

// The system error tells the two start failures apart: a path through a folder that does not exist
// gives 3, the empty path gives 2 and leaves two spaces in the message where the path would stand.
INSTANTIATE_TEST_SUITE_P(
    Runs, PdfDdePrintTestFailure,
    ::testing::Values(
        FailureCase{"MissingReader",
                    {"C:\\Program Files\\Reader 11.0\\Missing\\AcroRd32.exe", kDocument, "Office Printer"},
                    "Unable to connect to DDE server (Unable to execute DDE server C:\\Program Files\\Reader "
                    "11.0\\Missing\\AcroRd32.exe (The system cannot find the path specified. (3/00000003h))).",
                    false},
        // Without an association the empty path cannot be started.
        FailureCase{"NoAssociation",
                    {".pdf", kDocument, "Office Printer"},
                    "Unable to connect to DDE server (Unable to execute DDE server  (The system cannot find the "
                    "file specified. (2/00000002h))).",
                    false},
        FailureCase{"QuoteInDocument",
                    {kReaderPath, "C:\\docs\\a.pdf\")][AppExit(\"", "Office Printer"},
                    std::string("Unable to print file 'C:\\docs\\a.pdf\")][AppExit(\"' on 'Office Printer' ") +
                        kQuoteRefused,
                    false},
        FailureCase{"QuoteInPrinter",
                    {kReaderPath, kDocument, "Office \"Printer\""},
                    std::string("Unable to print file 'C:\\docs\\a.pdf' on 'Office \"Printer\"' ") + kQuoteRefused,
                    false},
        // The reader refuses to open a file that is not there, eleven times.
        FailureCase{"MissingDocument",
                    {kReaderPath, "C:\\docs\\missing.pdf", "Office Printer"},
                    "Unable to print file 'C:\\docs\\missing.pdf' on 'Office Printer' (Unable to execute DDE "
                    "transaction '[DocOpen(\"C:\\docs\\missing.pdf\")]' (The partner did not carry out the "
                    "transaction.)).",
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
