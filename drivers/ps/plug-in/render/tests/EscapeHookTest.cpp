// The escape hook on the printer DC: the private escapes row by row, the
// support query, the refusal of application PostScript and the wrapping of
// image-mask PASSTHROUGH blocks.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlugInSupport.h"
#include "render/PlugInEscapes.h"

namespace {

const std::string kOpening = "1183615869 internaldict /SetSpecialImagemaskFlag known {1183615869 internaldict "
                             "/SetSpecialImagemaskFlag get 1 exch exec}if";
// Differs from the opening text only in the 0 passed to the procedure. Both look the name up with
// "known" first, so an interpreter without it skips the call instead of raising an error.
const std::string kClosing = "1183615869 internaldict /SetSpecialImagemaskFlag known {1183615869 internaldict "
                             "/SetSpecialImagemaskFlag get 0 exch exec}if";

class EscapeHook : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use pdev without
    // checking it again.
    void SetUp() override
    {
        ASSERT_TRUE(loaded.Ready());
        pdev = std::make_unique<PlugInPdev>(loaded.plugIn, &core);
        ASSERT_NE(nullptr, pdev->escapeHook);
        g_driverResult = 1000;
    }
    // The PDEV points at the core and the plug-in, so it has to go before them. It is also
    // declared last, which gives the same order on destruction.
    void TearDown() override { pdev.reset(); }

    RecordingCore core;
    LoadedPlugIn loaded;
    std::unique_ptr<PlugInPdev> pdev;
};

// Escapes answered from the PDEV's state: code, input, output count, result,
// and whether the driver's own escape was reached.
struct TEscapeRow {
    const char* name;
    ULONG escape;
    std::vector<BYTE> input;
    ULONG result;
    bool reachesDriver;
};

TEST_F(EscapeHook, AnswersThePrivateEscapesRowByRow)
{
    pdev->Record().pageCounter = 4;
    pdev->Record().jobId = 31;
    pdev->Record().eraseMode = 0;
    // The rows share one PDEV and their order matters: the counter starts at 4, "next page" raises
    // it to 5 and returns the new value, and the reset brings it to 0 for the row that follows. An
    // input shorter than a DWORD is answered with 4, the size needed, and the driver is not
    // called.
    const TEscapeRow rows[] = {
        {"page counter", EscPageCounter, {}, 4, false},
        {"next page", EscNextPage, {}, 5, false},
        {"page counter after", EscPageCounter, {}, 5, false},
        {"reset pages", EscResetPages, {}, 0, false},
        {"counter reset", EscPageCounter, {}, 0, false},
        {"job id", EscJobId, {}, 31, false},
        {"fax cover", EscFaxCover, Dword(1), 1000, true},
        {"fax cover short", EscFaxCover, {1, 0}, 4, false},
        {"duplex mode 2", EscDuplexMode2, {}, 1, false},
        {"duplex mode 1", EscDuplexMode1, {}, 1, false},
        {"erase on", EscEraseOn, {}, 1, false},
        {"erase mode", EscEraseMode, {}, 1, false},
        {"erase off", EscEraseOff, {}, 1, false},
        {"erase mode off", EscEraseMode, {}, 0, false},
        {"manual duplex feature absent", EscHasManualDuplex, {}, 0, false},
        {"escape value", EscSetEscapeValue, Dword(77), 1000, true},
        {"escape value short", EscSetEscapeValue, {}, 4, false},
        {"65559 goes to the driver", EscReserved65559, {}, 1000, true},
        {"65543 goes to the driver", 0x10007, {}, 1000, true},
        {"an ordinary escape", 0x1234, {}, 1000, true},
    };
    for (const TEscapeRow& row : rows) {
        SCOPED_TRACE(row.name);
        g_driverCalls.clear();
        EXPECT_EQ(row.result, pdev->Escape(row.escape, row.input));
        EXPECT_EQ(row.reachesDriver, !g_driverCalls.empty());
    }
    // The short inputs came after the full ones, so 1 here and 77 below show that a short input
    // leaves the stored value alone. The mode 1 row ran after mode 2, and the later request
    // replaces the earlier one.
    EXPECT_EQ(1u, pdev->Record().faxCover);
    EXPECT_EQ(kDuplexMode1, pdev->Record().pendingDuplex);
    EXPECT_EQ(77u, pdev->Record().escapeValue);
    // The same query gave 0 in the loop, so the feature is looked up at each call and not
    // remembered.
    core.features["HasManualDuplex"] = 1;
    EXPECT_EQ(1u, pdev->Escape(EscHasManualDuplex));
}

