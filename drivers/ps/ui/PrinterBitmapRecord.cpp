// The record is built in steps over the PPD: the input trays from the
// InputSlot options, the output bins from the output bin options, then the
// duplex unit and the cartridges from the installable options. An option's
// link data (its first two "Bitmap" digits, and the installable feature it
// names) says which part of the picture it stands for; an option without
// one is known by its keyword, some models only by their family code.
#include "PrinterBitmapRecord.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "BinaryPpd.h"
#include "PpdQuery.h"
#include "UiAccess.h"

namespace {

// Fields of word 0.
enum : int {
    FIFTH_TRAY_SHIFT = 0,
    FOURTH_TRAY_SHIFT = 2,
    THIRD_TRAY_SHIFT = 4,
    SECOND_TRAY_SHIFT = 6,
    FIRST_TRAY_SHIFT = 8,
    DUPLEX_SHIFT = 10,
    FEEDER_SHIFT = 11,
    ENVELOPE_SHIFT = 12,
};
// Fields of word 2, and the layout of the bin fields.
enum : int { FIRST_CARTRIDGE_SHIFT = 12, SECOND_CARTRIDGE_SHIFT = 13 };
enum : DWORD { BIN_FIELDS = 20, BIN_LIST_VALUES = 15, BIN_BITS = 3 };
// The word that holds the selections in display mode 0.
enum : int { SELECTION_WORD = 5 };
// Link kinds: the five trays, the manual feeder, the envelope feeder and
// the multi-purpose feeder, whose numbers are also their position codes.
enum : DWORD { LINK_FIRST_TRAY = 1, LINK_FIFTH_TRAY = 5, LINK_MANUAL = 6, LINK_ENVELOPE = 7, LINK_MULTIPURPOSE = 8 };
enum : DWORD { LINK_LAST_BIN = 15 };

void SetBits(DWORD& word, int shift, int width, DWORD value)
{
    const DWORD mask = ((1u << width) - 1) << shift;
    word = (word & ~mask) | ((value << shift) & mask);
}

DWORD Bits(DWORD word, int shift, int width)
{
    return (word >> shift) & ((1u << width) - 1);
}

bool Is(LPCSTR text, LPCSTR name)
{
    return text && strcasecmp(text, name) == 0;
}

bool IsFamily(const PPDOBJ* ppd, std::initializer_list<LPCSTR> families)
{
    const LPCSTR family = ppd->prtFamilyId;
    return family &&
           std::any_of(families.begin(), families.end(), [&](LPCSTR f) { return std::strcmp(family, f) == 0; });
}

// A feature with its selection in the UiData.
struct TSelected
{
    const UIGROUP* feature = nullptr;
    WORD index = 0;      // among all features, as the PPD's queries take it
    WORD option = PPD_NO_OPTION;

