#pragma once
// The driver's own pages, shown when the common-UI component is not there:
// those of a document's sheet, in their order and each under its
// condition, and the three of a printer's sheet.
#include <vector>

#include "PpdObj.h"
#include "SheetFrame.h"
#include "UiData.h"

// Whether the PPD declares a feature in the group section ("InstallableOptions"
// 1, "ColorGroup" 2, "Finishing" 3, "Paper" 4): among the printer features
// for section 1, among the document features for the others.
BOOL IsOptFeatGroupPresent(WORD groupSection, const PPDOBJ* ppd);

std::vector<TOwnPage> DocumentPages(const UiData* uiData);
std::vector<TOwnPage> PrinterPages(const UiData* uiData);
