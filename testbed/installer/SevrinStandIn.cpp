// Stands in for the host-name verifier library that install scripts ask
// through their define VerifyHostName: it confirms the pairs of its table,
// an address and a name of that address (letter case of the name ignored).
// It takes the installer's own text class by reference, as the real one
// does, so it is built with the same compiler and standard library.
#include <strings.h>

#include <type_traits>

#include "Main/HostNameVerifier.h"

namespace {

struct TKnownHost
{
    const char* address;
    const char* name;
};

const TKnownHost kKnownHosts[] = {
    {"192.168.10.20", "printhost.example.com"},
    {"192.168.10.21", "PRINTHOST2"},
    {"10.1.2.3", "spooler.branch.example.com"},
};

} // namespace

extern "C" __attribute__((visibility("default"))) bool verifyHostname(CStdStr& address, CStdStr& name)
{
    for (const TKnownHost& host : kKnownHosts)
        if (address == host.address && strcasecmp(name.c_str(), host.name) == 0)
            return true;
    return false;
}

static_assert(std::is_same_v<decltype(&verifyHostname), VerifyHostnameProc>,
              "the export has the form the engine calls");