    explicit operator bool() const { return feature != nullptr; }
};

TSelected Selected(const UiData* uiData, const UIGROUP* feature)
{
    TSelected selected;
    if (!feature)
        return selected;
    selected.feature = feature;
    const PPDOBJ* ppd = uiData->ppd;
    selected.index = WORD(feature->printerFeature ? ppd->documentFeatures + feature->classIndex : feature->classIndex);
    if (feature->classIndex < FEATURE_SELECTIONS)
        selected.option = feature->printerFeature ? uiData->printerData.features[feature->classIndex]
                                                  : uiData->devMode.features[feature->classIndex];
    return selected;
}

// The feature of that keyword among the installable (printer) or the
// document features; none for no name.
TSelected Find(const UiData* uiData, LPCSTR name, bool installable)
{
    if (!name || !*name)
        return TSelected();
    const UIGROUP* feature = FindFeatureByKeyword(uiData, name);
    if (!feature || bool(feature->printerFeature) != installable)
        return TSelected();
    return Selected(uiData, feature);
}

// The printer feature at a position among the installable ones.
TSelected InstallableAt(const UiData* uiData, WORD position)
{
    const PPDOBJ* ppd = uiData->ppd;
    return Selected(uiData, (const UIGROUP*)LISTOBJ_FindIndexed((LISTOBJ*)ppd->features,
                                                                 ppd->documentFeatures + position));
}

const OPTIONHEAD* OptionOf(const TSelected& selected)
{
    if (!selected || selected.option == PPD_NO_OPTION)
        return nullptr;
    return (const OPTIONHEAD*)LISTOBJ_FindIndexed((LISTOBJ*)selected.feature->options, selected.option);
}

const EXTOPTION* ExtensionOf(const UIGROUP* feature, const OPTIONHEAD* option)
{
    if (!feature || !option)
        return nullptr;
    EXTOPTION** extension = UIOPTION_Extension(feature, const_cast<OPTIONHEAD*>(option));
    return extension ? *extension : nullptr;
}

// Link data is a kind and a value at least.
bool HasLink(const EXTOPTION* extension)
{
    return extension && extension->bitmap && extension->bitmapCount >= 2;
}

// Set to something other than its none option; a feature without a
// selection is set to nothing.
bool IsSet(const UiData* uiData, const TSelected& selected)
{
    return OptionOf(selected) && !FeatureSelectionNone(uiData->ppd, selected.index, selected.option);
}

// The low two bits of the selected keyword's first character when the
// keyword says "True" ("1True", "2True" for the kinds of a tray), else 0.
DWORD InstalledCode(const TSelected& selected)
{
    const OPTIONHEAD* option = OptionOf(selected);
    const char* name = option ? option->list.name : nullptr;
    if (!name || !std::strstr(name, "True"))
        return 0;
    return DWORD(BYTE(name[0])) & 3;
}

bool DuplexUnitInstalled(const UiData* uiData)
{
    return IsSet(uiData, Find(uiData, "Duplexer", true));
}

// The first number in a keyword ("Cartridge2"), 0 without one.
DWORD NumberIn(LPCSTR name)
{
    if (!name)
        return 0;
    while (*name && (*name < '0' || *name > '9'))
        ++name;
    DWORD number = 0;
    for (; *name >= '0' && *name <= '9' && number < 100000; ++name)
        number = number * 10 + DWORD(*name - '0');
    return number;
}

class CRecordBuilder
{
public:
    CRecordBuilder(const UiData* uiData, const TPtrBmpView& view, DWORD* record)
        : m_uiData(uiData), m_ppd(uiData->ppd), m_view(view), m_record(record)
    {
    }

    void InputStep();
    void OutputStep();
    void DuplexStep();
    void CartridgeStep();
    void Selections();

private:
    void ApplyTrayLink(DWORD kind, DWORD value, const TSelected& linked);
    void ApplyTrayKeyword(LPCSTR keyword);
    void SetFirstTray(DWORD value) { SetBits(m_record[0], FIRST_TRAY_SHIFT, 2, m_view.inputPosition == 1 ? value : 1); }
    void SetFeeder(DWORD value) { SetBits(m_record[0], FEEDER_SHIFT, 1, value); }
    // The installable feature under the cursor when it has that name: the
    // cursor moves on to the next one, but never past the last.
    TSelected TakeCursor(LPCSTR name);
    void SetBin(DWORD field, DWORD value);
    void ApplyOutputOption(const TSelected& selected);
    void OtherOutputOptions();

