// An incoming DEVMODE's public fields merged into a valid one, and the
// public fields carried over to the PPD's feature selections.
#include "PpdQuery.h"
#include "PsDevMode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Length and width count only as a pair: a DEVMODE that gives just one of them leaves the paper as
// it was.
const DWORD kPaperDimensions = DM_PAPERLENGTH | DM_PAPERWIDTH;

// Both ends are included.
bool InRange(short value, short least, short most)
{
    return value >= least && value <= most;
}

// The position of the option of that name, or PPD_NO_OPTION.
BYTE OptionNamed(const UIGROUP* group, LPCSTR name)
{
    // The walk ends once the count reaches PPD_NO_OPTION, so a position that is found can never be
    // mistaken for the value meaning no match.
    BYTE index = 0;
    for (const LISTOBJ* option = (const LISTOBJ*)group->options; option && index < PPD_NO_OPTION;
         option = option->next, ++index) {
        if (strcmp(option->name, name) == 0)
            return index;
    }
    return (BYTE)PPD_NO_OPTION;
}

// The selection of a document feature; features beyond the record's
// selection array have nowhere to go.
void Select(PSDEVMODE* devMode, const UIGROUP* group, BYTE option)
{
    // The index check keeps the write inside the array, and a printer feature is passed over
    // because its selection does not belong to a document's record.
    if (!group->printerFeature && group->classIndex < FEATURE_SELECTIONS)
        devMode->features[group->classIndex] = option;
}

// A paper number no option carries gives PPD_NO_OPTION, which the caller stores as the selection.
BYTE PaperOption(const UIGROUP* group, short paper)
{
    BYTE index = 0;
    for (const MEDIAOPTION* option = (const MEDIAOPTION*)group->options; option && index < PPD_NO_OPTION;
         option = (const MEDIAOPTION*)option->head.list.next, ++index) {
        // The cast undoes the sign of the public field: paper 40000 sits in the short as -25536
        // and would not equal an unsigned 40000 without it.
        if (option->winPaper == (WORD)paper)
            return index;
    }
    return (BYTE)PPD_NO_OPTION;
}

// Unlike the paper lookup, a source that no option carries falls back to position 0, the first
// slot option.
BYTE SlotOption(const UIGROUP* group, short source)
{
    BYTE index = 0;
    for (const SLOTOPTION* option = (const SLOTOPTION*)group->options; option && index < PPD_NO_OPTION;
         option = (const SLOTOPTION*)option->head.list.next, ++index) {
        if (option->winBin == (WORD)source)
            return index;
    }
    return 0;
}

// The fields of the mask that lie wholly inside a public part of that size.
DWORD FieldsWithin(WORD size)
{
    // Each end is the offset of the member that follows, so the field's last byte is counted in.
    // With a size of 88, DM_COPIES (end 88) is kept and DM_DEFAULTSOURCE (end 90) is dropped. A
    // field that has no row here is masked out of the merge whatever the size.
    static const struct {
        DWORD field;
        size_t end;
    } kEnds[] = {
        {DM_ORIENTATION, offsetof(DEVMODEW, dmPaperSize)},   {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperLength)},
        {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperWidth)},  {DM_PAPERWIDTH, offsetof(DEVMODEW, dmScale)},
        {DM_SCALE, offsetof(DEVMODEW, dmCopies)},            {DM_COPIES, offsetof(DEVMODEW, dmDefaultSource)},
        {DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmPrintQuality)}, {DM_PRINTQUALITY, offsetof(DEVMODEW, dmColor)},
        {DM_COLOR, offsetof(DEVMODEW, dmDuplex)},            {DM_DUPLEX, offsetof(DEVMODEW, dmYResolution)},
        {DM_YRESOLUTION, offsetof(DEVMODEW, dmTTOption)},    {DM_TTOPTION, offsetof(DEVMODEW, dmCollate)},
        {DM_COLLATE, offsetof(DEVMODEW, dmFormName)},        {DM_FORMNAME, offsetof(DEVMODEW, dmLogPixels)},
        {DM_ICMMETHOD, offsetof(DEVMODEW, dmICMIntent)},     {DM_ICMINTENT, offsetof(DEVMODEW, dmMediaType)},
    };
    DWORD fields = 0;
    for (const auto& end : kEnds) {
        if (end.end <= size)
            fields |= end.field;
    }
    return fields;
}

} // namespace

