// Another process of the key security tests, started as whichever account
// its QUORVANE_USER names: writes the DWORD value "Probe" into the key its
// two arguments name (root text and path) through the installer's registry
// access. Exit 0 when the write was made, 1 when it was refused.
#include "base/Registry.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    RegistryValue value;
    value.kind = RegistryValue::KindDword;
    value.number = 1;
    Registry registry;
    return registry.WriteValue(argv[1], argv[2], "Probe", value) ? 0 : 1;
}
