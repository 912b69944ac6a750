// The driver's own document settings and three printer settings as
// configuration data: what each creator writes from the records, and what a
// block applied through the dispatch changes in them (the whole records are
// compared, so a stray write shows), the order of the document settings,
// the output destination with its names but never a print-and-hold number,
// the user's summary switch and the status window's printer data, and the
// PPD-bound image smoothing and installed memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ConfigTagBytes.h"
#include "DriverPrinterTest.h"
#include "platform/registry/RegImport.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "ui/BinaryPpd.h"
#include "ui/DocumentTags.h"
#include "ui/PpdCache.h"
#include "ui/PsDevMode.h"

namespace {

typedef std::vector<BYTE> Bytes;
// The signature the creators in the case tables share, so that one table can hold them. The second
// argument is the flag DRVCFG_ADD_AND_CLOSE in the calls made here; the return value is not looked
// at, as the cases judge a creator by the bytes it leaves.
typedef int (*Creator)(CFGDATACREATECNTRL*, DWORD);

// Under HKEY_CURRENT_USER; the summary switch case opens it to read "EnableSummary" straight from
// the registry, not through the creator.
const char16_t kOwnKey[] = u"Software\\Hallvik\\Printers\\Hallvik P";

// One node of the data format: four bytes of ID, four bytes of length, both little-endian, then
// the content. The length counts the eight header bytes too, so a node with a four-byte value has
// length 12. Here data holds the content without the header.
struct TNode
{
    DWORD id;
    Bytes data;
};

// The children of a container's data, as far as they fit.
std::vector<TNode> Nodes(const Bytes& data)
{
    std::vector<TNode> out;
    // A header is read only where eight bytes are left; a shorter tail ends the walk without an
    // error.
    for (size_t at = 0; at + 8 <= data.size();) {
        const DWORD length = DumpLe32(&data[at + 4]);
        // A length below 8 would not get past the node's own header, and 0 would loop for ever;
        // one beyond the rest would read past the data. The subtraction cannot wrap, since the
        // loop condition keeps at below the size.
        if (length < 8 || length > data.size() - at)
            break;
        out.push_back({DumpLe32(&data[at]), Bytes(data.begin() + at + 8, data.begin() + at + length)});
        at += length;
    }
    return out;
}

// A tag's children as "id=value" for values, "id='text'" for string
// subtags and "id=(...)" for other containers.
std::string Children(const Bytes& data)
{
    std::string out;
    for (const TNode& child : Nodes(data)) {
        out += out.empty() ? "" : " ";
        out += std::to_string(child.id) + "=";
        // Four bytes are too short for a header, so inner is empty for a plain value and the order
        // of the tests below is free of overlap.
        const std::vector<TNode> inner = Nodes(child.data);
        if (child.data.size() == 4) {
            // Signed, so that an adjustment stored as FFFFFFFB prints as -5 and not as 4294967291.
            out += std::to_string((LONG)DumpLe32(child.data.data()));
        } else if (inner.size() == 1 && inner[0].id == 1) {
            // A string subtag wraps its parts in a single child 1, and part 1 of those is the
            // text. Its last byte is left off, so the expected strings need no terminator; the
            // other parts are not printed. A nested container therefore needs more than one child,
            // as the halftone screens have, to appear in brackets.
            for (const TNode& part : Nodes(inner[0].data))
                if (part.id == 1)
                    out += "'" + std::string(part.data.begin(), part.data.end() - 1) + "'";
        } else {
            out += "(" + Children(child.data) + ")";
        }
    }
    return out;
}

// A field of one of the two records, by its place.
struct TField
{
    // True picks PRINTERDATA, false the PSDEVMODE.
    bool printer;
    size_t offset;
    size_t width;
};
// The null pointer stands only inside sizeof, which does not evaluate it. The argument may name a
// nested member, such as dm.dmCopies.
#define DM_FIELD(f) TField{false, offsetof(PSDEVMODE, f), sizeof(((PSDEVMODE*)nullptr)->f)}
#define PD_FIELD(f) TField{true, offsetof(PRINTERDATA, f), sizeof(((PRINTERDATA*)nullptr)->f)}

// Both records in one object, so that one memset clears them and one assignment takes the snapshot
// a case compares against later.
struct TRecords
{
    PSDEVMODE devMode;
    PRINTERDATA printerData;

    BYTE* At(const TField& field)
    {
        return (field.printer ? (BYTE*)&printerData : (BYTE*)&devMode) + field.offset;
    }
    // Stores the low bytes of the value, lowest first, as many as the field is wide. 9999 is
    // 0x270F, so the two bytes of dmCopies become 0F 27. The field must not be wider than four
    // bytes, the width of the value that is shifted.
    void Set(const TField& field, DWORD value)
    {
        for (size_t i = 0; i < field.width; ++i)
            At(field)[i] = BYTE(value >> (8 * i));
    }
};

// The bytes where two records differ, "dm+86 07>01", empty when none do.
std::string Diff(const TRecords& expected, const TRecords& actual)
{
    std::string out;
    // Goes byte by byte over the whole structure, padding included. The two sides therefore have
    // to come from the same fill, which is why the cases copy the expected record from the
    // prepared one instead of building it anew.
    auto compare = [&](const char* name, const BYTE* a, const BYTE* b, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            if (a[i] == b[i])
                continue;
            // Forty bytes are enough: separator, name, plus sign, space and the two hex pairs take
            // ten characters, the offset at most twenty digits, and one is for the terminator.
            char line[40];
            // The expected byte stands left of the arrow, the actual one right of it.
            snprintf(line, sizeof(line), "%s%s+%zu %02x>%02x", out.empty() ? "" : " ", name, i, a[i], b[i]);
            out += line;
        }
    };
    compare("dm", (const BYTE*)&expected.devMode, (const BYTE*)&actual.devMode, sizeof(PSDEVMODE));
    compare("pd", (const BYTE*)&expected.printerData, (const BYTE*)&actual.printerData, sizeof(PRINTERDATA));
    return out;
}

