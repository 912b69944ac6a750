// The page decorations on a real job of the package's driver: the document
// events as the core forwards them, the escapes answered by the rendering
// plug-in, and what lands on each page of the display list and the job.
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inboxui/PageDecorations.h"
#include "WatermarkPrinter.h"
#include "platform/pscore/PrintOemUI.h"
#include "platform/spooler/WinDdiUi.h"
#include "testing/MachineFolder.h"
#include "testing/PrintedText.h"

namespace {

// The texts of each page in the order drawn, joined by "|".
std::vector<std::string> PageTexts(const std::string& displayList)
{
    std::vector<std::string> pages;
    std::istringstream lines(displayList);
    std::string line;
    std::string page;
    bool inPage = false;
    while (std::getline(lines, line)) {
        if (line == "StartPage") {
            inPage = true;
            page.clear();
        } else if (line == "EndPage") {
            pages.push_back(page);
            inPage = false;
        } else if (inPage && (line.rfind("TextOut ", 0) == 0 || line.rfind("ExtTextOut ", 0) == 0)) {
            const size_t open = line.find('"');
            const size_t close = line.find('"', open + 1);
            page += (page.empty() ? "" : "|") + line.substr(open + 1, close - open - 1);
        }
    }
    return pages;
}

// The logical-page record the core sends for one page of a booklet.
struct TLogicalPage {
    QVLOGICALPAGE record{};
    DEVMODEW dm{};
    DOCEVENT_ESCAPE escape{};
};

void MakeLogicalPage(TLogicalPage* page, LONG number, float scale = 1.0f)
{
    page->dm.dmSize = sizeof(DEVMODEW);
    page->dm.dmOrientation = DMORIENT_PORTRAIT;
    page->dm.dmScale = 100;
    page->dm.dmPrintQuality = 600;
    page->record.pageNumber = number;
    page->record.devMode = &page->dm;
    page->record.box[0] = 0;
    page->record.box[1] = 0;
    page->record.box[2] = 2480;
    page->record.box[3] = 3508;
    page->record.scale = scale;
    page->escape = {QV_ESCAPE_LOGICAL_PAGE, int(sizeof(page->record)), &page->record};
}

class PageDecorationsTest : public ::testing::Test
{
protected:
    INT Event(INT event, ULONG inSize = 0, PVOID in = nullptr, ULONG outSize = 0, PVOID out = nullptr)
    {
        INT result = 0;
        EXPECT_EQ(S_OK, DecorateDocumentEvent(m_settings, m_printer.handle, m_dc, event, inSize, in, outSize, out,
                                              &result));
        return result;
    }

    // Prints three pages "Page 1".."Page 3" with the part; each page's
    // events come as the core sends them, with `around` called before each
    // page starts and after its body.
    std::vector<std::string> PrintPages(const PlugInDevMode& part,
                                        const std::function<void(int, bool)>& around = nullptr)
    {
        m_dc = PrinterDC();
        EXPECT_TRUE(StartJob(m_dc));
        SetJobPart(m_dc, part);
        for (int page = 1; page <= 3; ++page) {
            if (around)
                around(page, false);
            EXPECT_GT(StartPage(m_dc), 0);
            EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_STARTPAGE));
            const std::string body = "Page " + std::to_string(page);
            TextOutA(m_dc, 300, 300, body.c_str(), int(body.size()));
            if (around)
                around(page, true);
            EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_ENDPAGE));
            EXPECT_GT(EndPage(m_dc), 0);
        }
        m_endDoc = Event(DOCUMENTEVENT_ENDDOC);
        const std::vector<std::string> pages = PageTexts(QvGdiDisplayList(m_dc));
        EXPECT_GT(EndDoc(m_dc), 0);
        EXPECT_TRUE(DeleteDC(m_dc));
        m_dc = nullptr;
        return pages;
    }

    MachineFolder m_machine;
    WatermarkPrinter m_printer;
    PlugInStrings m_strings;
    TDecorationSettings m_settings{m_strings.module};
    HDC m_dc = nullptr;
    INT m_endDoc = 0;
};

struct TPagesCase {
    const char* name;
    DWORD order;
    DWORD above;
    DWORD on = 1;
    std::vector<std::string> pages;
};

