// A printer-driver module for the tests of GDI's driver seam: it exports
// DrvEnableDriver only, logs every entry GDI calls as one line to the host
// file named by QV_TEST_DRIVER_LOG, and writes each job on the printer handle
// it was given: a PostScript document whose pages embed the PostScript GDI
// renders for them. Its refusals are the tests' levers: a DEVMODE with
// dmCopies 99 gets no PDEV, a document named "refused" does not start. Its
// device fonts are the faces QV_TEST_DRIVER_FONTS lists, comma-separated,
// "!" standing for a record whose face name runs past its end; they are
// queries, not logged. Escape kTakeEscape takes what was drawn on the page
// into the caller's output: the result's DWORD, then QvTakeDrawnPostScript's
// error and *needed as DWORDs, then the bytes (none with an output of 12
// bytes, the size query); with QV_TEST_DRIVER_TAKE_IN_SEND set, each
// DrvSendPage tries a take too and logs its result and error.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/WinDdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

namespace {

struct TPdev {
    int id;
    HANDLE printer;
    int pages = 0;
};

int g_nextPdev = 1;

void Log(const std::string& line)
{
    const char* path = std::getenv("QV_TEST_DRIVER_LOG");
    if (FILE* file = path ? std::fopen(path, "a") : nullptr) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

TPdev& Pdev(SURFOBJ* surface)
{
    return *static_cast<TPdev*>(surface->dhpdev);
}

bool Write(TPdev& pdev, const std::string& text)
{
    DWORD written = 0;
    return WritePrinter(pdev.printer, const_cast<char*>(text.data()), DWORD(text.size()), &written) &&
           written == text.size();
}

std::string Hex(const BYTE* bytes, size_t size)
{
    std::string text;
    char digits[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

DHPDEV EnablePdev(DEVMODEW* devMode, LPWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*, HDEV,
                  LPWSTR deviceName, HANDLE driver)
{
    std::string line = "EnablePDEV " + std::to_string(g_nextPdev) + " " + QvUtf8(deviceName);
    if (devMode) {
        line += " size=" + std::to_string(devMode->dmSize);
        line += " copies=" + std::to_string(devMode->dmCopies);
        if (devMode->dmSize > offsetof(DEVMODEW, dmFormName))
            line += " form=" + QvUtf8(devMode->dmFormName);
        line += " private=" + Hex(reinterpret_cast<const BYTE*>(devMode) + devMode->dmSize, devMode->dmDriverExtra);
    }
    Log(line);
    if (devMode && devMode->dmCopies == 99) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return new TPdev{g_nextPdev++, driver};
}

void CompletePdev(DHPDEV pdev, HDEV)
{
    Log("CompletePDEV " + std::to_string(static_cast<TPdev*>(pdev)->id));
}

HSURF EnableSurface(DHPDEV pdev)
{
    Log("EnableSurface " + std::to_string(static_cast<TPdev*>(pdev)->id));
    return pdev;
}

void DisableSurface(DHPDEV pdev)
{
    Log("DisableSurface " + std::to_string(static_cast<TPdev*>(pdev)->id));
}

void DisablePdev(DHPDEV pdev)
{
    Log("DisablePDEV " + std::to_string(static_cast<TPdev*>(pdev)->id));
    delete static_cast<TPdev*>(pdev);
}

BOOL ResetPdev(DHPDEV oldPdev, DHPDEV newPdev)
{
    auto* from = static_cast<TPdev*>(oldPdev);
    auto* to = static_cast<TPdev*>(newPdev);
    Log("ResetPDEV " + std::to_string(from->id) + " " + std::to_string(to->id));
    to->pages = from->pages;
    return TRUE;
}

void DisableDriver()
{
    Log("DisableDriver");
}

BOOL StartDoc(SURFOBJ* surface, LPWSTR docName, DWORD jobId)
{
    TPdev& pdev = Pdev(surface);
    const std::string name = docName ? QvUtf8(docName) : "NULL";
    Log("StartDoc " + std::to_string(pdev.id) + " " + name + " " + std::to_string(jobId));
    if (name == "refused") {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Started again by ResetDC, the document goes on.
    return !docName || Write(pdev, "%!PS-Adobe-3.0\n%%Title: " + name + "\n%%EndComments\n");
}

BOOL StartPage(SURFOBJ* surface)
{
    Log("StartPage " + std::to_string(Pdev(surface).id));
    return TRUE;
}

// The page's PostScript, embedded as encapsulated PostScript is.
BOOL SendPage(SURFOBJ* surface)
{
    TPdev& pdev = Pdev(surface);
    DWORD needed = 0;
    if (QvGetPagePostScript(surface, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return FALSE;
    std::string body(needed, '\0');
    if (!QvGetPagePostScript(surface, body.data(), needed, &needed))
        return FALSE;
    const std::string number = std::to_string(++pdev.pages);
    Log("SendPage " + std::to_string(pdev.id) + " " + number);
    if (std::getenv("QV_TEST_DRIVER_TAKE_IN_SEND")) {
        char taken[64];
        const BOOL took = QvTakeDrawnPostScript(surface, taken, sizeof taken, &needed);
        Log("TakeInSendPage " + std::to_string(took) + " " + std::to_string(GetLastError()));
    }
    return Write(pdev, "%%Page: " + number + " " + number + "\nsave /showpage {} def\n%%BeginDocument: page\n" +
                           body + "\n%%EndDocument\nrestore showpage\n");
}

BOOL EndDoc(SURFOBJ* surface, ULONG flags)
{
    TPdev& pdev = Pdev(surface);
    Log("EndDoc " + std::to_string(pdev.id) + " " + std::to_string(flags));
    return (flags & ED_ABORTDOC) || Write(pdev, "%%EOF\n");
}

const ULONG kTakeEscape = 4300;
const ULONG kTakeHeader = 3 * sizeof(DWORD);

ULONG Take(SURFOBJ* surface, ULONG outSize, PVOID out)
{
    if (outSize < kTakeHeader)
        return 0;
    auto* header = static_cast<DWORD*>(out);
    BYTE* room = static_cast<BYTE*>(out) + kTakeHeader;
    SetLastError(ERROR_SUCCESS);
    header[0] = QvTakeDrawnPostScript(surface, outSize > kTakeHeader ? room : nullptr, outSize - kTakeHeader,
                                      &header[2]);
    header[1] = GetLastError();
    return 1;
}

// Answers with the input's bytes backwards, as many as the output holds,
// and the input's size plus 1000.
ULONG Escape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    if (escape == kTakeEscape)
        return Take(surface, outSize, out);
    Log("Escape " + std::to_string(Pdev(surface).id) + " " + std::to_string(escape) + " " +
        Hex(static_cast<const BYTE*>(in), inSize) + " " + std::to_string(outSize));
    for (ULONG i = 0; i < outSize && i < inSize; ++i)
        static_cast<BYTE*>(out)[i] = static_cast<const BYTE*>(in)[inSize - 1 - i];
    return inSize + 1000;
}

// The records of the faces asked for, remade as GDI asks for their number.
std::vector<std::vector<BYTE>> g_fonts;

void MakeFonts()
{
    g_fonts.clear();
    const char* listed = std::getenv("QV_TEST_DRIVER_FONTS");
    std::string faces = listed ? listed : "";
    while (!faces.empty()) {
        const size_t comma = faces.find(',');
        const std::string face = faces.substr(0, comma);
        faces = comma == std::string::npos ? "" : faces.substr(comma + 1);
        const std::u16string name = QvUtf16(face);
        std::vector<BYTE> record(sizeof(IFIMETRICS) + (name.size() + 1) * sizeof(char16_t));
        std::memcpy(record.data() + sizeof(IFIMETRICS), name.c_str(), (name.size() + 1) * sizeof(char16_t));
        IFIMETRICS metrics{};
        metrics.cjThis = ULONG(face == "!" ? record.size() - sizeof(char16_t) : record.size());
        metrics.dpwszFamilyName = metrics.dpwszFaceName = PTRDIFF(sizeof(IFIMETRICS));
        metrics.usWinWeight = FW_BOLD;
        std::memcpy(record.data(), &metrics, sizeof metrics);
        g_fonts.push_back(std::move(record));
    }
}

PIFIMETRICS QueryFont(DHPDEV, ULONG_PTR file, ULONG face, ULONG_PTR* id)
{
    *id = 0;
    if (file != 0 || face > g_fonts.size())
        return nullptr;
    if (face == 0) {
        MakeFonts();
        return reinterpret_cast<PIFIMETRICS>(ULONG_PTR(g_fonts.size()));
    }
    return reinterpret_cast<PIFIMETRICS>(g_fonts[face - 1].data());
}

const DRVFN kEntries[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(&EnablePdev)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(&CompletePdev)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(&DisablePdev)},
    {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(&EnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(&DisableSurface)},
    {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(&ResetPdev)},
    {INDEX_DrvDisableDriver, reinterpret_cast<PFN>(&DisableDriver)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(&Escape)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(&SendPage)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(&StartPage)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&EndDoc)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&StartDoc)},
    {INDEX_DrvQueryFont, reinterpret_cast<PFN>(&QueryFont)},
};

} // namespace

extern "C" QVAPI BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* enableData)
{
    Log("EnableDriver " + std::to_string(engineVersion >= DDI_DRIVER_VERSION_NT5));
    if (size < sizeof(DRVENABLEDATA) || !enableData)
        return FALSE;
    enableData->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    enableData->c = sizeof kEntries / sizeof kEntries[0];
    enableData->pdrvfn = const_cast<DRVFN*>(kEntries);
    return TRUE;
}
