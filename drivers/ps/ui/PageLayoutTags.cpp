#include "PageLayoutTags.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "PsDevMode.h"
#include "EdfRun.h"

namespace {

enum : DWORD { TAG_REVERSE = 25, TAG_PAGE_LAYOUT = 27, TAG_BOOKLET = 28, TAG_POSTER = 29 };

// The page-layout modes as tag 27 names them; both modes of pages per sheet
// are one value, which comes back as the first.
struct TLayoutValue
{
    WORD mode;
    DWORD value;
};
const TLayoutValue kLayouts[] = {{0, 256}, {1, 257}, {2, 257}, {3, 258}, {4, 259}};

// Written for the EDF utility's own use where it is installed; never read.
const DWORD kEdfInstalled = 42;
enum : DWORD { VALUE_ON = 1, VALUE_OFF = 2 };
enum : DWORD { EDGE_LEFT = 28, EDGE_RIGHT = 29 };
const WORD kBookletEdgeRight = 1;
// A poster size is written as its sheets across: size 0 is 2 x 2, the largest 4 x 4.
const DWORD kSheetsOfSize0 = 2;
const DWORD kPosterSizes = 3;

// The poster record's values by the unit of the overlap.
enum : DWORD {
    POSTER_METRIC_SCALE = 254,
    POSTER_INCH_SCALE = 100,
    POSTER_POINTS_PER_INCH = 72,
    POSTER_METRIC_MARK = 35,
    POSTER_INCH_MARK = 37,
};

typedef std::array<BYTE, 4> TLe32;

TLe32 Le32(DWORD value)
{
    return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

TAGLISTENTRY Container(DWORD id)
{
    return TAGLISTENTRY{1, id, 0, nullptr, 0, 0};
}

TAGLISTENTRY Value(DWORD id, const void* bytes, DWORD length)
{
    return TAGLISTENTRY{1, id, TAGLIST_VALUE, bytes, length, 0};
}

TAGLISTENTRY Value(DWORD id, const TLe32& bytes)
{
    return Value(id, bytes.data(), (DWORD)bytes.size());
}

const TAGLISTENTRY kEnd = {};

DWORD OnOff(DWORD field)
{
    return field ? VALUE_ON : VALUE_OFF;
}

DWORD EdfMark(const CFGDATACREATECNTRL* config)
{
    return IsEDFInstalled(config->devMode, config->printer) ? kEdfInstalled : 0;
}

// Each subtag of the open setting tag that holds data, in block order.
template <class Apply> void ForEachSubtag(CFGDATAPARSECNTRL* config, Apply apply)
{
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& child) {
        if (child.data)
            apply(child);
    });
}

} // namespace

int CreateEDFTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CreateEDFPageLayoutTag(config, flags);
    CreateEDFBookletTag(config, flags);
    CreateEDFPosterTag(config, flags);
    CreateEDFReverseTag(config, flags);
    return 1;
}

int CreateEDFPageLayoutTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    if (!IsEDFInstalled(config->devMode, config->printer))
        return 0;
    const WORD mode = config->devMode->pageLayout;
    const TLayoutValue* row =
        std::find_if(std::begin(kLayouts), std::end(kLayouts), [&](const TLayoutValue& r) { return r.mode == mode; });
    // A mode no block can name stays out of the block.
    if (row == std::end(kLayouts))
        return 0;
    const TLe32 value = Le32(row->value);
    const TAGLISTENTRY list[] = {Container(TAG_PAGE_LAYOUT), Value(1, value), kEnd};
    return TagCreate_CreateWholeTagFromList(config, list, flags);
}

int CreateEDFBookletTag(CFGDATACREATECNTRL* config, DWORD)
{
    const PSDEVMODE* devMode = config->devMode;
    const TLe32 values[] = {Le32(EdfMark(config)),
                            Le32(devMode->bookletEdge == kBookletEdgeRight ? EDGE_RIGHT : EDGE_LEFT),
                            Le32(OnOff(devMode->bookletFoldMarks)), Le32(devMode->bookletSheets)};
    const TAGLISTENTRY list[] = {Container(TAG_BOOKLET), Value(1, values[0]), Value(2, values[1]),
                                 Value(3, values[2]),    Value(4, values[3]), kEnd};
    // Always added to the root and closed, whatever the caller's flags.
    return TagCreate_CreateWholeTagFromList(config, list, DRVCFG_ADD_AND_CLOSE);
}