// Takes each field named by the incoming mask on its own, checks it against the PPD or a fixed
// range, and writes it with its dmFields bit. A value that fails its check is replaced or left out
// without failing the call: the result is TRUE on every path, null arguments included, so it says
// nothing about what was merged.
BOOL MergeDEVMODE(PSDEVMODE* valid, const DEVMODEW* incoming, const PPDOBJ* ppd)
{
    if (!valid || !incoming || !ppd)
        return TRUE;
    // An older or shorter record ends at its own size: what its mask names
    // past that is not there to be read.
    DEVMODEW bounded = {};
    // The length is also capped at this structure's size, so a longer record from a newer caller
    // cannot overrun the local copy.
    memcpy(&bounded, incoming, std::min<size_t>(incoming->dmSize, sizeof(DEVMODEW)));
    // The mask itself ends where dmOrientation begins. A record shorter than that does not hold a
    // whole mask, so nothing is merged from it.
    const DWORD fields = incoming->dmSize >= offsetof(DEVMODEW, dmOrientation)
                             ? bounded.dmFields & FieldsWithin(incoming->dmSize)
                             : 0;
    // Every later read goes to the zero-filled copy, so no field below can reach past the caller's
    // record.
    incoming = &bounded;
    DEVMODEW& to = valid->dm;

    if (fields & DM_DEFAULTSOURCE) {
        to.dmDefaultSource = incoming->dmDefaultSource;
        to.dmFields |= DM_DEFAULTSOURCE;
    }
    if (fields & DM_PAPERSIZE) {
        // A paper number wins over dimensions given with it.
        to.dmPaperSize = incoming->dmPaperSize;
        // Only one description of the paper may stay marked: the bits for dimensions and form name
        // are cleared, or a reader of dmFields could still pick the earlier custom size.
        to.dmFields = (to.dmFields & ~(kPaperDimensions | DM_FORMNAME)) | DM_PAPERSIZE;
    } else if ((fields & kPaperDimensions) == kPaperDimensions && incoming->dmPaperLength > 0 &&
               incoming->dmPaperWidth > 0) {
        to.dmPaperLength = incoming->dmPaperLength;
        to.dmPaperWidth = incoming->dmPaperWidth;
        // The reverse of the case above: with dimensions in force, the old paper number and form
        // name no longer count. A zero or negative side never gets here and leaves the paper
        // unchanged.
        to.dmFields = (to.dmFields & ~(DM_PAPERSIZE | DM_FORMNAME)) | kPaperDimensions;
    }
    if (fields & DM_ORIENTATION) {
        const short orientation = incoming->dmOrientation;
        to.dmOrientation = orientation == DMORIENT_PORTRAIT || orientation == DMORIENT_LANDSCAPE ? orientation
                                                                                                 : DMORIENT_PORTRAIT;
        to.dmFields |= DM_ORIENTATION;
    }
    if (fields & DM_SCALE) {
        // A bad value is replaced, not ignored, and the field still counts as set: a scale of 500
        // becomes 100, and 0 copies below become 1.
        to.dmScale = InRange(incoming->dmScale, 10, 400) ? incoming->dmScale : 100;
        to.dmFields |= DM_SCALE;
    }
    if (fields & DM_COPIES) {
        to.dmCopies = InRange(incoming->dmCopies, 1, 9999) ? incoming->dmCopies : 1;
        to.dmFields |= DM_COPIES;
    }
    if (fields & DM_PRINTQUALITY) {
        // The PPD's default goes in first and is replaced only by a resolution the PPD knows. The
        // negative DMRES_ quality codes fail the test for a positive value and so end up as the
        // default.
        to.dmPrintQuality = (short)PpdDefaultResolution(ppd);
        if (incoming->dmPrintQuality > 0 && PpdFindResolution(ppd, (DWORD)incoming->dmPrintQuality, 0, 0))
            to.dmPrintQuality = incoming->dmPrintQuality;
        to.dmFields |= DM_PRINTQUALITY;
    }
    if (fields & DM_COLOR) {
        // Colour needs both a colour device and an explicit DMCOLOR_COLOR; any other combination
        // is stored as monochrome.
        to.dmColor = ppd->colorDevice && incoming->dmColor == DMCOLOR_COLOR ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
        to.dmFields |= DM_COLOR;
    }
    if (fields & DM_ICMMETHOD) {
        to.dmICMMethod = incoming->dmICMMethod;
        to.dmFields |= DM_ICMMETHOD;
    }
    if (fields & DM_ICMINTENT) {
        to.dmICMIntent = incoming->dmICMIntent;
        to.dmFields |= DM_ICMINTENT;
    }
    if (fields & DM_DUPLEX) {
        // DMDUP_SIMPLEX to DMDUP_HORIZONTAL is 1 to 3, so a value of 4 is refused even on a
        // printer with duplex.
        if (PpdSupportDuplex(ppd) && InRange(incoming->dmDuplex, DMDUP_SIMPLEX, DMDUP_HORIZONTAL)) {
            to.dmDuplex = incoming->dmDuplex;
            to.dmFields |= DM_DUPLEX;
        } else {
            to.dmDuplex = DMDUP_SIMPLEX;
        }
    }
    if (fields & DM_COLLATE) {
        if (PpdHasTrueCollate(ppd) && InRange(incoming->dmCollate, DMCOLLATE_FALSE, DMCOLLATE_TRUE)) {
            to.dmCollate = incoming->dmCollate;
            to.dmFields |= DM_COLLATE;
        } else {
            to.dmCollate = DMCOLLATE_FALSE;
        }
    }
    return TRUE;
}

