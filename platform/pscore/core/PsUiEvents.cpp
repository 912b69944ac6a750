// The PostScript core as a driver's user-interface module, its events: the
// document events of its DCs, the printer's and the driver's initialisation
// and the DEVMODE the spooler keeps as a printer's default, each handed on
// to the user-interface plug-in where it has a part.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "PsUi.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

namespace {

// The scale of a logical page of a booklet: two pages to a sheet.
const float kBookletScale = 0.70710678f;
// How many events the plug-in's answer to the filter query has room for.
const UINT kFilterRoom = 32;

// The DCs' user-interface state by their printer handle: from the query of
// the events to DOCUMENTEVENT_DELETEDC.
struct TDocument {
    // The plug-in, the DEVMODE and the sheet choices that the events of this DC work with.
    CPsUi ui;
    std::vector<DWORD> wanted;  // the plug-in's events
    // False when the driver could not be opened or its settings not settled; the query is then
    // answered as unsupported and other events with success.
    bool open = false;
    // The number of the page last ended, counted from 1; 0 after the start of a document.
    LONG page = 0;
};

// Guards the map, not the documents in it. They are shared pointers, so an event still running
// keeps its document alive after another call has erased the entry.
std::mutex g_documentsLock;
std::map<HANDLE, std::shared_ptr<TDocument>> g_documents;

// Finds the state of a printer handle and, when make is set, creates a missing one. The lock is
// held while the driver opens, so a second caller for the same handle waits and then gets the
// finished document instead of making another.
std::shared_ptr<TDocument> DocumentOf(HANDLE printer, bool make)
{
    std::lock_guard<std::mutex> lock(g_documentsLock);
    auto found = g_documents.find(printer);
    if (found != g_documents.end())
        return found->second;
    if (!make)
        return nullptr;
    auto document = std::make_shared<TDocument>();
    document->open = document->ui.Open(printer, CPsUi::NameOf(printer)) && document->ui.Settle(nullptr);
    g_documents[printer] = document;
    return document;
}

bool Wants(const TDocument& document, int event)
{
    return std::find(document.wanted.begin(), document.wanted.end(), DWORD(event)) != document.wanted.end();
}

// Hands an event to the plug-in. Without a plug-in, or for an event it did not ask for, the answer
// is success; a failed call becomes DOCUMENTEVENT_FAILURE, and otherwise the plug-in's own result
// is passed on.
int PlugInEvent(TDocument& document, HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize,
                PVOID out)
{
    IPrintOemUI2* plugIn = document.ui.PlugIn();
    if (!plugIn || !Wants(document, event))
        return DOCUMENTEVENT_SUCCESS;
    INT result = DOCUMENTEVENT_SUCCESS;
    if (FAILED(plugIn->DocumentEvent(printer, dc, event, inSize, in, outSize, out, &result)))
        return DOCUMENTEVENT_FAILURE;
    return result;
}

// The events the core answers the query with: the plug-in's, and those the
// core needs itself to follow the DC's DEVMODE and pages.
int QueryFilter(TDocument& document, HANDLE printer, ULONG outSize, PVOID out)
{
    // The first size check makes sure that cElementsAllocated can be read at all, the second that
    // the array it promises fits in the buffer: 8 elements need 32 bytes behind the fixed part.
    auto* filter = static_cast<DOCEVENT_FILTER*>(out);
    if (!filter || outSize < offsetof(DOCEVENT_FILTER, aDocEventCall)
        || outSize < offsetof(DOCEVENT_FILTER, aDocEventCall) + sizeof(DWORD) * filter->cElementsAllocated)
        return DOCUMENTEVENT_FAILURE;
    if (IPrintOemUI2* plugIn = document.ui.PlugIn()) {
        // The buffer starts zeroed, so a plug-in that reports success without setting a count is
        // taken to want no events.
        std::vector<BYTE> buffer(offsetof(DOCEVENT_FILTER, aDocEventCall) + kFilterRoom * sizeof(DWORD));
        auto* asked = reinterpret_cast<DOCEVENT_FILTER*>(buffer.data());
        asked->cbSize = UINT(buffer.size());
        asked->cElementsAllocated = kFilterRoom;
        // Starting from failure means the plug-in must set the result itself for its list to
        // count. Otherwise it is given the events from DOCUMENTEVENT_FIRST up to, but not
        // including, DOCUMENTEVENT_LAST, without the query. The limit on cElementsReturned keeps
        // the copy inside the buffer.
        INT result = DOCUMENTEVENT_FAILURE;
        if (SUCCEEDED(plugIn->DocumentEvent(printer, NULL, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                            ULONG(buffer.size()), asked, &result))
            && result == DOCUMENTEVENT_SUCCESS && asked->cElementsReturned <= kFilterRoom)
            document.wanted.assign(asked->aDocEventCall, asked->aDocEventCall + asked->cElementsReturned);
        else
            for (int event = DOCUMENTEVENT_FIRST; event < DOCUMENTEVENT_LAST; ++event)
                if (event != DOCUMENTEVENT_QUERYFILTER)
                    document.wanted.push_back(DWORD(event));
    }
    // The core's own events go into a copy, so wanted still lists the plug-in's alone and
    // PlugInEvent does not pass it events it never asked for. A plug-in wanting
    // DOCUMENTEVENT_ENDPAGE and DOCUMENTEVENT_ESCAPE gives an answer of six: its two and the four
    // of the core's five not yet listed.
    std::vector<DWORD> answer = document.wanted;
    for (DWORD own : {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_RESETDCPRE, DOCUMENTEVENT_STARTDOCPOST,
                      DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_DELETEDC})
        if (std::find(answer.begin(), answer.end(), own) == answer.end())
            answer.push_back(own);
    filter->cElementsNeeded = UINT(answer.size());
    // Too little room still counts as success, with nothing returned and the number needed set:
    // six events against room for four give cElementsNeeded 6 and cElementsReturned 0.
    if (answer.size() > filter->cElementsAllocated) {
        filter->cElementsReturned = 0;
        return DOCUMENTEVENT_SUCCESS;
    }
    std::copy(answer.begin(), answer.end(), filter->aDocEventCall);
    filter->cElementsReturned = UINT(answer.size());
    return DOCUMENTEVENT_SUCCESS;
}

// A job of logical pages placed by the core: a booklet, or pages in reverse
// order; the plug-in draws on each as the core announces it.
void AnnounceLogicalPage(TDocument& document, HANDLE printer, HDC dc)
{
    CCoreDevMode& devMode = document.ui.DevMode();
    const bool booklet = devMode.Core().booklet != 0;
    const bool reverse = document.ui.CurrentOption("OutputOrder") == "Reverse";
    if ((!booklet && !reverse) || !Wants(document, DOCUMENTEVENT_ESCAPE))
        return;
    QVLOGICALPAGE record = {};
    record.pageNumber = document.page;
    record.devMode = devMode.Public();
    const LONG width = GetDeviceCaps(dc, PHYSICALWIDTH), height = GetDeviceCaps(dc, PHYSICALHEIGHT);
    // In a booklet odd pages take the first half of the height and even ones the second. With a
    // height of 6600, page 1 gets 0 to 3300 and page 2 gets 3300 to 6600. Pages in reverse order
    // without a booklet keep the full box and a scale of 1.
    const bool secondHalf = booklet && document.page % 2 == 0;
    record.box[0] = 0;
    record.box[1] = secondHalf ? height / 2 : 0;
    record.box[2] = width;
    record.box[3] = booklet && !secondHalf ? height / 2 : height;
    record.scale = booklet ? kBookletScale : 1.0f;
    // The escape points at a record on the stack, valid only during this call. The plug-in's
    // answer is not used, so it does not change the result of the page's end.
    DOCEVENT_ESCAPE escape{QV_ESCAPE_LOGICAL_PAGE, int(sizeof(record)), &record};
    PlugInEvent(document, printer, dc, DOCUMENTEVENT_ESCAPE, sizeof(escape), &escape, 0, nullptr);
}

// The DC's DEVMODE as the core follows it, from CreateDC and ResetDC.
void Follow(TDocument& document, ULONG inSize, PVOID in, int event)
{
    // The two events carry the DEVMODE differently: for CreateDC it is a member of a record, for
    // ResetDC the input is the address of the pointer itself. Without a DEVMODE the settings stay
    // as they were.
    const DEVMODEW* devMode = nullptr;
    if (event == DOCUMENTEVENT_CREATEDCPRE && in && inSize >= sizeof(DOCEVENT_CREATEDCPRE))
        devMode = static_cast<DOCEVENT_CREATEDCPRE*>(in)->pdm;
    else if (event == DOCUMENTEVENT_RESETDCPRE && in && inSize >= sizeof(PDEVMODEW))
        devMode = *static_cast<PDEVMODEW*>(in);
    if (devMode)
        document.ui.Settle(devMode);
}

}