int CreateEDFPosterTag(CFGDATACREATECNTRL* config, DWORD)
{
    const PSDEVMODE* devMode = config->devMode;
    const bool metric = devMode->posterMetric != 0;
    const TLe32 sheets = Le32(devMode->posterSize + kSheetsOfSize0);
    const TLe32 values[] = {sheets, sheets, Le32(EdfMark(config)), Le32(OnOff(devMode->posterCropMarks))};
    BYTE record[POSTER_RECORD_SIZE];
    const DWORD fields[] = {POSTER_RECORD_SIZE, devMode->posterOverlap,
                            metric ? POSTER_METRIC_SCALE : POSTER_INCH_SCALE, POSTER_POINTS_PER_INCH,
                            metric ? POSTER_METRIC_MARK : POSTER_INCH_MARK};
    for (size_t i = 0; i < std::size(fields); ++i)
        std::memcpy(record + 4 * i, Le32(fields[i]).data(), 4);
    const TAGLISTENTRY list[] = {Container(TAG_POSTER), Value(1, values[0]),         Value(2, values[1]),
                                 Value(3, values[2]),   Value(4, values[3]),         Value(5, record, sizeof(record)),
                                 kEnd};
    // Always added to the root and closed, whatever the caller's flags.
    return TagCreate_CreateWholeTagFromList(config, list, DRVCFG_ADD_AND_CLOSE);
}

int CreateEDFReverseTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    const TLe32 value = Le32(OnOff(config->devMode->lastPageFirst));
    const TAGLISTENTRY list[] = {Container(TAG_REVERSE), Value(1, value), kEnd};
    return TagCreate_CreateWholeTagFromList(config, list, flags);
}

void RestoreEDFPageLayout(CFGDATAPARSECNTRL* config)
{
    ForEachSubtag(config, [&](const TAGINFO& subtag) {
        DWORD value = 0;
        if (subtag.id != 1 || !TagParse_GetValue(subtag, &value))
            return;
        // Taken as it comes: the pages-per-sheet rule is the accessors'.
        for (const TLayoutValue& row : kLayouts) {
            if (row.value == value) {
                config->devMode->pageLayout = row.mode;
                return;
            }
        }
    });
}

void RestoreEDFBooklet(CFGDATAPARSECNTRL* config)
{
    PSDEVMODE* devMode = config->devMode;
    ForEachSubtag(config, [&](const TAGINFO& subtag) {
        DWORD value = 0;
        if (!TagParse_GetValue(subtag, &value))
            return;
        switch (subtag.id) {
        case 2:
            devMode->bookletEdge = value == EDGE_RIGHT ? kBookletEdgeRight : 0;
            break;
        case 3:
            devMode->bookletFoldMarks = value == VALUE_ON ? 1 : 0;
            break;
        case 4:
            // A count the 16-bit field cannot hold is no count of sheets.
            if (value <= 0xFFFF)
                devMode->bookletSheets = (WORD)value;
            break;
        default:
            break;
        }
    });
}

void RestoreEDFPoster(CFGDATAPARSECNTRL* config)
{
    PSDEVMODE* devMode = config->devMode;
    ForEachSubtag(config, [&](const TAGINFO& subtag) {
        if (subtag.id == 5) {
            // A record from another writer may be shorter: what it lacks reads as 0.
            BYTE record[POSTER_RECORD_SIZE] = {};
            std::memcpy(record, subtag.data, std::min<DWORD>(subtag.size, POSTER_RECORD_SIZE));
            devMode->posterOverlap = (WORD)TagParse_Le32(record + 4);
            devMode->posterMetric = TagParse_Le32(record + 16) == POSTER_INCH_MARK ? 0 : 1;
            return;
        }
        DWORD value = 0;
        if (!TagParse_GetValue(subtag, &value))
            return;
        if (subtag.id == 1 || subtag.id == 2) {
            // Sheets across and down; the later one wins.
            if (value >= kSheetsOfSize0 && value - kSheetsOfSize0 < kPosterSizes)
                devMode->posterSize = (WORD)(value - kSheetsOfSize0);
        } else if (subtag.id == 4) {
            devMode->posterCropMarks = value == VALUE_ON ? 1 : 0;
        }
    });
}

void RestoreEDFReverse(CFGDATAPARSECNTRL* config)
{
    ForEachSubtag(config, [&](const TAGINFO& subtag) {
        DWORD value = 0;
        if (subtag.id == 1 && TagParse_GetValue(subtag, &value))
            config->devMode->lastPageFirst = value == VALUE_ON ? 1 : 0;
    });
}

namespace {

const TTagRestorer kPageLayoutRestorers[] = {
    {TAG_PAGE_LAYOUT, RestoreEDFPageLayout},
    {TAG_BOOKLET, RestoreEDFBooklet},
    {TAG_POSTER, RestoreEDFPoster},
    {TAG_REVERSE, RestoreEDFReverse},
};

} // namespace

std::span<const TTagRestorer> PageLayoutRestorers()
{
    return kPageLayoutRestorers;
}
