// The fax cover page on a page of the package's driver, as its rendering
// module writes the job: marked as cover page before anything of it is
// drawn, the printer's page count, the sections the DEVMODE asks for filled
// in from the DEVMODE and the user's stored sender block, and the layout on
// the page as the document turns it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "platform/gdi/WinGdi.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "testing/ChildProcess.h"
#include "testing/DriverPackage.h"
#include "testing/PrintedText.h"
#include "testing/WaitFor.h"
#include "ui/FaxCoverPage.h"
#include "ui/UiData.h"

namespace {

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Fax"
*LanguageLevel: "3"
*OpenUI *PageSize: PickOne
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
)";

const char kPrinter[] = "Hallvik Fax";
const char16_t kPrinterKey[] = u"Software\\Hallvik\\Printers\\Hallvik Fax";
const char kJobFile[] = "C:\\cover.ps";
const char kJobEnd[] = "%%Trailer\n%%Pages: 1\n%%EOF\n";

const char kCoverMark[] = "%%Page: 1 1\n"
                          "%%Make this page the Fax Cover page: \n"
                          " statusdict /setcoverpage known \n"
                          " {statusdict begin true setcoverpage end} if \n";
// After its "x y moveto": the text font's size (6 points, from the smaller
// side's 2479 units) and the driver's count of 4 where the printer has none.
const char kPageCount[] = "gs\n0 0[6 0 0 -6 0 0] /Helvetica MF\n/strPP 10 string def \n"
                          "statusdict /pagesprinted known \n"
                          " {statusdict begin pagesprinted strPP cvs show end} {4 strPP cvs show} ifelse \n"
                          "gr\ncurrentdict /strPP undef \n";
const char kDrawn[] = "%%BeginDocument: drawn\n";

// The printer's own names of gsave, grestore and its font selection, which
// a real printer has from the driver's procedure set: Ghostscript needs them
// to read the job back.
const char kPrinterProcedures[] = "/gs /gsave load def /gr /grestore load def "
                                  "/MF { findfont exch makefont setfont pop pop } bind def";

// What the user's printer key holds.
enum class TStore { Block, NoValue, NoKey };

// The sender block at its character positions, the rest zero.
std::u16string SenderBlock(const std::vector<std::u16string>& lines, const std::u16string& comments)
{
    std::u16string block(780, u'\0');
    for (size_t i = 0; i < lines.size(); ++i)
        block.replace(i * 30, lines[i].size(), lines[i]);
    block.replace(180, comments.size(), comments);
    return block;
}

// A block without a terminator anywhere: each sender field full of its own
// letter, the comments of "x" up to the 1560 bytes, "y" beyond.
std::u16string FullBlock(size_t chars)
{
    std::u16string block;
    for (size_t i = 0; i < chars; ++i)
        block += char16_t(i < 180 ? u'a' + i / 30 : i < 780 ? u'x' : u'y');
    return block;
}

const std::u16string kStoredBlock = SenderBlock(
    {u"Ann Sender", u"Hallvik Ltd", u"Dispatch", u"+44 20 7946 0001", u"+44 20 7946 0002", u"ann@example.org"},
    u"Please call back before noon.");

// The texts of the display list's text calls, in the order drawn.
std::vector<std::string> DrawnTexts(const std::string& displayList)
{
    std::vector<std::string> texts;
    std::istringstream lines(displayList);
    for (std::string line; std::getline(lines, line);) {
        for (const qvtest::TTextCall& call : qvtest::TextCalls(line))
            texts.push_back(call.text);
        if (line.rfind("DrawText ", 0) == 0) {
            const size_t open = line.find('"') + 1;
            texts.push_back(line.substr(open, line.find("\" ", open) - open));
        }
    }
    return texts;
}

// The rules drawn, "x1 y1 x2 y2 width" each.
std::vector<std::string> DrawnRules(const std::string& displayList)
{
    std::vector<std::string> rules;
    std::istringstream lines(displayList);
    for (std::string line; std::getline(lines, line);) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 0;
        if (std::sscanf(line.c_str(), "LineTo %d %d %d %d pen=PS_SOLID,%d", &x1, &y1, &x2, &y2, &width) == 5)
            rules.push_back(std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " "
                            + std::to_string(y2) + " " + std::to_string(width));
    }
    return rules;
}

std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TDeleteUiData {
    void operator()(UiData* uiData) const { FreeUiData(uiData); }
};

// What one cover page printed: the display list of its DC and the job.
struct TPrinted {
    std::string displayList;
    std::string job;
};

class FaxCoverPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        m_attached.Attach(m_package, kPrinter);
    }

    static void Store(TStore store, const std::u16string& block)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kPrinterKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        if (store == TStore::Block) {
            EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"CoverPageInfo", 0, REG_BINARY,
                                                    reinterpret_cast<const BYTE*>(block.data()),
                                                    DWORD(block.size() * sizeof(char16_t))));
        } else {
            RegDeleteValueW(key, u"CoverPageInfo");
        }
        RegCloseKey(key);
        if (store == TStore::NoKey) {
            EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, kPrinterKey));
        }
    }

    // A document of one page, the cover page, on a DC of the printer.
    TPrinted Print(BYTE sections, short orientation, TStore store, const std::u16string& block,
                   short paper = DMPAPER_A4)
    {
        TPrinted printed;
        std::unique_ptr<UiData, TDeleteUiData> uiData(FillUiData(m_attached.Printer(), nullptr));
        EXPECT_NE(nullptr, uiData);
        if (!uiData)
            return printed;
        PSDEVMODE& devMode = uiData->devMode;
        devMode.dm.dmOrientation = orientation;
        devMode.dm.dmPaperSize = paper;
        devMode.dm.dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
        devMode.faxCoverSections = sections;
        const std::u16string name = u"Bob Receiver", number = u"+1 555 0100";
        name.copy(devMode.faxRecipient, name.size());
        number.copy(reinterpret_cast<char16_t*>(devMode.faxTexts), number.size());
        Store(store, block);

        const std::string host = QvHostPath(kJobFile);
        std::filesystem::remove(host);
        const std::u16string printer = QvUtf16(kPrinter), output = QvUtf16(kJobFile);
        HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, &devMode.dm);
        EXPECT_NE(nullptr, dc) << GetLastError();
        if (!dc)
            return printed;
        DOCINFOW doc = {};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"Fax";
        doc.lpszOutput = output.c_str();
        EXPECT_GT(StartDocW(dc, &doc), 0) << GetLastError();
        EXPECT_GT(StartPage(dc), 0);
        ComposeFaxCoverPage(dc, uiData.get(), 4);
        EXPECT_GT(EndPage(dc), 0);
        printed.displayList = QvGdiDisplayList(dc);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        // The spooler writes the file after the document ended.
        EXPECT_TRUE(qvtest::WaitFor([&] {
            printed.job = ReadHostFile(host);
            return printed.job.size() >= sizeof(kJobEnd) - 1
                   && printed.job.compare(printed.job.size() - (sizeof(kJobEnd) - 1), std::string::npos, kJobEnd) == 0;
        })) << printed.job;
        return printed;
    }

    DriverPackage m_package{"KQDRVPF.PPD", kPpd};
    AttachedPackage m_attached;
};

// Ghostscript's text of the job.
std::string JobText(const std::string& job)
{
    const std::string path = QvHostPath("C:\\read-back.ps");
    std::ofstream(path, std::ios::binary) << job;
    ChildProcess gs({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite", "-sOutputFile=-",
                     "-c", kPrinterProcedures, "-f", path});
    EXPECT_TRUE(gs.Started());
    EXPECT_EQ(0, gs.WaitExit()) << gs.Output();
    return gs.Output();
}

// The sections shown, by the DEVMODE's flags and what the user stored.
struct TCoverCase {
    const char* name;
    BYTE sections;
    TStore store;
    std::u16string block;
    std::vector<std::string> texts;
};

const std::vector<std::string> kLabelsOnly = {
    "Fax",       "Pages, including this one: ", "To",           "Name: ",      "Fax number: ", "From", "Name: ",
    "Company: ", "Department: ",               "Fax number: ", "Telephone: ", "E-mail: ",     "Comments"};
const std::vector<std::string> kRecipientOnly = {
    "Fax",    "Pages, including this one: ", "To",           "Name: ",      "Bob Receiver", "Fax number: ",
    "+1 555 0100", "From",                   "Name: ",       "Company: ",   "Department: ", "Fax number: ",
    "Telephone: ", "E-mail: ",               "Comments"};
const std::vector<std::string> kUnterminated = {
    "Fax", "Pages, including this one: ", "To", "Name: ", "Bob Receiver", "Fax number: ", "+1 555 0100", "From",
    "Name: ", std::string(30, 'a'), "Company: ", std::string(30, 'b'), "Department: ", std::string(30, 'c'),
    "Fax number: ", std::string(30, 'd'), "Telephone: ", std::string(30, 'e'), "E-mail: ", std::string(30, 'f'),
    "Comments", std::string(600, 'x')};

