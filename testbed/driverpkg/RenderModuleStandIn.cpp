// Stands in for the 32-bit driver's rendering module "ZOZADEV.DLL": a
// printer-driver module on GDI's seam (platform/gdi/WinDdi.h) that writes
// each job as a small DSC PostScript document on the printer handle GDI gave
// its PDEV, and answers the private escapes the driver's interface module
// sends on the DC:
//   8      QUERYESCSUPPORT: 1 for each escape below
//   19     PASSTHROUGH and 4115 POSTSCRIPT_PASSTHROUGH: a WORD count and the
//          bytes, written after what GDI drew since the last take (embedded
//          as EPS); the count written is the answer
//   514    DOWNLOADFACE, in a document with a font selected into the DC:
//          "%%BeginResource: font <face>", the output's 16-bit mode in a
//          comment and "%%EndResource" into the job; 1
//   5001, 5002, 5004 (a 32-bit 1 or 0) and 5009: 1; between 5002's 1 and 0
//          (the drawing pass that only loads the fonts) the drawing is dropped
//   5003   the document data block, 6416 bytes in its 64-bit layout (its
//          size without an output buffer): the current DEVMODE, the printer
//          handle, the pages sent in the document
//   5005   the document's 1804-byte PSDEVMODE, the current one from then on;
//          its cancel bit fails the next page and the document's end with
//          ERROR_CANCELLED, and nothing more is written
//   5006   the module's version (28)
//   5007   a job information block to keep (refused when its size or a
//          string it names runs past the input); no input: the kept one is
//          dropped
//   5008   the kept block (its size without an output buffer)
// Before its trailer a job whose DEVMODE at its end holds an account id or
// a fax block names them: "%ZozadevAccount: " and the account id (its
// 17-byte field at 1584, as a comment text), and the fax block (bytes 1284
// to 1519) in hexadecimal, 64 bytes a line after "%ZozadevFax: ", so no
// line is too long for DSC; any other job is as it was.
// The DEVMODE GDI gives at DrvEnablePDEV is the first current one; only its
// public part is kept when it is not the driver's whole DEVMODE. The job's
// prolog defines the procedure set "NTPSOct95" the driver's setup begins and
// the short names its pass-through uses: "gs" and "gr" (gsave, grestore) and
// "MF" (x y matrix fontname: the font made with the matrix set, x and y
// dropped).
// Each page's space is the device's: the DC's dots per inch from the top
// left corner of its printable area, y growing down, the matrix onto the
// page kept in "ZozadevDeviceMatrix". The PostScript GDI renders for a page,
// and what it drew between pass-throughs, draws in the page's default user
// space, so it is embedded through that matrix's inverse. Pages then draw
// each simple text form the job defined ("HlvSimpleText1", "HlvSimpleText2"),
// so they are not wrapped in save and restore: the forms live in userdict.
// Each escape appends "<number>\t<input size>[\t<32-bit value>]" to
// zozadev-journal.txt in the machine folder. Switches in zozadev-switches.txt
// there, one a line, make it another module:
//   version <n>        5006 answers n
//   no-version-escape  5006 is not implemented
//   no-simple-text     the document data's flags keep the simple texts off
//   duplex-dialog <n>  the document data names dialog n for manual duplex
//   short-passthrough  a pass-through of the documents started from then on
//                      writes nothing and answers one less than its count
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StandInJournal.h"
#include "platform/gdi/WinDdi.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