// The mask is the caller's argument, not the record's own dmFields, so a caller can carry over
// just the fields it has changed. A feature the PPD lacks is passed over.
BOOL DevModeFieldsToOptions(PSDEVMODE* devMode, DWORD fields, const PPDOBJ* ppd)
{
    if (!devMode || !ppd)
        return FALSE;
    const DEVMODEW& dm = devMode->dm;
    // A PPD whose collate options have other names gives PPD_NO_OPTION here, and that is what gets
    // selected.
    if (const UIGROUP* collate = ppd->predefined[GROUP_COLLATE]; collate && (fields & DM_COLLATE))
        Select(devMode, collate, OptionNamed(collate, dm.dmCollate == DMCOLLATE_TRUE ? "True" : "False"));
    if (const UIGROUP* duplex = ppd->predefined[GROUP_DUPLEX]; duplex && (fields & DM_DUPLEX))
        Select(devMode, duplex, OptionNamed(duplex, MapDevModeDuplexOption(dm.dmDuplex)));
    // The paper is matched whatever the mask says, so the selection follows dmPaperSize on each
    // call.
    if (const UIGROUP* paper = ppd->predefined[GROUP_PAGESIZE])
        Select(devMode, paper, PaperOption(paper, dm.dmPaperSize));
    const UIGROUP* slot = ppd->predefined[GROUP_INPUTSLOT];
    // Only with this flag does dmDefaultSource hold an option's winBin number. Without it
    // SetOptFeatCurrentSetting stores the position plus 255, which must not be looked up as a bin
    // number.
    if (slot && (fields & DM_DEFAULTSOURCE) && (devMode->optionFlags2 & PSDM2_WIN_BIN_INDEX))
        Select(devMode, slot, SlotOption(slot, dm.dmDefaultSource));
    return TRUE;
}
