#pragma once
// A security descriptor taken apart into the pieces the stand-ins keep (the
// spooler's printers, the registry's keys) and put together again
// self-relative. For the platform's stand-ins, not exported.
#include <vector>

#include "platform/win32/Security.h"

struct QvSecurityParts {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    std::vector<BYTE> owner;
    std::vector<BYTE> group;
    bool daclPresent = false;
    bool nullDacl = false;
    std::vector<BYTE> dacl;
};

// The self-relative descriptor of the parts (with their DACL protection and
// auto-inheritance flags); empty when it cannot be made.
std::vector<BYTE> QvBuildSelfRelativeSecurity(const QvSecurityParts& parts);
