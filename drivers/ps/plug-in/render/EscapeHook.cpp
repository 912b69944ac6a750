/*
 * Answers the escapes that reach the rendering plug-in. RenderEscapeHook finds the plug-in's
 * record and both DEVMODE parts through the surface, then answers a private escape from that state
 * or hands the call to the core through the driver table kept in the record. The setters change
 * the same state that later escapes read, so their order matters. A recognised image-mask block in
 * PASSTHROUGH data takes a longer path, sent between two small PostScript blocks that switch a
 * flag on and off.
 */
#include "RenderHooks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "PlugInDevMode.h"
#include "PlugInEscapes.h"
#include "RenderPDev.h"

namespace {

// The printer language's published password of its internal dictionary.
#define QV_IMAGEMASK_SWITCH(on)                                                                                   \
    "1183615869 internaldict /SetSpecialImagemaskFlag known {1183615869 internaldict /SetSpecialImagemaskFlag get " \
    on " exch exec}if"
const char kImagemaskOn[] = QV_IMAGEMASK_SWITCH("1");
const char kImagemaskOff[] = QV_IMAGEMASK_SWITCH("0");
#undef QV_IMAGEMASK_SWITCH
// Both switches must have one length, as WrapBlock copies either of them with this count to the
// same place.
constexpr size_t kSwitchLength = sizeof(kImagemaskOn) - 1;
static_assert(kSwitchLength == 123 && sizeof(kImagemaskOff) - 1 == 123);

const char kClosingMark[] = "] ds imagemask grestore} for pop} forGSE";
constexpr size_t kClosingLength = sizeof(kClosingMark) - 1;
static_assert(kClosingLength == 40);
// The closing mark is looked for only in this many last bytes: 40 for the mark itself, ten for
// line breaks and whatever trails it.
constexpr size_t kTailWindow = 50;
constexpr ULONG kShortestBlock = 50;
// Two count bytes and a switch take 125 bytes, so a wrapper of this size holds both whole.
constexpr ULONG kWrappedBlock = 128;

struct TEscape {
    PDEVOBJ pdevobj;
    RenderPDev* pdev;
    PlugInDevMode* part;
    DEVMODEW* dm;
};

// The core's own escape entry: the first entry of the copied table that has one.
PFN_DrvEscape DriverEscape(const RenderPDev& pdev)
{
    for (ULONG i = 0; pdev.driver.pdrvfn && i < pdev.driver.c; ++i)
        if (pdev.driver.pdrvfn[i].iFunc == INDEX_DrvEscape && pdev.driver.pdrvfn[i].pfn)
            return reinterpret_cast<PFN_DrvEscape>(pdev.driver.pdrvfn[i].pfn);
    return nullptr;
}

ULONG PassOn(const RenderPDev& pdev, SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize,
             PVOID out)
{
    PFN_DrvEscape driver = DriverEscape(pdev);
    return driver ? driver(surface, escape, inSize, in, outSize, out) : 0;
}

// The size is returned whether or not anything was copied, so a caller can ask with a null buffer
// first. A short buffer gets no partial copy.
ULONG CopyOut(const void* from, ULONG size, ULONG outSize, PVOID out)
{
    if (out && outSize >= size)
        std::memcpy(out, from, size);
    return size;
}

bool ReadDword(ULONG inSize, PVOID in, DWORD* value)
{
    if (!in || inSize < sizeof(DWORD))
        return false;
    std::memcpy(value, in, sizeof(DWORD));
    return true;
}

bool IsApplicationPostScript(DWORD escape)
{
    return escape == POSTSCRIPT_PASSTHROUGH || escape == POSTSCRIPT_INJECTION || escape == POSTSCRIPT_DATA ||
           escape == POSTSCRIPT_IDENTIFY;
}

// The two ranges rely on the numeric order of the escape constants: a value added between their
// ends is reported as supported without a change here.
bool IsAnsweredInQuery(DWORD escape)
{
    return (escape >= EscGetPublicDevMode && escape <= EscGetRenderPDev) || escape == EscReserved65559 ||
           escape == EscDuplexMode1 || escape == EscDuplexMode2 ||
           (escape >= EscHasManualDuplex && escape <= EscSetEscapeValue);
}

LONG SheetCount(const TEscape& esc)
{
    const LONG counter = LONG(esc.pdev->pageCounter);
    if (!esc.pdev->core)
        return counter;
    LONG perSheet = QueryPagesPerSheet(esc.pdevobj, esc.pdev->core, false);
    if (perSheet < 1)
        perSheet = 1;
    // Rounds up to whole sheets: with 2 pages per sheet, 5 pages give (5 + 1) / 2 = 3 and 4 pages
    // give 5 / 2 = 2.
    return perSheet == 1 ? counter : (counter + perSheet - 1) / perSheet;
}

// Only input of exactly the part's size replaces it; the size comes back either way.
ULONG SetPlugInPart(const TEscape& esc, ULONG inSize, PVOID in)
{
    const DWORD size = esc.part->header.dwSize;
    if (in && inSize == size && size == sizeof(PlugInDevMode)) {
        // Any holder of the DC may send it: the part is repaired as a
        // merged part is before the job uses it.
        PlugInDevMode part;
        std::memcpy(&part, in, sizeof(part));
        ValidatePlugInDevMode(&part);
        std::memcpy(esc.part, &part, sizeof(part));
    }
    return size;
}

ULONG SetRenderPDev(const TEscape& esc, ULONG inSize, PVOID in)
{
    if (in && inSize == sizeof(RenderPDev)) {
        RenderPDev record;
        std::memcpy(&record, in, sizeof(record));
        // The driver's table and interface are this PDEV's own, as is the
        // count of its documents that its file job follows.
        record.size = sizeof(RenderPDev);
        // These go back in before the record is overwritten, since PassOn calls through the driver
        // table and SheetCount through the core interface.
        record.documents = esc.pdev->documents;
        record.driver = esc.pdev->driver;
        record.core = esc.pdev->core;
        record.docName[255] = 0;
        record.userName[1023] = 0;
        std::memcpy(esc.pdev, &record, sizeof(record));
    }
    return sizeof(RenderPDev);
}

ULONG SetPublicDevMode(const TEscape& esc, ULONG inSize, PVOID in)
{
    const WORD size = esc.dm->dmSize;
    const size_t sizeField = offsetof(DEVMODEW, dmSize);
    if (!in || inSize < sizeField + sizeof(WORD))
        return size;
    WORD given = 0;
    std::memcpy(&given, static_cast<const BYTE*>(in) + sizeField, sizeof(given));
    // Only a public part of the job's own size fits the job's buffer; the
    // private bytes behind it stay the driver's.
    if (given != inSize || given != size)
        return size;
    // Saved before the copy, which brings the sender's value; the field must go on describing the
    // private bytes that really follow this DEVMODE.
    const WORD extra = esc.dm->dmDriverExtra;
    std::memcpy(esc.dm, in, size);
    esc.dm->dmDriverExtra = extra;
    return size;
}

// Asks with no buffer: E_OUTOFMEMORY with a non-zero size means there are options to list, and any
// other answer counts as none.
bool HasManualDuplexOptions(const TEscape& esc)
{
    DWORD needed = 0;
    return esc.pdev->core &&
           esc.pdev->core->EnumOptions(esc.pdevobj, 0, "HasManualDuplex", nullptr, 0, &needed) == E_OUTOFMEMORY &&
           needed != 0;
}

// A recognised image-mask block: an opening mark at its text's start and the
// closing mark, line breaks aside, in its last bytes.
bool IsImagemaskBlock(const BYTE* block, ULONG size)
{
    // This minimum also keeps the reads below in bounds: the longest opening ends within 18 bytes,
    // and size - kTailWindow cannot wrap.
    if (size < kShortestBlock)
        return false;
    static const struct {
        char first;
        const char* mark;
    } openings[] = {{'/', "/languagelevel"}, {'0', "0 GpPBeg"}, {'G', "GpPBeg1"}, {'u', "userdict /GpPBeg"}};
    const char* mark = nullptr;
    // Byte 2 is the first of the text, behind the 16-bit count. The four openings differ in it, so
    // it picks the one to compare in full.
    for (const auto& opening : openings)
        if (block[2] == BYTE(opening.first))
            mark = opening.mark;
    if (!mark || std::memcmp(block + 2, mark, std::strlen(mark)) != 0)
        return false;
    // In a 200-byte block the search starts at byte 150, and the first ']' must lie at 160 or
    // before, or fewer than 40 bytes are left for the mark.
    size_t at = size - kTailWindow;
    while (at < size && block[at] != ']')
        ++at;
    if (size - at < kClosingLength)
        return false;
    size_t matched = 0;
    for (; at < size && matched < kClosingLength; ++at) {
        if (block[at] == '\r' || block[at] == '\n')
            continue;
        if (block[at] != BYTE(kClosingMark[matched]))
            return false;
        ++matched;
    }
    return true;
}

// For an escape entry of the table, a block of at least kWrappedBlock bytes becomes three calls:
// switch on, the block, switch off. A shorter one goes out alone. The result is that of the last
// call made.
ULONG WrapBlock(const RenderPDev& pdev, SURFOBJ* surface, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    const BYTE* block = static_cast<const BYTE*>(in);
    // Zeroed by the allocator, which for a large block costs no pass over it;
    // between the calls only the count and the text change.
    std::unique_ptr<BYTE, decltype(&std::free)> wrapper(static_cast<BYTE*>(std::calloc(inSize, 1)), &std::free);
    // Without memory only the switches are lost; the block still goes to the core.
    if (!wrapper)
        return PassOn(pdev, surface, PASSTHROUGH, inSize, in, outSize, out);
    // No more than this is written to the wrapper here, so clearing it is enough to reset it
    // between the two switches.
    const size_t prefix = std::min<size_t>(inSize, 2 + kSwitchLength);
    ULONG result = 0;
    for (ULONG i = 0; pdev.driver.pdrvfn && i < pdev.driver.c; ++i) {
        if (pdev.driver.pdrvfn[i].iFunc != INDEX_DrvEscape || !pdev.driver.pdrvfn[i].pfn)
            continue;
        auto driver = reinterpret_cast<PFN_DrvEscape>(pdev.driver.pdrvfn[i].pfn);
        for (const char* text : {kImagemaskOn, static_cast<const char*>(nullptr), kImagemaskOff}) {
            if (!text) {
                result = driver(surface, PASSTHROUGH, inSize, in, outSize, out);
                continue;
            }
            std::memset(wrapper.get(), 0, prefix);
            // The wrapper repeats the block's count: with a count of 198 the core finds the 123
            // characters of the switch and then 75 zero bytes.
            std::memcpy(wrapper.get(), block, 2);
            if (inSize < kWrappedBlock)
                continue;
            std::memcpy(wrapper.get() + 2, text, kSwitchLength);
            result = driver(surface, PASSTHROUGH, inSize, wrapper.get(), outSize, out);
        }
    }
    return result;
}

ULONG Passthrough(const RenderPDev& pdev, SURFOBJ* surface, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    // The count is little-endian and leaves out its own two bytes, so a 200-byte buffer may state
    // at most 198. The length is tested first, which keeps inSize - 2 from wrapping.
    const BYTE* block = static_cast<const BYTE*>(in);
    // The wrappers carry the block's own count, so only a block whose count
    // lies inside its bytes is wrapped: the core reads that many behind it.
    if (!block || inSize < kShortestBlock || ULONG(block[0] | (block[1] << 8)) > inSize - 2 ||
        !IsImagemaskBlock(block, inSize))
        return PassOn(pdev, surface, PASSTHROUGH, inSize, in, outSize, out);
    return WrapBlock(pdev, surface, inSize, in, outSize, out);
}

}