// Build, Written and Block turn m_records into configuration data, and Apply runs data back into
// the same m_records. A case fills the records, calls one of them and compares text or bytes, so
// it must reset the records itself before the next round.
class DocumentTags : public DriverPrinterTest
{
protected:
    void SetUp() override
    {
        DriverPrinterTest::SetUp();
        std::memset(&m_records, 0, sizeof(m_records));
    }
    // The root's children after one creator ran.
    Bytes Build(Creator create) { return Build([&](CFGDATACREATECNTRL* config) { create(config, DRVCFG_ADD_AND_CLOSE); }); }
    // Opens the root tag, lets the callable write under it and returns the bytes inside the root.
    // A lambda lands here, while a Creator goes to the overload above, since a plain function wins
    // over a template that fits equally well. The result is empty when the control or the root
    // cannot be made.
    template <class F> Bytes Build(F&& write)
    {
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, &m_records.devMode, &m_records.printerData);
        if (!config)
            return {};
        Bytes out;
        // The root has to be open before the callable runs, because the creators add their tags
        // below it. If it fails, the control is still freed further down.
        if (TagCreate_Create(config->create, DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP)) {
            write(config);
            // Pointer and size are asked for after the writing, when the root has its full length.
            // The eight bytes skipped are the root's own header, and the copy is made before the
            // control is freed.
            const BYTE* root = TagCreate_GetMemPointer(config->create);
            out.assign(root + 8, root + TagCreate_GetSize(config->create));
        }
        FreeCreateCfgDataCntrl(config);
        return out;
    }
    // The one tag a creator wrote, as its ID and children.
    std::string Written(Creator create)
    {
        const std::vector<TNode> tags = Nodes(Build(create));
        // A creator that wrote nothing or too much gives "0 tags" or "2 tags", which matches no
        // expected text and names the count in the failure.
        if (tags.size() != 1)
            return std::to_string(tags.size()) + " tags";
        return std::to_string(tags[0].id) + ": " + Children(tags[0].data);
    }
    // The whole block of a type as the generator builds it, root included, where Build gives only
    // what lies inside the root. Empty when the control cannot be made or the generator fails.
    Bytes Block(DWORD type)
    {
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, &m_records.devMode, &m_records.printerData);
        Bytes out;
        if (config && GenerateDrvCfgDataBlockByType(config, type))
            out.assign(config->block, config->block + config->blockSize);
        FreeCreateCfgDataCntrl(config);
        return out;
    }
    // The root's children applied through the dispatch.
    void Apply(const Bytes& tags)
    {
        // Held in a local because the parse control is given its address; the bytes have to last
        // until the control is freed.
        const Bytes block = Tag(DRVCFG_ROOT_ID, tags);
        CFGDATAPARSECNTRL* config = InitParseCfgDataCntrl(m_printer, &m_records.devMode, &m_records.printerData,
                                                          block.data(), (DWORD)block.size());
        // In a helper, a failed ASSERT leaves only the helper. The calling case goes on and then
        // reports the records as unchanged.
        ASSERT_NE(nullptr, config);
        // 1 is expected for blocks with values out of range as well: a value that is not taken is
        // passed over and does not make the block fail.
        EXPECT_EQ(1, RestoreDrvCfgDataBlockToCurSet(config));
        FreeParseCfgDataCntrl(config);
    }

    TRecords m_records;
};

// Every bit set, for the cases that show a cleared or ignored bit leaves its neighbours alone.
const DWORD kAll = 0xFFFFFFFF;

// One write check: the field's content, and the number child 1 of the tag must then carry. The
// second is signed because the adjustments go below zero.
struct TWrite
{
    DWORD stored;
    LONG written;
};
// One apply check: the field before, the value given as child 1, and the field afterwards. A row
// whose first and last numbers agree says the value is refused or changes nothing.
struct TApply
{
    DWORD from;
    LONG value;
    DWORD after;
};
// A setting that is one tag with one child, numbered 1, kept in one field. Settings that touch
// more go to the tables of TMultiWrite and TMultiApply.
struct TSimpleCase
{
    DWORD id;
    Creator create;
    TField field;
    std::vector<TWrite> writes;
    std::vector<TApply> applies;
};

// On/off of one bit: 1 sets it, 2 clears it, anything else leaves it.
TSimpleCase OnOff(DWORD id, Creator create, TField field, DWORD bit)
{
    // Writing from ~bit must still give 2, which fails if the creator tests the whole field
    // instead of its bit. Applying 2 to a full field must give ~bit for the same reason, and 0 and
    // 3 are tried as values that are neither on nor off.
    return {id, create, field, {{bit, 1}, {0, 2}, {~bit, 2}},
            {{0, 1, bit}, {kAll, 2, ~bit}, {0, 0, 0}, {0, 3, 0}, {kAll, 0, kAll}}};
}
// A field that holds a switch as 0 or not 0.
TSimpleCase Switch(DWORD id, Creator create, TField field)
{
    // A stored 5 is written as 1, but applying 1 stores exactly 1. The 5 that survives the values
    // 3 and 0 shows that they do not touch the field.
    return {id, create, field, {{5, 1}, {0, 2}}, {{0, 1, 1}, {5, 2, 0}, {5, 3, 5}, {5, 0, 5}}};
}
// A signed amount from -100 to 100. Both limits are taken, and 101 and -101 leave the field at 0
// instead of being cut to the limit.
TSimpleCase Adjustment(DWORD id, Creator create, TField field)
{
    return {id, create, field, {{3, 3}, {DWORD(-5), -5}},
            {{0, -100, DWORD(-100)}, {0, 100, 100}, {0, 101, 0}, {0, -101, 0}}};
}