TEST_F(FaxCoverPage, ShowsTheSectionsTheDocumentAsksForFromWhatTheUserStored)
{
    const std::vector<TCoverCase> cases = {
        {.name = "every section",
         .sections = 0x7,
         .store = TStore::Block,
         .block = kStoredBlock,
         .texts = {"Fax", "Pages, including this one: ", "To", "Name: ", "Bob Receiver", "Fax number: ",
                   "+1 555 0100", "From", "Name: ", "Ann Sender", "Company: ", "Hallvik Ltd", "Department: ",
                   "Dispatch", "Fax number: ", "+44 20 7946 0001", "Telephone: ", "+44 20 7946 0002", "E-mail: ",
                   "ann@example.org", "Comments", "Please call back before noon."}},
        {.name = "no section", .sections = 0, .store = TStore::Block, .block = kStoredBlock, .texts = kLabelsOnly},
        {.name = "the recipient alone", .sections = 0x1, .store = TStore::Block, .block = kStoredBlock,
         .texts = kRecipientOnly},
        {.name = "the comments alone", .sections = 0x4, .store = TStore::Block, .block = kStoredBlock,
         .texts = {"Fax", "Pages, including this one: ", "To", "Name: ", "Fax number: ", "From", "Name: ",
                   "Company: ", "Department: ", "Fax number: ", "Telephone: ", "E-mail: ", "Comments",
                   "Please call back before noon."}},
        {.name = "no printer key", .sections = 0x7, .store = TStore::NoKey, .block = {}, .texts = kRecipientOnly},
        {.name = "a key without the block", .sections = 0x7, .store = TStore::NoValue, .block = {}, .texts = {}},
        // Each text ends with its field, the comments with the block, and
        // nothing past its 1560 bytes is read.
        {.name = "a block without terminators", .sections = 0x7, .store = TStore::Block, .block = FullBlock(780),
         .texts = kUnterminated},
        {.name = "a block longer than its room", .sections = 0x7, .store = TStore::Block, .block = FullBlock(800),
         .texts = kUnterminated},
    };
    std::string everySection;
    for (const TCoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TPrinted printed = Print(c.sections, DMORIENT_PORTRAIT, c.store, c.block);
        if (&c == &cases.front())
            everySection = printed.job;
        EXPECT_EQ(c.texts, DrawnTexts(printed.displayList));
        // The page is the cover page before anything is drawn on it.
        const size_t mark = printed.job.find(kCoverMark);
        ASSERT_NE(std::string::npos, mark) << printed.job;
        const size_t drawn = printed.job.find(kDrawn, mark);
        const size_t count = printed.job.find(kPageCount, mark);
        if (c.texts.empty()) {
            EXPECT_EQ(std::string::npos, drawn);
            EXPECT_EQ(std::string::npos, count);
            continue;
        }
        // The count goes right of its label, drawn before it, inside the
        // label's line: from 525, two section steps under the title, to the
        // rule at 641.
        ASSERT_NE(std::string::npos, count);
        EXPECT_LT(drawn, count);
        const size_t line = printed.job.rfind('\n', count - 2) + 1;
        int x = 0, y = 0;
        ASSERT_EQ(2, std::sscanf(printed.job.c_str() + line, "%d %d moveto \n", &x, &y));
        EXPECT_GT(x, 123);
        EXPECT_GT(y, 525);
        EXPECT_LT(y, 641);
    }
    // What the job shows of the first case, each label with its value.
    const std::string text = JobText(everySection);
    for (const char* shown : {"Fax", "Name: Bob Receiver", "Fax number: +1 555 0100", "Name: Ann Sender",
                              "E-mail: ann@example.org", "Please call back before noon."})
        EXPECT_NE(std::string::npos, text.find(shown)) << shown << " in\n" << text;
}

// A4 of the PPD at the driver's 300 dots per inch is 2479 by 3507 device
// units; the rules run from a twentieth of the width in to two twentieths
// short of the right edge, the first a section step under the title, a thin
// one opening each section, the last a twentieth of the height above the
// bottom, thick ones a 300th of the smaller side wide, thin ones a 500th.
TEST_F(FaxCoverPage, LaysTheRulesOutOnThePageAsTheDocumentTurnsIt)
{
    struct TTurnCase {
        const char* name;
        short orientation;
        std::vector<std::string> rules;
    };
    const TTurnCase cases[] = {
        {"portrait", DMORIENT_PORTRAIT,
         {"123 350 2233 350 8", "123 641 2233 641 4", "123 1164 2233 1164 4", "123 2151 2233 2151 4",
          "123 3332 2233 3332 8"}},
        {"landscape", DMORIENT_LANDSCAPE,
         {"175 246 3157 246 8", "175 451 3157 451 4", "175 820 3157 820 4", "175 1517 3157 1517 4",
          "175 2356 3157 2356 8"}},
    };
    for (const TTurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rules, DrawnRules(Print(0, c.orientation, TStore::Block, kStoredBlock).displayList));
    }
    // A paper the printer has no form for, nor the locale's default: no
    // cover page at all, not even its mark.
    const TPrinted none = Print(0x7, DMORIENT_PORTRAIT, TStore::Block, kStoredBlock, DMPAPER_LETTER);
    EXPECT_EQ("StartDoc \"Fax\"\nStartPage\nEndPage\n", none.displayList);
    EXPECT_EQ(std::string::npos, none.job.find("Fax Cover page")) << none.job;
}

} // namespace
