#pragma once
// The configuration record the picture utility paints the printer from: its
// trays, feeders, duplex unit, output bins and cartridges as the PPD's
// installable options and the page's selections have them, and the input
// and output selected, in seven words. The bit layout is the utility's.
#include "PrinterBitmap.h"
#include "UiData.h"
#include "platform/win32/Types.h"

// What the control keeps of its window: the position code of the selected
// input, the output bin option selected, whether the printer takes its
// cartridges in pairs, and the display mode (0 draws both selections).
struct TPtrBmpView
{
    WORD inputPosition;
    WORD outputSelection;
    WORD cartridgePair;
    WORD displayMode;
};

// Fills the words (zeroed first) for the UiData's PPD and selections.
void PtrBmpConfigRecord(const UiData* uiData, const TPtrBmpView& view, DWORD record[PTRBMP_RECORD_WORDS]);

// The position code (0 to 8) the picture highlights for an InputSlot option
// of the UiData's PPD: 0 for an index past its options.
WORD PtrBmpInputPosition(const UiData* uiData, WPARAM optionIndex);
