#pragma once
// One access list set as the DACL of a registry key and, on request, of its
// whole tree: everyone reads, the Administrators group and the system have
// full control, nobody else anything. The uninstall applies it to a device's
// keys before it removes them.
#include <vector>

#include "platform/registry/WinReg.h"

class KeySecurity
{
public:
    // The key a null path means: the package maker's.
    static constexpr char DefaultKeyPath[] = "Software\\Hallvik";

    enum Result
    {
        KeyNotOpened = 0,
        Failed = 1,
        Applied = 2
    };

    KeySecurity();
    ~KeySecurity();
    KeySecurity(const KeySecurity&) = delete;
    KeySecurity& operator=(const KeySecurity&) = delete;

    // A null or empty machine is this computer.
    int ApplyToKey(const char* machine, HKEY root, const char* keyPath, bool recursive);
    // Every sub-key below the key, which must allow enumeration; a sub-key
    // that cannot be changed is logged and passed over.
    void ApplyToSubkeys(HKEY key);

private:
    PSID m_everyone = nullptr;
    PSID m_administrators = nullptr;
    PSID m_system = nullptr;
    std::vector<BYTE> m_acl;
    SECURITY_DESCRIPTOR m_descriptor = {};
    // False when the list could not be built: nothing is then set anywhere,
    // as a descriptor without its list would open the key to everyone.
    bool m_ready = false;
};