extern "C" QVAPI int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize,
                                      PVOID out)
{
    // Only the query creates a document; any other event on an unknown handle finds none and is
    // answered with success.
    std::shared_ptr<TDocument> document = DocumentOf(printer, event == DOCUMENTEVENT_QUERYFILTER);
    if (!document || !document->open)
        return event == DOCUMENTEVENT_QUERYFILTER ? DOCUMENTEVENT_UNSUPPORTED : DOCUMENTEVENT_SUCCESS;
    if (event == DOCUMENTEVENT_QUERYFILTER)
        return QueryFilter(*document, printer, outSize, out);
    // The core brings its DEVMODE and page count up to date before the plug-in sees the event.
    Follow(*document, inSize, in, event);
    if (event == DOCUMENTEVENT_STARTDOCPOST)
        document->page = 0;
    if (event == DOCUMENTEVENT_ENDPAGE) {
        // Counted before the announcement, so the first page of a document is announced as 1.
        ++document->page;
        AnnounceLogicalPage(*document, printer, dc);
    }
    const int result = PlugInEvent(*document, printer, dc, event, inSize, in, outSize, out);
    // The entry goes after the plug-in has had the event. The local pointer still holds the
    // document, so its plug-in is not unloaded under the lock here.
    if (event == DOCUMENTEVENT_DELETEDC) {
        std::lock_guard<std::mutex> lock(g_documentsLock);
        g_documents.erase(printer);
    }
    return result;
}