namespace {

// The driver's DEVMODE: the public part and its private part together.
const size_t kDevModeSize = 1804;
const size_t kOptionFlags2 = 228;
const size_t kFaxBlock = 1284;
const size_t kFaxBlockSize = 236;
const size_t kAccountId = 1584;
const size_t kAccountIdSize = 17;
const DWORD kCancelBit = 0x2;
const DWORD kDefaultVersion = 28;
const ULONG kMostJobInfo = 64 * 1024;
const size_t kHandOverSize = 256 * 1024;
const char* const kForms[] = {"HlvSimpleText1", "HlvSimpleText2"};

enum : ULONG {
    kSimpleTextSetup = 5001,
    kSimpleTextDrawing = 5002,
    kDocumentData = 5003,
    kOutlineText = 5004,
    kSetDevMode = 5005,
    kVersion = 5006,
    kSetJobInfo = 5007,
    kGetJobInfo = 5008,
    kEndSimpleTextSetup = 5009,
};

// The document data block as the module lays it out on a 64-bit host: its
// printer handle is 8 bytes wide.
struct TDocumentData {
    DWORD reserved0;
    BYTE devMode[kDevModeSize];
    BYTE reserved1808[16];
    HANDLE printer;
    BYTE reserved1832[262];
    BYTE flags;
    BYTE reserved2095;
    DWORD pageValues[32];
    DWORD reserved2224;
    DWORD pageState;
    BYTE reserved2232[4176];
    DWORD duplexDialogId;
};
static_assert(offsetof(TDocumentData, devMode) == 4 && offsetof(TDocumentData, printer) == 1824 &&
              offsetof(TDocumentData, flags) == 2094 && offsetof(TDocumentData, pageValues) == 2096 &&
              offsetof(TDocumentData, pageValues) + 24 * sizeof(DWORD) == 2192 &&
              offsetof(TDocumentData, pageState) == 2228 && offsetof(TDocumentData, duplexDialogId) == 6408 &&
              sizeof(TDocumentData) == 6416);

// The job information block's header, the strings after it; the two
// addresses are the driver's, kept as numbers and never followed here.
struct TJobInfoHeader {
    DWORD size;
    DWORD jobId;
    ULONG_PTR docInfo;
    ULONG_PTR outputName;
    DWORD offsets[4];
};
static_assert(sizeof(TJobInfoHeader) == 40 && offsetof(TJobInfoHeader, docInfo) == 8 &&
              offsetof(TJobInfoHeader, outputName) == 16 && offsetof(TJobInfoHeader, offsets) == 24);

struct TSwitches {
    DWORD version = kDefaultVersion;
    bool versionEscape = true;
    bool noSimpleText = false;
    DWORD duplexDialog = 0;
    bool shortPassThrough = false;
};

TSwitches Switches()
{
    TSwitches switches;
    std::ifstream file(QvMachineDir() + "/zozadev-switches.txt");
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name == "version")
            words >> switches.version;
        else if (name == "no-version-escape")
            switches.versionEscape = false;
        else if (name == "no-simple-text")
            switches.noSimpleText = true;
        else if (name == "duplex-dialog")
            words >> switches.duplexDialog;
        else if (name == "short-passthrough")
            switches.shortPassThrough = true;
    }
    return switches;
}

void Journal(ULONG escape, ULONG inSize, const void* in)
{
    std::ostringstream journal;
    journal << escape << '\t' << inSize;
    if (in && inSize >= sizeof(DWORD)) {
        DWORD value = 0;
        std::memcpy(&value, in, sizeof value);
        journal << '\t' << value;
    }
    qvjournal::AppendLine("zozadev-journal.txt", journal.str());
}

// A name as a DSC text: printable ASCII without the string delimiters, so
// no name can end the comment.
std::string CommentText(const std::string& name)
{
    std::string text;
    for (char c : name)
        text += (c >= 0x20 && c < 0x7F && c != '(' && c != ')' && c != '\\') ? c : '?';
    return text;
}

std::string CommentText(LPCWSTR name)
{
    return CommentText(name ? QvUtf8(name) : std::string());
}

// The lines that carry the DEVMODE's account id and fax block.
std::string JobSettings(const std::vector<BYTE>& devMode)
{
    const char* id = reinterpret_cast<const char*>(devMode.data() + kAccountId);
    const std::string account(id, strnlen(id, kAccountIdSize));
    const auto fax = devMode.begin() + kFaxBlock;
    if (account.empty() && std::all_of(fax, fax + kFaxBlockSize, [](BYTE b) { return b == 0; }))
        return std::string();
    std::string lines = "%ZozadevAccount: " + CommentText(account) + "\n";
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t at = kFaxBlock; at < kFaxBlock + kFaxBlockSize; ++at) {
        if ((at - kFaxBlock) % 64 == 0)
            lines += "%ZozadevFax: ";
        lines += kDigits[devMode[at] >> 4];
        lines += kDigits[devMode[at] & 0xF];
        if ((at - kFaxBlock) % 64 == 63 || at + 1 == kFaxBlock + kFaxBlockSize)
            lines += '\n';
    }
    return lines;
}

