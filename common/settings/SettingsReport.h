#pragma once
// The report of the user agent's settings: for each of nineteen values of
// "Software\Maltro\Quorvane\QuorvaneThin", the machine value, the user value
// and the session value the agent works with. Changes nothing, never fails.
#include "platform/mfc/String.h"

namespace CQuorvaneCommon {

// Five CR LF lines per value: "<name>:", "HKLM\<key>\<name>: '<value>'", the
// same for HKCU, "SessionValue(<name>): '<value>'" and an empty line. A scope
// that has no readable value shows "[not defined]".
CString DumpThinSettings();

} // namespace CQuorvaneCommon
