/*
 * Both queries first call the core without a buffer to learn the size it needs, and a null core
 * reads as an undefined feature or an empty option.
 */
#include "CoreFeatures.h"

#include <vector>

bool FeatureDefined(IPrintCoreUI2* core, POEMUIOBJ object, PCSTR feature)
{
    DWORD needed = 0;
    return core && core->EnumOptions(object, 0, feature, nullptr, 0, &needed) == E_OUTOFMEMORY && needed != 0;
}

std::string CurrentOption(IPrintCoreUI2* core, POEMUIOBJ object, PCSTR feature)
{
    if (!core)
        return std::string();
    DWORD needed = 0, options = 0;
    core->DrvGetDriverSetting(object, feature, nullptr, 0, &needed, &options);
    if (needed == 0)
        return std::string();
    std::vector<char> pairs(needed + 2, '\0');
    if (core->DrvGetDriverSetting(object, feature, pairs.data(), needed, &needed, &options) != S_OK)
        return std::string();
    const std::string name(pairs.data());
    // The option is the second string, just past the first one's terminator.
    return name.size() + 1 < needed ? std::string(pairs.data() + name.size() + 1) : std::string();
}
