#pragma once
// A fax job's cover page, drawn as a page of its own at the end of the
// document: the title, the count of pages that follow, and the recipient,
// sender and comments sections the job's fax settings choose.
#include "render/PlugInDevMode.h"

// Nothing is drawn unless one of the sections is chosen; FALSE when the
// page could not be begun.
BOOL DrawFaxCoverPage(HMODULE module, HDC dc, const PlugInDevMode& part, const DEVMODEW& dm, int pageCount);