ULONG RenderEscapeHook(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    PDEVOBJ pdevobj = surface ? static_cast<PDEVOBJ>(surface->dhpdev) : nullptr;
    RenderPDev* pdev = PDevOf(pdevobj);
    // Without both DEVMODE parts and a filled driver table the answer is 0; the cases below use
    // these pointers unchecked.
    if (!pdev || !pdevobj->pOEMDM || !pdevobj->pPublicDM || pdev->driver.c == 0)
        return 0;
    const TEscape esc{pdevobj, pdev, static_cast<PlugInDevMode*>(pdevobj->pOEMDM), pdevobj->pPublicDM};
    DWORD value = 0;
    switch (escape) {
    case EscGetPublicDevMode:
        return CopyOut(esc.dm, esc.dm->dmSize, outSize, out);
    case EscGetPlugInDevMode:
        return CopyOut(esc.part, std::min<DWORD>(esc.part->header.dwSize, sizeof(PlugInDevMode)), outSize, out);
    case EscNextPage:
        // Counts first, so the first call after EscResetPages answers 1.
        return ++pdev->pageCounter;
    case EscResetPages:
        pdev->pageCounter = 0;
        return 0;
    case EscPageCounter:
        return pdev->pageCounter;
    case EscGetRenderPDev:
        return CopyOut(pdev, sizeof(RenderPDev), outSize, out);
    case EscFaxCover:
        if (!ReadDword(inSize, in, &value))
            return 4;
        pdev->faxCover = value;
        return PassOn(*pdev, surface, escape, inSize, in, outSize, out);
    case EscSheetCount:
        return ULONG(SheetCount(esc));
    case EscSetPlugInDevMode:
        return SetPlugInPart(esc, inSize, in);
    case EscSetRenderPDev:
        return SetRenderPDev(esc, inSize, in);
    case EscSetPublicDevMode:
        return SetPublicDevMode(esc, inSize, in);
    case EscJobId:
        return pdev->jobId;
    case EscStartTime:
        return CopyOut(&pdev->startTime, sizeof(SYSTEMTIME), outSize, out);
    case EscDuplexMode1:
        // Replaces what was pending, while EscDuplexMode2 adds to it: to have both, this one must
        // be sent first.
        pdev->pendingDuplex = kDuplexMode1;
        return 1;
    case EscDuplexMode2:
        pdev->pendingDuplex |= kDuplexMode2;
        return 1;
    case EscHasManualDuplex:
        return HasManualDuplexOptions(esc) ? 1 : 0;
    case EscEraseOn:
        pdev->eraseMode = 1;
        return 1;
    case EscEraseMode:
        return pdev->eraseMode;
    case EscEraseOff:
        pdev->eraseMode = 0;
        return 1;
    case EscSetEscapeValue:
        if (!ReadDword(inSize, in, &value))
            return 4;
        pdev->escapeValue = value;
        return PassOn(*pdev, surface, escape, inSize, in, outSize, out);
    case QUERYESCSUPPORT:
        if (!in || inSize != sizeof(DWORD))
            return 0;
        std::memcpy(&value, in, sizeof(value));
        // Refusal is tested first so that the query agrees with the default case, which turns away
        // the same escapes.
        if (IsApplicationPostScript(value) && esc.part->refuseEscapes)
            return 0;
        if (IsAnsweredInQuery(value))
            return 1;
        return PassOn(*pdev, surface, escape, inSize, in, outSize, out);
    case PASSTHROUGH:
        return Passthrough(*pdev, surface, inSize, in, outSize, out);
    default:
        if (IsApplicationPostScript(escape) && esc.part->refuseEscapes)
            return 0;
        return PassOn(*pdev, surface, escape, inSize, in, outSize, out);
    }
}