extern "C" QVAPI BOOL DrvPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM lParam)
{
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    if (!printerName || !OpenPrinterW(printerName, &printer, &defaults))
        return FALSE;
    // A driver without a user-interface plug-in has nothing to do for the event and reports
    // success.
    BOOL done = TRUE;
    {
        // The inner block ends the CPsUi, which works on the handle, before ClosePrinter closes
        // it.
        CPsUi ui;
        if (!ui.Open(printer, reinterpret_cast<const char16_t*>(printerName)))
            done = FALSE;
        else if (IPrintOemUI2* plugIn = ui.PlugIn())
            done = SUCCEEDED(plugIn->PrinterEvent(printerName, event, flags, lParam));
    }
    ClosePrinter(printer);
    return done;
}

extern "C" QVAPI BOOL DrvDriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam)
{
    // There is no printer to ask here, so the plug-in is looked for among the dependent files of
    // the driver record itself. The list is a run of wide names closed by an empty one, converted
    // to UTF-8 for the host.
    std::vector<std::string> dependents;
    if (driverInfo && level >= 3)
        for (const WCHAR* file = reinterpret_cast<DRIVER_INFO_3W*>(driverInfo)->pDependentFiles; file && *file;
             file += std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(file)) + 1)
            dependents.push_back(QvUtf8(file));
    // The plug-in is loaded for this one call, and no core interface is published to it.
    CPlugInHost host;
    if (!host.LoadUi(dependents))
        return FALSE;
    IPrintOemUI2* plugIn = host.UiPlugIn();
    return !plugIn || SUCCEEDED(plugIn->DriverEvent(event, level, driverInfo, lParam));
}

extern "C" QVAPI BOOL DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode)
{
    // An input DEVMODE is required only for CDM_CONVERT; CDM_DRIVER_DEFAULT ignores it and gives
    // the bare defaults.
    if (!printerName || !size || (mode != CDM_CONVERT && mode != CDM_DRIVER_DEFAULT) || (mode == CDM_CONVERT && !in)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName, &printer, nullptr))
        return FALSE;
    BOOL done = FALSE;
    {
        CPsUi ui;
        CCoreDevMode& devMode = ui.DevMode();
        // The printer's own default DEVMODE is left out, unlike in Settle: the result rests on the
        // driver's defaults and the input alone.
        if (ui.Open(printer, reinterpret_cast<const char16_t*>(printerName))
            && devMode.MakeDefaults(QvUtf8(printerName), ui.PlugIn(), printer)
            && (mode != CDM_CONVERT
                || devMode.Merge(in, size_t(in->dmSize) + in->dmDriverExtra, ui.PlugIn(), printer))) {
            devMode.DropSecrets();
            const std::vector<BYTE>& bytes = devMode.Bytes();
            // The size needed is reported whether or not it fits. If 1000 bytes are needed and
            // there is room for 800, nothing is copied, size becomes 1000 and the call fails with
            // ERROR_INSUFFICIENT_BUFFER; a null out serves to ask for the size in the same way.
            const bool room = out && size_t(*size) >= bytes.size();
            if (room)
                std::memcpy(out, bytes.data(), bytes.size());
            *size = LONG(bytes.size());
            done = room;
            if (!room)
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
        }
    }
    ClosePrinter(printer);
    return done;
}
