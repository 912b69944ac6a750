/*
 * Carries print settings between the driver's own structures and tagged configuration data. For a
 * setting, a Create function writes one tag and a Restore function reads the children of the tag
 * open at that moment; both reach the DEVMODE, the printer data or the printer through the config
 * structure, and two settings live in the user's registry key and the spooler's printer data. The
 * shared helpers write a switch as 1 for on and 2 for off, and leave a field alone when the value
 * read is neither. A table near the end pairs creators with restorers: CreateNonPPDSetting walks
 * it to write, and DocumentRestorers hands out the reading side by tag ID.
 */
#include "DocumentTags.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "DevModeServices.h"
#include "DrvCfgLookup.h"
#include "HlvSpooler.h"
#include "BinaryPpd.h"
#include "PpdCache.h"
#include "PrinterUserKey.h"
#include "PsDevMode.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/WinError.h"

namespace {

// These numbers go into the configuration data and pick the restorer on reading, so changing one
// would leave data written earlier without its restorer.
enum : DWORD {
    ID_FORM_SUBSTITUTION = 8,
    ID_MARGINS = 10,
    ID_ORIENTATION = 11,
    ID_SCALE = 17,
    ID_NUM_COPIES = 18,
    ID_NUP = 19,
    ID_OUTPUT_TO = 20,
    ID_PRINTER_COLLATION = 31,
    ID_IMAGE_COMPRESSION = 64,
    ID_BINARY_FORMAT = 65,
    ID_NEG_PAGE = 66,
    ID_ALL_BLACK = 68,
    ID_ERROR_HANDLER = 69,
    ID_CLEAR_MEMORY = 70,
    ID_CTRLD_START = 72,
    ID_CTRLD_END = 73,
    ID_ACCOUNT_TRACK = 75,
    ID_JOB_TIMEOUT = 80,
    ID_FILL_SPACING = 81,
    ID_BIDI_UPDATE = 128,
    ID_SUMMARY_DLG = 130,
    ID_STATUS_WINDOW = 131,
    ID_IMAGE_SMOOTHING = 183,
    ID_INSTALLED_MEM = 259,
    ID_SIMPLE_TEXT_SELECTION = 289,
    ID_USE_COLOR = 352,
    ID_COLOR_MATCHING = 353,
    ID_SEND_TTAS = 416,
    ID_LIST_PRT_FONTS = 418,
    ID_FONT_SUB_TABLE = 419,
    ID_DEV_CHAR_PLACEMENT = 423,
    ID_CHAR_SETS = 448,
    ID_HIDE_ACCT_MSG = 464,
    ID_HIDE_JOB_MSG = 465,
    ID_HIDE_FAX_MSG = 466,
    ID_KDD = 467,
    ID_MORE_PQ_ADJ = 480,
    ID_GRAY_CORRECTION = 481,
    ID_FINE_LINES = 482,
    ID_PQ_MAGIC = 483,
    ID_HOLE_PUNCH = 496,
    ID_OVERLAY_SELECTION = 65538,
    ID_HALFTONE = 65568,
    ID_VIRTUAL_MEM = 65600,
    ID_PS_PASSTHROUGH = 65604,
};

// The installed-memory lookup of the feature table.
const DWORD kVmOptionLookup = 259;

// The destination code, the print-and-hold kind and the duplicates bit.
const DWORD kDestinationAndHold = 0x3FF;
// Written as child 1 of the halftone tag when PSDM_HT_CUSTOM is set, and 0 when it is not;
// RestoreHalftone accepts just these two.
const DWORD kCustomHalftone = 31;
// Kilobytes up to this; larger values are bytes, up to its bytes.
const LONG kVirtualMemKilobytes = 32000;
// 32,768,000, the top of the range read as plain bytes. That range begins at 32,001, so the two
// units do not overlap.
const LONG kVirtualMemBytes = 32000 * 1024;

// The value of DMTT_DOWNLOAD, put into dmTTOption when font substitution is turned off.
const short kTrueTypeDownload = 2;
// The value of DMICMMETHOD_DEVICE. In the tag it is 2, and the system method is 1.
const DWORD kIcmMethodDevice = 4;
// DEVMODE intents. The tag counts them differently: contrast 1, saturate 2, colorimetric 3.
const DWORD kIcmSaturate = 1, kIcmColorimetric = 3;

// Pages per sheet by the DEVMODE's code.
const LONG kPagesPerSheet[] = {1, 2, 3, 4, 6, 9, 12, 16};

// The character sets in the order of tag 448's children.
const DWORD kCharSetBits[] = {1u << 0, 1u << 1, 1u << 2, 1u << 3, 1u << 4, 1u << 7};

// n has to lie between 0 and 31, since a longer shift of a 32-bit value is undefined.
DWORD Bit(int n) { return 1u << n; }

// Off is 2 rather than 0, so a 0 can be told from both states.
LONG OnOff(bool on) { return on ? 1 : 2; }

// Values besides 1 and 2 change nothing, and the field's other bits keep their state. With field 5
// and bits 4, value 2 gives 1, while value 3 leaves 5.
void ApplyOnOff(DWORD& field, DWORD bits, LONG value)
{
    if (value == 1)
        field |= bits;
    else if (value == 2)
        field &= ~bits;
}

// Both ends count as inside.
bool InRange(LONG value, LONG low, LONG high) { return value >= low && value <= high; }

// One numbered child of a tag, with a signed value that CreateFromList writes as four bytes.
struct TChild
{
    DWORD id;
    LONG value;
};

// A tag list of value children, headed by a container of that ID, or, with
// ID 0, the children alone, written into the tag open now.
int CreateFromList(CFGDATACREATECNTRL* config, DWORD flags, DWORD container, std::initializer_list<TChild> children)
{
    // Sized once for all children, because the list entries point into these arrays; growing the
    // vector in the loop could move them and leave the entries dangling.
    std::vector<std::array<BYTE, 4>> values(children.size());
    std::vector<TAGLISTENTRY> list;
    if (container)
        list.push_back(TAGLISTENTRY{1, container, 0, nullptr, 0, 0});
    size_t n = 0;
    for (const TChild& child : children) {
        // Low byte first, whatever the machine's own order: 257 becomes 01 01 00 00, and -1
        // becomes FF FF FF FF.
        for (int i = 0; i < 4; ++i)
            values[n][i] = (BYTE)((DWORD)child.value >> (8 * i));
        list.push_back(TAGLISTENTRY{1, child.id, TAGLIST_VALUE, values[n].data(), 4, 0});
        ++n;
    }
    // The zeroed entry marks the end, as the list is passed without a count.
    list.push_back(TAGLISTENTRY{});
    return TagCreate_CreateWholeTagFromList(config, list.data(), flags);
}

// The shape of the single-value settings: a container with the value in child 1, which is the
// child ForChildOne looks for.
int CreateOneValueTag(CFGDATACREATECNTRL* config, DWORD flags, DWORD id, LONG value)
{
    return CreateFromList(config, flags, id, {{1, value}});
}

// With more than one bit in bits, one set bit is enough to count as on.
int CreateFlagTag(CFGDATACREATECNTRL* config, DWORD flags, DWORD id, DWORD field, DWORD bits)
{
    return CreateOneValueTag(config, flags, id, OnOff(field & bits));
}

// Each child of the open tag that holds a value, in block order.
template <class F> void ForEachValue(CFGDATAPARSECNTRL* config, F&& apply)
{
    // Children without a readable value are skipped, so apply does not see a 0 that was not in the
    // data. The cast to LONG brings back the negative numbers that CreateFromList wrote.
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& child) {
        DWORD value = 0;
        if (TagParse_GetValue(child, &value))
            apply(child.id, (LONG)value);
    });
}

