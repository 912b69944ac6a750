#pragma once
// The driver's own pages, shown when the common-UI component is not there:
// those of a document's sheet, in their order and each under its
// condition, and the three of a printer's sheet.
#include <vector>

#include "PpdObj.h"
#include "SheetFrame.h"
#include "UiData.h"

std::vector<TOwnPage> DocumentPages(const UiData* uiData);
std::vector<TOwnPage> PrinterPages(const UiData* uiData);
