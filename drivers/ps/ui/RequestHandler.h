#pragma once
// The one callback through which the common-UI component reads and changes
// every setting of the driver while its sheets are open: each numbered
// request goes to its handler, which works on the request's UiData through
// the settings accessors and answers through the addressed node's value.
//
// Results: 0 success; 1 failure, nothing to report or a code no handler
// takes; E_INVALIDARG an action the code does not take; E_NOTIMPL a code
// whose handler is not part of this build yet; else what the value object's
// getter or setter answered.
#include "CommonUi.h"
#include "platform/win32/Types.h"

// The request's handler's result, 1 for an unknown code.
LONG RequestHandler(UiRequest* request);