    const UiData* m_uiData;
    const PPDOBJ* m_ppd;
    TPtrBmpView m_view;
    DWORD* m_record;
    WORD m_cursor = 0;
    bool m_feeder = false;
};

TSelected CRecordBuilder::TakeCursor(LPCSTR name)
{
    TSelected cursor = InstallableAt(m_uiData, m_cursor);
    if (!cursor || !Is(cursor.feature->list.name, name))
        return TSelected();
    if (m_cursor + 1 < m_ppd->printerFeatures)
        ++m_cursor;
    return cursor;
}

void CRecordBuilder::ApplyTrayLink(DWORD kind, DWORD value, const TSelected& linked)
{
    DWORD& word = m_record[0];
    switch (kind) {
    case LINK_FIRST_TRAY:
        SetFirstTray(value);
        break;
    case 2:
    case 3:
    case 4:
    case LINK_FIFTH_TRAY: {
        const int shifts[] = {SECOND_TRAY_SHIFT, THIRD_TRAY_SHIFT, FOURTH_TRAY_SHIFT, FIFTH_TRAY_SHIFT};
        SetBits(word, shifts[kind - 2], 2, linked ? InstalledCode(linked) : value);
        break;
    }
    case LINK_MANUAL:
        if (!m_feeder)
            SetFeeder(linked ? DuplexUnitInstalled(m_uiData) : value);
        break;
    case LINK_ENVELOPE:
        SetBits(word, ENVELOPE_SHIFT, 2, linked ? IsSet(m_uiData, linked) : value);
        break;
    case LINK_MULTIPURPOSE:
        SetFeeder(linked ? IsSet(m_uiData, linked) : value);
        m_feeder = Bits(word, FEEDER_SHIFT, 1) != 0;
        break;
    default:
        break;
    }
}

void CRecordBuilder::ApplyTrayKeyword(LPCSTR keyword)
{
    DWORD& word = m_record[0];
    if (Is(keyword, "Upper") || Is(keyword, "Tray1")) {
        SetFirstTray(3);
        if (IsFamily(m_ppd, {"34", "39", "54"}))
            SetBits(word, FIRST_TRAY_SHIFT, 2, 1);
    } else if (Is(keyword, "Lower") || Is(keyword, "Tray2") || Is(keyword, "LowerTray")) {
        if (const TSelected tray = TakeCursor("LowerTray"))
            SetBits(word, SECOND_TRAY_SHIFT, 2, InstalledCode(tray));
        if (IsFamily(m_ppd, {"31", "56"}))
            SetBits(word, SECOND_TRAY_SHIFT, 2, 2);
    } else if (Is(keyword, "Tray3") || Is(keyword, "Tray4") || Is(keyword, "Tray5")) {
        const int shift = Is(keyword, "Tray3") ? THIRD_TRAY_SHIFT : Is(keyword, "Tray4") ? FOURTH_TRAY_SHIFT
                                                                                        : FIFTH_TRAY_SHIFT;
        if (const TSelected tray = TakeCursor(keyword))
            SetBits(word, shift, 2, InstalledCode(tray));
    } else if (Is(keyword, "MultiPurpose")) {
        const TSelected feeder = TakeCursor("MPFeeder");
        SetFeeder(feeder ? IsSet(m_uiData, feeder) : 1);
        m_feeder = Bits(word, FEEDER_SHIFT, 1) != 0;
    } else if (Is(keyword, "Manual")) {
        if (!m_feeder && IsFamily(m_ppd, {"26"}))
            SetFeeder(DuplexUnitInstalled(m_uiData));
        else if (!m_feeder && IsFamily(m_ppd, {"53"}))
            SetFeeder(1);
    } else if (Is(keyword, "Feeder")) {
        const TSelected feeder = TakeCursor("Feeder");
        SetBits(word, ENVELOPE_SHIFT, 2, feeder ? IsSet(m_uiData, feeder) : 1);
    }
}

void CRecordBuilder::InputStep()
{
    const UIGROUP* slots = m_ppd->predefined[GROUP_INPUTSLOT];
    if (!slots)
        return;
    const OPTIONHEAD* option = slots->options;
    for (WORD i = 0; option && i < m_ppd->printerFeatures; ++i, option = (const OPTIONHEAD*)option->list.next) {
        const EXTOPTION* extension = ExtensionOf(slots, option);
        if (HasLink(extension))
            ApplyTrayLink(extension->bitmap[0], extension->bitmap[1], Find(m_uiData, extension->optFeat, true));
        else
            ApplyTrayKeyword(option->list.name);
    }
}

void CRecordBuilder::SetBin(DWORD field, DWORD value)
{
    if (field == 0 || field > BIN_FIELDS)
        return;
    if (field <= 6)
        SetBits(m_record[0], 14 + BIN_BITS * (field - 1), BIN_BITS, value);
    else if (field <= 16)
        SetBits(m_record[1], BIN_BITS * (field - 7), BIN_BITS, value);
    else
        SetBits(m_record[2], BIN_BITS * (field - 17), BIN_BITS, value);
}

// The selected option's bin list (its "Bitmap" digits) fills the first bin
// fields; an option without one marks as many bins as its index says.
void CRecordBuilder::ApplyOutputOption(const TSelected& selected)
{
    const EXTOPTION* extension = ExtensionOf(selected.feature, OptionOf(selected));
    if (extension && extension->bitmap && extension->bitmapCount > 0) {
        const DWORD count = std::min<DWORD>(extension->bitmapCount, BIN_LIST_VALUES);
        for (DWORD i = 0; i < count; ++i)
            SetBin(i + 1, extension->bitmap[i]);
        return;
    }
    if (selected.option >= 1 && selected.option <= BIN_FIELDS) {
        for (DWORD field = 1; field <= selected.option; ++field)
            SetBin(field, 1);
    }
}

void CRecordBuilder::OtherOutputOptions()
{
    TSelected selected = Find(m_uiData, "OutputBins", true);
    if (!selected)
        selected = Find(m_uiData, "OutputBin", false);
    if (!selected)
        selected = Find(m_uiData, "KWOutputBin", false);
    if (selected)
        ApplyOutputOption(selected);
}

void CRecordBuilder::OutputStep()
{
    TSelected bins = Find(m_uiData, "OutputBin", false);
    if (!bins)
        bins = Find(m_uiData, "KWOutputBin", false);
    if (!bins)
        return;
    const OPTIONHEAD* option = bins.feature->options;
    for (WORD i = 0; option && i < m_ppd->printerFeatures; ++i, option = (const OPTIONHEAD*)option->list.next) {
        const EXTOPTION* extension = ExtensionOf(bins.feature, option);
        if (!HasLink(extension)) {
            OtherOutputOptions();
            return;
        }
        if (const TSelected linked = Find(m_uiData, extension->optFeat, true)) {
            ApplyOutputOption(linked);
            return;
        }
        const DWORD kind = extension->bitmap[0];
        if (kind >= 1 && kind <= LINK_LAST_BIN)
            SetBin(kind, extension->bitmap[1]);
    }
}

void CRecordBuilder::DuplexStep()
{
    SetBits(m_record[0], DUPLEX_SHIFT, 1, DuplexUnitInstalled(m_uiData));
}

void CRecordBuilder::CartridgeStep()
{
    bool first = false, second = false;
    for (LPCSTR name : {"LeftCartridge", "RightCartridge"}) {
        const OPTIONHEAD* option = OptionOf(Find(m_uiData, name, true));
        const DWORD number = option ? NumberIn(option->list.name) : 0;
        first = first || number == 2 || number == 5;
        second = second || number == 3;
    }
    DWORD& word = m_record[2];
    if (!m_view.cartridgePair) {
        SetBits(word, FIRST_CARTRIDGE_SHIFT, 1, first);
        return;
    }
    SetBits(word, FIRST_CARTRIDGE_SHIFT, 1, first && !second);
    SetBits(word, SECOND_CARTRIDGE_SHIFT, 1, second);
}

void CRecordBuilder::Selections()
{
    if (m_view.displayMode == 0)
        m_record[SELECTION_WORD] = DWORD(m_view.inputPosition) | DWORD(m_view.outputSelection) << 16;
}

} // namespace

