// A driver user-interface module for the tests of GDI's document events: it
// logs each DrvDocumentEvent as one line to the same host file as the test
// printer driver (QV_TEST_DRIVER_LOG), so the log shows the events among the
// driver's entries. QV_TEST_UI_FILTER, when set, is its answer to the
// query: the events it wants, comma-separated; unset, it does not answer.
// QV_TEST_UI_COVER set makes it print a page of its own at the end of each
// document, as a fax cover page is added. Its other levers, each unset for
// none:
// - QV_TEST_UI_DEVMODE "copies,dmSize,dmDriverExtra": at CREATEDCPRE it
//   hands back a DEVMODE of its own, the given one's public part with those
//   copies, landscape, and its four private bytes CAFEF00D after dmSize;
//   the block holds no more than its public part and those bytes, whatever
//   it claims. CREATEDCPOST logs "handed" and frees it when given it back,
//   else the copies of the DEVMODE it was given ("own copies=N").
// - QV_TEST_UI_FAIL "event" or "event:error": that event answers FAILURE,
//   with the error set when given.
// - QV_TEST_UI_OUTPUT: at STARTDOCPRE the document's output name becomes
//   this one, the module's own until the next.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Utf16.h"

namespace {

void Log(const std::string& line)
{
    const char* path = std::getenv("QV_TEST_DRIVER_LOG");
    if (FILE* file = path ? std::fopen(path, "a") : nullptr) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

int Filter(PVOID out)
{
    const char* wanted = std::getenv("QV_TEST_UI_FILTER");
    if (!wanted)
        return DOCUMENTEVENT_UNSUPPORTED;
    auto* filter = static_cast<DOCEVENT_FILTER*>(out);
    UINT count = 0;
    for (const char* at = wanted; *at;) {
        char* end = nullptr;
        const unsigned long event = std::strtoul(at, &end, 10);
        if (end == at)
            break;
        if (count < filter->cElementsAllocated)
            filter->aDocEventCall[count] = DWORD(event);
        ++count;
        at = *end == ',' ? end + 1 : end;
    }
    filter->cElementsNeeded = count;
    filter->cElementsReturned = count <= filter->cElementsAllocated ? count : 0;
    return DOCUMENTEVENT_SUCCESS;
}

std::unique_ptr<BYTE[]> g_handed;
std::u16string g_output;

// The DEVMODE QV_TEST_UI_DEVMODE asks for, made from the caller's.
PDEVMODEW HandBack(const DEVMODEW* given)
{
    unsigned copies = 0, size = 0, extra = 0;
    const char* wanted = std::getenv("QV_TEST_UI_DEVMODE");
    if (!wanted || std::sscanf(wanted, "%u,%u,%u", &copies, &size, &extra) != 3)
        return nullptr;
    const BYTE kPrivate[4] = {0xCA, 0xFE, 0xF0, 0x0D};
    const size_t room = std::max(sizeof(DEVMODEW), std::min<size_t>(size + extra, sizeof(DEVMODEW) + sizeof kPrivate));
    g_handed.reset(new BYTE[room]());
    auto* devMode = reinterpret_cast<PDEVMODEW>(g_handed.get());
    if (given)
        std::memcpy(devMode, given, std::min<size_t>(given->dmSize, sizeof(DEVMODEW)));
    devMode->dmSize = WORD(size);
    devMode->dmDriverExtra = WORD(extra);
    devMode->dmCopies = short(copies);
    devMode->dmOrientation = DMORIENT_LANDSCAPE;
    devMode->dmFields |= DM_COPIES | DM_ORIENTATION;
    if (size + sizeof kPrivate <= room)
        std::memcpy(g_handed.get() + size, kPrivate, sizeof kPrivate);
    return devMode;
}

// Whether QV_TEST_UI_FAIL names the event, its error set.
bool Fails(int event)
{
    const char* failing = std::getenv("QV_TEST_UI_FAIL");
    if (!failing || std::atoi(failing) != event)
        return false;
    if (const char* error = std::strchr(failing, ':'))
        SetLastError(DWORD(std::atoi(error + 1)));
    return true;
}

void CoverPage(HDC dc)
{
    if (StartPage(dc) <= 0)
        return;
    TextOutA(dc, 100, 100, "Cover page", 10);
    EndPage(dc);
}

}

extern "C" QVAPI int DrvDocumentEvent(HANDLE, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    if (event == DOCUMENTEVENT_QUERYFILTER) {
        Log("Event QUERYFILTER");
        return Filter(out);
    }
    std::string line = "Event " + std::to_string(event) + (dc ? "" : " nodc");
    switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE: {
        const auto* pre = static_cast<DOCEVENT_CREATEDCPRE*>(in);
        line += " " + QvUtf8(pre->pszDevice);
        if (PDEVMODEW handed = outSize >= sizeof(PDEVMODEW) ? HandBack(pre->pdm) : nullptr)
            *static_cast<PDEVMODEW*>(out) = handed;
        break;
    }
    case DOCUMENTEVENT_CREATEDCPOST: {
        const DEVMODEW* back = *static_cast<PDEVMODEW*>(in);
        if (back && back == reinterpret_cast<DEVMODEW*>(g_handed.get())) {
            line += " handed";
            g_handed.reset();
        } else {
            line += " own copies=" + std::to_string(back ? back->dmCopies : 0);
        }
        break;
    }
    case DOCUMENTEVENT_STARTDOCPRE: {
        DOCINFOW* doc = *static_cast<DOCINFOW**>(in);
        line += " " + QvUtf8(doc->lpszDocName);
        if (const char* output = std::getenv("QV_TEST_UI_OUTPUT")) {
            g_output = QvUtf16(output);
            doc->lpszOutput = reinterpret_cast<LPCWSTR>(g_output.c_str());
        }
        break;
    }
    case DOCUMENTEVENT_STARTDOCPOST:
        line += " job=" + std::string(*static_cast<LONG*>(in) > 0 ? "yes" : "no");
        break;
    case DOCUMENTEVENT_ESCAPE: {
        const auto* escape = static_cast<DOCEVENT_ESCAPE*>(in);
        line += " " + std::to_string(escape->iEscape) + " " + std::to_string(escape->cjInput);
        break;
    }
    default:
        break;
    }
    (void)inSize;
    Log(line);
    if (event == DOCUMENTEVENT_ENDDOCPRE && std::getenv("QV_TEST_UI_COVER"))
        CoverPage(dc);
    return Fails(event) ? DOCUMENTEVENT_FAILURE : DOCUMENTEVENT_SUCCESS;
}