// The virtual memory row has two units. It is stored in bytes and written in kilobytes, rounded
// down, so 1500 gives 1. Applied, 32000 counts as kilobytes and becomes 32768000, while 32001 is
// already taken as bytes and stored as it is; above 32768000, or below zero, the old 7 stays.
TEST_F(DocumentTags, ASimpleSettingIsWrittenAndAppliedWithinItsRange)
{
    const DWORD all = kAll;
    // Ranges are tried on both sides of each limit: copies take 1 and 9999 and refuse 0 and 10000,
    // scale takes 10 and 400 and refuses 9 and 401. Some rows do not use 1 for on: margins write 6
    // for set and 5 for clear, and tag 65604 is inverted, with 1 clearing bit 0 and 2 setting it.
    // Tag 64 spreads one choice over bits 10 and 31; with both set bit 10 wins, and applying a new
    // choice clears the other bit.
    const TSimpleCase cases[] = {
        {18, CreateNumCopiesTag, DM_FIELD(dm.dmCopies), {{7, 7}}, {{7, 1, 1}, {7, 9999, 9999}, {7, 0, 7}, {7, 10000, 7}}},
        {17, CreateScaleTag, DM_FIELD(dm.dmScale), {{100, 100}}, {{100, 10, 10}, {100, 400, 400}, {100, 9, 100}, {100, 401, 100}}},
        {10, CreateMarginsTag, DM_FIELD(optionFlags), {{PSDM_MARGINS, 6}, {~PSDM_MARGINS, 5}},
         {{0, 6, PSDM_MARGINS}, {all, 5, ~PSDM_MARGINS}, {0, 1, 0}, {all, 2, all}}},
        OnOff(65, CreateBinaryFormatTag, DM_FIELD(optionFlags), 1u << 18),
        OnOff(70, CreateClearMemPerPageTag, DM_FIELD(optionFlags), 1u << 12),
        OnOff(66, CreateNegPageTag, DM_FIELD(optionFlags), 1u << 28),
        OnOff(68, CreateAllColorsToBlackTag, DM_FIELD(optionFlags), 1u << 27),
        OnOff(69, CreateDownloadErrHandlerTag, DM_FIELD(optionFlags), 1u << 23),
        OnOff(72, CreateCtrlDStartTag, DM_FIELD(optionFlags), 1u << 15),
        OnOff(73, CreateCtrlDEndTag, DM_FIELD(optionFlags), 1u << 16),
        OnOff(418, CreateListPrtFontsInAppTag, DM_FIELD(optionFlags), 1u << 11),
        OnOff(423, CreateDevCharPlacementTag, DM_FIELD(optionFlags), 1u << 26),
        OnOff(467, CreateKDDTag, DM_FIELD(optionFlags), 1u << 9),
        OnOff(31, CreatePrinterBasedCollationTag, PD_FIELD(flags), 1u << 5),
        {65604, CreatePSPassthroughTag, DM_FIELD(optionFlags2), {{1, 2}, {~1u, 1}},
         {{all, 1, ~1u}, {0, 2, 1}, {0, 3, 0}}},
        {64, CreateImageDataCompressionTag, DM_FIELD(optionFlags),
         {{1u << 10, 10}, {1u << 31, 9}, {1u << 10 | 1u << 31, 10}, {0, 6}},
         {{1u << 10 | 1u << 31, 6, 0}, {1u << 10, 9, 1u << 31}, {1u << 31, 10, 1u << 10}, {1u << 10, 7, 1u << 10}}},
        {81, CreateFillPatternSpacingTag, DM_FIELD(fillRes), {{1, 256}, {0, 257}, {2, 257}},
         {{0, 256, 1}, {1, 257, 0}, {5, 258, 5}}},
        {8, CreateFormSubstitutionTag, DM_FIELD(subForms), {{0, 256}, {1, 257}, {2, 258}, {3, 259}, {7, 263}, {8, 258}},
         {{9, 256, 0}, {0, 263, 7}, {4, 255, 4}, {4, 264, 4}}},
        // Format 8 is written as 1, which is not taken back.
        {416, CreateSendTTAsTag, DM_FIELD(downloadFormat), {{1, 2}, {2, 3}, {4, 4}, {8, 1}, {0x14, 4}},
         {{0x14, 2, 1}, {0x14, 3, 2}, {0x14, 4, 4}, {0x14, 1, 0x14}, {0x14, 5, 0x14}}},
        Switch(75, CreateAccountTrackTag, DM_FIELD(acctTrack)),
        Switch(464, CreateNotShowAcctMsgTag, DM_FIELD(hideAcctMessage)),
        Switch(465, CreateNotShowJobMsgTag, DM_FIELD(hideJobMessage)),
        Switch(466, CreateNotShowFaxMsgTag, DM_FIELD(hideFaxMessage)),
        Switch(481, CreateGrayCorrectionTag, DM_FIELD(greyCorrection)),
        Switch(482, CreateFineLinesTag, DM_FIELD(fineLines)),
        Adjustment(496, CreateNoOfHolePunchTag, DM_FIELD(holes)),
        Adjustment(483, CreatePQMagicNumberTag, DM_FIELD(qualityMagic)),
        {80, CreateJobTimeOutTag, PD_FIELD(jobTimeout), {{30, 30}}, {{30, 0, 0}, {30, 100, 100}, {30, 101, 30}}},
        {65600, CreateVirtualMemTag, PD_FIELD(freeVm), {{2048 * 1024, 2048}, {1500, 1}},
         {{7, 32000, 32768000}, {7, 32001, 32001}, {7, 32768000, 32768000}, {7, 32768001, 7}, {7, 40000000, 7}, {7, -1, 7}}},
        // Without a PPD that has the memory feature, only the value itself is stored.
        {259, CreateInstalledMemTag, PD_FIELD(installedMemory), {{4096, 4096}}, {{0, 8, 8}}},
    };
    for (const TSimpleCase& c : cases) {
        for (const TWrite& w : c.writes) {
            // Zeroed for each row, so that the tag follows from the field under test alone and
            // nothing is left from the row before.
            std::memset(&m_records, 0, sizeof(m_records));
            m_records.Set(c.field, w.stored);
            EXPECT_EQ(std::to_string(c.id) + ": 1=" + std::to_string(w.written), Written(c.create)) << w.stored;
        }
        for (const TApply& a : c.applies) {
            // Filled with 0x11 and not with zeros, so that a stray write of zero into another
            // field shows in the comparison too.
            std::memset(&m_records, 0x11, sizeof(m_records));
            m_records.Set(c.field, a.from);
            // Copied after the starting value is set and before the block is applied; from here on
            // only the named field may differ.
            TRecords expected = m_records;
            expected.Set(c.field, a.after);
            Apply(Tag(c.id, Value(1, a.value)));
            EXPECT_EQ("", Diff(expected, m_records)) << c.id << " from " << a.from << " given " << a.value;
        }
    }
}

// Settings of several children or several fields: the children written
// from the records, and what a tag changes in them.
struct TMultiWrite
{
    // The setup functions are plain pointers, so the lambdas in the tables cannot capture anything
    // and get the records as their argument.
    Creator create;
    void (*setup)(TRecords&);
    // The whole text that Written returns, so the order of the children and an extra child count
    // as well.
    const char* written;
};
struct TMultiApply
{
    const char* label;
    Bytes tag;
    void (*setup)(TRecords&);
    // Works on a copy of the prepared records and states only what the tag should alter. What it
    // does not mention has to stay as setup left it.
    void (*change)(TRecords&);
};

// The 600 dpi screen is put in slot 2, with the slots before it empty, so a creator or parser that
// took the first slot instead of looking for the resolution in dmPrintQuality would fail.
void SetScreen(TRecords& r)
{
    r.devMode.dm.dmPrintQuality = 600;
    r.devMode.htScreens[2] = HTSCREEN{600, 600, 85, 45};
}