// If child 1 occurs twice, apply runs twice, and the last accepted value stands.
template <class F> void ForChildOne(CFGDATAPARSECNTRL* config, F&& apply)
{
    ForEachValue(config, [&](DWORD id, LONG value) {
        if (id == 1)
            apply(value);
    });
}

// Writes straight into the caller's field, so it suits the flag words of both the DEVMODE and the
// printer data.
void RestoreFlag(CFGDATAPARSECNTRL* config, DWORD& field, DWORD bits)
{
    ForChildOne(config, [&](LONG value) { ApplyOnOff(field, bits, value); });
}

// The fields that hold a switch as 0 or not 0.
int CreateSwitchTag(CFGDATACREATECNTRL* config, DWORD flags, DWORD id, DWORD field)
{
    return CreateOneValueTag(config, flags, id, OnOff(field != 0));
}

void RestoreSwitch(CFGDATAPARSECNTRL* config, DWORD& field)
{
    // The result is exactly 0 or 1, although the creator takes any non-zero field as on: a field
    // of 5 is written as 1 and comes back as 1.
    ForChildOne(config, [&](LONG value) {
        if (value == 1 || value == 2)
            field = value == 1 ? 1 : 0;
    });
}

// The DWORD carries a signed number: -20 is stored as 0xFFFFFFEC and reads as -20 again once cast
// to LONG. A value outside -100 to 100 is ignored, not cut to the limit.
void RestoreAdjustment(CFGDATAPARSECNTRL* config, DWORD& field)
{
    ForChildOne(config, [&](LONG value) {
        if (InRange(value, -100, 100))
            field = (DWORD)value;
    });
}

// A string subtag's text into a UTF-16 field of that many bytes, cut to fit
// with its terminator.
void ReadText(CFGDATAPARSECNTRL* config, WCHAR* field, DWORD size)
{
    // The text sits in a container with ID 1 inside the name's own tag, and other children are
    // passed over. The size counts bytes, so callers pass sizeof of the field, not its number of
    // characters.
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& container) {
        DWORD length = 0;
        if (container.id == 1)
            ParseStringSubTag(config->parse, field, size, &length, TAGPARSE_UNICODE);
    });
}

// A copy of a DEVMODE text with its terminator: a DEVMODE from outside may
// fill the field to its end.
template <size_t N> std::array<WCHAR, N + 1> Terminated(const WCHAR (&field)[N])
{
    // One element longer than the field and zeroed first, so the last one stays zero even when all
    // N are filled. TextUnits relies on that zero to stop.
    std::array<WCHAR, N + 1> text{};
    std::memcpy(text.data(), field, sizeof(field));
    return text;
}

// Counts 16-bit units, so a surrogate pair counts as two. Callers double the result to get bytes,
// which leaves the terminator out.
size_t TextUnits(const WCHAR* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Null covers both a PPD that did not load and one without the feature, so callers have one
// pointer to test. The casts need UIGROUP to begin with its LISTOBJ.
const UIGROUP* FindImageSmoothing(const PPDOBJ* ppd)
{
    return ppd ? (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, "JCLKWImageSmoothing") : nullptr;
}

} // namespace

int CreateNumCopiesTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateOneValueTag(config, flags, ID_NUM_COPIES, config->devMode->dm.dmCopies);
}

void RestoreNumCopies(CFGDATAPARSECNTRL* config)
{
    ForChildOne(config, [&](LONG value) {
        // The upper limit also keeps the number within the short dmCopies; 0 or 10000 leaves the
        // old count.
        if (InRange(value, 1, 9999))
            config->devMode->dm.dmCopies = (short)value;
    });
}

int CreateScaleTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateOneValueTag(config, flags, ID_SCALE, config->devMode->dm.dmScale);
}

void RestoreScale(CFGDATAPARSECNTRL* config)
{
    ForChildOne(config, [&](LONG value) {
        // Percent, both ends included. A value of 401 is ignored, not cut to 400.
        if (InRange(value, 10, 400))
            config->devMode->dm.dmScale = (short)value;
    });
}

int CreateOrientationTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    const PSDEVMODE* devMode = config->devMode;
    // Whatever is not portrait is written as 2, landscape. There is no child 2; rotation and
    // mirroring are children 3 and 4.
    return CreateFromList(config, flags, ID_ORIENTATION,
                          {{1, devMode->dm.dmOrientation == DMORIENT_PORTRAIT ? 1 : 2},
                           {3, OnOff(devMode->optionFlags & PSDM_ROTATE180)},
                           {4, OnOff(devMode->optionFlags & PSDM_MIRROR)}});
}

void RestoreOrientation(CFGDATAPARSECNTRL* config)
{
    PSDEVMODE* devMode = config->devMode;
    // DMORIENT_PORTRAIT and DMORIENT_LANDSCAPE are 1 and 2, the numbers the creator writes, so the
    // value goes in unchanged. A bad orientation does not keep the two flags from being restored.
    ForEachValue(config, [&](DWORD id, LONG value) {
        if (id == 1 && (value == DMORIENT_PORTRAIT || value == DMORIENT_LANDSCAPE))
            devMode->dm.dmOrientation = (short)value;
        else if (id == 3)
            ApplyOnOff(devMode->optionFlags, PSDM_ROTATE180, value);
        else if (id == 4)
            ApplyOnOff(devMode->optionFlags, PSDM_MIRROR, value);
    });
}

int CreateNupTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    const PSDEVMODE* devMode = config->devMode;
    // The field holds a code, not a count: code 4 is written as 6 pages. A code past the table's
    // eight entries is written as 1 page.
    const WORD code = devMode->pagesPerSheet;
    return CreateFromList(config, flags, ID_NUP,
                          {{1, code < std::size(kPagesPerSheet) ? kPagesPerSheet[code] : 1},
                           {2, OnOff(devMode->nupBorder != 0)},
                           {3, devMode->nupOrder ? 12 : 11},
                           {4, OnOff(devMode->nupByPrinter != 0)},
                           {5, OnOff(devMode->nupPreviewOne != 0)}});
}