TEST_F(EscapeHook, GetEscapesCopyOnlyIntoABufferLargeEnough)
{
    // Larger than the largest record, the 7672 bytes of PlugInDevMode, so the byte just past each
    // copy can still be read.
    std::vector<BYTE> out(8000, 0xEE);
    const struct {
        ULONG escape;
        ULONG size;
        const void* source;
    } cases[] = {{EscGetPublicDevMode, sizeof(DEVMODEW), &pdev->dm},
                 {EscGetPlugInDevMode, sizeof(PlugInDevMode), &pdev->part},
                 {EscGetRenderPDev, sizeof(RenderPDev), &pdev->Record()},
                 {EscStartTime, sizeof(SYSTEMTIME), &pdev->Record().startTime}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escape);
        std::fill(out.begin(), out.end(), 0xEE);
        // The return value is the full size whether or not anything is copied, so a caller can ask
        // for the size first. No room, one byte too few and a null buffer must all leave the fill
        // byte in place.
        EXPECT_EQ(c.size, pdev->Escape(c.escape, {}, 0, out.data()));
        EXPECT_EQ(c.size, pdev->Escape(c.escape, {}, c.size - 1, out.data()));
        EXPECT_EQ(c.size, pdev->Escape(c.escape, {}, c.size, nullptr));
        EXPECT_EQ(0xEE, out[0]);
        EXPECT_EQ(c.size, pdev->Escape(c.escape, {}, c.size, out.data()));
        EXPECT_EQ(0, std::memcmp(out.data(), c.source, c.size));
        // The byte after the record keeps its fill value, which proves that the copy stops at the
        // record's size.
        EXPECT_EQ(0xEE, out[c.size]);
    }
}

// Any holder of the DC may replace the job's parts: a part is taken only
// whole and repaired, a public DEVMODE only at the job's own size, the
// record without its driver table and interface.
TEST_F(EscapeHook, SetEscapesTakeOnlyCompleteRecordsAndRepairThem)
{
    // Three marks on a copy of the current part: job type 9 is out of range and must come back as
    // JobPrinter, a fifth PIN character must be cleared to keep the terminator, and rotate180 is a
    // valid change that shows whether the part was taken at all.
    PlugInDevMode part = pdev->part;
    part.jobType = 9;
    part.pin[4] = u'9';
    part.rotate180 = 1;
    std::vector<BYTE> bytes(reinterpret_cast<BYTE*>(&part), reinterpret_cast<BYTE*>(&part) + sizeof(part));
    std::vector<BYTE> shorter(bytes.begin(), bytes.end() - 1);
    // A refused part returns the same 7672 as an accepted one, so only the unchanged rotate180
    // tells them apart.
    EXPECT_EQ(7672u, pdev->Escape(EscSetPlugInDevMode, shorter));
    EXPECT_EQ(0u, pdev->part.rotate180);
    EXPECT_EQ(7672u, pdev->Escape(EscSetPlugInDevMode, bytes));
    EXPECT_EQ(1u, pdev->part.rotate180);
    EXPECT_EQ(DWORD(JobPrinter), pdev->part.jobType);
    EXPECT_EQ(0, pdev->part.pin[4]);

    DEVMODEW dm = pdev->dm;
    dm.dmCopies = 9;
    dm.dmDriverExtra = 0;
    std::vector<BYTE> dmBytes(reinterpret_cast<BYTE*>(&dm), reinterpret_cast<BYTE*>(&dm) + sizeof(dm));
    EXPECT_EQ(220u, pdev->Escape(EscSetPublicDevMode, std::vector<BYTE>(dmBytes.begin(), dmBytes.end() - 2)));
    EXPECT_EQ(1, pdev->dm.dmCopies);
    DEVMODEW larger = dm;
    // This DEVMODE agrees with itself, 300 bytes with dmSize 300, but the job's own is 220 bytes,
    // so it is refused although nothing is cut off.
    larger.dmSize = 300;
    std::vector<BYTE> largerBytes(300, 0);
    std::memcpy(largerBytes.data(), &larger, sizeof(larger));
    EXPECT_EQ(220u, pdev->Escape(EscSetPublicDevMode, largerBytes));
    EXPECT_EQ(1, pdev->dm.dmCopies);
    EXPECT_EQ(220u, pdev->Escape(EscSetPublicDevMode, dmBytes));
    EXPECT_EQ(9, pdev->dm.dmCopies);
    // The 0 sent in dmDriverExtra is not taken over; the job's value must go on describing the
    // private part.
    EXPECT_EQ(sizeof(PlugInDevMode), pdev->dm.dmDriverExtra);

    RenderPDev record;
    // Zeroing leaves the size, the core pointer and the driver table empty in the incoming record.
    // The hook must keep its own values for these while it takes the job id.
    std::memset(&record, 0, sizeof(record));
    record.jobId = 55;
    // The name fills its whole field with no terminator, so the hook has to put a zero in the last
    // unit, index 255.
    for (WCHAR& unit : record.docName)
        unit = u'd';
    std::vector<BYTE> recordBytes(reinterpret_cast<BYTE*>(&record), reinterpret_cast<BYTE*>(&record) + sizeof(record));
    EXPECT_EQ(2648u, pdev->Escape(EscSetRenderPDev, std::vector<BYTE>(recordBytes.begin(), recordBytes.end() - 1)));
    EXPECT_EQ(0u, pdev->Record().jobId);
    EXPECT_EQ(2648u, pdev->Escape(EscSetRenderPDev, recordBytes));
    EXPECT_EQ(55u, pdev->Record().jobId);
    EXPECT_EQ(0, pdev->Record().docName[255]);
    EXPECT_EQ(2648u, pdev->Record().size);
    EXPECT_EQ(static_cast<IPrintCorePS2*>(&core), pdev->Record().core);
    // The driver's own escape is still reached.
    g_driverCalls.clear();
    // The accepted record held zeros where the driver table sits, so this call arrives only if the
    // old table was kept.
    EXPECT_EQ(1000u, pdev->Escape(0x1234));
    EXPECT_EQ(1u, g_driverCalls.size());
}