TEST_F(DocumentTags, ASettingOfSeveralChildrenIsWrittenAndApplied)
{
    // Children are not numbered after bits or stored values. With charSetEnable 0x85, bits 0, 2
    // and 7 are set and children 1, 3 and 6 come out as 1: child 6 follows bit 7, not bit 5. For
    // the colour intent the stored 1 is written as 2, 3 stays 3, and an unknown 9 becomes 1.
    const TMultiWrite writes[] = {
        {CreateOrientationTag, [](TRecords& r) { r.devMode.dm.dmOrientation = 2; r.devMode.optionFlags = PSDM_ROTATE180; },
         "11: 1=2 3=1 4=2"},
        {CreateOrientationTag, [](TRecords& r) { r.devMode.dm.dmOrientation = 1; r.devMode.optionFlags = PSDM_MIRROR; },
         "11: 1=1 3=2 4=1"},
        {CreateNupTag,
         [](TRecords& r) {
             // An index, not a count: 7 is written as 16 pages, 4 in the next row as 6, and 8
             // comes out as 1 page.
             r.devMode.pagesPerSheet = 7;
             r.devMode.nupBorder = 1;
             // Order 3 is written as 12 and order 0 as 11. The way back is not the mirror of it,
             // since 12 is applied as order 1.
             r.devMode.nupOrder = 3;
             r.devMode.nupPreviewOne = 1;
         },
         "19: 1=16 2=1 3=12 4=2 5=1"},
        {CreateNupTag, [](TRecords& r) { r.devMode.pagesPerSheet = 4; r.devMode.nupByPrinter = 1; }, "19: 1=6 2=2 3=11 4=1 5=2"},
        {CreateNupTag, [](TRecords& r) { r.devMode.pagesPerSheet = 8; }, "19: 1=1 2=2 3=11 4=2 5=2"},
        {CreateHalftoneTag, [](TRecords& r) { SetScreen(r); r.devMode.optionFlags = PSDM_HT_CUSTOM; }, "65568: 1=31 2=850 3=450"},
        {CreateHalftoneTag, [](TRecords& r) { r.devMode.dm.dmPrintQuality = 300; r.devMode.optionFlags = ~PSDM_HT_CUSTOM; },
         "65568: 1=0 2=600 3=450"},
        {CreateHalftoneTag,
         [](TRecords& r) {
             r.devMode.dm.dmPrintQuality = 600;
             // Children 2 and 3 come from the slot whose resolution equals dmPrintQuality, here
             // slot 1, in tenths: 85 and 45 give 850 and 450. The filled slots follow as nested
             // 65536 tags in slot order, with their numbers unscaled, and the empty ones are left
             // out.
             r.devMode.htScreens[0] = HTSCREEN{300, 300, 70, 15};
             r.devMode.htScreens[1] = HTSCREEN{600, 600, 85, 45};
         },
         "65568: 1=0 2=850 3=450 65536=(1=300 2=300 3=70 4=15) 65536=(1=600 2=600 3=85 4=45)"},
        {CreateImageSmoothingTag, [](TRecords& r) { r.devMode.optionFlags = PSDM_SMOOTH_IMAGE; }, "183: 1=1"},
        {CreateImageSmoothingTag, [](TRecords&) {}, "183: 1=2"},
        {CreateCharSetsTag, [](TRecords& r) { r.devMode.charSetEnable = 0x85; }, "448: 1=1 2=2 3=1 4=2 5=2 6=1"},
        {CreateCharSetsTag, [](TRecords& r) { r.devMode.charSetEnable = 0x7A; }, "448: 1=2 2=1 3=2 4=1 5=1 6=2"},
        {CreateBiDiUpdateTag, [](TRecords& r) { r.printerData.flags = PD_AUTO_BIDI_UPDATE; }, "128: 1=13 2=1"},
        {CreateBiDiUpdateTag, [](TRecords&) {}, "128: 1=13 2=2"},
        {CreateCommonColorMatchingTag,
         [](TRecords& r) { r.devMode.dm.dmICMMethod = 1; r.devMode.icmRestore = 4; r.devMode.dm.dmICMIntent = 3; },
         "353: 1=2 2=2 3=3"},
        {CreateCommonColorMatchingTag,
         [](TRecords& r) { r.devMode.dm.dmICMMethod = 2; r.devMode.icmRestore = 2; r.devMode.dm.dmICMIntent = 1; },
         "353: 1=1 2=1 3=2"},
        {CreateCommonColorMatchingTag,
         [](TRecords& r) { r.devMode.dm.dmICMMethod = 4; r.devMode.icmRestore = 7; r.devMode.dm.dmICMIntent = 9; },
         "353: 1=1 2=1 3=1"},
        {CreateMorePQAdjTag,
         [](TRecords& r) { r.devMode.saturation = 10; r.devMode.brightness = DWORD(-20); r.devMode.contrast = 30; },
         "480: 1=10 2=-20 3=30"},
        {CreateUseColorTag, [](TRecords& r) { r.devMode.printColor = 3; }, "352: 1=1"},
        {CreateUseColorTag, [](TRecords& r) { r.devMode.dm.dmColor = DMCOLOR_COLOR; }, "352: 1=2"},
        {CreateUseFontSubTableTag, [](TRecords& r) { r.devMode.optionFlags = PSDM_FONT_SUBSTITUTION; }, "419: 1=1"},
        {CreateUseFontSubTableTag, [](TRecords& r) { r.devMode.dm.dmTTOption = DMTT_SUBDEV; }, "419: 1=2"},
    };
    for (const TMultiWrite& w : writes) {
        std::memset(&m_records, 0, sizeof(m_records));
        w.setup(m_records);
        EXPECT_EQ(w.written, Written(w.create));
    }

    // As a setup it leaves the records zero; as a change it demands that the tag alters nothing.
    auto none = [](TRecords&) {};
    // In the matching rows icmRestore keeps the method to use while matching is on, and child 2
    // sets it: 1 stores 2, and 2 stores 4. Child 1 then decides what dmICMMethod gets: 1 copies
    // icmRestore into it, 2 sets it to 1. So "matching on" ends with 4 in both fields, "matching
    // off" with method 1 and restore 2, even though its child 2 comes first, and without child 1
    // the method stays 4.
    const TMultiApply applies[] = {
        {"orientation", Tag(11, Cat({Value(1, 2), Value(2, 1), Value(3, 1), Value(4, 2)})),
         [](TRecords& r) { r.devMode.dm.dmOrientation = 1; r.devMode.optionFlags = PSDM_MIRROR; },
         [](TRecords& r) { r.devMode.dm.dmOrientation = 2; r.devMode.optionFlags = PSDM_ROTATE180; }},
        {"orientation out of range", Tag(11, Cat({Value(1, 3), Value(3, 0), Value(4, 7)})), none, none},
        {"nup of 16", Tag(19, Cat({Value(1, 16), Value(2, 1), Value(3, 12), Value(4, 1), Value(5, 2)})),
         [](TRecords& r) { r.devMode.nupPreviewOne = 1; },
         [](TRecords& r) {
             // The page count is looked up and its index stored: 16 gives 7, and 1 gives 0 in a
             // later row. A count without an index, such as 5, leaves the old one.
             r.devMode.pagesPerSheet = 7;
             r.devMode.nupBorder = 1;
             r.devMode.nupOrder = 1;
             r.devMode.nupByPrinter = 1;
             // Set by the setup, so that child 5 with the value 2 has something to clear.
             r.devMode.nupPreviewOne = 0;
         }},
        {"nup of 5", Tag(19, Cat({Value(1, 5), Value(2, 3), Value(3, 13), Value(4, 0)})),
         [](TRecords& r) { r.devMode.pagesPerSheet = 3; }, none},
        {"nup of 1", Tag(19, Cat({Value(1, 1), Value(3, 11)})),
         [](TRecords& r) { r.devMode.pagesPerSheet = 3; r.devMode.nupOrder = 1; },
         [](TRecords& r) { r.devMode.pagesPerSheet = 0; r.devMode.nupOrder = 0; }},
        {"halftone", Tag(65568, Cat({Value(1, 31), Value(2, 1200), Value(3, 900)})), SetScreen,
         [](TRecords& r) {
             // Child 1 with 31 sets the custom bit and 0 clears it; 5, tried further down, does
             // neither.
             r.devMode.optionFlags = PSDM_HT_CUSTOM;
             // Tenths on the way in as well: 1200 becomes 120 and 900 becomes 90. They go to slot
             // 2, the one that matches the print quality of 600.
             r.devMode.htScreens[2].frequency = 120;
             r.devMode.htScreens[2].angle = 90;
         }},
        {"halftone at its limits", Tag(65568, Cat({Value(1, 0), Value(2, 3000), Value(3, 0)})),
         [](TRecords& r) { SetScreen(r); r.devMode.optionFlags = kAll; },
         [](TRecords& r) {
             r.devMode.optionFlags = ~PSDM_HT_CUSTOM;
             // 3000 and 0 are limits that are still accepted; 3001 and 9 for the frequency, and
             // 3601 and -1 for the angle, are refused in a later row.
             r.devMode.htScreens[2].frequency = 300;
             r.devMode.htScreens[2].angle = 0;
         }},
        {"halftone screens",
         Tag(65568, Cat({Tag(65536, Cat({Value(1, 600), Value(2, 600), Value(3, 100), Value(4, 30)})),
                         Tag(65536, Cat({Value(1, 300), Value(2, 300), Value(3, 70), Value(4, 15)}))})),
         [](TRecords& r) { SetScreen(r); r.devMode.htScreens[3] = HTSCREEN{300, 300, 1, 2}; },
         [](TRecords& r) {
             // A nested screen finds its slot by its resolution, not by its position: the first
             // goes to slot 2 and the second to slot 3. Its frequency and angle are stored as
             // given, without the division by ten that children 2 and 3 get.
             r.devMode.htScreens[2] = HTSCREEN{600, 600, 100, 30};
             r.devMode.htScreens[3] = HTSCREEN{300, 300, 70, 15};
         }},
        {"halftone out of range",
         Tag(65568, Cat({Value(1, 5), Value(2, 9), Value(2, 3001), Value(3, 3601), Value(3, -1)})), SetScreen, none},
        {"smoothing 0", Tag(183, Value(1, 0)), [](TRecords& r) { r.devMode.optionFlags = kAll; },
         [](TRecords& r) { r.devMode.optionFlags = ~PSDM_SMOOTH_IMAGE; }},
        {"smoothing 1", Tag(183, Value(1, 1)), none, [](TRecords& r) { r.devMode.optionFlags = PSDM_SMOOTH_IMAGE; }},
        {"smoothing 3", Tag(183, Value(1, 3)), none, none},
        {"character sets", Tag(448, Cat({Value(1, 2), Value(6, 1), Value(3, 3), Value(7, 1)})),
         [](TRecords& r) { r.devMode.charSetEnable = 0x05; }, [](TRecords& r) { r.devMode.charSetEnable = 0x84; }},
        {"bidi update", Tag(128, Cat({Value(1, 1), Value(2, 1)})), none,
         [](TRecords& r) { r.printerData.flags = PD_AUTO_BIDI_UPDATE; }},
        {"matching on", Tag(353, Cat({Value(1, 1), Value(2, 2), Value(3, 2)})),
         [](TRecords& r) { r.devMode.dm.dmICMMethod = 1; r.devMode.icmRestore = 2; r.devMode.dm.dmICMIntent = 3; },
         [](TRecords& r) { r.devMode.dm.dmICMMethod = 4; r.devMode.icmRestore = 4; r.devMode.dm.dmICMIntent = 1; }},
        {"matching off", Tag(353, Cat({Value(2, 1), Value(1, 2), Value(3, 3)})),
         [](TRecords& r) { r.devMode.dm.dmICMMethod = 4; r.devMode.icmRestore = 4; },
         [](TRecords& r) { r.devMode.dm.dmICMMethod = 1; r.devMode.icmRestore = 2; r.devMode.dm.dmICMIntent = 3; }},
        {"matching on with the method kept", Tag(353, Value(1, 1)),
         [](TRecords& r) { r.devMode.dm.dmICMMethod = 1; r.devMode.icmRestore = 2; },
         [](TRecords& r) { r.devMode.dm.dmICMMethod = 2; }},
        {"matching without child 1", Tag(353, Cat({Value(2, 1), Value(3, 1)})),
         [](TRecords& r) { r.devMode.dm.dmICMMethod = 4; r.devMode.icmRestore = 4; },
         [](TRecords& r) { r.devMode.icmRestore = 2; r.devMode.dm.dmICMIntent = 2; }},
        {"matching out of range", Tag(353, Cat({Value(1, 3), Value(2, 4), Value(3, 4)})), none, none},
        {"quality adjustments", Tag(480, Cat({Value(1, -100), Value(2, 101), Value(3, 100), Value(4, 5)})), none,
         [](TRecords& r) { r.devMode.saturation = DWORD(-100); r.devMode.contrast = 100; }},
        {"colour", Tag(352, Value(1, 1)), none,
         [](TRecords& r) { r.devMode.printColor = 1; r.devMode.dm.dmColor = DMCOLOR_COLOR; }},
        {"no colour", Tag(352, Value(1, 2)), [](TRecords& r) { r.devMode.printColor = 1; },
         [](TRecords& r) { r.devMode.printColor = 0; r.devMode.dm.dmColor = DMCOLOR_MONOCHROME; }},
        {"colour 3", Tag(352, Value(1, 3)), none, none},
        {"substitution table", Tag(419, Value(1, 1)), none,
         [](TRecords& r) { r.devMode.optionFlags = PSDM_FONT_SUBSTITUTION; r.devMode.dm.dmTTOption = DMTT_SUBDEV; }},
        {"no substitution table", Tag(419, Value(1, 2)), [](TRecords& r) { r.devMode.optionFlags = kAll; },
         [](TRecords& r) { r.devMode.optionFlags = ~PSDM_FONT_SUBSTITUTION; r.devMode.dm.dmTTOption = 2; }},
        {"a child without data", Tag(18, Tag(1, {})), none, none},
        {"a child of two bytes", Tag(18, Tag(1, {5, 0})), none, none},
    };
    for (const TMultiApply& a : applies) {
        std::memset(&m_records, 0, sizeof(m_records));
        a.setup(m_records);
        // The copy has to come before Apply, or it would already hold what the tag did and the
        // comparison could not fail.
        TRecords expected = m_records;
        a.change(expected);
        Apply(a.tag);
        EXPECT_EQ("", Diff(expected, m_records)) << a.label;
    }
}