class PageWatermarks : public PageDecorationsTest, public ::testing::WithParamInterface<TPagesCase> {};

// Below draws at the page's start only, above at its end only; the order
// picks the record by the page counter.
TEST_P(PageWatermarks, DrawTheRecordOfEachPageAtItsEvent)
{
    const TPagesCase& c = GetParam();
    PlugInDevMode part = WatermarkPart(c.order, c.above);
    part.watermarksOn = c.on;
    EXPECT_EQ(c.pages, PrintPages(part));
    EXPECT_EQ(DOCUMENTEVENT_SUCCESS, m_endDoc);
}

INSTANTIATE_TEST_SUITE_P(Orders, PageWatermarks, ::testing::Values(
    TPagesCase{.name = "OddAndEvenBelow", .order = 2, .above = 0,
               .pages = {"PREMIER|Page 1", "SECOND|Page 2", "PREMIER|Page 3"}},
    TPagesCase{.name = "OddAndEvenAbove", .order = 2, .above = 1,
               .pages = {"Page 1|PREMIER", "Page 2|SECOND", "Page 3|PREMIER"}},
    TPagesCase{.name = "FirstPageThenOthers", .order = 3, .above = 0,
               .pages = {"PREMIER|Page 1", "SECOND|Page 2", "SECOND|Page 3"}},
    TPagesCase{.name = "AllPagesAbove", .order = 1, .above = 1,
               .pages = {"Page 1|PREMIER", "Page 2|PREMIER", "Page 3|PREMIER"}},
    TPagesCase{.name = "WatermarksOff", .order = 1, .above = 0, .on = 0, .pages = {"Page 1", "Page 2", "Page 3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A page the rendering plug-in erases gets no decoration, its end lifts the
// suppression, and it is no page of the counter.
TEST_F(PageDecorationsTest, SuppressedPageGetsNoneAndItsEndLiftsTheSuppression)
{
    const auto erase = [&](int page, bool afterBody) {
        if (afterBody)
            return;
        if (page == 2) {
            EXPECT_EQ(1, ExtEscape(m_dc, int(EscEraseOn), 0, nullptr, 0, nullptr));
        } else if (page == 3) {
            EXPECT_EQ(0, ExtEscape(m_dc, int(EscEraseMode), 0, nullptr, 0, nullptr));
        }
    };
    EXPECT_EQ((std::vector<std::string>{"PREMIER|Page 1", "Page 2", "SECOND|Page 3"}),
              PrintPages(WatermarkPart(2, 0), erase));
}

// With the escape route, the page events draw nothing and each logical
// page's escape draws the record of its own page number, above or below.
TEST_F(PageDecorationsTest, EscapeRouteDrawsOnlyForTheLogicalPages)
{
    for (DWORD above : {0u, 1u}) {
        SCOPED_TRACE(above);
        PlugInDevMode part = WatermarkPart(2, above);
        part.escapeDrawing = 1;
        const auto logical = [&](int page, bool afterBody) {
            if (!afterBody || page == 3)
                return;
            TLogicalPage announced;
            MakeLogicalPage(&announced, page == 1 ? 2 : 1);
            EXPECT_EQ(DOCUMENTEVENT_SUCCESS,
                      Event(DOCUMENTEVENT_ESCAPE, sizeof(announced.escape), &announced.escape));
        };
        EXPECT_EQ((std::vector<std::string>{"Page 1|SECOND", "Page 2|PREMIER", "Page 3"}), PrintPages(part, logical));
    }
}

struct TEscapeCase {
    const char* name;
    std::function<void(TLogicalPage&)> shape;
    INT result;
    bool drawn;
};

class LogicalPageEscape : public PageDecorationsTest, public ::testing::WithParamInterface<TEscapeCase> {};

// The record is read to its 108th byte through the DEVMODE its sender
// points to: anything short or insane answers failure and draws nothing.
TEST_P(LogicalPageEscape, IsCheckedBeforeItIsRead)
{
    const TEscapeCase& c = GetParam();
    PlugInDevMode part = WatermarkPart(1, 0);
    part.escapeDrawing = 1;
    INT result = 0;
    const auto logical = [&](int page, bool afterBody) {
        if (page != 1 || !afterBody)
            return;
        TLogicalPage announced;
        MakeLogicalPage(&announced, 1);
        c.shape(announced);
        result = Event(DOCUMENTEVENT_ESCAPE, sizeof(announced.escape), &announced.escape);
    };
    const std::vector<std::string> pages = PrintPages(part, logical);
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.drawn ? "Page 1|PREMIER" : "Page 1", pages.at(0));
}

INSTANTIATE_TEST_SUITE_P(Records, LogicalPageEscape, ::testing::Values(
    TEscapeCase{"Whole", [](TLogicalPage&) {}, DOCUMENTEVENT_SUCCESS, true},
    TEscapeCase{"EightBytes", [](TLogicalPage& p) { p.escape.cjInput = 8; }, DOCUMENTEVENT_FAILURE, false},
    TEscapeCase{"OneByteShort", [](TLogicalPage& p) { p.escape.cjInput = 107; }, DOCUMENTEVENT_FAILURE, false},
    TEscapeCase{"NoRecord", [](TLogicalPage& p) { p.escape.pvInData = nullptr; }, DOCUMENTEVENT_FAILURE, false},
    TEscapeCase{"NoDevMode", [](TLogicalPage& p) { p.record.devMode = nullptr; }, DOCUMENTEVENT_FAILURE, false},
    TEscapeCase{"DevModeSizeZero", [](TLogicalPage& p) { p.dm.dmSize = 0; }, DOCUMENTEVENT_FAILURE, false},
    TEscapeCase{"DevModeLargerThanItsRecord", [](TLogicalPage& p) { p.dm.dmSize = 4000; }, DOCUMENTEVENT_FAILURE,
                false},
    TEscapeCase{"ScaleNotANumber", [](TLogicalPage& p) { p.record.scale = std::nanf(""); }, DOCUMENTEVENT_FAILURE,
                false},
    TEscapeCase{"BoxBeyondAnySheet", [](TLogicalPage& p) { p.record.box[2] = 0x7FFFFFFF; },
                DOCUMENTEVENT_FAILURE, false},
    TEscapeCase{"AnotherEscape", [](TLogicalPage& p) { p.escape.iEscape = 4242; }, DOCUMENTEVENT_SUCCESS, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageDecorationsTest, EventsWithoutTheirBuffersFail)
{
    m_dc = PrinterDC();
    EXPECT_EQ(DOCUMENTEVENT_FAILURE, Event(DOCUMENTEVENT_ESCAPE));
    EXPECT_EQ(DOCUMENTEVENT_FAILURE, Event(DOCUMENTEVENT_QUERYFILTER));
    EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_STARTDOC));
    EXPECT_EQ(E_FAIL, DecorateDocumentEvent(m_settings, m_printer.handle, m_dc, DOCUMENTEVENT_STARTPAGE, 0, nullptr,
                                            0, nullptr, nullptr));
    EXPECT_TRUE(DeleteDC(m_dc));
    m_dc = nullptr;
}

// The filter lists the four events only where the caller made room for
// them, else says how many it needs.
TEST_F(PageDecorationsTest, QueryFilterListsItsFourEvents)
{
    struct {
        DOCEVENT_FILTER filter;
        DWORD more[7];
    } room{};
    room.filter.cElementsAllocated = 8;
    EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_QUERYFILTER, 0, nullptr, sizeof(room), &room));
    EXPECT_EQ(4u, room.filter.cElementsReturned);
    EXPECT_EQ((std::vector<DWORD>{6, 8, 7, 11}), std::vector<DWORD>(room.filter.aDocEventCall,
                                                                    room.filter.aDocEventCall + 4));
    EXPECT_EQ(0u, room.more[3]);

    DOCEVENT_FILTER small{};
    small.cElementsAllocated = 3;
    EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_QUERYFILTER, 0, nullptr, sizeof(small), &small));
    EXPECT_EQ(4u, small.cElementsNeeded);
    EXPECT_EQ(0u, small.cElementsReturned);

    // A count the bytes given cannot hold is not believed.
    DOCEVENT_FILTER lying{};
    lying.cElementsAllocated = 4;
    EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_QUERYFILTER, 0, nullptr, sizeof(lying), &lying));
    EXPECT_EQ(4u, lying.cElementsNeeded);
    EXPECT_EQ(0u, lying.cElementsReturned);
}