void RestoreNup(CFGDATAPARSECNTRL* config)
{
    PSDEVMODE* devMode = config->devMode;
    // The rule of RestoreSwitch for the BYTE fields, which a DWORD reference cannot bind to.
    auto restoreByte = [](BYTE& field, LONG value) {
        if (value == 1 || value == 2)
            field = value == 1 ? 1 : 0;
    };
    ForEachValue(config, [&](DWORD id, LONG value) {
        switch (id) {
        case 1:
            // Turns the count back into its code: 9 is found at index 5, so pagesPerSheet becomes
            // 5. A count that is not in the table, such as 8, matches nothing and keeps the old
            // code.
            for (WORD code = 0; code < std::size(kPagesPerSheet); ++code)
                if (kPagesPerSheet[code] == value)
                    devMode->pagesPerSheet = code;
            break;
        case 2:
            restoreByte(devMode->nupBorder, value);
            break;
        case 3:
            // 12 stands for a non-zero order and 11 for zero, as in CreateNupTag.
            if (value == 11 || value == 12)
                devMode->nupOrder = value == 12 ? 1 : 0;
            break;
        case 4:
            restoreByte(devMode->nupByPrinter, value);
            break;
        case 5:
            restoreByte(devMode->nupPreviewOne, value);
            break;
        }
    });
}

// Unpacks the destination bits of optionFlags into two numbers, hold in child 1 and kind in child
// 2, and adds the two names when they are not empty.
int CreateOutputToTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    const PSDEVMODE* devMode = config->devMode;
    const DWORD option = devMode->optionFlags;
    // Bit 2 by itself gives hold 2; with bit 3 set as well the answer is 1. RestoreOutputTo sets
    // bit 3 for kind 3 with hold 1, so the pair survives a round trip.
    const LONG hold = (option & Bit(2)) && !(option & Bit(3)) ? 2 : 1;
    // The first matching test decides: with bits 0 and 4 both set, the kind is 2. Bits 6 and 7 are
    // crossed, giving 7 and 6, and RestoreOutputTo crosses them back. With none of the bits set
    // the kind stays 1.
    LONG kind = 1;
    if (option & Bit(0))
        kind = 2;
    else if (option & (Bit(1) | Bit(3)))
        kind = 3;
    else if (option & Bit(4))
        kind = 4;
    else if (option & Bit(5))
        kind = 5;
    else if (option & Bit(6))
        kind = 7;
    else if (option & Bit(7))
        kind = 6;
    else if (option & Bit(8))
        kind = 8;
    // The list keeps pointers to these bytes and to the text copies below, so all of them have to
    // live until the tag has been created.
    BYTE values[2][4];
    for (int i = 0; i < 4; ++i) {
        values[0][i] = (BYTE)((DWORD)hold >> (8 * i));
        values[1][i] = (BYTE)((DWORD)kind >> (8 * i));
    }
    const auto outputTo = Terminated(devMode->outputTo);
    const auto holdUser = Terminated(devMode->holdUserName);
    const DWORD textFlags = TAGLIST_VALUE | TAGLIST_TEXT | TAGLIST_UNICODE;
    // The print-and-hold number never goes into configuration data.
    std::vector<TAGLISTENTRY> list = {
        {1, ID_OUTPUT_TO, 0, nullptr, 0, 0},
        {1, 1, TAGLIST_VALUE, values[0], 4, 0},
        {1, 2, TAGLIST_VALUE, values[1], 4, 0},
    };
    // The length is in bytes without the terminator: a name of five units is given as 10. An empty
    // name gets no child at all.
    if (holdUser[0])
        list.push_back({1, 4, textFlags, holdUser.data(), (DWORD)(TextUnits(holdUser.data()) * 2), config->codePage});
    if (outputTo[0])
        list.push_back({1, 3, textFlags, outputTo.data(), (DWORD)(TextUnits(outputTo.data()) * 2), config->codePage});
    list.push_back(TAGLISTENTRY{});
    return TagCreate_CreateWholeTagFromList(config, list.data(), flags);
}

void RestoreOutputTo(CFGDATAPARSECNTRL* config)
{
    PSDEVMODE* devMode = config->devMode;
    DWORD& option = devMode->optionFlags;
    // Clears the ten destination and hold bits before reading, so an old destination cannot mix
    // with the new one. A tag without a kind therefore ends with no destination bit, apart from
    // bit 2 when hold is 2.
    option &= ~kDestinationAndHold;
    // Gathered during the walk and applied after it, because kind 3 depends on hold and the
    // children may come in either order. Zero means the child was not given.
    LONG hold = 0, kind = 0;
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& child) {
        DWORD value = 0;
        const bool given = TagParse_GetValue(child, &value);
        if (child.id == 1 && given)
            hold = (LONG)value;
        else if (child.id == 2 && given)
            kind = (LONG)value;
        // Each name to its own field's size: a cut output file name would
        // send the job to another file.
        else if (child.id == 3)
            ReadText(config, devMode->outputTo, sizeof(devMode->outputTo));
        else if (child.id == 4)
            ReadText(config, devMode->holdUserName, sizeof(devMode->holdUserName));
        // Child 5, a print-and-hold number, stays out: applied, it would be
        // saved with every default built from these settings.
    });
    // Hold 2 sets this bit whatever the kind is.
    if (hold == 2)
        option |= Bit(2);
    // Kind 1 and unknown numbers have no case and add no bit.
    switch (kind) {
    case 2:
        option |= Bit(0) | Bit(2);
        break;
    case 3:
        // Bit 3 is what tells hold 1 from hold 2 here. With neither hold number, kind 3 adds
        // nothing.
        if (hold == 1)
            option |= Bit(1) | Bit(2) | Bit(3);
        else if (hold == 2)
            option |= Bit(1) | Bit(2);
        break;
    case 4:
        option |= Bit(4);
        break;
    case 5:
        option |= Bit(5);
        break;
    case 6:
        option |= Bit(7);
        break;
    case 7:
        option |= Bit(6);
        break;
    case 8:
        option |= Bit(8);
        break;
    }
}

int CreateMarginsTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    // This setting has its own pair of numbers, 6 for set and 5 for clear, so the helpers for 1
    // and 2 do not fit it.
    return CreateOneValueTag(config, flags, ID_MARGINS, (config->devMode->optionFlags & PSDM_MARGINS) ? 6 : 5);
}

void RestoreMargins(CFGDATAPARSECNTRL* config)
{
    ForChildOne(config, [&](LONG value) {
        if (value == 6)
            config->devMode->optionFlags |= PSDM_MARGINS;
        else if (value == 5)
            config->devMode->optionFlags &= ~PSDM_MARGINS;
    });
}

int CreateBinaryFormatTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateFlagTag(config, flags, ID_BINARY_FORMAT, config->devMode->optionFlags, PSDM_TBCP);
}

void RestoreBinaryFormat(CFGDATAPARSECNTRL* config)
{
    // Many settings share optionFlags, so a restorer may touch just its own bit; RestoreFlag sees
    // to that.
    RestoreFlag(config, config->devMode->optionFlags, PSDM_TBCP);
}

int CreateImageDataCompressionTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    const DWORD option = config->devMode->optionFlags;
    // PSDM_COMPRESS is tested first and wins if both bits are set; 6 stands for neither.
    const LONG value = (option & PSDM_COMPRESS) ? 10 : (option & PSDM_COMPRESS2) ? 9 : 6;
    return CreateOneValueTag(config, flags, ID_IMAGE_COMPRESSION, value);
}

void RestoreImageDataCompression(CFGDATAPARSECNTRL* config)
{
    DWORD& option = config->devMode->optionFlags;
    // Two bits hold one choice, so setting one clears the other: 9 ends with PSDM_COMPRESS2 alone.
    ForChildOne(config, [&](LONG value) {
        if (value == 6)
            option &= ~(PSDM_COMPRESS | PSDM_COMPRESS2);
        else if (value == 9)
            option = (option & ~PSDM_COMPRESS) | PSDM_COMPRESS2;
        else if (value == 10)
            option = (option & ~PSDM_COMPRESS2) | PSDM_COMPRESS;
    });
}

// Built step by step rather than from one list, because it also holds the resolution object: the
// tag is opened, filled, then added to its parent and closed as the flags ask.
int CreateHalftoneTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    TAGCREATECNTRL* control = config->create;
    // Without an open tag the children would have nowhere to go, so nothing is written.
    if (!TagCreate_Create(control, ID_HALFTONE, DRVCFG_TAG_STEP))
        return 0;
    const PSDEVMODE* devMode = config->devMode;
    // ID 0 puts the three children straight into the tag just opened. Frequency and angle are
    // stored in tenths: a frequency of 60 is written as 600.
    CreateFromList(config, DRVCFG_ADD_AND_CLOSE, 0,
                   {{1, (devMode->optionFlags & PSDM_HT_CUSTOM) ? (LONG)kCustomHalftone : 0},
                    {2, GetCurrentFreq(devMode) * 10},
                    {3, GetCurrentAng(devMode) * 10}});
    CreateHalfToneResolutionObject(config, DRVCFG_ADD_AND_CLOSE);
    // Stays 1 when the caller did not ask for the parent, so a 0 from here on means that adding
    // the tag failed.
    int added = 1;
    if (flags & DRVCFG_ADD_TO_PARENT)
        added = TagCreate_AddTagToParentTag(control);
    // Closes the tag even when adding it failed, so that it does not stay open for the next
    // setting.
    if (flags & DRVCFG_CLOSE)
        TagCreate_Close(control);
    return added;
}

void RestoreHalftone(CFGDATAPARSECNTRL* config)
{
    PSDEVMODE* devMode = config->devMode;
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& child) {
        DWORD read = 0;
        // -1 stands for a child without a value, and none of the ranges below accepts it.
        const LONG value = TagParse_GetValue(child, &read) ? (LONG)read : -1;
        if (child.id == 1 && (value == 0 || value == (LONG)kCustomHalftone)) {
            ApplyOnOff(devMode->optionFlags, PSDM_HT_CUSTOM, value ? 1 : 2);
        } else if (child.id == 2 && InRange(value, 10, 3000)) {
            // Tenths back to whole numbers, with the rest dropped: 605 gives 60. The limits allow
            // frequencies from 1 to 300.
            SetCurrentFreq(devMode, (WORD)(value / 10));
        } else if (child.id == 3 && InRange(value, 0, 3600)) {
            // Unlike the frequency, an angle of 0 is accepted; the top value 3600 gives 360.
            SetCurrentAng(devMode, (WORD)(value / 10));
        } else if (child.id == DRVCFG_RECORD_ID) {
            // The record's children 1 to 4 are gathered first, as the call below needs them
            // together. One that is missing stays 0.
            DWORD fields[4] = {};
            ForEachValue(config, [&](DWORD id, LONG field) {
                if (id >= 1 && id <= 4)
                    fields[id - 1] = (DWORD)field;
            });
            RestoreHalfToneResolutionSetting(config, fields[0], fields[1], fields[2], fields[3]);
        }
    });
}

int CreateFillPatternSpacingTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    // 256 stands for a fillRes of 1 and 257 for any other value, which comes back as 0.
    return CreateOneValueTag(config, flags, ID_FILL_SPACING, config->devMode->fillRes == 1 ? 256 : 257);
}

void RestoreFillPatternSpacing(CFGDATAPARSECNTRL* config)
{
    ForChildOne(config, [&](LONG value) {
        if (value == 256 || value == 257)
            config->devMode->fillRes = value == 256 ? 1 : 0;
    });
}

int CreateClearMemPerPageTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateFlagTag(config, flags, ID_CLEAR_MEMORY, config->devMode->optionFlags, PSDM_CLEAR_MEMORY);
}

void RestoreClearMemPerPage(CFGDATAPARSECNTRL* config)
{
    RestoreFlag(config, config->devMode->optionFlags, PSDM_CLEAR_MEMORY);
}

int CreateNegPageTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateFlagTag(config, flags, ID_NEG_PAGE, config->devMode->optionFlags, PSDM_NEGATIVE);
}

void RestoreNegPage(CFGDATAPARSECNTRL* config)
{
    RestoreFlag(config, config->devMode->optionFlags, PSDM_NEGATIVE);
}

int CreateAllColorsToBlackTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateFlagTag(config, flags, ID_ALL_BLACK, config->devMode->optionFlags, PSDM_ALL_BLACK);
}

void RestoreAllColorsToBlack(CFGDATAPARSECNTRL* config)
{
    RestoreFlag(config, config->devMode->optionFlags, PSDM_ALL_BLACK);
}

// The DEVMODE flag gives the first answer, and the option selected for the PPD feature, where one
// is found, replaces it.
int CreateImageSmoothingTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    const PSDEVMODE* devMode = config->devMode;
    LONG value = OnOff(devMode->optionFlags & PSDM_SMOOTH_IMAGE);
    PPDOBJ* ppd = LoadPpdFile(config->printer, TRUE);
    const UIGROUP* feature = FindImageSmoothing(ppd);
    // The index is checked before it is used on the DEVMODE's features. A feature marked
    // printerFeature is not looked up there, so the flag's answer stands.
    if (feature && !feature->printerFeature && feature->classIndex < FEATURE_SELECTIONS) {
        const LISTOBJ* option =
            LISTOBJ_FindIndexed((LISTOBJ*)feature->options, devMode->features[feature->classIndex]);
        // An option named neither True nor False gives 0, which the restorer turns into PrtSet.
        if (option && option->name)
            value = !std::strcmp(option->name, "True") ? 1 : !std::strcmp(option->name, "False") ? 2 : 0;
    }
    // The option names belong to the loaded PPD, so it is released after the comparison, not
    // before.
    UnloadPpdFile(ppd);
    return CreateOneValueTag(config, flags, ID_IMAGE_SMOOTHING, value);
}