// The document settings in their order, the selections of the simple texts
// and overlays in their places when their groups write them.
TEST_F(DocumentTags, TheDocumentSettingsAreWrittenInTheirOrder)
{
    std::vector<DWORD> order = {18, 17, 11, 19, 20, 10, 65, 64, 65568, 81, 70, 66, 68, 183, 448,
                                69, 72, 73, 65600, 352, 80, 128, 289, 65538, 416, 418, 419, 65604, 75, 464,
                                465, 466, 467, 496, 480, 481, 482, 483, 8, 423, 31, 353, 130, 131};
    std::vector<DWORD> written;
    for (const TNode& tag : Nodes(Build([](CFGDATACREATECNTRL* config) { CreateNonPPDSetting(config, DRVCFG_ADD_AND_CLOSE); })))
        written.push_back(tag.id);
    // These two may be missing from the data. One that is missing is struck from the expected
    // list, and one that was written must stand exactly in its place.
    for (DWORD selection : {289u, 65538u})
        if (std::find(written.begin(), written.end(), selection) == written.end())
            order.erase(std::find(order.begin(), order.end(), selection));
    EXPECT_EQ(order, written);
}

struct TOutputWrite
{
    // The option flags before writing; the expected text shows which of their bits decides child 1
    // and which child 2.
    DWORD flags;
    const char* written;
};
struct TOutputApply
{
    const char* label;
    Bytes children;
    // What the low ten bits of the option flags must be afterwards. The higher bits are checked
    // against their old state by the loop.
    DWORD flags;
};

