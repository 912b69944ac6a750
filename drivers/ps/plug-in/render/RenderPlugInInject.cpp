/*
 * Writes the plug-in's text into the print stream at the core driver's injection points.
 * RenderPlugInInject bundles the PDEV's records into a TInjection and picks a writer by index: PJL
 * lines at the start and end of the stream, PostScript around each page. The page writers depend
 * on their order within a page, because BeginPageSetup advances the logical page number that
 * EndPageSetup, PageTrailer and ShowPage then read. For manual duplex with several pages per sheet
 * they also work together through PostScript definitions and the erase flags on the PDEV. Job text
 * is converted and filtered before it goes between PJL quotes.
 */
#include "RenderHooks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "PlugInDevMode.h"
#include "RenderPDev.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Locale.h"
#include "platform/win32/SystemVersion.h"

namespace {

// Counts the terminating zero, so the longest text that goes out in one piece is 2047 characters.
constexpr size_t kPieceSize = 2048;
constexpr LANGID kPolish = 0x0415;
constexpr LANGID kRussian = 0x0419;

// The dup leaves one statusdict on the stack after the test; begin takes it if the operator is
// known and pop drops it if not, so the stack is level either way.
const char kDuplexMode1Text[] = "statusdict dup /setmanualduplexmode known {begin 1 setmanualduplexmode end}{pop}ifelse\n";
const char kDuplexMode2Text[] = "statusdict dup /setmanualduplexmode known {begin 2 setmanualduplexmode end}{pop}ifelse\n";
// Pushes the operands that EndPageSetup saved back in their first order, dn1 and sn1 on top, and
// runs the two procedures the first page of the sheet held back.
const char kReplay[] = "dn6 dn5 dn4 dn3 dn2 dn1 definenup\nsn2 sn1 startnup\n";
// Names such as ~, !, @ and ^ are not PostScript operators and must be defined by the time this
// runs. ShowPage sends it joined with other text in one piece, so the whole must stay within 2047
// characters or its end is cut.
const char kStartNup[] = "/startnup {/pgy_nup ~ store /pgx_nup ~ store nupv aload !/ny_nup ~ store/nx_nup ~ store/pageh_nup ~ store /pagew_nup ~ store/borderlinewidth ~ store @/nupangle ~ store R clippath/nups pathbbox 3 -1 $ sub papermarg_nup sub ny_nup V pagemarg_nup sub pageh_nup V ~ 3 -1 $ sub papermarg_nup sub nx_nup V pagemarg_nup sub pagew_nup V 2 copy gt{~}if ! store nups @ +S/paperw_nup pagew_nup pagemarg_nup nups V add store/paperh_nup pageh_nup pagemarg_nup nups V add store pathbbox $m aload ! pagemarg_nup nups V @ 8 ^ 11 ^ sub paperh_nup ny_nup mul sub add 2 V ~ 9 ^ 12 ^ sub paperw_nup nx_nup mul sub add 2 V 7 ^ 0 eq{8 -4 $ 4 2 $ 8 4 $}if 8 -2 $ add 0 gt{9}{neg 7} ? ^ add 4 -1 $ sub ~ 5 -2 $ add 0 gt{5}{neg 3}? ^ add 3 -1 $ sub 2 copy/yoffset ~ store/xoffset ~ store + ! ! ! !/paperw_nup paperw_nup paperh_nup $m idtransform abs/paperh_nup ~ store abs store/pagew_nup pagew_nup pageh_nup $m idtransform abs/pageh_nup ~ store abs store $m 0 get abs $m 1 get abs lt{ /nx_nup ny_nup/ny_nup nx_nup store store}if borderlinewidth 0 gt{.48 nups V @ /borderlinewidth ~ store Lw}{/framenup F d}? $m concat pgx_nup paperw_nup mul pgy_nup paperh_nup mul + $m matrix invertmatrix concat N startpage} def\n";

// The state of one call: the PDEV's records and the core that writes.
struct TInjection {
    PDEVOBJ pdevobj;
    IPrintCorePS2* core;
    RenderPDev* pdev;
    PlugInDevMode* part;
    // May be null, so readers test it first; a verify job then asks for one copy.
    const DEVMODEW* dm;
};

void Write(const TInjection& job, std::string text)
{
    // Each piece is built in a buffer of the core's piece size.
    if (text.size() > kPieceSize - 1)
        text.resize(kPieceSize - 1);
    if (text.empty())
        return;
    DWORD written = 0;
    job.core->DrvWriteSpoolBuf(job.pdevobj, text.data(), DWORD(text.size()), &written);
}

// The attribute lets the compiler check the arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[kPieceSize];
    va_list args;
    va_start(args, format);
    // Cuts a longer result at 2047 characters and terminates it. A literal percent sign must be
    // doubled in the format, so "%%-12345X" comes out as "%-12345X".
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// The system's default language picks the code page: ISO 8859-2 for Polish, ISO 8859-5 for
// Russian, and 850 otherwise.
UINT JobCodePage()
{
    const LANGID language = GetSystemDefaultLangID();
    if (language == kPolish)
        return 28592;
    if (language == kRussian)
        return 28595;
    return 850;
}

// Text between a PJL line's double quotes: no quote or control character
// may end the quotes or the line early.
std::string Quotable(const std::string& text)
{
    std::string out;
    // The cast keeps bytes above 0x7F, which are letters in the job's code pages and would be
    // negative where char is signed.
    for (char c : text)
        if (c != '"' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            out += c;
    return out;
}

// A text of the job in the job's code page; FALSE when it does not convert.
bool Convert(const WCHAR* text, size_t capacity, std::string* out)
{
    size_t length = 0;
    // The capacity bounds the scan, so a field filled to its last unit without a terminator is
    // still read correctly.
    while (length < capacity && text[length] != 0)
        ++length;
    // WideCharToMultiByte fails on a length of 0, so empty text is answered here as a success with
    // an empty result.
    if (length == 0) {
        out->clear();
        return true;
    }
    // The first call measures and the second converts. The length is passed explicitly, so no
    // terminator is counted in the result.
    const int bytes = WideCharToMultiByte(JobCodePage(), 0, text, int(length), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    std::string converted(size_t(bytes), '\0');
    if (WideCharToMultiByte(JobCodePage(), 0, text, int(length), converted.data(), bytes, nullptr, nullptr) != bytes)
        return false;
    *out = Quotable(converted);
    return true;
}

// Takes the capacity from the field's own type, so a call cannot name a wrong size.
template <size_t N>
bool Convert(const WCHAR (&text)[N], std::string* out)
{
    return Convert(text, N, out);
}

// The system's names of the thread's user and of the computer, cut to 16
// characters; FALSE when unreadable.
bool SystemName(BOOL(WINAPI* read)(LPSTR, LPDWORD), std::string* out)
{
    char buffer[256] = {};
    DWORD size = sizeof(buffer);
    // On failure the output string keeps what it held; BeginStream then sends an empty host name,
    // or leaves the user out of the line.
    if (!read(buffer, &size))
        return false;
    *out = Quotable(std::string(buffer).substr(0, 16));
    return true;
}

bool FeatureHasOptions(const TInjection& job, const char* feature)
{
    DWORD needed = 0;
    // A size query with no buffer: E_OUTOFMEMORY with a size above 0 means there are options to
    // fetch. Every other answer counts as no options.
    return job.core->EnumOptions(job.pdevobj, 0, feature, nullptr, 0, &needed) == E_OUTOFMEMORY && needed != 0;
}

bool ManualDuplexActive(const TInjection& job)
{
    // The dmDuplex values 2 and 3 are the two-sided modes, vertical and horizontal.
    return FeatureHasOptions(job, "HasManualDuplex") && job.dm && (job.dm->dmDuplex == 2 || job.dm->dmDuplex == 3);
}

// Rounds up, so 5 pages at 2 per sheet make 3 sheets. A count below 1 gives 1 and avoids a
// division by zero.
LONG Sheets(LONG pages, LONG perSheet)
{
    if (perSheet < 1)
        return 1;
    if (perSheet == 1)
        return pages;
    return (pages + perSheet - 1) / perSheet;
}

// Null, for 0 or a value beyond the table, means that no line is written for the setting.
const char* RgbName(DWORD value)
{
    static const char* const names[] = {nullptr, "SRGBDISPLAY", "SRGBVIVID", "VIVID", "OFF", "DISPLAYREALBLACK"};
    return value < 6 ? names[value] : nullptr;
}

const char* CmykName(DWORD value)
{
    static const char* const names[] = {nullptr, "USCMYK", "EUROCMYK", "VIVIDCMYK", "OFF"};
    return value < 5 ? names[value] : nullptr;
}

void BeginStream(const TInjection& job)
{
    // Character 27 is the escape that starts the PJL exit sequence, which puts the printer into
    // PJL whatever state it was in.
    Write(job, Format("%c%%-12345X@PJL JOB\n@PJL SET LMULTIPAGEPRINT=OFF\n", 27));

    std::string user, host, line;
    SystemName(GetComputerNameA, &host);
    if (SystemName(GetUserNameA, &user))
        line = "@PJL LJOBINFO USERID = \"" + user + "\" HOSTID = \"" + host + "\"";
    else
        line = "@PJL LJOBINFO HOSTID = \"" + host + "\"";
    std::string account;
    if (job.part->accountOn && Convert(job.part->accountNumber, &account))
        line += " ACCOUNTNUMBER = \"" + account + "\"";
    Write(job, line + "\n");

    std::string name;
    if (Convert(job.pdev->docName, &name))
        Write(job, "@PJL SET JOBNAME = \"" + name + "\"\n");

    std::string block = Format("@PJL SET LIMAGEBRIGHTNESS=%d\n@PJL SET LIMAGECONTRAST=%d\n", int(job.part->brightness),
                               int(job.part->contrast));
    DWORD type = 0, needed = 0;
    // Asked with no buffer, so the answer is not expected to be a success: everything but
    // E_INVALIDARG means the feature exists, and the saturation and colour model lines are added.
    if (job.core->GetFeatureAttribute(job.pdevobj, 0, "HasManualColorCorrection", nullptr, &type, nullptr, 0,
                                      &needed) != E_INVALIDARG) {
        block += Format("@PJL SET LIMAGESATURATION=%d\n", int(job.part->saturation));
        block += job.dm && job.dm->dmColor == 1 ? "@PJL SET LCOLORMODEL=BLACK\n" : "@PJL SET LCOLORMODEL=CMYK\n";
    }
    block += job.part->fineLines ? "@PJL SET LLINEDETAIL=ON\n" : "@PJL SET LLINEDETAIL=OFF\n";
    block += job.part->autoCorrection ? "@PJL SET LCOLORCORRECTION=AUTO\n" : "@PJL SET LCOLORCORRECTION=OFF\n";
    Write(job, block);
}

void HoldUser(const TInjection& job)
{
    std::string user;
    if (!Convert(job.part->holdUserName, &user))
        return;
    if (user.size() > 99)
        user.resize(99);
    Write(job, "@PJL SET USERNAME = \"" + user + "\"\n");
}

void JobTypeLines(const TInjection& job)
{
    const PlugInDevMode& part = *job.part;
    switch (part.jobType) {
    case JobFax: {
        std::string number, station;
        // Both texts must convert, or the phone line is left out as a whole.
        if (Convert(part.fax.faxNumber, &number) && Convert(part.fax.stationId, &station))
            Write(job, "@PJL LFAX PHONENUMBER = \"" + number + "\" STATIONID = \"" + station + "\"\n");
        Write(job, Format("@PJL SET LFAXRESOLUTION = %s\n", "FINE"));
        break;
    }
    case JobConfidential:
        HoldUser(job);
        Write(job, "@PJL SET HOLD = ON\n");
        Write(job, "@PJL SET HOLDTYPE = PRIVATE\n");
        // The document start refused any other PIN; none reaches the line.
        if (IsUsablePin(part.pin))
            Write(job, "@PJL SET HOLDKEY = \"" + std::string(part.pin, part.pin + 4) + "\"\n");
        break;
    case JobDeferred:
        HoldUser(job);
        Write(job, "@PJL SET HOLD = STORE\n");
        break;
    case JobRepeat:
        HoldUser(job);
        Write(job, "@PJL SET HOLD = ON\n");
        Write(job, "@PJL SET HOLDTYPE = PUBLIC\n");
        break;
    case JobVerify:
        HoldUser(job);
        Write(job, "@PJL SET HOLD = PROOF\n");
        Write(job, Format("@PJL SET QTY = %d\n", job.dm ? int(job.dm->dmCopies) : 1));
        break;
    // Printer, file and EPS jobs add no lines of their own.
    default:
        break;
    }
}

void ColourLines(const TInjection& job)
{
    const PlugInColour& colour = job.part->colour;
    static const char* const corrections[] = {nullptr, "OFF", "AUTO", "MANUAL", "MANUAL"};
    // With 0 or a value above 4 no line is sent, and the correction that BeginStream set stands.
    // Values 3 and 4 both send MANUAL, but only 4 adds the lines for the single object types.
    if (colour.correction != 0 && colour.correction < 5)
        Write(job, Format("@PJL SET LCOLORCORRECTION = %s\n", corrections[colour.correction]));
    if (colour.correction == 4) {
        const struct {
            const char* key;
            const char* value;
        } lines[] = {{"LMANUALCOLORRGBTEXT", RgbName(colour.rgbText)},
                     {"LMANUALCOLORRGBGRAPHICS", RgbName(colour.rgbGraphics)},
                     {"LMANUALCOLORRGBIMAGE", RgbName(colour.rgbImages)},
                     {"LMANUALCOLORCMYKTEXT", CmykName(colour.cmykText)},
                     {"LMANUALCOLORCMYKGRAPHICS", CmykName(colour.cmykGraphics)},
                     {"LMANUALCOLORCMYKIMAGE", CmykName(colour.cmykImages)}};
        for (const auto& line : lines)
            if (line.value)
                Write(job, Format("@PJL SET %s = %s\n", line.key, line.value));
    }
    if (colour.balance != 0) {
        Write(job, Format("@PJL SET LCOLORBALANCECYAN = %d\n", int(colour.cyan)));
        Write(job, Format("@PJL SET LCOLORBALANCEMAGENTA = %d\n", int(colour.magenta)));
        Write(job, Format("@PJL SET LCOLORBALANCEYELLOW = %d\n", int(colour.yellow)));
        Write(job, Format("@PJL SET LCOLORBALANCEBLACK = %d\n", int(colour.black)));
    }
    if (colour.tintkeep != 0)
        Write(job, Format("@PJL SET LTINTKEEP = %s\n", colour.tintkeep == 2 ? "ON" : "OFF"));
}

void PostScriptHeader(const TInjection& job)
{
    JobTypeLines(job);
    ColourLines(job);
    // Relies on the four held job types being consecutive, from JobConfidential (4) to JobVerify
    // (7).
    if (job.part->jobType >= JobConfidential && job.part->jobType <= JobVerify &&
        FeatureHasOptions(job, "HasKeepPreviousPHJobs"))
        Write(job, Format("@PJL SET LDUPLICATEHELDJOBS = %s\n", job.part->keepHeldJobs ? "SAVE" : "DELETE"));
    std::string name;
    if (Convert(job.pdev->docName, &name))
        Write(job, "@PJL RDYMSG DISPLAY = \"" + name + "\"\n");
    // Must come last here: what follows this line goes to the PostScript interpreter, not to PJL.
    Write(job, "@PJL ENTER LANGUAGE = Postscript \n");
}

// Writes and clears the pending manual-duplex command when exactly one is.
void PendingDuplex(const TInjection& job)
{
    // Compares the whole value, so with both bits set (3) neither branch runs and nothing is
    // cleared.
    if (job.pdev->pendingDuplex == kDuplexMode1) {
        Write(job, kDuplexMode1Text);
        job.pdev->pendingDuplex &= ~kDuplexMode1;
    } else if (job.pdev->pendingDuplex == kDuplexMode2) {
        Write(job, kDuplexMode2Text);
        job.pdev->pendingDuplex &= ~kDuplexMode2;
    }
}

void BeginPageSetup(const TInjection& job)
{
    RenderPDev& pdev = *job.pdev;
    // Advances before the early returns below, so every page counts, fax covers included.
    ++pdev.logicalPage;
    if (job.part->jobType == JobFax && job.part->fax.coverPage && pdev.faxCover) {
        // The replacements still pop the six and two operands that the page setup pushes for them,
        // so the stack stays level.
        Write(job, "/definenup {pop pop pop pop pop pop} def\n/startnup {pop pop} def\n"
                   "userdict /realshowpage known {finalpage} if\r\n/finalpage {} def\n");
        return;
    }
    const LONG pages = LONG(pdev.logicalPage);
    const LONG perSheet = QueryPagesPerSheet(job.pdevobj, job.core, true);
    if (!ManualDuplexActive(job) || pages < 1 || Sheets(pages, perSheet) < 1 || perSheet < 2)
        return;
    // At 4 per sheet, page 1 empties the procedures, page 2 replays them, pages 3 and 4 add
    // nothing, page 5 empties them again, and page 6 writes finalpage before the replay. At 2 per
    // sheet the second page of a sheet gives remainder 0, hence the extra test: page 4 takes that
    // branch.
    const LONG at = pages % perSheet;
    if (at == 1)
        Write(job, "/definenup {} def\n/startnup {} def\n/finalpage {} def\n");
    else if (pages == 2)
        Write(job, kReplay);
    else if (at == 2 || (at == 0 && perSheet == 2))
        Write(job, std::string("finalpage\n") + kReplay);
}

void EndPageSetup(const TInjection& job)
{
    RenderPDev& pdev = *job.pdev;
    // pathbbox leaves four numbers; translate takes the upper right corner as the new origin, and
    // after the rotation the two pops drop the lower left corner.
    if (job.part->rotate180)
        Write(job, "clippath pathbbox translate 180 rotate pop pop\r\n");
    const LONG pages = LONG(pdev.logicalPage);
    const LONG perSheet = QueryPagesPerSheet(job.pdevobj, job.core, true);
    if (!ManualDuplexActive(job) || pages < 1 || Sheets(pages, perSheet) < 1 || perSheet < 2)
        return;
    const LONG at = pages % perSheet;
    // On a sheet's first page BeginPageSetup made definenup and startnup empty, so their eight
    // operands are still on the stack. They are saved from the top down: the two of startnup, then
    // the six of definenup.
    if (at == 1)
        Write(job, "/sn1 exch def\n/sn2 exch def\n/dn1 exch def\n/dn2 exch def\n"
                   "/dn3 exch def\n/dn4 exch def\n/dn5 exch def\n/dn6 exch def\n");
    if (pdev.eraseMode) {
        // The erase is passed on over two pages. At 2 per sheet, page 2 sets erasePending, page 3
        // turns it into eraseAtTrailer, and PageTrailer of page 3 writes the erasepage and clears
        // the flag.
        if (at == 2 || (at == 0 && perSheet == 2)) {
            pdev.erasePending = 1;
        } else if (at == 1 && pages != 1 && pdev.erasePending) {
            pdev.eraseAtTrailer = 1;
            pdev.erasePending = 0;
        }
    }
}

void PageTrailer(const TInjection& job)
{
    RenderPDev& pdev = *job.pdev;
    const LONG perSheet = QueryPagesPerSheet(job.pdevobj, job.core, true);
    const bool duplex = ManualDuplexActive(job);
    // Jobs with one page per sheet send the pending command at the page number instead, before the
    // page begins.
    if (duplex && perSheet >= 2)
        PendingDuplex(job);
    const LONG pages = LONG(pdev.logicalPage);
    if (pages >= 1 && Sheets(pages, perSheet) >= 1 && perSheet >= 2 && pdev.eraseAtTrailer) {
        Write(job, "erasepage\n");
        pdev.eraseAtTrailer = 0;
    }
}

void ShowPage(const TInjection& job)
{
    RenderPDev& pdev = *job.pdev;
    const LONG pages = LONG(pdev.logicalPage);
    const LONG perSheet = QueryPagesPerSheet(job.pdevobj, job.core, true);
    if (ManualDuplexActive(job) && pages >= 1 && Sheets(pages, perSheet) >= 1 && perSheet >= 2 &&
        pages % perSheet == 1) {
        // Gives the three procedures that BeginPageSetup emptied on this page working definitions
        // again, ready for the replay on the sheet's next page.
        Write(job, std::string("\n/definenup {/LH/nupshowpage ld nupv astore !/pgx_nup 0 store/pgy_nup 0 store} def\n") +
                       kStartNup + "userdict /realshowpage known {finalpage} if\r\n" +
                       "/finalpage {; realshowpage/LH/realshowpage ld} def\n");
    }
    // Reset after every page, whether or not the duplex text was written.
    pdev.escapeValue = 0;
}

}

bool IsUsablePin(const WCHAR* pin)
{
    // Just ASCII digits pass, not the digits of other scripts. A shorter PIN fails at its
    // terminator, before anything behind it is read.
    for (int i = 0; i < 4; ++i)
        if (pin[i] < u'0' || pin[i] > u'9')
            return false;
    return pin[4] == 0;
}

LONG QueryPagesPerSheet(PDEVOBJ pdevobj, IPrintCorePS2* core, bool bookletAnyCase)
{
    // The written zero and the literal's own make the double terminator that ends the feature
    // list; sizeof counts both, 15 bytes in all.
    static const char kFeature[] = "%PagePerSheet\0";
    DWORD needed = 0;
    // A size query: only needed matters, so the result is not looked at. A size of 0 or above 4096
    // is taken as no answer, giving 1.
    core->GetOptions(pdevobj, 0, kFeature, sizeof(kFeature), nullptr, 0, &needed);
    if (needed == 0 || needed > 4096)
        return 1;
    std::string answer(needed, '\0');
    if (FAILED(core->GetOptions(pdevobj, 0, kFeature, sizeof(kFeature), answer.data(), needed, &needed)))
        return 1;
    // "feature\0option\0\0": the option follows the feature's terminator.
    const size_t end = answer.find('\0');
    // In "%PagePerSheet\0" followed by "4\0\0", end is 13 and the option starts at 14, so the
    // function returns 4. An answer with nothing behind the first terminator gives 1.
    if (end == std::string::npos || end + 1 >= answer.size())
        return 1;
    const std::string option = answer.c_str() + end + 1;
    if (option.empty())
        return 1;
    if (bookletAnyCase ? strcasecmp(option.c_str(), "Booklet") == 0 : option == "Booklet")
        return 1;
    return LONG(std::strtol(option.c_str(), nullptr, 10));
}

HRESULT RenderPlugInInject(PDEVOBJ pdevobj, DWORD index, IPrintCorePS2* core)
{
    if (!core || !pdevobj || !pdevobj->pOEMDM || !PDevOf(pdevobj))
        return E_FAIL;
    const TInjection job{pdevobj, core, PDevOf(pdevobj), static_cast<PlugInDevMode*>(pdevobj->pOEMDM),
                         pdevobj->pPublicDM};
    switch (index) {
    case PSINJECT_BEGINSTREAM:
        BeginStream(job);
        break;
    case PSINJECT_PSADOBE:
        PostScriptHeader(job);
        break;
    case PSINJECT_COMMENTS:
        Write(job, Format("%%%%Hallvik PS System Driver Version:  %s\n", "3.0"));
        break;
    case PSINJECT_BEGINSETUP:
        // The mark and "stopped" confine an error in setpagedevice: cleartomark removes whatever
        // is left and the job goes on. EPS output gets no such line.
        if (job.part->jobType != JobEpsFile)
            Write(job, Format("[{\r\n<< currentpagedevice /InputAttributes get 0 get /PageSize get /PageSize exch "
                              "/Policies << /PageSize %d >> >> setpagedevice\r\n} stopped cleartomark\r\n",
                              int(job.part->pageSizePolicy)));
        break;
    case PSINJECT_EOF:
        // Leaves PostScript for PJL, clears the display message PostScriptHeader set, and then
        // closes the job BeginStream opened.
        Write(job, Format("%c%%-12345X@PJL RDYMSG DISPLAY = \"\"\n", 27));
        Write(job, Format("%c%%-12345X@PJL EOJ\n%c%%-12345X", 27, 27));
        break;
    case PSINJECT_PAGENUMBER:
        // BeginPageSetup has not yet counted this page, hence the plus 1: with logicalPage at 0
        // the first page is written as "1 1".
        Write(job, Format("%%%%Page: %u %u\n", job.pdev->logicalPage + 1, job.pdev->logicalPage + 1));
        if (QueryPagesPerSheet(pdevobj, core, true) == 1)
            PendingDuplex(job);
        break;
    case PSINJECT_BEGINPAGESETUP:
        BeginPageSetup(job);
        break;
    case PSINJECT_ENDPAGESETUP:
        EndPageSetup(job);
        break;
    case PSINJECT_PAGETRAILER:
        PageTrailer(job);
        break;
    case PSINJECT_SHOWPAGE:
        ShowPage(job);
        break;
    default:
        return E_NOTIMPL;
    }
    return S_OK;
}