void RestoreImageSmoothing(CFGDATAPARSECNTRL* config)
{
    ForChildOne(config, [&](LONG value) {
        // One bit has no third state, so 0 counts as off here; the PPD selection below keeps the
        // difference.
        ApplyOnOff(config->devMode->optionFlags, PSDM_SMOOTH_IMAGE, value == 0 ? 2 : value);
        PPDOBJ* ppd = LoadPpdFile(config->printer, TRUE);
        // Setting the selection together with the flag keeps the two in agreement for
        // CreateImageSmoothingTag, which prefers the selection.
        if (const UIGROUP* feature = FindImageSmoothing(ppd))
            SetOptFeatCurrentSetting(config->printer, ppd, config->devMode, config->printerData, feature, 0, 0, 0, 0,
                                     0, 0, value == 1 ? "True" : value == 2 ? "False" : "PrtSet");
        UnloadPpdFile(ppd);
    });
}

int CreateCharSetsTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    // Children follow the order of kCharSetBits, not the bit numbers: child 6 stands for bit 7.
    const DWORD sets = config->devMode->charSetEnable;
    return CreateFromList(config, flags, ID_CHAR_SETS,
                          {{1, OnOff(sets & kCharSetBits[0])},
                           {2, OnOff(sets & kCharSetBits[1])},
                           {3, OnOff(sets & kCharSetBits[2])},
                           {4, OnOff(sets & kCharSetBits[3])},
                           {5, OnOff(sets & kCharSetBits[4])},
                           {6, OnOff(sets & kCharSetBits[5])}});
}

void RestoreCharSets(CFGDATAPARSECNTRL* config)
{
    ForEachValue(config, [&](DWORD id, LONG value) {
        // Both limits guard the index: 0 minus 1 would wrap to a huge number, and 7 would run past
        // the six entries.
        if (id >= 1 && id <= std::size(kCharSetBits))
            ApplyOnOff(config->devMode->charSetEnable, kCharSetBits[id - 1], value);
    });
}

int CreateDownloadErrHandlerTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateFlagTag(config, flags, ID_ERROR_HANDLER, config->devMode->optionFlags, PSDM_ERROR_HANDLER);
}

void RestoreDownloadErrHandler(CFGDATAPARSECNTRL* config)
{
    RestoreFlag(config, config->devMode->optionFlags, PSDM_ERROR_HANDLER);
}

int CreateCtrlDStartTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateFlagTag(config, flags, ID_CTRLD_START, config->devMode->optionFlags, PSDM_CTRLD_START);
}

void RestoreCtrlDStart(CFGDATAPARSECNTRL* config)
{
    RestoreFlag(config, config->devMode->optionFlags, PSDM_CTRLD_START);
}

int CreateCtrlDEndTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateFlagTag(config, flags, ID_CTRLD_END, config->devMode->optionFlags, PSDM_CTRLD_END);
}

void RestoreCtrlDEnd(CFGDATAPARSECNTRL* config)
{
    RestoreFlag(config, config->devMode->optionFlags, PSDM_CTRLD_END);
}

int CreateVirtualMemTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    // freeVm is in bytes and the tag in kilobytes, rounded down: 4,194,304 is written as 4096.
    return CreateOneValueTag(config, flags, ID_VIRTUAL_MEM, (LONG)(config->printerData->freeVm / 1024));
}

void RestoreVirtualMem(CFGDATAPARSECNTRL* config)
{
    ForChildOne(config, [&](LONG value) {
        // The size of the number tells its unit: 4096 is taken as kilobytes and stored as
        // 4,194,304, while 4,194,304 is taken as bytes and stored as it is. A negative number or
        // one above 32,768,000 keeps the old value.
        if (InRange(value, 0, kVirtualMemKilobytes))
            config->printerData->freeVm = (DWORD)value * 1024;
        else if (InRange(value, kVirtualMemKilobytes + 1, kVirtualMemBytes))
            config->printerData->freeVm = (DWORD)value;
    });
}

int CreateInstalledMemTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateOneValueTag(config, flags, ID_INSTALLED_MEM, (LONG)config->printerData->installedMemory);
}

void RestoreInstalledMem(CFGDATAPARSECNTRL* config)
{
    PRINTERDATA* printerData = config->printerData;
    ForChildOne(config, [&](LONG value) {
        // Stored before the PPD is consulted, so the number is kept even if no memory feature is
        // found.
        printerData->installedMemory = (DWORD)value;
        PPDOBJ* ppd = LoadPpdFile(config->printer, TRUE);
        const UIGROUP* feature = ppd ? FindCurOptFeat(config->printer, ppd, kVmOptionLookup, 0) : nullptr;
        if (feature && feature->options && feature->classIndex < FEATURE_SELECTIONS) {
            // The largest memory option the value reaches, by its keyword's number.
            const OPTIONHEAD* chosen = feature->options;
            // Index 0, the first option, is the fallback when the value is below the second
            // option's number. The walk starts at the second option, hence at starts at 1.
            DWORD index = 0, at = 1;
            for (const LISTOBJ* option = chosen->list.next; option; option = option->next, ++at) {
                // Stops at the first larger number, so the options need to be in ascending order.
                // With options 0, 8 and 16 and a value of 12, it takes 8 at index 1 and stops at
                // 16. A missing name counts as 0.
                if (std::strtol(option->name ? option->name : "", nullptr, 10) > value)
                    break;
                chosen = (const OPTIONHEAD*)option;
                index = at;
            }
            // The selection is stored in one byte, so an index from PPD_NO_OPTION up is left out.
            if (index < PPD_NO_OPTION) {
                printerData->features[feature->classIndex] = (BYTE)index;
                // The group has to be checked before the cast, as just these options are read as
                // MEMOPTION. RestoreVirtualMem writes freeVm too, so whichever of them runs later
                // decides it.
                if (feature->groupIndex == GROUP_VMOPTION)
                    printerData->freeVm = (DWORD)((const MEMOPTION*)chosen)->vmOption;
            }
        }
        UnloadPpdFile(ppd);
    });
}

int CreateUseColorTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateSwitchTag(config, flags, ID_USE_COLOR, config->devMode->printColor);
}