TEST_F(DocumentTags, TheOutputDestinationCarriesItsNamesButNoNumber)
{
    // Child 1 is 2 when bit 2 is set, except together with bit 3, where it is 1 and child 2 is 3.
    // Bits 6 and 7 cross over and are written as 7 and 6. Bit 9 is no destination, so with bit 2
    // it gives only the held state and child 2 stays 1.
    const TOutputWrite writes[] = {
        {0, "20: 1=1 2=1"},          {1u << 0 | 1u << 2, "20: 1=2 2=2"}, {1u << 1, "20: 1=1 2=3"},
        {1u << 2 | 1u << 3, "20: 1=1 2=3"}, {1u << 4, "20: 1=1 2=4"},  {1u << 5, "20: 1=1 2=5"},
        {1u << 6, "20: 1=1 2=7"},    {1u << 7, "20: 1=1 2=6"},         {1u << 8, "20: 1=1 2=8"},
        {1u << 9 | 1u << 2, "20: 1=2 2=1"},
    };
    for (const TOutputWrite& w : writes) {
        std::memset(&m_records, 0, sizeof(m_records));
        m_records.devMode.optionFlags = w.flags;
        EXPECT_EQ(w.written, Written(CreateOutputToTag)) << w.flags;
    }
    // The names, the hold name first; the number stays out of the data.
    std::memset(&m_records, 0, sizeof(m_records));
    // 26 bytes are the 12 characters and their terminator at two bytes each. The user name below
    // is copied without one and relies on the record having been cleared.
    std::memcpy(m_records.devMode.outputTo, u"C:\\out\\a.prn", 26);
    std::memcpy(m_records.devMode.holdUserName, u"alice", 10);
    std::memcpy(m_records.devMode.holdPin, "1234", 4);
    EXPECT_EQ("20: 1=1 2=1 4='alice' 3='C:\\out\\a.prn'", Written(CreateOutputToTag));
    // Names that fill their fields to the end are written whole, and no further.
    std::memset(&m_records, 'w', sizeof(m_records));
    // The rest of the record holds the letter w, so a name read beyond the end of its field would
    // bring foreign characters into the text.
    for (WCHAR& c : m_records.devMode.outputTo)
        c = u'o';
    for (WCHAR& c : m_records.devMode.holdUserName)
        c = u'h';
    // The fill has set bits here too, and they would change children 1 and 2.
    m_records.devMode.optionFlags = 0;
    EXPECT_EQ("20: 1=1 2=1 4='" + std::string(25, 'h') + "' 3='" + std::string(40, 'o') + "'",
              Written(CreateOutputToTag));

    // 30 characters fit the file name field of 40, 45 do not, and 30 are too many for the user
    // name field of 25. A name that is too long is cut to leave room for the terminator: 45
    // becomes 39, and 30 becomes 24.
    const std::string name30(30, 'n'), name45(45, 'n'), user30(30, 'u');
    // Kind 3 depends on child 1: with 1 it sets bits 1, 2 and 3, with 2 only bits 1 and 2, and
    // without child 1 nothing. Kind 2 sets bit 2 even where child 1 is 1. Kinds 6 and 7 cross over
    // to bits 7 and 6, as in writing.
    const TOutputApply applies[] = {
        {"no children", {}, 0},
        {"held", Value(1, 2), 1u << 2},
        {"kind 2", Cat({Value(1, 1), Value(2, 2)}), 1u << 0 | 1u << 2},
        {"kind 3", Cat({Value(1, 1), Value(2, 3)}), 1u << 1 | 1u << 2 | 1u << 3},
        {"kind 3 held", Cat({Value(1, 2), Value(2, 3)}), 1u << 1 | 1u << 2},
        {"kind 3 alone", Value(2, 3), 0},
        {"kind 4", Value(2, 4), 1u << 4},
        {"kind 5", Value(2, 5), 1u << 5},
        {"kind 6", Value(2, 6), 1u << 7},
        {"kind 7", Value(2, 7), 1u << 6},
        {"kind 8", Value(2, 8), 1u << 8},
        {"kind 9", Value(2, 9), 0},
    };
    for (const TOutputApply& a : applies) {
        std::memset(&m_records, 0, sizeof(m_records));
        // Starts with all bits set, so the row also proves that the tag clears the ten destination
        // bits first, even when it has no children.
        m_records.devMode.optionFlags = kAll;
        TRecords expected = m_records;
        // Bits 10 and up must survive. For "held" that is 0xFFFFFC00 with bit 2 added, 0xFFFFFC04.
        expected.devMode.optionFlags = ~0x3FFu | a.flags;
        Apply(Tag(20, a.children));
        EXPECT_EQ("", Diff(expected, m_records)) << a.label;
    }

    // Each name up to its own field; a number given is not applied.
    std::memset(&m_records, 0, sizeof(m_records));
    TRecords expected = m_records;
    for (size_t i = 0; i < 30; ++i)
        expected.devMode.outputTo[i] = u'n';
    // 24 characters and a zero that the cleared record already has.
    for (size_t i = 0; i < 24; ++i)
        expected.devMode.holdUserName[i] = u'u';
    Apply(Tag(20, Cat({Text(3, name30, 65001), Text(4, user30, 65001), Text(5, "9876", 65001)})));
    EXPECT_EQ("", Diff(expected, m_records));
    // The longer name replaces the first one up to 39 characters. The user name is still expected,
    // since this tag has no child 4 and must leave it alone.
    for (size_t i = 0; i < 39; ++i)
        expected.devMode.outputTo[i] = u'n';
    Apply(Tag(20, Text(3, name45)));
    EXPECT_EQ("", Diff(expected, m_records));
    // A block built afterwards has no number either.
    const Bytes block = Block(DRVCFG_DOCUMENT);
    EXPECT_EQ(block.end(), std::search(block.begin(), block.end(), std::begin("9876"), std::end("9876") - 1));

    // The destination bits cleared by the output tag, the duplicates bit
    // set again by the tag written after it.
    m_records.devMode.optionFlags = 0x3FF;
    // The order matters: tag 20 clears bits 0 to 9, and bit 9 belongs to tag 467. From 0x3FF the
    // first tag leaves 0 and the second 0x200. Applied the other way round the duplicates bit
    // would be lost, so the document settings must be written with 20 before 467.
    Apply(Cat({Tag(20, {}), Tag(467, Value(1, 1))}));
    EXPECT_EQ(1u << 9, m_records.devMode.optionFlags);
}

