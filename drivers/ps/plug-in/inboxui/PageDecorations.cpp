/*
 * Draws watermarks and the fax cover page in answer to a printer DC's document events.
 * DecorateDocumentEvent sends an event to its handler, which reads the job's settings and counters
 * through ExtEscape and leaves the drawing to DrawWatermarkOnPage or DrawFaxCoverPage. No state is
 * kept here between events: the page count, the erase mode and the settings live behind the DC and
 * are fetched afresh. Start page moves the count on before it is read, end page leaves the erase
 * mode, and end doc resets the pages. With escapeDrawing set, the page escape draws the watermark
 * in place of the start and end of the page.
 */
#include "PageDecorations.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "FaxCoverPage.h"
#include "render/PlugInEscapes.h"
#include "Watermark.h"
#include "WatermarkEscapeRecord.h"
#include "platform/pscore/PrintOemUI.h"
#include "platform/spooler/WinDdiUi.h"

namespace {

// The job's settings as the rendering plug-in holds them.
struct TJobParts {
    PlugInDevMode part;
    DEVMODEW dm;
};

// Without buffers the return value is the whole answer, which suits counters, modes and size
// queries.
int Escape(HDC dc, DWORD code) { return ExtEscape(dc, int(code), 0, nullptr, 0, nullptr); }

// Each part is sized first; one larger than ours is another plug-in's.
BOOL PlugInPartFits(HDC dc)
{
    const int part = Escape(dc, EscGetPlugInDevMode);
    // The sizes are cast to int so that a negative error from ExtEscape fails the test instead of
    // turning into a huge unsigned number. A part of just the header carries no settings and fails
    // too.
    return part > int(sizeof(OEM_DMEXTRAHEADER)) && part <= int(sizeof(PlugInDevMode));
}

BOOL PartsFit(HDC dc)
{
    const int dm = Escape(dc, EscGetPublicDevMode);
    return PlugInPartFits(dc) && dm > 0 && dm <= int(sizeof(DEVMODEW));
}

// The part is repaired as a merged part is, so its texts end inside it.
BOOL ReadPlugInPart(HDC dc, PlugInDevMode* part)
{
    // Fields that a shorter part does not reach stay zero.
    std::memset(part, 0, sizeof(*part));
    const int size = ExtEscape(dc, int(EscGetPlugInDevMode), 0, nullptr, int(sizeof(*part)),
                               reinterpret_cast<LPSTR>(part));
    if (size <= int(sizeof(OEM_DMEXTRAHEADER)) || size > int(sizeof(*part)))
        return FALSE;
    ValidatePlugInDevMode(part);
    return TRUE;
}

BOOL ReadPublicDevMode(HDC dc, DEVMODEW* dm)
{
    std::memset(dm, 0, sizeof(*dm));
    const int size = ExtEscape(dc, int(EscGetPublicDevMode), 0, nullptr, int(sizeof(*dm)), reinterpret_cast<LPSTR>(dm));
    return size > 0 && size <= int(sizeof(*dm));
}

BOOL ReadParts(HDC dc, TJobParts* parts)
{
    // Both sizes are checked before either part is read. After FALSE the parts may be half filled
    // and must not be used.
    return PartsFit(dc) && ReadPlugInPart(dc, &parts->part) && ReadPublicDevMode(dc, &parts->dm);
}

SYSTEMTIME StartTime(HDC dc)
{
    SYSTEMTIME start{};
    ExtEscape(dc, int(EscStartTime), 0, nullptr, int(sizeof(start)), reinterpret_cast<LPSTR>(&start));
    return start;
}

// With order 2, pages 1 and 3 take the first watermark and pages 2 and 4 the second; with order 3
// only page 1 takes the first. Any other value, 0 included, gives the second. The result refers
// into `part` and must not outlive it.
const PlugInWatermark& RecordForPage(const PlugInDevMode& part, int page)
{
    const DWORD order = part.watermarkPageMode;
    if (order == 1 || (order == 2 && page % 2 != 0) || (order == 3 && page == 1))
        return part.watermark1;
    return part.watermark2;
}

void DrawForPage(const TDecorationSettings& settings, HANDLE printer, HDC dc, const TJobParts& parts)
{
    const int page = Escape(dc, EscPageCounter);
    DrawWatermarkOnPage(settings.module, dc, printer, parts.part, parts.dm, RecordForPage(parts.part, page), page,
                        StartTime(dc), nullptr);
}

INT QueryFilter(ULONG outSize, PVOID out)
{
    // The structure ends in an open array, so the fixed fields up to its offset are the least a
    // caller must give.
    if (!out || outSize < offsetof(DOCEVENT_FILTER, aDocEventCall))
        return DOCUMENTEVENT_FAILURE;
    auto* filter = static_cast<DOCEVENT_FILTER*>(out);
    static const DWORD kEvents[] = {DOCUMENTEVENT_STARTPAGE, DOCUMENTEVENT_ENDDOC, DOCUMENTEVENT_ENDPAGE,
                                    DOCUMENTEVENT_ESCAPE};
    constexpr UINT kCount = UINT(std::size(kEvents));
    // The list is written only as far as the caller's bytes reach.
    const size_t room = (outSize - offsetof(DOCEVENT_FILTER, aDocEventCall)) / sizeof(DWORD);
    // Both the caller's element count and its byte size must hold all four codes, 16 bytes past
    // the offset. Otherwise only the needed count is reported, still as success.
    if (filter->cElementsAllocated >= kCount && room >= kCount) {
        std::memcpy(filter->aDocEventCall, kEvents, sizeof(kEvents));
        filter->cElementsReturned = kCount;
    } else {
        filter->cElementsNeeded = kCount;
    }
    return DOCUMENTEVENT_SUCCESS;
}

INT OnStartPage(const TDecorationSettings& settings, HANDLE printer, HDC dc)
{
    if (Escape(dc, EscEraseMode) != 0)
        return DOCUMENTEVENT_SUCCESS;
    // The count moves on for pages without a watermark as well; otherwise the odd and even choice
    // in RecordForPage would shift.
    Escape(dc, EscNextPage);
    TJobParts parts;
    // A watermark below the page is drawn now, before the page's content covers it; OnEndPage
    // draws the one above.
    if (ReadParts(dc, &parts) && parts.part.watermarksOn && parts.part.watermarkAbove == 0 &&
        parts.part.escapeDrawing == 0)
        DrawForPage(settings, printer, dc, parts);
    return DOCUMENTEVENT_SUCCESS;
}

INT OnEndPage(const TDecorationSettings& settings, HANDLE printer, HDC dc)
{
    if (Escape(dc, EscEraseMode) != 0) {
        Escape(dc, EscEraseOff);
        return DOCUMENTEVENT_SUCCESS;
    }
    TJobParts parts;
    if (ReadParts(dc, &parts) && parts.part.watermarksOn && parts.part.watermarkAbove == 1 &&
        parts.part.escapeDrawing == 0)
        DrawForPage(settings, printer, dc, parts);
    return DOCUMENTEVENT_SUCCESS;
}

INT OnEndDoc(const TDecorationSettings& settings, HDC dc)
{
    INT result = DOCUMENTEVENT_FAILURE;
    TJobParts parts;
    if (PartsFit(dc)) {
        // The sheet count is taken before the cover page is drawn and before the reset below.
        const int sheets = Escape(dc, EscSheetCount);
        if (ReadParts(dc, &parts)) {
            if (parts.part.jobType == JobFax && parts.part.fax.coverPage)
                DrawFaxCoverPage(settings.module, dc, parts.part, parts.dm, sheets);
            result = DOCUMENTEVENT_SUCCESS;
        }
    }
    // The reset runs on failure too.
    Escape(dc, EscResetPages);
    return result;
}

INT OnPageEscape(const TDecorationSettings& settings, HANDLE printer, HDC dc, ULONG inSize, PVOID in)
{
    if (!in || inSize < sizeof(DOCEVENT_ESCAPE))
        return DOCUMENTEVENT_FAILURE;
    const auto* escape = static_cast<const DOCEVENT_ESCAPE*>(in);
    // Other escapes, and pages in erase mode, are none of this handler's business and succeed
    // untouched.
    if (escape->iEscape != QV_ESCAPE_LOGICAL_PAGE || Escape(dc, EscEraseMode) != 0)
        return DOCUMENTEVENT_SUCCESS;
    TWatermarkEscapeRecord record;
    PlugInDevMode part;
    // The signed length is tested before its cast to size_t, so a negative one is refused.
    if (escape->cjInput < int(kWatermarkEscapeRecordSize) ||
        !ReadWatermarkEscapeRecord(escape->pvInData, size_t(escape->cjInput), &record) || !PlugInPartFits(dc) ||
        !ReadPlugInPart(dc, &part))
        return DOCUMENTEVENT_FAILURE;
    // The page number, public devmode and page box come from the record, not from the DC's
    // counters, because one sheet may carry several logical pages.
    if (part.watermarksOn && part.escapeDrawing)
        DrawWatermarkOnPage(settings.module, dc, printer, part, record.dm, RecordForPage(part, record.page),
                            record.page, StartTime(dc), &record.pageBox);
    return DOCUMENTEVENT_SUCCESS;
}

}

HRESULT DecorateDocumentEvent(const TDecorationSettings& settings, HANDLE printer, HDC dc, INT event, ULONG inSize,
                              PVOID in, ULONG outSize, PVOID out, INT* result)
{
    if (!result)
        return E_FAIL;
    switch (event) {
    case DOCUMENTEVENT_QUERYFILTER:
        *result = QueryFilter(outSize, out);
        break;
    case DOCUMENTEVENT_STARTPAGE:
        *result = OnStartPage(settings, printer, dc);
        break;
    case DOCUMENTEVENT_ENDPAGE:
        *result = OnEndPage(settings, printer, dc);
        break;
    case DOCUMENTEVENT_ENDDOC:
        *result = OnEndDoc(settings, dc);
        break;
    case DOCUMENTEVENT_ESCAPE:
        *result = OnPageEscape(settings, printer, dc, inSize, in);
        break;
    default:
        *result = DOCUMENTEVENT_SUCCESS;
        break;
    }
    return S_OK;
}