TEST_F(EscapeHook, SheetCountFollowsPagesPerSheet)
{
    pdev->Record().pageCounter = 9;
    const struct {
        const char* option;
        ULONG sheets;
    } cases[] = {{"", 9}, {"1", 9}, {"4", 3}, {"2", 5}, {"Booklet", 9}, {"booklet", 9}, {"0", 9}, {"9", 1}};
    for (const auto& c : cases) {
        core.pagesPerSheet = c.option;
        EXPECT_EQ(c.sheets, pdev->Escape(EscSheetCount)) << c.option;
    }
    // With no core the option cannot be read, so the 4 set below has no effect and the answer is
    // the plain page count.
    pdev->Record().core = nullptr;
    core.pagesPerSheet = "4";
    EXPECT_EQ(9u, pdev->Escape(EscSheetCount));
}

TEST_F(EscapeHook, SupportQueryAndTheRefusalOfApplicationPostScript)
{
    // Support for an escape and its handling are separate lists. The hook acts on EscFaxCover and
    // EscSheetCount but leaves the query about them to the driver, while it reports
    // EscReserved65559 as supported although that escape itself is forwarded. Refusal covers the
    // four POSTSCRIPT escapes and not PASSTHROUGH.
    const struct {
        DWORD queried;
        bool refuse;
        ULONG result;
        bool reachesDriver;
    } cases[] = {
        {EscGetPublicDevMode, false, 1, false}, {EscGetRenderPDev, false, 1, false},
        {EscFaxCover, false, 1000, true},       {EscSheetCount, false, 1000, true},
        {EscReserved65559, false, 1, false},    {EscDuplexMode2, false, 1, false},
        {EscSetEscapeValue, false, 1, false},   {EscHasManualDuplex, false, 1, false},
        {0x10025, false, 1000, true},           {POSTSCRIPT_PASSTHROUGH, false, 1000, true},
        {POSTSCRIPT_PASSTHROUGH, true, 0, false}, {POSTSCRIPT_DATA, true, 0, false},
        {POSTSCRIPT_IDENTIFY, true, 0, false},  {POSTSCRIPT_INJECTION, true, 0, false},
        {PASSTHROUGH, true, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queried);
        pdev->part.refuseEscapes = c.refuse;
        g_driverCalls.clear();
        EXPECT_EQ(c.result, pdev->Escape(QUERYESCSUPPORT, Dword(c.queried)));
        EXPECT_EQ(c.reachesDriver, !g_driverCalls.empty());
    }
    // The query must be exactly one DWORD. Eight bytes give 0 even though the first four name a
    // supported escape.
    std::vector<BYTE> eight = Dword(EscGetPublicDevMode);
    eight.resize(8);
    EXPECT_EQ(0u, pdev->Escape(QUERYESCSUPPORT, eight));

    for (ULONG escape : {ULONG(POSTSCRIPT_PASSTHROUGH), ULONG(POSTSCRIPT_DATA), ULONG(POSTSCRIPT_IDENTIFY),
                         ULONG(POSTSCRIPT_INJECTION)}) {
        // The flag is switched on the same PDEV, so it must be read at each escape. A refusal
        // returns 0 and never gets to the driver.
        for (bool refuse : {true, false}) {
            pdev->part.refuseEscapes = refuse;
            g_driverCalls.clear();
            EXPECT_EQ(refuse ? 0u : 1000u, pdev->Escape(escape, {1, 0, 'x'})) << escape;
            EXPECT_EQ(!refuse, !g_driverCalls.empty());
        }
    }
}

