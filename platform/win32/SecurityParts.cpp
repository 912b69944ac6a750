#include "platform/win32/SecurityParts.h"

std::vector<BYTE> QvBuildSelfRelativeSecurity(const QvSecurityParts& parts)
{
    SECURITY_DESCRIPTOR absolute;
    InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    std::vector<BYTE> owner = parts.owner, group = parts.group, dacl = parts.dacl;
    if (!owner.empty())
        SetSecurityDescriptorOwner(&absolute, owner.data(), FALSE);
    if (!group.empty())
        SetSecurityDescriptorGroup(&absolute, group.data(), FALSE);
    if (parts.daclPresent)
        SetSecurityDescriptorDacl(&absolute, TRUE, parts.nullDacl ? nullptr : reinterpret_cast<PACL>(dacl.data()),
                                  FALSE);
    absolute.Control |= parts.control & (SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED);
    DWORD length = 0;
    MakeSelfRelativeSD(&absolute, nullptr, &length);
    std::vector<BYTE> result(length);
    if (length == 0 || !MakeSelfRelativeSD(&absolute, result.data(), &length))
        return {};
    return result;
}
