// Stands in for GDI's printing: a printer DC's document is a job of the
// spooler (OpenPrinter, StartDocPrinter, WritePrinter, EndDocPrinter), and
// each page is rendered by the drawing module into the job's PostScript (or
// PDF) as it ends, so the job goes through the printer's port monitor like
// any application's. A DC of a printer whose driver is a printer-driver
// module goes to the module instead (platform/gdi/PrinterDriver.cpp), which
// writes the job itself from the pages' PostScript GDI renders for it.
#include <strings.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/gdi/internal/DeviceContext.h"
#include "platform/gdi/internal/Drawing.h"
#include "platform/gdi/internal/PrinterDriver.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

struct TPrintJob {
    HANDLE printer = NULL;
    DWORD id = 0;
    std::unique_ptr<IGdiDocument> document;
    size_t pageStart = 0;
    bool inPage = false;
    bool aborted = false;
    bool failed = false;
    DWORD error = 0;
    // What the document wrote since the last hand-over: it writes in pieces
    // of a few bytes, and each WritePrinter is a round trip to the spooler.
    std::string pending;
};

namespace {

const size_t kHandOverSize = 64 * 1024;

// Hands what is pending to the spooler; false once a write failed.
bool FlushToPrinter(TPrintJob& job)
{
    if (job.aborted || job.failed || job.pending.empty()) {
        job.pending.clear();
        return !job.failed;
    }
    DWORD written = 0;
    const DWORD length = DWORD(job.pending.size());
    if (!WritePrinter(job.printer, job.pending.data(), length, &written) || written != length) {
        job.error = GetLastError();
        job.failed = true;
    }
    job.pending.clear();
    return !job.failed;
}

bool WriteToPrinter(void* closure, const unsigned char* data, unsigned int length)
{
    auto* job = static_cast<TPrintJob*>(closure);
    if (job->aborted)
        return true;
    if (job->failed)
        return false;
    job->pending.append(reinterpret_cast<const char*>(data), length);
    return job->pending.size() < kHandOverSize || FlushToPrinter(*job);
}

bool EndsWithPdf(LPCSTR output)
{
    const size_t length = output ? std::strlen(output) : 0;
    return length >= 4 && strcasecmp(output + length - 4, ".pdf") == 0;
}

// A document name fit for one line of the document's header.
std::string TitleOf(LPCSTR name)
{
    std::string title;
    for (const char* p = name ? name : ""; *p && title.size() < 200; ++p)
        title += (*p == '\r' || *p == '\n') ? ' ' : *p;
    return title;
}

void Mark(QvDC& dc, TGdiRecord::Op op, const std::string& line)
{
    TGdiRecord record;
    record.op = op;
    record.line = line;
    dc.records.push_back(std::move(record));
}

// Whether the job was printed.
bool EndJob(QvDC& dc, bool print)
{
    TPrintJob* job = dc.job;
    dc.job = nullptr;
    job->aborted = !print;
    const bool finished = job->document->Finish();
    FlushToPrinter(*job);
    const bool rendered = finished && !job->failed;
    job->document.reset();
    if (print && rendered) {
        if (!EndDocPrinter(job->printer))
            job->failed = true, job->error = GetLastError();
    } else {
        AbortPrinter(job->printer);
    }
    ClosePrinter(job->printer);
    const bool printed = print && rendered && !job->failed;
    if (job->failed)
        SetLastError(job->error);
    delete job;
    return printed;
}

bool InDocument(const QvDC& dc)
{
    return dc.driver ? dc.driver->inDocument : dc.job != nullptr;
}

bool InPage(const QvDC& dc)
{
    return dc.driver ? dc.driver->inPage : dc.job && dc.job->inPage;
}

// ResetDC of either form, its DEVMODE as bytes.
HDC ResetPrinterDC(HDC dc, const std::vector<BYTE>& devMode)
{
    CDcLock locked(dc);
    if (!locked || locked->kind != TDcKind::Printer) {
        SetLastError(ERROR_INVALID_HANDLE);
        return NULL;
    }
    if (devMode.empty() || InPage(*locked)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    if (locked->driver && !QvResetPrinterDriver(*locked, devMode))
        return NULL;
    locked->devMode = devMode;
    locked->profile = QvPrinterProfile(devMode);
    locked->surfaceOrigin = TDevicePoint{double(locked->profile.offsetX), double(locked->profile.offsetY)};
    QvResetDCState(*locked);
    if (locked->driver && !QvDriverResumeDoc(*locked))
        return NULL;
    return dc;
}

} // namespace

extern "C" HDC WINAPI ResetDCA(HDC dc, const DEVMODEA* devMode)
{
    return ResetPrinterDC(dc, QvDevModeBytes(devMode));
}

extern "C" HDC WINAPI ResetDCW(HDC dc, const DEVMODEW* devMode)
{
    return ResetPrinterDC(dc, QvDevModeBytes(devMode));
}

void QvAbortPrintJob(QvDC& dc)
{
    if (dc.job)
        EndJob(dc, false);
}

extern "C" int WINAPI StartDocA(HDC dc, const DOCINFOA* doc)
{
    CDcLock locked(dc);
    if (!locked || locked->kind != TDcKind::Printer || !doc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    if (locked->driver) {
        const int id = QvDriverStartDoc(*locked, doc->lpszDocName, doc->lpszOutput);
        if (id != SP_ERROR) {
            locked->records.clear();
            Mark(*locked, TGdiRecord::Mark, "StartDoc \"" + TitleOf(doc->lpszDocName) + "\"");
        }
        return id;
    }
    if (locked->job) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    // Without its drawing module a document could not be rendered: no job is
    // started for it.
    IGdiDrawing* drawing = QvGdiDrawing();
    if (!drawing)
        return SP_ERROR;
    auto job = std::make_unique<TPrintJob>();
    if (!OpenPrinterA(locked->printer.c_str(), &job->printer, NULL))
        return SP_ERROR;
    DOC_INFO_1A info{};
    info.pDocName = const_cast<LPSTR>(doc->lpszDocName ? doc->lpszDocName : "");
    info.pOutputFile = const_cast<LPSTR>(doc->lpszOutput);
    info.pDatatype = const_cast<LPSTR>("RAW");
    job->id = StartDocPrinterA(job->printer, 1, reinterpret_cast<LPBYTE>(&info));
    if (!job->id) {
        const DWORD error = GetLastError();
        ClosePrinter(job->printer);
        SetLastError(error);
        return SP_ERROR;
    }
    const TDeviceProfile& profile = locked->profile;
    const double width = profile.physicalWidth * 72.0 / profile.dpiX;
    const double height = profile.physicalHeight * 72.0 / profile.dpiY;
    const std::string title = TitleOf(doc->lpszDocName);
    job->document =
        drawing->NewDocument(EndsWithPdf(doc->lpszOutput), width, height, title, WriteToPrinter, job.get());
    locked->records.clear();
    Mark(*locked, TGdiRecord::Mark, "StartDoc \"" + title + "\"");
    const int id = int(job->id);
    locked->job = job.release();
    return id;
}

extern "C" int WINAPI StartDocW(HDC dc, const DOCINFOW* doc)
{
    if (!doc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    const std::string name = doc->lpszDocName ? QvUtf8(doc->lpszDocName) : std::string();
    const std::string output = doc->lpszOutput ? QvUtf8(doc->lpszOutput) : std::string();
    const std::string datatype = doc->lpszDatatype ? QvUtf8(doc->lpszDatatype) : std::string();
    DOCINFOA narrow{sizeof(DOCINFOA), doc->lpszDocName ? name.c_str() : nullptr,
                    doc->lpszOutput ? output.c_str() : nullptr, doc->lpszDatatype ? datatype.c_str() : nullptr,
                    doc->fwType};
    return StartDocA(dc, &narrow);
}

extern "C" int WINAPI StartPage(HDC dc)
{
    CDcLock locked(dc);
    if (locked && locked->driver) {
        if (!QvDriverStartPage(*locked))
            return SP_ERROR;
        Mark(*locked, TGdiRecord::PageStart, "StartPage");
        locked->driver->pageStart = locked->records.size();
        locked->driver->taking = false;
        QvDriverPageStarted(*locked);
        return 1;
    }
    if (!locked || !locked->job || locked->job->inPage)
        return SP_ERROR;
    Mark(*locked, TGdiRecord::PageStart, "StartPage");
    locked->job->pageStart = locked->records.size();
    locked->job->inPage = true;
    return 1;
}

extern "C" int WINAPI EndPage(HDC dc)
{
    ABORTPROC abortProc = nullptr;
    {
        CDcLock locked(dc);
        if (!locked || !InPage(*locked))
            return SP_ERROR;
        abortProc = locked->abortProc;
    }
    // The procedure runs messages as a rule, so it runs without the DCs' lock.
    const bool goOn = !abortProc || abortProc(dc, 0);
    CDcLock locked(dc);
    if (locked && locked->driver) {
        if (!locked->driver->inPage)
            return SP_ERROR;
        if (!goOn) {
            QvDriverEndDoc(*locked, false);
            return SP_ERROR;
        }
        if (!QvDriverSendPage(*locked))
            return SP_ERROR;
        Mark(*locked, TGdiRecord::PageEnd, "EndPage");
        return 1;
    }
    if (!locked || !locked->job || !locked->job->inPage)
        return SP_ERROR;
    TPrintJob* job = locked->job;
    job->inPage = false;
    if (!goOn) {
        EndJob(*locked, false);
        return SP_ERROR;
    }
    const TDeviceProfile& profile = locked->profile;
    const bool rendered = job->document->AddPage(locked->records, job->pageStart, locked->records.size(),
                                                 profile.dpiX, profile.dpiY);
    // The page reaches the spooler as it ends, as a page of GDI's does.
    FlushToPrinter(*job);
    Mark(*locked, TGdiRecord::PageEnd, "EndPage");
    if (!rendered || job->failed) {
        const DWORD error = job->failed ? job->error : ERROR_WRITE_FAULT;
        EndJob(*locked, false);
        SetLastError(error);
        return SP_ERROR;
    }
    return 1;
}

extern "C" int WINAPI EndDoc(HDC dc)
{
    bool inPage = false;
    {
        CDcLock locked(dc);
        if (!locked || !InDocument(*locked))
            return SP_ERROR;
        inPage = InPage(*locked);
    }
    // A page left open is ended first, as EndPage would end it.
    if (inPage && EndPage(dc) == SP_ERROR)
        return SP_ERROR;
    CDcLock locked(dc);
    if (locked && locked->driver) {
        if (!locked->driver->inDocument)
            return SP_ERROR;
        Mark(*locked, TGdiRecord::Mark, "EndDoc");
        return QvDriverEndDoc(*locked, true) ? 1 : SP_ERROR;
    }
    if (!locked || !locked->job)
        return SP_ERROR;
    Mark(*locked, TGdiRecord::Mark, "EndDoc");
    return EndJob(*locked, true) ? 1 : SP_ERROR;
}

extern "C" int WINAPI AbortDoc(HDC dc)
{
    CDcLock locked(dc);
    if (locked && locked->driver) {
        if (!locked->driver->inDocument)
            return SP_ERROR;
        QvDriverEndDoc(*locked, false);
        return 1;
    }
    if (!locked || !locked->job)
        return SP_ERROR;
    EndJob(*locked, false);
    return 1;
}

extern "C" int WINAPI SetAbortProc(HDC dc, ABORTPROC procedure)
{
    CDcLock locked(dc);
    if (!locked || locked->kind != TDcKind::Printer)
        return SP_ERROR;
    locked->abortProc = procedure;
    return 1;
}

extern "C" int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output)
{
    ABORTPROC abortProc = nullptr;
    {
        CDcLock locked(dc);
        if (!locked)
            return SP_ERROR;
        // No escape is implemented, which QUERYESCSUPPORT and every escape
        // tell by 0.
        if (!locked->driver)
            return 0;
        abortProc = locked->abortProc;
    }
    // As before a page: the procedure runs messages, without the DCs' lock.
    const bool goOn = !abortProc || abortProc(dc, 0);
    CDcLock locked(dc);
    if (!locked || !locked->driver)
        return SP_ERROR;
    if (!goOn) {
        QvDriverEndDoc(*locked, false);
        return SP_ERROR;
    }
    return QvDriverEscape(*locked, escape, inputSize, input, outputSize, output);
}

extern "C" int WINAPI Escape(HDC dc, int escape, int inputSize, LPCSTR input, LPVOID output)
{
    const int outputSize = escape == DOWNLOADFACE && output ? int(sizeof(WORD)) : 0;
    return ExtEscape(dc, escape, inputSize, input, outputSize, static_cast<LPSTR>(outputSize ? output : nullptr));
}
