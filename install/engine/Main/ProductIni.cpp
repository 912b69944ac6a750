#include "Main/ProductIni.h"

#include "base/ProductNames.h"

namespace {

constexpr char kProductKey[] = "ProductKey";
constexpr char kOemDisplay[] = "OEMDisplay";

} // namespace

IniFile& GetProductIni()
{
    static IniFile product;
    return product;
}

bool ReadProductIni(const CStdStr& path)
{
    GetProductIni().Clear();
    return GetProductIni().Read(path);
}

bool GetProductValue(const CStdStr& section, const CStdStr& key, CStdStr& value)
{
    const IniSection* found = GetProductIni().GetSection(section);
    return found && found->GetValue(key, value);
}

bool ReadProductKey(CStdStr& value)
{
    return GetProductValue(ProductNames::GeneralSection, kProductKey, value);
}

bool ReadOemDisplay(CStdStr& value)
{
    return GetProductValue(ProductNames::GeneralSection, kOemDisplay, value);
}