void PtrBmpConfigRecord(const UiData* uiData, const TPtrBmpView& view, DWORD record[PTRBMP_RECORD_WORDS])
{
    std::fill(record, record + PTRBMP_RECORD_WORDS, 0);
    if (!uiData || !uiData->ppd)
        return;
    CRecordBuilder builder(uiData, view, record);
    builder.InputStep();
    builder.OutputStep();
    builder.DuplexStep();
    builder.CartridgeStep();
    builder.Selections();
}

WORD PtrBmpInputPosition(const UiData* uiData, WPARAM optionIndex)
{
    const UIGROUP* slots = uiData && uiData->ppd ? uiData->ppd->predefined[GROUP_INPUTSLOT] : nullptr;
    if (!slots || optionIndex >= UIGROUP_CountOptions(slots))
        return 0;
    const OPTIONHEAD* option = (const OPTIONHEAD*)LISTOBJ_FindIndexed((LISTOBJ*)slots->options, DWORD(optionIndex));
    if (!option)
        return 0;
    const EXTOPTION* extension = ExtensionOf(slots, option);
    if (HasLink(extension))
        return WORD(extension->bitmap[0]);
    const LPCSTR keyword = option->list.name;
    struct TPosition {
        LPCSTR keyword;
        WORD position;
    };
    static const TPosition kPositions[] = {
        {"Tray1", 1}, {"Upper", 1}, {"Tray2", 2}, {"Lower", 2}, {"LowerTray", 2}, {"Tray3", 3},
        {"Tray4", 4}, {"Tray5", 5}, {"MultiPurpose", 8}, {"Feeder", 7},
    };
    for (const TPosition& p : kPositions) {
        if (Is(keyword, p.keyword))
            return p.position;
    }
    if (Is(keyword, "Manual") || Is(keyword, "ManualEnv")) {
        const PPDOBJ* ppd = uiData->ppd;
        const bool small = ppd->modelSizeId && (std::strcmp(ppd->modelSizeId, "1") == 0 ||
                                                std::strcmp(ppd->modelSizeId, "2") == 0);
        return IsFamily(ppd, {"57"}) && small ? WORD(1) : WORD(LINK_MANUAL);
    }
    return 0;
}