// Whether each string a job information block names lies in it, ended.
bool StringsInside(const BYTE* block, DWORD size)
{
    TJobInfoHeader header;
    std::memcpy(&header, block, sizeof header);
    for (DWORD offset : header.offsets) {
        if (offset == 0)
            continue;
        if (offset < sizeof header || offset >= size)
            return false;
        bool ended = false;
        for (DWORD at = offset; !ended && at + sizeof(char16_t) <= size; at += sizeof(char16_t))
            ended = block[at] == 0 && block[at + 1] == 0;
        if (!ended)
            return false;
    }
    return true;
}

struct TPdev {
    HANDLE printer = nullptr;
    std::vector<BYTE> devMode = std::vector<BYTE>(kDevModeSize);
    std::vector<BYTE> jobInfo;
    bool inDocument = false;
    bool cancelled = false;
    bool writeFailed = false;
    bool drawingPass = false;
    bool shortPassThrough = false;
    DWORD pagesSent = 0;
    bool forms[2] = {false, false};
    std::string passedTail;  // the last pass-through bytes, for a name split between two
    std::string pending;
};

TPdev* Pdev(SURFOBJ* surface)
{
    return surface ? static_cast<TPdev*>(surface->dhpdev) : nullptr;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The job's bytes go on in pieces of a few bytes; they are handed to the
// spooler together.
BOOL Flush(TPdev& pdev)
{
    if (pdev.writeFailed)
        return Fail(ERROR_WRITE_FAULT);
    if (pdev.pending.empty())
        return TRUE;
    DWORD written = 0;
    const BOOL ok = WritePrinter(pdev.printer, pdev.pending.data(), DWORD(pdev.pending.size()), &written);
    const bool whole = ok && written == pdev.pending.size();
    pdev.pending.clear();
    if (!whole) {
        pdev.writeFailed = true;
        return Fail(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
    }
    return TRUE;
}

void Write(TPdev& pdev, const std::string& text)
{
    pdev.pending += text;
    if (pdev.pending.size() >= kHandOverSize)
        Flush(pdev);
}

// The public part of the DEVMODE GDI gives, and its private part when it
// is the driver's whole DEVMODE; never more bytes than its sizes claim.
bool TakeDevMode(TPdev& pdev, const DEVMODEW* devMode)
{
    std::fill(pdev.devMode.begin(), pdev.devMode.end(), 0);
    DEVMODEW own = {};
    own.dmSize = sizeof(DEVMODEW);
    own.dmDriverExtra = WORD(kDevModeSize - sizeof(DEVMODEW));
    if (!devMode) {
        std::memcpy(pdev.devMode.data(), &own, sizeof own);
        return true;
    }
    if (devMode->dmSize < offsetof(DEVMODEW, dmFields) || devMode->dmSize > sizeof(DEVMODEW))
        return false;
    const size_t total = size_t(devMode->dmSize) + devMode->dmDriverExtra;
    if (devMode->dmSize == sizeof(DEVMODEW) && total == kDevModeSize) {
        std::memcpy(pdev.devMode.data(), devMode, kDevModeSize);
        return true;
    }
    std::memcpy(&own, devMode, devMode->dmSize);
    own.dmSize = sizeof(DEVMODEW);
    own.dmDriverExtra = WORD(kDevModeSize - sizeof(DEVMODEW));
    std::memcpy(pdev.devMode.data(), &own, sizeof own);
    return true;
}

// What GDI drew since the last take; empty when nothing was.
std::string TakeDrawn(SURFOBJ* surface)
{
    DWORD needed = 0;
    if (QvTakeDrawnPostScript(surface, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return std::string();
    std::string drawn(needed, '\0');
    if (!QvTakeDrawnPostScript(surface, drawn.data(), needed, &needed))
        return std::string();
    drawn.resize(needed);
    return drawn;
}

// GDI's PostScript draws in default user space; embedded in the device space
// of the page, or of a form drawn on it, it goes back through the inverse.
std::string Embedded(const std::string& eps, const char* what)
{
    return std::string("save /showpage {} def ZozadevDeviceMatrix matrix invertmatrix concat\n%%BeginDocument: ") +
           what + "\n" + eps + "\n%%EndDocument\nrestore\n";
}

// The matrix from the page's device units onto its default user space, for
// the paper and resolution GDI renders the page's PostScript for. Device
// units count from the printable area's corner, as GDI's drawing on the DC
// does.
std::string DeviceMatrix(SURFOBJ* surface)
{
    const HDC dc = reinterpret_cast<HDC>(surface->hdev);
    const double pointX = 72.0 / std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
    const double pointY = 72.0 / std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
    const double left = GetDeviceCaps(dc, PHYSICALOFFSETX) * pointX;
    const double top = (GetDeviceCaps(dc, PHYSICALHEIGHT) - GetDeviceCaps(dc, PHYSICALOFFSETY)) * pointY;
    std::ostringstream matrix;
    matrix.precision(9);
    matrix << '[' << pointX << " 0 0 " << -pointY << ' ' << left << ' ' << top << ']';
    return matrix.str();
}

// The forms the pass-through defines, a name split over two pieces found.
void NoteForms(TPdev& pdev, const std::string& bytes)
{
    const std::string seen = pdev.passedTail + bytes;
    for (size_t i = 0; i < 2; ++i)
        if (seen.find(std::string("userdict /") + kForms[i] + " ") != std::string::npos)
            pdev.forms[i] = true;
    pdev.passedTail = seen.substr(seen.size() > 32 ? seen.size() - 32 : 0);
}

ULONG PassThrough(SURFOBJ* surface, TPdev& pdev, ULONG inSize, const BYTE* in)
{
    if (!pdev.inDocument || pdev.cancelled || !in || inSize < sizeof(WORD))
        return 0;
    WORD count = 0;
    std::memcpy(&count, in, sizeof count);
    if (count > inSize - sizeof(WORD))
        return 0;
    if (pdev.shortPassThrough)
        return count ? count - 1 : 1;
    const std::string drawn = TakeDrawn(surface);
    if (!drawn.empty())
        Write(pdev, Embedded(drawn, "drawn"));
    const std::string bytes(reinterpret_cast<const char*>(in) + sizeof(WORD), count);
    Write(pdev, bytes);
    NoteForms(pdev, bytes);
    return pdev.writeFailed ? 0 : count;
}

// The resource the driver asks to be sent for the DC's font, named after
// it, the mode the driver gives in the output.
ULONG DownloadFace(SURFOBJ* surface, TPdev& pdev, ULONG outSize, PVOID out)
{
    const HDC dc = reinterpret_cast<HDC>(surface->hdev);
    char face[LF_FACESIZE] = {};
    if (!pdev.inDocument || pdev.cancelled || !out || outSize < sizeof(WORD) ||
        !GetCurrentObject(dc, OBJ_FONT) || GetTextFaceA(dc, sizeof face, face) <= 1)
        return 0;
    WORD mode = 0;
    std::memcpy(&mode, out, sizeof mode);
    std::u16string wide;
    for (const char* c = face; *c; ++c)
        wide += char16_t(BYTE(*c));
    Write(pdev, "%%BeginResource: font " + CommentText(reinterpret_cast<LPCWSTR>(wide.c_str())) +
                    "\n% download mode " + std::to_string(mode) + "\n%%EndResource\n");
    return pdev.writeFailed ? 0 : 1;
}

// A block's bytes into the caller's buffer, as many as it holds; the
// block's size is the answer either way.
ULONG Hand(const void* block, ULONG size, ULONG outSize, PVOID out)
{
    if (out && outSize)
        std::memcpy(out, block, std::min(size, outSize));
    return size;
}

ULONG DocumentData(const TPdev& pdev, const TSwitches& switches, ULONG outSize, PVOID out)
{
    TDocumentData data = {};
    std::memcpy(data.devMode, pdev.devMode.data(), kDevModeSize);
    data.printer = pdev.printer;
    data.flags = switches.noSimpleText ? 0x01 : 0;
    data.pageState = pdev.pagesSent;
    data.duplexDialogId = switches.duplexDialog;
    return Hand(&data, sizeof data, outSize, out);
}

ULONG SetJobInfo(TPdev& pdev, ULONG inSize, const BYTE* in)
{
    if (!in || inSize == 0) {
        pdev.jobInfo.clear();
        return 1;
    }
    DWORD size = 0;
    if (inSize < sizeof(TJobInfoHeader))
        return 0;
    std::memcpy(&size, in, sizeof size);
    if (size < sizeof(TJobInfoHeader) || size > inSize || size > kMostJobInfo || !StringsInside(in, size))
        return 0;
    pdev.jobInfo.assign(in, in + size);
    return 1;
}

bool Implemented(ULONG escape, const TSwitches& switches)
{
    switch (escape) {
    case QUERYESCSUPPORT:
    case PASSTHROUGH:
    case POSTSCRIPT_PASSTHROUGH:
    case DOWNLOADFACE:
    case kSimpleTextSetup:
    case kSimpleTextDrawing:
    case kDocumentData:
    case kOutlineText:
    case kSetDevMode:
    case kSetJobInfo:
    case kGetJobInfo:
    case kEndSimpleTextSetup:
        return true;
    case kVersion:
        return switches.versionEscape;
    default:
        return false;
    }
}

ULONG Escape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    TPdev* pdev = Pdev(surface);
    if (!pdev)
        return 0;
    const BYTE* input = static_cast<const BYTE*>(in);
    Journal(escape, inSize, in);
    DWORD value = 0;
    const bool hasValue = input && inSize >= sizeof(DWORD);
    if (hasValue)
        std::memcpy(&value, input, sizeof value);
    // Read only by the escapes they change: the pass-throughs of a job are many.
    const bool switched = escape == QUERYESCSUPPORT || escape == kVersion || escape == kDocumentData;
    const TSwitches switches = switched ? Switches() : TSwitches();
    if (!Implemented(escape, switches))
        return 0;
    switch (escape) {
    case QUERYESCSUPPORT:
        return hasValue && Implemented(value, switches) ? 1 : 0;
    case PASSTHROUGH:
    case POSTSCRIPT_PASSTHROUGH:
        return PassThrough(surface, *pdev, inSize, input);
    case DOWNLOADFACE:
        return DownloadFace(surface, *pdev, outSize, out);
    case kSimpleTextDrawing:
        // Drawn before the pass begins, it belongs to the page; drawn in
        // it, it only loaded the fonts.
        if (pdev->inDocument && !pdev->cancelled) {
            const std::string drawn = TakeDrawn(surface);
            if (!pdev->drawingPass && !drawn.empty())
                Write(*pdev, Embedded(drawn, "drawn"));
        }
        pdev->drawingPass = hasValue && value != 0;
        return 1;
    case kDocumentData:
        return DocumentData(*pdev, switches, outSize, out);
    case kSetDevMode: {
        if (!input || inSize != kDevModeSize)
            return 0;
        pdev->devMode.assign(input, input + kDevModeSize);
        DWORD flags2 = 0;
        std::memcpy(&flags2, input + kOptionFlags2, sizeof flags2);
        if (flags2 & kCancelBit)
            pdev->cancelled = true;
        return 1;
    }
    case kVersion:
        if (!out || outSize < sizeof(DWORD))
            return 0;
        std::memcpy(out, &switches.version, sizeof(DWORD));
        return 1;
    case kSetJobInfo:
        return SetJobInfo(*pdev, inSize, input);
    case kGetJobInfo:
        return pdev->jobInfo.empty() ? 0 : Hand(pdev->jobInfo.data(), ULONG(pdev->jobInfo.size()), outSize, out);
    default:
        return 1;
    }
}

DHPDEV EnablePdev(DEVMODEW* devMode, LPWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*, HDEV, LPWSTR,
                  HANDLE driver)
{
    auto* pdev = new TPdev;
    pdev->printer = driver;
    if (!TakeDevMode(*pdev, devMode)) {
        delete pdev;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return pdev;
}

void DisablePdev(DHPDEV pdev)
{
    delete static_cast<TPdev*>(pdev);
}

// The document goes on in the new PDEV with the new DEVMODE.
BOOL ResetPdev(DHPDEV oldPdev, DHPDEV newPdev)
{
    TPdev& from = *static_cast<TPdev*>(oldPdev);
    TPdev& to = *static_cast<TPdev*>(newPdev);
    to.jobInfo = std::move(from.jobInfo);
    to.inDocument = from.inDocument;
    to.cancelled = from.cancelled;
    to.writeFailed = from.writeFailed;
    to.drawingPass = from.drawingPass;
    to.shortPassThrough = from.shortPassThrough;
    to.pagesSent = from.pagesSent;
    std::copy(std::begin(from.forms), std::end(from.forms), to.forms);
    to.passedTail = std::move(from.passedTail);
    to.pending = std::move(from.pending);
    from.inDocument = false;
    return TRUE;
}

void DisableDriver() {}

BOOL StartDoc(SURFOBJ* surface, LPWSTR docName, DWORD jobId)
{
    TPdev* pdev = Pdev(surface);
    if (!pdev)
        return Fail(ERROR_INVALID_HANDLE);
    // Started again after a reset of the DC, the document goes on.
    if (pdev->inDocument && !docName && !jobId)
        return TRUE;
    pdev->inDocument = true;
    pdev->cancelled = pdev->writeFailed = pdev->drawingPass = false;
    pdev->shortPassThrough = Switches().shortPassThrough;
    pdev->pagesSent = 0;
    pdev->forms[0] = pdev->forms[1] = false;
    pdev->passedTail.clear();
    pdev->pending.clear();
    Write(*pdev, "%!PS-Adobe-3.0\n%%Title: (" + CommentText(docName) +
                     ")\n%%Creator: ZOZADEV\n%%Pages: (atend)\n%%EndComments\n"
                     "%%BeginProlog\n/NTPSOct95 64 dict def\n/gs { gsave } bind def\n/gr { grestore } bind def\n"
                     "/MF { findfont exch makefont setfont pop pop } bind def\n%%EndProlog\n");
    return TRUE;
}

BOOL StartPage(SURFOBJ* surface)
{
    TPdev* pdev = Pdev(surface);
    if (!pdev || !pdev->inDocument)
        return Fail(ERROR_INVALID_HANDLE);
    if (pdev->cancelled)
        return Fail(ERROR_CANCELLED);
    const std::string number = std::to_string(pdev->pagesSent + 1);
    Write(*pdev, "%%Page: " + number + " " + number + "\n%%BeginPageSetup\nuserdict /ZozadevDeviceMatrix " +
                     DeviceMatrix(surface) + " put ZozadevDeviceMatrix concat\n%%EndPageSetup\n");
    return TRUE;
}

BOOL SendPage(SURFOBJ* surface)
{
    TPdev* pdev = Pdev(surface);
    if (!pdev || !pdev->inDocument)
        return Fail(ERROR_INVALID_HANDLE);
    if (pdev->cancelled)
        return Fail(ERROR_CANCELLED);
    DWORD needed = 0;
    std::string body;
    if (!QvGetPagePostScript(surface, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        body.resize(needed);
        if (!QvGetPagePostScript(surface, body.data(), needed, &needed))
            return Fail(GetLastError());
        body.resize(needed);
    }
    Write(*pdev, Embedded(body, "page"));
    for (size_t i = 0; i < 2; ++i)
        if (pdev->forms[i])
            Write(*pdev, std::string("userdict /") + kForms[i] + " known { " + kForms[i] + " execform } if\n");
    Write(*pdev, "showpage\n");
    ++pdev->pagesSent;
    return pdev->writeFailed ? Fail(ERROR_WRITE_FAULT) : TRUE;
}

BOOL EndDoc(SURFOBJ* surface, ULONG flags)
{
    TPdev* pdev = Pdev(surface);
    if (!pdev)
        return Fail(ERROR_INVALID_HANDLE);
    if (!pdev->inDocument)
        return TRUE;
    pdev->inDocument = false;
    // An aborted or cancelled document ends where it stopped; the spooler
    // drops the job.
    if ((flags & ED_ABORTDOC) || pdev->cancelled) {
        pdev->pending.clear();
        return (flags & ED_ABORTDOC) ? TRUE : Fail(ERROR_CANCELLED);
    }
    Write(*pdev, JobSettings(pdev->devMode) + "%%Trailer\n%%Pages: " + std::to_string(pdev->pagesSent) +
                     "\n%%EOF\n");
    return Flush(*pdev);
}

const DRVFN kEntries[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(&EnablePdev)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(&DisablePdev)},
    {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(&ResetPdev)},
    {INDEX_DrvDisableDriver, reinterpret_cast<PFN>(&DisableDriver)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(&Escape)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(&SendPage)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(&StartPage)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&EndDoc)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&StartDoc)},
};

} // namespace

extern "C" QVAPI BOOL DrvEnableDriver(ULONG, ULONG size, DRVENABLEDATA* enableData)
{
    if (size < sizeof(DRVENABLEDATA) || !enableData)
        return FALSE;
    enableData->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    enableData->c = sizeof kEntries / sizeof kEntries[0];
    enableData->pdrvfn = const_cast<DRVFN*>(kEntries);
    return TRUE;
}