// A PIN in the document settings stays out of the block; applying it back
// leaves the receiving PIN as it was.
TEST_F(DocumentTags, ABlockRoundTripKeepsTheSettingsButNotTheNumber)
{
    std::memset(&m_records, 0, sizeof(m_records));
    PSDEVMODE& dm = m_records.devMode;
    dm.dm.dmCopies = 3;
    dm.dm.dmScale = 90;
    dm.dm.dmOrientation = 2;
    // Bits 1 and 2 together are kind 3 in its held form, one of the combinations that come back
    // unchanged, so the flags can be compared as a whole below.
    dm.optionFlags = 1u << 1 | 1u << 2 | PSDM_TBCP | PSDM_ERROR_HANDLER | PSDM_KEEP_DUPLICATES;
    dm.downloadFormat = 4;
    dm.pagesPerSheet = 5;
    dm.printColor = 1;
    dm.dm.dmColor = DMCOLOR_COLOR;
    std::memcpy(dm.outputTo, u"C:\\a", 8);
    std::memcpy(dm.holdUserName, u"bob", 6);
    std::memcpy(dm.holdPin, "1234", 4);
    // A whole number of kilobytes, so the division on writing loses nothing: 4096 is written, and
    // being below 32000 it is multiplied by 1024 again.
    m_records.printerData.freeVm = 4096 * 1024;
    m_records.printerData.jobTimeout = 40;
    // Kept before the records are cleared for the receiving side, which uses the same m_records.
    const TRecords source = m_records;
    const Bytes block = Block(DRVCFG_DEFAULT_TYPE);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(block.end(), std::search(block.begin(), block.end(), std::begin("1234"), std::end("1234") - 1));

    // The receiver starts empty, so what agrees with the source afterwards has come through the
    // block.
    std::memset(&m_records, 0, sizeof(m_records));
    m_records.devMode.dm.dmPrintQuality = 1;
    const std::vector<TNode> root = Nodes(block);
    ASSERT_EQ(1u, root.size());
    // Apply puts its own root around what it gets, so it is handed the content of the block's root
    // and not the block itself.
    Apply(root[0].data);
    const PSDEVMODE& got = m_records.devMode;
    EXPECT_EQ(3, got.dm.dmCopies);
    EXPECT_EQ(90, got.dm.dmScale);
    EXPECT_EQ(2, got.dm.dmOrientation);
    EXPECT_EQ(source.devMode.optionFlags, got.optionFlags);
    EXPECT_EQ(4u, got.downloadFormat);
    EXPECT_EQ(5, got.pagesPerSheet);
    EXPECT_EQ(0, std::memcmp(source.devMode.outputTo, got.outputTo, sizeof(got.outputTo)));
    EXPECT_EQ(0, std::memcmp(source.devMode.holdUserName, got.holdUserName, sizeof(got.holdUserName)));
    EXPECT_EQ(std::string(6, '\0'), std::string(got.holdPin, 6));
    EXPECT_EQ(4096u * 1024, m_records.printerData.freeVm);
    EXPECT_EQ(40u, m_records.printerData.jobTimeout);
}

// The summary switch lives in the user's key, the status window in printer data.
TEST_F(DocumentTags, TheSummaryAndStatusSwitchesAreStoredOutsideTheRecords)
{
    // Read before the loop stores anything: a switch that has not been stored is written as 2,
    // off.
    EXPECT_EQ("130: 1=2", Written(CreateSummaryDlgTag));
    EXPECT_EQ("131: 1=2", Written(CreateStatusWindowTag));
    struct TStoreCase
    {
        DWORD id;
        LONG value;
        // The raw bytes expected in the store: four for the summary switch, one for the status
        // window.
        Bytes stored;
        const char* written;
    };
    // Only 2 turns these switches off. The values 3 and 0 store 1, unlike the on/off bits of the
    // DEVMODE, which ignore such values.
    const TStoreCase cases[] = {
        {130, 1, {1, 0, 0, 0}, "130: 1=1"}, {130, 3, {1, 0, 0, 0}, "130: 1=1"}, {130, 2, {0, 0, 0, 0}, "130: 1=2"},
        {131, 1, {1}, "131: 1=1"},          {131, 0, {1}, "131: 1=1"},          {131, 2, {0}, "131: 1=2"},
    };
    const TRecords before = m_records;
    for (const TStoreCase& c : cases) {
        Apply(Tag(c.id, Value(1, c.value)));
        EXPECT_EQ("", Diff(before, m_records));
        // Longer than either value, so that one stored with too many bytes is seen in full.
        BYTE stored[8] = {};
        DWORD type = 0, size = sizeof(stored);
        if (c.id == 130) {
            HKEY key = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kOwnKey, 0, KEY_READ, &key));
            EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"EnableSummary", nullptr, &type, stored, &size));
            RegCloseKey(key);
        } else {
            DWORD needed = 0;
            EXPECT_EQ(DWORD(ERROR_SUCCESS), GetPrinterDataW(m_printer, u"SWEnable", &type, stored, sizeof(stored), &needed));
            // Both ways of reading end with the stored length in size, so one comparison serves
            // the two stores.
            size = needed;
        }
        EXPECT_EQ(DWORD(REG_BINARY), type) << c.id;
        EXPECT_EQ(c.stored, Bytes(stored, stored + size)) << c.id << " " << c.value;
        // Runs the creator after the store has changed while the records are still the same, which
        // shows that it reads the switch from the store.
        EXPECT_EQ(c.written, Written(c.id == 130 ? CreateSummaryDlgTag : CreateStatusWindowTag));
    }
}

// A small PPD of this driver's with the memory options and the image
// smoothing feature, a second printer's data file, the PPD cache set up and
// freed around the case.
const char kMemoryPpd[] = R"PPD(*PPD-Adobe: "4.3"
*NickName: "Hallvik Memory"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*JCLOpenUI *JCLKWImageSmoothing/Image Smoothing: PickOne
*DefaultJCLKWImageSmoothing: PrtSet
*JCLKWImageSmoothing PrtSet/Printer Setting: ""
*JCLKWImageSmoothing True/On: "@PJL SET SMOOTHING=ON<0A>"
*JCLKWImageSmoothing False/Off: "@PJL SET SMOOTHING=OFF<0A>"
*JCLCloseUI: *JCLKWImageSmoothing
*OpenGroup: InstallableOptions
*OpenUI *VMOption/Memory: PickOne
*DefaultVMOption: 16MB
*VMOption 16MB/16 MB: "2000000"
*VMOption 32MB/32 MB: "6000000"
*VMOption 64MB/64 MB: "12000000"
*CloseUI: *VMOption
*CloseGroup: InstallableOptions
)PPD";