// Without a rendering plug-in's parts nothing is drawn: the pages still
// succeed, the document's end fails.
TEST_F(PageDecorationsTest, DcWithoutThePartsDrawsNothing)
{
    m_dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_STARTPAGE));
    EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_ENDPAGE));
    EXPECT_EQ(DOCUMENTEVENT_FAILURE, Event(DOCUMENTEVENT_ENDDOC));
    EXPECT_EQ("", QvGdiDisplayList(m_dc));
    EXPECT_TRUE(DeleteDC(m_dc));
    m_dc = nullptr;
}

struct TFaxCase {
    const char* name;
    DWORD jobType;
    DWORD coverPage;
    DWORD parts;
    std::vector<const char*> shown;
    std::vector<const char*> absent;
};

class FaxCoverPage : public PageDecorationsTest, public ::testing::WithParamInterface<TFaxCase> {};

// The cover page follows the document's pages when the fax job asks for
// it; Ghostscript runs its page-count snippet, which shows the plug-in's
// count where the printer keeps none.
TEST_P(FaxCoverPage, FollowsTheFaxJobsPagesWithTheChosenSections)
{
    const TFaxCase& c = GetParam();
    PlugInDevMode part = WatermarkPart(1, 0);
    part.watermarksOn = 0;
    part.jobType = c.jobType;
    part.fax.coverPage = c.coverPage;
    part.fax.coverParts = c.parts;
    SetText(part.fax.recipientName, "Jeanne Martin");
    SetText(part.fax.senderName, "Paul Durand");
    SetText(part.fax.comments, "Merci de rappeler demain matin");
    const std::vector<std::string> pages = PrintPages(part);
    EXPECT_EQ(DOCUMENTEVENT_SUCCESS, m_endDoc);
    const std::string job = SpooledJob(m_printer.handle);
    EXPECT_EQ(c.shown.empty() ? 3u : 4u, pages.size());
    const std::string text = qvtest::GhostscriptText(QvHostPath(kSpooled));
    for (const char* shown : c.shown)
        EXPECT_NE(std::string::npos, text.find(shown)) << shown << " in\n" << text;
    for (const char* absent : c.absent)
        EXPECT_EQ(std::string::npos, text.find(absent)) << absent << " in\n" << text;
    EXPECT_EQ(c.shown.empty(), job.find("setcoverpage") == std::string::npos);
    if (!c.shown.empty()) {
        // The count of sheets, shown by the snippet on the cover page ahead
        // of its title.
        EXPECT_NE(std::string::npos, job.find("{3 strPP cvs show}"));
        const size_t lastPage = text.find("Page 3");
        const size_t title = text.find("Rapport de transmission");
        ASSERT_LT(lastPage, title);
        EXPECT_NE(std::string::npos, text.substr(lastPage + 6, title - lastPage - 6).find('3')) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, FaxCoverPage, ::testing::Values(
    TFaxCase{.name = "SwitchOff", .jobType = JobFax, .coverPage = 0, .parts = 7, .shown = {},
             .absent = {"Rapport de transmission"}},
    TFaxCase{.name = "NoFaxJob", .jobType = JobPrinter, .coverPage = 1, .parts = 7, .shown = {},
             .absent = {"Rapport de transmission"}},
    TFaxCase{.name = "CommentsOnly", .jobType = JobFax, .coverPage = 1, .parts = 4,
             .shown = {"Rapport de transmission de fax", "suivre", "Commentaires", "rappeler demain"},
             .absent = {"Jeanne Martin", "Paul Durand", "De :"}},
    TFaxCase{.name = "AllSections", .jobType = JobFax, .coverPage = 1, .parts = 7,
             .shown = {"Rapport de transmission de fax", "Jeanne Martin", "Paul Durand", "rappeler demain"},
             .absent = {}}),
    [](const auto& info) { return std::string(info.param.name); });

}
