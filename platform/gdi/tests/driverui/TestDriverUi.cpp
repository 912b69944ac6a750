// A driver user-interface module for the tests of GDI's document events: it
// logs each DrvDocumentEvent as one line to the same host file as the test
// printer driver (QV_TEST_DRIVER_LOG), so the log shows the events among the
// driver's entries. QV_TEST_UI_FILTER, when set, is its answer to the
// query: the events it wants, comma-separated; unset, it does not answer.
// QV_TEST_UI_COVER set makes it print a page of its own at the end of each
// document, as a fax cover page is added.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinDdiUi.h"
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

void CoverPage(HDC dc)
{
    if (StartPage(dc) <= 0)
        return;
    TextOutA(dc, 100, 100, "Cover page", 10);
    EndPage(dc);
}

}

extern "C" QVAPI int DrvDocumentEvent(HANDLE, HDC dc, int event, ULONG inSize, PVOID in, ULONG, PVOID out)
{
    if (event == DOCUMENTEVENT_QUERYFILTER) {
        Log("Event QUERYFILTER");
        return Filter(out);
    }
    std::string line = "Event " + std::to_string(event) + (dc ? "" : " nodc");
    switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
        line += " " + QvUtf8(static_cast<DOCEVENT_CREATEDCPRE*>(in)->pszDevice);
        break;
    case DOCUMENTEVENT_STARTDOCPRE:
        line += " " + QvUtf8((*static_cast<DOCINFOW**>(in))->lpszDocName);
        break;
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
    return DOCUMENTEVENT_SUCCESS;
}