// Adds a second printer whose driver has a PPD with the two features, and keeps their indexes. Its
// helpers work on m_devMode and m_printerData with that printer, not with the one of the base
// class.
class DocumentTagsPpd : public DriverPrinterTest
{
protected:
    void SetUp() override
    {
        DriverPrinterTest::SetUp();
        InitPpdCache(nullptr);
        // Noted at once: when a later ASSERT ends SetUp, TearDown still runs and has to know that
        // there is a cache to free.
        m_cacheMade = true;
        char folder[MAX_PATH] = {};
        DWORD needed = 0;
        ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, "Windows NT x86", 1, reinterpret_cast<LPBYTE>(folder),
                                               sizeof(folder), &needed));
        // Written before the printer is added and the PPD loaded. The stream is a temporary, so
        // the file is complete and closed at the end of this statement.
        std::ofstream(QvHostPath((std::string(folder) + "\\3\\KQDRVPM.PPD").c_str()), std::ios::binary) << kMemoryPpd;
        std::string error;
        // The driver has to be registered under this name, with the PPD as its data file, before a
        // printer can be added for it.
        ASSERT_TRUE(QvRegImport("Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\"
                                "Windows NT x86\\Drivers\\Version-3\\Hallvik Memory]\n"
                                "\"Driver\"=\"KQDRVUI.DLL\"\n\"Configuration File\"=\"KQDRVUI.DLL\"\n"
                                "\"Data File\"=\"KQDRVPM.PPD\"\n",
                                &error))
            << error;
        m_memoryPrinter = AddDriverPrinter("Hallvik M", "Hallvik Memory");
        ASSERT_NE(nullptr, m_memoryPrinter);
        PPDOBJ* ppd = LoadPpdFile(m_memoryPrinter, TRUE);
        ASSERT_NE(nullptr, ppd);
        const UIGROUP* vm = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, "VMOption");
        const UIGROUP* smoothing = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, "JCLKWImageSmoothing");
        // The smoothing feature must not be a printer feature: the cases look for its selection in
        // the DEVMODE, while that of the memory option is in the printer data.
        const bool found = vm && smoothing && !smoothing->printerFeature;
        // The indexes are copied out while the PPD is loaded, because vm and smoothing point into
        // it.
        m_vmIndex = vm ? vm->classIndex : 0;
        m_smoothingIndex = smoothing ? smoothing->classIndex : 0;
        UnloadPpdFile(ppd);
        // Checked after the unloading, so that a missing feature does not leave the PPD loaded.
        ASSERT_TRUE(found);
        std::memset(&m_devMode, 0, sizeof(m_devMode));
        std::memset(&m_printerData, 0, sizeof(m_printerData));
    }
    void TearDown() override
    {
        if (m_cacheMade)
            FreePpdCache();
        DriverPrinterTest::TearDown();
    }
    // Sends one tag through the dispatch for the memory printer. The return value is not checked
    // here; the cases look at the records.
    void Apply(const Bytes& tag)
    {
        const Bytes block = Tag(DRVCFG_ROOT_ID, tag);
        CFGDATAPARSECNTRL* config = InitParseCfgDataCntrl(m_memoryPrinter, &m_devMode, &m_printerData,
                                                          block.data(), (DWORD)block.size());
        ASSERT_NE(nullptr, config);
        RestoreDrvCfgDataBlockToCurSet(config);
        FreeParseCfgDataCntrl(config);
    }
    // The children of the smoothing tag written for the memory printer, or "none" when there is
    // not exactly one tag.
    std::string Smoothing()
    {
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_memoryPrinter, &m_devMode, &m_printerData);
        TagCreate_Create(config->create, DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP);
        CreateImageSmoothingTag(config, DRVCFG_ADD_AND_CLOSE);
        const BYTE* root = TagCreate_GetMemPointer(config->create);
        const std::vector<TNode> tags = Nodes(Bytes(root + 8, root + TagCreate_GetSize(config->create)));
        FreeCreateCfgDataCntrl(config);
        return tags.size() == 1 ? Children(tags[0].data) : "none";
    }

    HANDLE m_memoryPrinter = nullptr;
    bool m_cacheMade = false;
    // Index of the memory option's place in m_printerData.features.
    WORD m_vmIndex = 0;
    // Index of the smoothing feature's place in m_devMode.features.
    WORD m_smoothingIndex = 0;
    PSDEVMODE m_devMode;
    PRINTERDATA m_printerData;
};

// The largest memory option the installed memory reaches, by the number its
// keyword starts with, and that option's virtual memory.
TEST_F(DocumentTagsPpd, InstalledMemorySelectsTheMemoryOption)
{
    struct TMemoryCase
    {
        LONG installed;
        BYTE option;
        DWORD freeVm;
    };
    // The options start with 16, 32 and 64. 31 does not reach 32 and stays with option 0, 48 gives
    // option 1 and 1000 the last one. 8 is below them all and still selects option 0.
    const TMemoryCase cases[] = {{8, 0, 2000000}, {16, 0, 2000000}, {31, 0, 2000000}, {32, 1, 6000000},
                                 {48, 1, 6000000}, {64, 2, 12000000}, {1000, 2, 12000000}};
    for (const TMemoryCase& c : cases) {
        // 9 is not the index of an option, so a selection of 0 has to be written and cannot be
        // left over.
        m_printerData.features[m_vmIndex] = 9;
        Apply(Tag(259, Value(1, c.installed)));
        EXPECT_EQ(DWORD(c.installed), m_printerData.installedMemory);
        EXPECT_EQ(c.option, m_printerData.features[m_vmIndex]) << c.installed;
        EXPECT_EQ(c.freeVm, m_printerData.freeVm) << c.installed;
    }
}

// The PPD's own smoothing option wins over the DEVMODE's bit when written,
// and is selected with it when applied.
TEST_F(DocumentTagsPpd, ImageSmoothingFollowsThePpdFeature)
{
    BYTE& selection = m_devMode.features[m_smoothingIndex];
    struct TWriteCase
    {
        BYTE selection;
        DWORD flags;
        const char* written;
    };
    // Selections 0, 1 and 2 are written as 0, 1 and 2, whatever the flag says. Only where the
    // selection names no option does the flag decide: PPD_NO_OPTION with the bit set gives 1, and
    // 7, beyond the three options, with the bit clear gives 2.
    for (const TWriteCase& c : {TWriteCase{1, 0, "1=1"}, TWriteCase{2, PSDM_SMOOTH_IMAGE, "1=2"},
                                TWriteCase{0, PSDM_SMOOTH_IMAGE, "1=0"}, TWriteCase{PPD_NO_OPTION, PSDM_SMOOTH_IMAGE, "1=1"},
                                TWriteCase{7, 0, "1=2"}}) {
        selection = c.selection;
        m_devMode.optionFlags = c.flags;
        EXPECT_EQ(c.written, Smoothing()) << int(c.selection);
    }
    struct TApplyCase
    {
        LONG value;
        DWORD flags;
        BYTE selection;
    };
    m_devMode.optionFlags = 0;
    // The rows build on each other, as nothing is reset between them. 1 sets the bit and selects
    // option 1; 5 then leaves the bit set but moves the selection to 0; 2 clears the bit and
    // selects option 2; 0 goes back to option 0. In another order the expected flags would be
    // different.
    for (const TApplyCase& c : {TApplyCase{1, PSDM_SMOOTH_IMAGE, 1}, TApplyCase{5, PSDM_SMOOTH_IMAGE, 0},
                                TApplyCase{2, 0, 2}, TApplyCase{0, 0, 0}}) {
        Apply(Tag(183, Value(1, c.value)));
        EXPECT_EQ(c.flags, m_devMode.optionFlags) << c.value;
        EXPECT_EQ(c.selection, selection) << c.value;
    }
}

} // namespace