void RestoreUseColor(CFGDATAPARSECNTRL* config)
{
    PSDEVMODE* devMode = config->devMode;
    ForChildOne(config, [&](LONG value) {
        // The driver's own printColor and the public dmColor change together, so neither
        // contradicts the other.
        if (value == 1 || value == 2) {
            devMode->printColor = value == 1 ? 1 : 0;
            devMode->dm.dmColor = value == 1 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
        }
    });
}

int CreateCommonColorMatchingTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    const PSDEVMODE* devMode = config->devMode;
    // Intents other than saturate and colorimetric are written as 1, the number that the restorer
    // reads as contrast.
    const DWORD intent = devMode->dm.dmICMIntent;
    return CreateFromList(config, flags, ID_COLOR_MATCHING,
                          {{1, devMode->dm.dmICMMethod == DMICMMETHOD_NONE ? 2 : 1},
                           {2, devMode->icmRestore == kIcmMethodDevice ? 2 : 1},
                           {3, intent == kIcmSaturate ? 2 : intent == kIcmColorimetric ? 3 : 1}});
}

void RestoreCommonColorMatching(CFGDATAPARSECNTRL* config)
{
    PSDEVMODE* devMode = config->devMode;
    // Held back until the walk is over: turning matching on copies icmRestore, which child 2 may
    // still change after child 1 has been read.
    LONG matching = 0;
    ForEachValue(config, [&](DWORD id, LONG value) {
        if (id == 1 && (value == 1 || value == 2))
            matching = value;
        else if (id == 2 && (value == 1 || value == 2))
            devMode->icmRestore = value == 1 ? DMICMMETHOD_SYSTEM : kIcmMethodDevice;
        else if (id == 3 && InRange(value, 1, 3))
            devMode->dm.dmICMIntent = value == 1 ? DMICM_CONTRAST : value == 2 ? kIcmSaturate : kIcmColorimetric;
    });
    // Turning matching off leaves icmRestore alone, so a later on finds the method again. Without
    // a valid child 1, dmICMMethod stays as it was.
    if (matching == 2)
        devMode->dm.dmICMMethod = DMICMMETHOD_NONE;
    else if (matching == 1)
        devMode->dm.dmICMMethod = devMode->icmRestore;
}

int CreateJobTimeOutTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateOneValueTag(config, flags, ID_JOB_TIMEOUT, (LONG)config->printerData->jobTimeout);
}

void RestoreJobTimeOut(CFGDATAPARSECNTRL* config)
{
    ForChildOne(config, [&](LONG value) {
        // Kept in the printer data rather than the DEVMODE; a number above 100 is ignored.
        if (InRange(value, 0, 100))
            config->printerData->jobTimeout = (DWORD)value;
    });
}

int CreateBiDiUpdateTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    // Child 1 is a fixed 13 that the restorer does not look at; child 2 carries the switch.
    return CreateFromList(config, flags, ID_BIDI_UPDATE,
                          {{1, 13}, {2, OnOff(config->printerData->flags & PD_AUTO_BIDI_UPDATE)}});
}

void RestoreBiDiUpdate(CFGDATAPARSECNTRL* config)
{
    ForEachValue(config, [&](DWORD id, LONG value) {
        if (id == 2)
            ApplyOnOff(config->printerData->flags, PD_AUTO_BIDI_UPDATE, value);
    });
}

int CreatePrinterBasedCollationTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateFlagTag(config, flags, ID_PRINTER_COLLATION, config->printerData->flags, PD_PRINTER_COLLATE);
}

void RestorePrinterBasedCollation(CFGDATAPARSECNTRL* config)
{
    // This bit is in the printer data's flags, not in the DEVMODE's optionFlags.
    RestoreFlag(config, config->printerData->flags, PD_PRINTER_COLLATE);
}

int CreateSendTTAsTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    // The tag numbers the formats in its own way: 1 becomes 2, 2 becomes 3, 8 becomes 1, and the
    // rest are written as 4.
    LONG value = 4;
    switch (config->devMode->downloadFormat) {
    case 1:
        value = 2;
        break;
    case 2:
        value = 3;
        break;
    case 8:
        value = 1;
        break;
    }
    return CreateOneValueTag(config, flags, ID_SEND_TTAS, value);
}

void RestoreSendTTAs(CFGDATAPARSECNTRL* config)
{
    ForChildOne(config, [&](LONG value) {
        // Taking one off gives formats 1 and 2 back, while 4 is the same on both sides. Other
        // numbers change nothing.
        if (value == 2 || value == 3)
            config->devMode->downloadFormat = (DWORD)value - 1;
        else if (value == 4)
            config->devMode->downloadFormat = 4;
    });
}

int CreateListPrtFontsInAppTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateFlagTag(config, flags, ID_LIST_PRT_FONTS, config->devMode->optionFlags, PSDM_ENUM_DEVFONTS);
}

void RestoreListPrtFontsInApp(CFGDATAPARSECNTRL* config)
{
    RestoreFlag(config, config->devMode->optionFlags, PSDM_ENUM_DEVFONTS);
}

int CreateUseFontSubTableTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateFlagTag(config, flags, ID_FONT_SUB_TABLE, config->devMode->optionFlags, PSDM_FONT_SUBSTITUTION);
}

void RestoreUseFontSubTable(CFGDATAPARSECNTRL* config)
{
    PSDEVMODE* devMode = config->devMode;
    ForChildOne(config, [&](LONG value) {
        // The check covers both fields: ApplyOnOff would ignore a bad value by itself, but
        // dmTTOption would still be set to download.
        if (value == 1 || value == 2) {
            ApplyOnOff(devMode->optionFlags, PSDM_FONT_SUBSTITUTION, value);
            devMode->dm.dmTTOption = value == 1 ? DMTT_SUBDEV : kTrueTypeDownload;
        }
    });
}

int CreateDevCharPlacementTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateFlagTag(config, flags, ID_DEV_CHAR_PLACEMENT, config->devMode->optionFlags, PSDM_PRINTER_WIDTHS);
}

void RestoreDevCharPlacement(CFGDATAPARSECNTRL* config)
{
    RestoreFlag(config, config->devMode->optionFlags, PSDM_PRINTER_WIDTHS);
}

int CreatePSPassthroughTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    // The bit says the passthrough is off.
    return CreateOneValueTag(config, flags, ID_PS_PASSTHROUGH,
                             (config->devMode->optionFlags2 & PSDM2_NO_PASSTHROUGH) ? 2 : 1);
}

void RestorePSPassthrough(CFGDATAPARSECNTRL* config)
{
    // The meaning is turned round before ApplyOnOff: 2, passthrough off, sets the bit, and 1
    // clears it.
    ForChildOne(config, [&](LONG value) {
        if (value == 1 || value == 2)
            ApplyOnOff(config->devMode->optionFlags2, PSDM2_NO_PASSTHROUGH, value == 2 ? 1 : 2);
    });
}

int CreateFormSubstitutionTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    const WORD mode = config->devMode->subForms;
    // Modes 0, 1 and 3 to 7 are written as 256 plus the mode, so 5 becomes 261. Mode 2, and
    // anything above 7, is written as 258.
    const LONG value = mode == 0 ? 256 : mode == 1 ? 257 : (mode >= 3 && mode <= 7) ? 256 + mode : 258;
    return CreateOneValueTag(config, flags, ID_FORM_SUBSTITUTION, value);
}

void RestoreFormSubstitution(CFGDATAPARSECNTRL* config)
{
    ForChildOne(config, [&](LONG value) {
        // The range keeps the result within modes 0 to 7: 261 gives 5.
        if (InRange(value, 256, 263))
            config->devMode->subForms = (WORD)(value - 256);
    });
}

int CreateSummaryDlgTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    // Off is the answer unless the user's key can be opened and holds a non-zero value.
    LONG value = 2;
    HKEY key = nullptr;
    if (GetPrtObjUserRegHandle(config->printer, HKEY_CURRENT_USER, &key, FALSE)) {
        BYTE stored[4] = {};
        DWORD type = 0, size = sizeof(stored);
        // The buffer starts zeroed, so a value shorter than four bytes still reads correctly. One
        // that is longer makes the query fail and counts as off.
        if (RegQueryValueExW(key, u"EnableSummary", nullptr, &type, stored, &size) == ERROR_SUCCESS &&
            TagParse_Le32(stored) != 0)
            value = 1;
        RegCloseKey(key);
    }
    return CreateOneValueTag(config, flags, ID_SUMMARY_DLG, value);
}

void RestoreSummaryDlg(CFGDATAPARSECNTRL* config)
{
    ForChildOne(config, [&](LONG value) {
        HKEY key = nullptr;
        // The value is tested before the key is opened, so a bad number leaves the registry alone.
        if ((value != 1 && value != 2) || !GetPrtObjUserRegHandle(config->printer, HKEY_CURRENT_USER, &key, TRUE))
            return;
        // Four bytes with the low one first, the form CreateSummaryDlgTag reads with
        // TagParse_Le32.
        BYTE stored[4] = {BYTE(value == 1 ? 1 : 0), 0, 0, 0};
        RegSetValueExW(key, u"EnableSummary", 0, REG_BINARY, stored, sizeof(stored));
        RegCloseKey(key);
    });
}

int CreateStatusWindowTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    BYTE stored = 0;
    DWORD type = 0, needed = 0;
    // A failed read, for instance because the value was not set yet, counts as off.
    const bool on = HlvGetPrinterData(config->printer, u"SWEnable", &type, &stored, sizeof(stored), &needed)
                        == ERROR_SUCCESS
                    && stored != 0;
    return CreateOneValueTag(config, flags, ID_STATUS_WINDOW, OnOff(on));
}

void RestoreStatusWindowTag(CFGDATAPARSECNTRL* config)
{
    ForChildOne(config, [&](LONG value) {
        if (value != 1 && value != 2)
            return;
        // A single byte, the size CreateStatusWindowTag reads back.
        BYTE stored = value == 1 ? 1 : 0;
        HlvSetPrinterData(config->printer, u"SWEnable", REG_BINARY, &stored, sizeof(stored));
    });
}

int CreateAccountTrackTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateSwitchTag(config, flags, ID_ACCOUNT_TRACK, config->devMode->acctTrack);
}

void RestoreAccountTrackTag(CFGDATAPARSECNTRL* config)
{
    // The whole DWORD is the switch, so this uses RestoreSwitch; RestoreFlag is for single bits in
    // a shared word.
    RestoreSwitch(config, config->devMode->acctTrack);
}

int CreateNotShowAcctMsgTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateSwitchTag(config, flags, ID_HIDE_ACCT_MSG, config->devMode->hideAcctMessage);
}

void RestoreNotShowAcctMsg(CFGDATAPARSECNTRL* config)
{
    RestoreSwitch(config, config->devMode->hideAcctMessage);
}

int CreateNotShowJobMsgTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateSwitchTag(config, flags, ID_HIDE_JOB_MSG, config->devMode->hideJobMessage);
}

void RestoreNotShowJobMsg(CFGDATAPARSECNTRL* config)
{
    RestoreSwitch(config, config->devMode->hideJobMessage);
}

int CreateNotShowFaxMsgTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateSwitchTag(config, flags, ID_HIDE_FAX_MSG, config->devMode->hideFaxMessage);
}

void RestoreNotShowFaxMsg(CFGDATAPARSECNTRL* config)
{
    RestoreSwitch(config, config->devMode->hideFaxMessage);
}

int CreateKDDTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateFlagTag(config, flags, ID_KDD, config->devMode->optionFlags, PSDM_KEEP_DUPLICATES);
}

void RestoreKDD(CFGDATAPARSECNTRL* config)
{
    RestoreFlag(config, config->devMode->optionFlags, PSDM_KEEP_DUPLICATES);
}

int CreateNoOfHolePunchTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateOneValueTag(config, flags, ID_HOLE_PUNCH, (LONG)config->devMode->holes);
}

void RestoreNoOfHolePunch(CFGDATAPARSECNTRL* config)
{
    RestoreAdjustment(config, config->devMode->holes);
}

int CreateMorePQAdjTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    const PSDEVMODE* devMode = config->devMode;
    // The fields are DWORDs with signed contents, and the casts pass on the negative number
    // itself.
    return CreateFromList(config, flags, ID_MORE_PQ_ADJ,
                          {{1, (LONG)devMode->saturation}, {2, (LONG)devMode->brightness}, {3, (LONG)devMode->contrast}});
}

void RestoreMorePQAdj(CFGDATAPARSECNTRL* config)
{
    PSDEVMODE* devMode = config->devMode;
    // The order has to follow the child numbers of CreateMorePQAdjTag: saturation, brightness,
    // contrast.
    DWORD* fields[] = {&devMode->saturation, &devMode->brightness, &devMode->contrast};
    // Children are checked one by one, so a contrast of 150 is dropped while a valid brightness
    // beside it is taken.
    ForEachValue(config, [&](DWORD id, LONG value) {
        if (id >= 1 && id <= std::size(fields) && InRange(value, -100, 100))
            *fields[id - 1] = (DWORD)value;
    });
}

int CreateGrayCorrectionTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateSwitchTag(config, flags, ID_GRAY_CORRECTION, config->devMode->greyCorrection);
}

void RestoreGrayCorrection(CFGDATAPARSECNTRL* config)
{
    RestoreSwitch(config, config->devMode->greyCorrection);
}

int CreateFineLinesTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateSwitchTag(config, flags, ID_FINE_LINES, config->devMode->fineLines);
}

void RestoreFineLines(CFGDATAPARSECNTRL* config)
{
    RestoreSwitch(config, config->devMode->fineLines);
}

int CreatePQMagicNumberTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateOneValueTag(config, flags, ID_PQ_MAGIC, (LONG)config->devMode->qualityMagic);
}

void RestorePQMagicNumber(CFGDATAPARSECNTRL* config)
{
    // Read as a signed adjustment from -100 to 100, like the picture adjustments above.
    RestoreAdjustment(config, config->devMode->qualityMagic);
}

namespace {

// The document settings in the order they are written, each with its restorer.
struct TDocumentTag
{
    // Has to be the ID that create writes, as kRestorers pairs this number with the restorer.
    DWORD id;
    int (*create)(CFGDATACREATECNTRL* config, DWORD flags);
    // Expects its tag to be open in the parser, since the helpers read the open tag's children.
    void (*restore)(CFGDATAPARSECNTRL* config);
};

// One new row is enough for both writing and reading, because kRestorers takes its size and
// entries from this table. The creators run from top to bottom, so moving a row changes the order
// of the written data.
constexpr TDocumentTag kDocumentTags[] = {
    {ID_NUM_COPIES, CreateNumCopiesTag, RestoreNumCopies},
    {ID_SCALE, CreateScaleTag, RestoreScale},
    {ID_ORIENTATION, CreateOrientationTag, RestoreOrientation},
    {ID_NUP, CreateNupTag, RestoreNup},
    {ID_OUTPUT_TO, CreateOutputToTag, RestoreOutputTo},
    {ID_MARGINS, CreateMarginsTag, RestoreMargins},
    {ID_BINARY_FORMAT, CreateBinaryFormatTag, RestoreBinaryFormat},
    {ID_IMAGE_COMPRESSION, CreateImageDataCompressionTag, RestoreImageDataCompression},
    {ID_HALFTONE, CreateHalftoneTag, RestoreHalftone},
    {ID_FILL_SPACING, CreateFillPatternSpacingTag, RestoreFillPatternSpacing},
    {ID_CLEAR_MEMORY, CreateClearMemPerPageTag, RestoreClearMemPerPage},
    {ID_NEG_PAGE, CreateNegPageTag, RestoreNegPage},
    {ID_ALL_BLACK, CreateAllColorsToBlackTag, RestoreAllColorsToBlack},
    {ID_IMAGE_SMOOTHING, CreateImageSmoothingTag, RestoreImageSmoothing},
    {ID_CHAR_SETS, CreateCharSetsTag, RestoreCharSets},
    {ID_ERROR_HANDLER, CreateDownloadErrHandlerTag, RestoreDownloadErrHandler},
    {ID_CTRLD_START, CreateCtrlDStartTag, RestoreCtrlDStart},
    {ID_CTRLD_END, CreateCtrlDEndTag, RestoreCtrlDEnd},
    {ID_VIRTUAL_MEM, CreateVirtualMemTag, RestoreVirtualMem},
    {ID_USE_COLOR, CreateUseColorTag, RestoreUseColor},
    {ID_JOB_TIMEOUT, CreateJobTimeOutTag, RestoreJobTimeOut},
    {ID_BIDI_UPDATE, CreateBiDiUpdateTag, RestoreBiDiUpdate},
    {ID_SIMPLE_TEXT_SELECTION, CreateSimpleTextSelectionTag, RestoreSimpleTextSelection},
    {ID_OVERLAY_SELECTION, CreateOverlaySelectionTag, RestoreOverlaySelection},
    {ID_SEND_TTAS, CreateSendTTAsTag, RestoreSendTTAs},
    {ID_LIST_PRT_FONTS, CreateListPrtFontsInAppTag, RestoreListPrtFontsInApp},
    {ID_FONT_SUB_TABLE, CreateUseFontSubTableTag, RestoreUseFontSubTable},
    {ID_PS_PASSTHROUGH, CreatePSPassthroughTag, RestorePSPassthrough},
    {ID_ACCOUNT_TRACK, CreateAccountTrackTag, RestoreAccountTrackTag},
    {ID_HIDE_ACCT_MSG, CreateNotShowAcctMsgTag, RestoreNotShowAcctMsg},
    {ID_HIDE_JOB_MSG, CreateNotShowJobMsgTag, RestoreNotShowJobMsg},
    {ID_HIDE_FAX_MSG, CreateNotShowFaxMsgTag, RestoreNotShowFaxMsg},
    {ID_KDD, CreateKDDTag, RestoreKDD},
    {ID_HOLE_PUNCH, CreateNoOfHolePunchTag, RestoreNoOfHolePunch},
    {ID_MORE_PQ_ADJ, CreateMorePQAdjTag, RestoreMorePQAdj},
    {ID_GRAY_CORRECTION, CreateGrayCorrectionTag, RestoreGrayCorrection},
    {ID_FINE_LINES, CreateFineLinesTag, RestoreFineLines},
    {ID_PQ_MAGIC, CreatePQMagicNumberTag, RestorePQMagicNumber},
    {ID_FORM_SUBSTITUTION, CreateFormSubstitutionTag, RestoreFormSubstitution},
    {ID_DEV_CHAR_PLACEMENT, CreateDevCharPlacementTag, RestoreDevCharPlacement},
    {ID_PRINTER_COLLATION, CreatePrinterBasedCollationTag, RestorePrinterBasedCollation},
    {ID_COLOR_MATCHING, CreateCommonColorMatchingTag, RestoreCommonColorMatching},
    {ID_SUMMARY_DLG, CreateSummaryDlgTag, RestoreSummaryDlg},
    {ID_STATUS_WINDOW, CreateStatusWindowTag, RestoreStatusWindowTag},
};

// The installed memory is written with the printer settings but applied
// with this group.
constexpr auto kRestorers = [] {
    // One slot more than the table has rows; the loop fills all but the last, which is for the
    // installed memory.
    std::array<TTagRestorer, std::size(kDocumentTags) + 1> restorers{};
    for (size_t i = 0; i < std::size(kDocumentTags); ++i)
        restorers[i] = TTagRestorer{kDocumentTags[i].id, kDocumentTags[i].restore};
    // Not a row of the table, because CreateNonPPDSetting would then write this tag as well.
    restorers.back() = TTagRestorer{ID_INSTALLED_MEM, RestoreInstalledMem};
    return restorers;
}();

} // namespace

int CreateNonPPDSetting(CFGDATACREATECNTRL* config, DWORD flags)
{
    // The creators' results are not looked at, so a setting that cannot be written does not stop
    // those after it, and the function returns 1 in any case.
    for (const TDocumentTag& tag : kDocumentTags)
        tag.create(config, flags);
    return 1;
}

std::span<const TTagRestorer> DocumentRestorers()
{
    // The span points at a constant with static storage, so it stays valid for the life of the
    // module and its entries cannot be changed through it.
    return kRestorers;
}
