#pragma once
// The product's common logger ("qorlog.Quorvane.Common") and the name of the
// program that uses the common functions. The logger exists only once a
// program has registered its module name; until then the common functions
// that log through it write nothing.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CLogger;

namespace CQuorvaneCommon {

// Creates the common logger on the first call and keeps the module name
// ("QuorvaneUSR", "QuorvaneMon", ...).
void SetCommonModuleName(LPCTSTR moduleName);
// The module name last registered; empty before.
CString GetCommonModuleName();
// NULL until SetCommonModuleName was called.
CLogger* GetCommonLogger();

} // namespace CQuorvaneCommon
