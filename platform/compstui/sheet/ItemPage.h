#pragma once
// The standard page of a group of option items, a page of the sheet with a
// dialog procedure of the library's own: it lists the items the page shows
// with their values, tells the caller's callback when the page becomes
// active (CPSUICB_REASON_SETACTIVE) and when the sheet applies
// (CPSUICB_REASON_APPLYNOW), and lists the items again when the callback
// asks for it.
#include "ComPropSheet.h"

// The page of the library module's template for page; NULL when it cannot
// be made.
HPROPSHEETPAGE QvCreateItemPage(TItemPage* page, LPCWSTR title);
