// Escapes on the printer DC as an application sends them: the core's own
// counted PostScript, the plug-in's private escapes that ask the core for
// the printer's description and the DEVMODE's pages per sheet, and the
// description as the core reads it.
#include <gtest/gtest.h>

#include "PpdOptions.h"
#include "PsJobSupport.h"

namespace {

// Puts a 16-bit count, low byte first, before the text. The count is given separately from the
// text so that a case can claim more than it sends: "%QvLong\n" has 8 bytes and is sent with a
// count of 9.
std::vector<BYTE> Counted(const std::string& text, size_t count)
{
    std::vector<BYTE> bytes(2 + text.size());
    bytes[0] = BYTE(count);
    bytes[1] = BYTE(count >> 8);
    std::memcpy(bytes.data() + 2, text.data(), text.size());
    return bytes;
}

// Low byte first, so 4321, which is 0x10E1, becomes E1 10 00 00.
std::vector<BYTE> Dword(DWORD value)
{
    return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

// No output buffer is given, so an escape's answer is its return value alone.
int Escape(HDC dc, int escape, const std::vector<BYTE>& in)
{
    return ExtEscape(dc, escape, int(in.size()), reinterpret_cast<LPCSTR>(in.data()), 0, nullptr);
}

// The members with defaults can be left out of a case, but those named must keep this order, as
// designated initializers require. A null text means that the job is not searched for it.
struct TEscapeCase {
    const char* name;
    const char* ppd = "QVTEST.PPD";
    std::function<void(TJobSettings&)> shape = nullptr;
    int escape;
    std::vector<BYTE> in;
    int result;
    const char* inJob = nullptr;     // text the job then holds
    const char* notInJob = nullptr;  // text it lacks
};

class PsEscape : public ::testing::TestWithParam<TEscapeCase> {};

// Each escape is sent inside the first page, after the plug-in's page
// counter has been counted up to 9.
TEST_P(PsEscape, AnswersAndWritesTheCountedBytes)
{
    const TEscapeCase& c = GetParam();
    TTestPrinter shape;
    shape.ppd = c.ppd;
    TestPrinter printer(shape);
    TDocument document;
    document.pages = {"Page one"};
    // No case expects -1, so an escape that was never sent cannot pass for one that was answered.
    int result = -1;
    document.beforePage = [&](HDC dc, size_t) {
        // The count of 9 is what the sheet cases build on: four pages to a sheet fill two sheets
        // and begin a third, so 3 is expected.
        for (int i = 0; i < 9; ++i)
            Escape(dc, 0x10003, {});
        // The two escapes left out here are sent in the branch below, since a page callback runs
        // too late for them.
        if (c.escape != POSTSCRIPT_INJECTION && c.escape != POSTSCRIPT_IDENTIFY)
            result = Escape(dc, c.escape, c.in);
    };
    std::vector<BYTE> devMode = JobDevMode(c.shape);
    if (c.escape == POSTSCRIPT_INJECTION || c.escape == POSTSCRIPT_IDENTIFY) {
        // Both are sent before the document starts.
        HDC dc = CreateDCW(u"WINSPOOL", u"PS Printer", nullptr, reinterpret_cast<const DEVMODEW*>(devMode.data()));
        ASSERT_NE(nullptr, dc);
        // Sent after the DC is made and before StartDocW, the only stretch in which these two
        // escapes are tried.
        result = Escape(dc, c.escape, c.in);
        // Kept in a variable because the document's record holds only a pointer to the name.
        const std::u16string output = QvUtf16(kSpooled);
        DOCINFOW doc = {sizeof(DOCINFOW), u"Report", output.c_str(), nullptr, 0};
        ASSERT_GT(StartDocW(dc, &doc), 0);
        EXPECT_GT(StartPage(dc), 0);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        EXPECT_TRUE(DeleteDC(dc));
        // The job is printed apart from this thread, so the output file is read only once the
        // queue has emptied.
        EXPECT_TRUE(qvtest::WaitFor([&] { return QueueEmpty(printer.handle); }));
    } else {
        PrintDocument(printer, devMode, document);
    }
    EXPECT_EQ(c.result, result);
    const std::string job = HostFile(kSpooled);
    if (c.inJob) {
        // On failure the message shows just the start of the job, up to 3000 characters.
        EXPECT_NE(std::string::npos, job.find(c.inJob)) << job.substr(0, 3000);
    }
    if (c.notInJob) {
        EXPECT_EQ(std::string::npos, job.find(c.notInJob));
    }
}

// Builds the injection's header of 8 bytes, a 32-bit byte count, the 16-bit injection point and a
// page number of 0, and puts the text behind it. The count covers the text alone: "%QvSetup\n" has
// 9 bytes, so a claim of 9 is accepted and 10 is refused.
std::vector<BYTE> Injection(WORD point, const std::string& text, DWORD claimed)
{
    std::vector<BYTE> bytes = Dword(claimed);
    bytes.push_back(BYTE(point));
    bytes.push_back(BYTE(point >> 8));
    bytes.push_back(0);
    bytes.push_back(0);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Each of these changes one setting of the job's DEVMODE: this one in the plug-in's part, the next
// two in the core's.
const auto kRefusing = [](TJobSettings& s) { s.part.refuseEscapes = 1; };
const auto kBooklet = [](TJobSettings& s) { s.core.booklet = 1; };
const auto kFourUp = [](TJobSettings& s) { s.core.pagesPerSheet = 4; };

// Several expected texts include their neighbours, so they check the place as well as the bytes:
// passthrough data must directly follow the end of the setup, and injected data must directly
// precede it. For refused data the result must be 0 and the text must also be missing from the
// job.
INSTANTIATE_TEST_SUITE_P(Cases, PsEscape, ::testing::Values(
    TEscapeCase{.name = "SupportOfPassthrough", .escape = QUERYESCSUPPORT, .in = Dword(PASSTHROUGH), .result = 1},
    TEscapeCase{.name = "SupportOfData", .escape = QUERYESCSUPPORT, .in = Dword(POSTSCRIPT_DATA), .result = 1},
    TEscapeCase{.name = "SupportOfInjection", .escape = QUERYESCSUPPORT, .in = Dword(POSTSCRIPT_INJECTION),
                .result = 1},
    TEscapeCase{.name = "SupportOfIdentify", .escape = QUERYESCSUPPORT, .in = Dword(POSTSCRIPT_IDENTIFY),
                .result = 1},
    TEscapeCase{.name = "SupportOfPrivateEscape", .escape = QUERYESCSUPPORT, .in = Dword(0x10001), .result = 1},
    // The plug-in answers 65545 itself but leaves its support query to the core.
    TEscapeCase{.name = "SupportOfSheetCount", .escape = QUERYESCSUPPORT, .in = Dword(0x10009), .result = 0},
    TEscapeCase{.name = "SupportOfUnknown", .escape = QUERYESCSUPPORT, .in = Dword(4321), .result = 0},
    TEscapeCase{.name = "SupportRefused", .shape = kRefusing, .escape = QUERYESCSUPPORT,
                .in = Dword(POSTSCRIPT_PASSTHROUGH), .result = 0},
    TEscapeCase{.name = "Passthrough", .escape = PASSTHROUGH, .in = Counted("%QvApp\n", 7), .result = 7,
                .inJob = "%%EndSetup\n%QvApp\n"},
    TEscapeCase{.name = "PostScriptData", .escape = POSTSCRIPT_DATA, .in = Counted("%QvData\n", 8), .result = 8,
                .inJob = "%QvData\n"},
    TEscapeCase{.name = "PostScriptPassthrough", .escape = POSTSCRIPT_PASSTHROUGH, .in = Counted("%QvRaw\n", 7),
                .result = 7, .inJob = "%QvRaw\n"},
    // A count beyond the bytes given is not believed.
    TEscapeCase{.name = "CountBeyondInput", .escape = PASSTHROUGH, .in = Counted("%QvLong\n", 9), .result = 0,
                .notInJob = "%QvLong"},
    TEscapeCase{.name = "PassthroughRefused", .shape = kRefusing, .escape = POSTSCRIPT_PASSTHROUGH,
                .in = Counted("%QvRaw\n", 7), .result = 0, .notInJob = "%QvRaw"},
    TEscapeCase{.name = "Injection", .escape = POSTSCRIPT_INJECTION,
                .in = Injection(PSINJECT_BEGINSETUP, "%QvSetup\n", 9), .result = 1,
                .inJob = "} stopped cleartomark\r\n%QvSetup\n%%EndSetup\n"},
    TEscapeCase{.name = "InjectionCountBeyondInput", .escape = POSTSCRIPT_INJECTION,
                .in = Injection(PSINJECT_BEGINSETUP, "%QvSetup\n", 10), .result = 0, .notInJob = "%QvSetup"},
    TEscapeCase{.name = "Identify", .escape = POSTSCRIPT_IDENTIFY, .in = Dword(1), .result = 1},
    TEscapeCase{.name = "IdentifyUnknownMode", .escape = POSTSCRIPT_IDENTIFY, .in = Dword(2), .result = 0},
    TEscapeCase{.name = "HasManualDuplex", .escape = 0x10020, .in = {}, .result = 1},
    TEscapeCase{.name = "NoManualDuplex", .ppd = "QVPLAIN.PPD", .escape = 0x10020, .in = {}, .result = 0},
    TEscapeCase{.name = "SheetsOfBooklet", .shape = kBooklet, .escape = 0x10009, .in = {}, .result = 9},
    TEscapeCase{.name = "SheetsOfFourUp", .shape = kFourUp, .escape = 0x10009, .in = {}, .result = 3},
    // The description's features decide the plug-in's optional lines.
    TEscapeCase{.name = "PlainDescription", .ppd = "QVPLAIN.PPD", .escape = 0x10005, .in = {}, .result = 9,
                .notInJob = "LIMAGESATURATION"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PpdOptions, AnswersFeaturesOptionsAndAttributes)
{
    CPpdOptions ppd;
    // The failed open comes first on the same object, so the next line also shows that the object
    // can still be used afterwards. The "Z:" turns the host's path into one with a drive letter.
    EXPECT_FALSE(ppd.Open("Z:" + TestData("MISSING.PPD")));
    ASSERT_TRUE(ppd.Open("Z:" + TestData("QVTEST.PPD")));
    std::vector<std::string> options;
    ASSERT_TRUE(ppd.Options("PageSize", &options));
    EXPECT_EQ((std::vector<std::string>{"A4", "Letter"}), options);
    // A feature the description does not have is a failure, not an empty list of options.
    EXPECT_FALSE(ppd.Options("Duplex", &options));
    // The failing rows differ in what is unknown: for "Colour" the feature exists but not the
    // attribute, for "Duplex" the feature itself is missing.
    const struct {
        const char* feature;
        const char* attribute;
        BOOL ok;
        const char* value;
    } cases[] = {
        {"HasManualDuplex", "DefaultOption", TRUE, "True"},
        {"HasManualDuplex", "OpenUIType", TRUE, "Boolean"},
        {"PageSize", "DisplayName", TRUE, "Page Size"},
        {"PageSize", "Colour", FALSE, ""},
        {"Duplex", "DefaultOption", FALSE, ""},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a failed query is compared with an empty string and not
        // with the answer before it.
        std::string value;
        EXPECT_EQ(c.ok, ppd.FeatureAttribute(c.feature, c.attribute, &value)) << c.feature << " " << c.attribute;
        EXPECT_EQ(c.value, value);
    }
    std::string value;
    EXPECT_TRUE(ppd.GlobalAttribute("LanguageLevel", &value));
    EXPECT_EQ("3", value);
    // An attribute the description lacks is reported as a failure too.
    EXPECT_FALSE(ppd.GlobalAttribute("Resolution", &value));
}

}
