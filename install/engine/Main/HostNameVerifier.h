#pragma once
// The outside host-name verifier that the define VerifyHostName asks: a
// library in the folder "Common" beside the program folder whose export
// confirms that a name belongs to an address.
#include "base/StdStr.h"

namespace HostNameVerifier {
inline constexpr char Folder[] = "Common";
inline constexpr char Library[] = "Sevrin.dll";
inline constexpr char Export[] = "verifyHostname";
} // namespace HostNameVerifier

// The export's form: true when the name is the address's.
typedef bool (*VerifyHostnameProc)(CStdStr& address, CStdStr& name);