TEST_F(EscapeHook, AnswersNothingWithoutThePdevsData)
{
    // Without either DEVMODE pointer the hook returns 0 even for an ordinary escape, which is not
    // forwarded. The first pointer is put back before the second is removed, so each is tested
    // alone.
    pdev->devobj.pOEMDM = nullptr;
    g_driverCalls.clear();
    EXPECT_EQ(0u, pdev->Escape(EscPageCounter));
    EXPECT_EQ(0u, pdev->Escape(0x1234));
    EXPECT_TRUE(g_driverCalls.empty());
    pdev->devobj.pOEMDM = &pdev->part;
    pdev->devobj.pPublicDM = nullptr;
    EXPECT_EQ(0u, pdev->Escape(0x1234));
    EXPECT_TRUE(g_driverCalls.empty());
}

// A PASSTHROUGH block: its count, then its text.
std::vector<BYTE> Block(size_t size, const std::string& opening, const std::string& tail, int count = -1)
{
    std::vector<BYTE> block(size, ' ');
    // By default the count covers everything after its own two bytes, 298 for a block of 300. An
    // explicit count lets the field disagree with the block's real size.
    const WORD length = WORD(count >= 0 ? count : int(size) - 2);
    std::memcpy(block.data(), &length, 2);
    std::memcpy(block.data() + 2, opening.data(), opening.size());
    // The tail ends at the block's last byte, because the hook looks for the mark from the end;
    // spaces fill the middle.
    std::memcpy(block.data() + size - tail.size(), tail.data(), tail.size());
    return block;
}

std::vector<BYTE> Wrapper(const std::vector<BYTE>& block, const std::string& text)
{
    // A wrapper has the size and the count of the block it surrounds, with zeros after its text.
    // The text is 123 characters, 125 bytes with the count, so it would not fit a block of 100
    // bytes.
    std::vector<BYTE> wrapper(block.size(), 0);
    std::memcpy(wrapper.data(), block.data(), 2);
    std::memcpy(wrapper.data() + 2, text.data(), text.size());
    return wrapper;
}

const std::string kMark = "] ds imagemask grestore} for pop} forGSE";

struct TBlockCase {
    const char* name;
    std::vector<BYTE> block;
    bool wrapped;
};

TEST_F(EscapeHook, WrapsRecognisedImagemaskBlocksOnly)
{
    // Recognition needs a known opening, a "]" early enough in the tail, the mark after it and a
    // count within the block. Line breaks inside the mark are skipped, and a tail that runs out
    // before the mark is complete still matches, but one wrong letter does not. At 300 bytes a
    // count of 298 is the limit and 299 is refused.
    const TBlockCase cases[] = {
        {"49 bytes", Block(49, "GpPBeg1", kMark), false},
        {"100 bytes under 128: block alone", Block(100, "GpPBeg1", kMark), false},
        {"300 bytes with a line break in the mark", Block(300, "userdict /GpPBeg",
                                                          "] ds imagemask gres\r\ntore} for pop} forGSE"),
         true},
        {"languagelevel", Block(200, "/languagelevel", kMark), true},
        {"0 GpPBeg", Block(200, "0 GpPBeg", kMark), true},
        {"no ] in the tail", Block(300, "GpPBeg1", " ds imagemask grestore} for pop} forGSE"), false},
        {"] too late in the tail", Block(300, "GpPBeg1", "] ds imagemask"), false},
        {"other opening", Block(300, "GpPBeg2", kMark), false},
        {"unknown first byte", Block(300, "xGpPBeg1", kMark), false},
        {"mark differs", Block(300, "GpPBeg1", "] ds imagemask grestore} for pop} forGSX"), false},
        {"a tail that ends inside the mark", Block(300, "GpPBeg1", "] ds imagemask grestore} for pop} for\n\n\n"),
         true},
        {"count beyond the block", Block(300, "GpPBeg1", kMark, 299), false},
        {"count at the limit", Block(300, "GpPBeg1", kMark, 298), true},
    };
    for (const TBlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_driverCalls.clear();
        EXPECT_EQ(1000u, pdev->Escape(PASSTHROUGH, c.block));
        if (c.wrapped) {
            // Order matters: the flag is set, the caller's block goes through unchanged, then the
            // flag is cleared again.
            ASSERT_EQ(3u, g_driverCalls.size());
            EXPECT_EQ(Wrapper(c.block, kOpening), g_driverCalls[0].input);
            EXPECT_EQ(c.block, g_driverCalls[1].input);
            EXPECT_EQ(Wrapper(c.block, kClosing), g_driverCalls[2].input);
        } else {
            ASSERT_EQ(1u, g_driverCalls.size());
            EXPECT_EQ(c.block, g_driverCalls[0].input);
        }
        // The added wrappers use the same escape as the block, so the driver sees three calls of
        // one kind.
        for (const TDriverCall& call : g_driverCalls)
            EXPECT_EQ(ULONG(PASSTHROUGH), call.escape);
    }
}

}
