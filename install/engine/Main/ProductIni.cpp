/*
 * Keeps one product description for the whole process and answers questions about it.
 * ReadProductIni has to fill it first, since the readers find no keys in an empty description.
 * They go through GetProductValue, apart from the Add/Remove Programs reader, which walks its
 * whole section and expands language references.
 */
#include "Main/ProductIni.h"

#include "base/NlsFile.h"
#include "base/ProductNames.h"

namespace {

constexpr char kProductKey[] = "ProductKey";
constexpr char kOemDisplay[] = "OEMDisplay";
constexpr char kLogName[] = "LogName";
constexpr char kPlatform[] = "Platform";
constexpr char kDriverDirXP[] = "DriverDirXP";
constexpr char kArpSection[] = "ARP_INFORMATION";

bool ReadGeneral(const char* key, CStdStr& value)
{
    return GetProductValue(ProductNames::GeneralSection, key, value);
}

// Text before, between and after the references stays; an opening "%"
// without its closing one stays as written.
CStdStr ReplaceLanguageTexts(const CStdStr& text)
{
    // For "A %b% c", open is 2 and close is 4: "A " is copied, "b" is looked up, and copying
    // resumes at 5 with " c". In "100%" no closing sign follows, so the loop ends and the whole
    // text is appended.
    CStdStr result;
    size_t copied = 0;
    for (size_t open = text.find('%'); open != std::string::npos; open = text.find('%', copied)) {
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos)
            break;
        result += text.substr(copied, open - copied);
        result += NlsFile::Lookup(text.substr(open + 1, close - open - 1));
        copied = close + 1;
    }
    result += text.substr(copied);
    return result;
}

} // namespace

IniFile& GetProductIni()
{
    static IniFile product;
    return product;
}

bool ReadProductIni(const CStdStr& path)
{
    // Cleared first, so that values of an earlier description neither mix with the new ones nor
    // outlive a failed read.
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
    return ReadGeneral(kProductKey, value);
}

bool ReadOemDisplay(CStdStr& value)
{
    return ReadGeneral(kOemDisplay, value);
}

bool ReadLogName(CStdStr& value)
{
    return ReadGeneral(kLogName, value);
}

bool ReadProductDriverDir(CStdStr& value, const OSInfo& platform)
{
    if (platform.IsWin9x())
        return ReadGeneral(ProductNames::DriverDir9X, value);
    // XP tries its own key first and falls back to the 2000 key; 2000 goes straight to the latter.
    // Platforms outside both tests use the NT key.
    if (platform.IsWin2000OrXP())
        return (platform.GetPlatform() == OSInfo::WINXP && ReadGeneral(kDriverDirXP, value))
            || ReadGeneral(ProductNames::DriverDir2K, value);
    return ReadGeneral(ProductNames::DriverDirNT, value);
}

bool ReadDriverDirForThisOS(CStdStr& value)
{
    return ReadProductDriverDir(value, OSInfo());
}

bool ReadProductPlatforms(std::vector<CStdStr>& list)
{
    list.clear();
    CStdStr text;
    if (!ReadGeneral(kPlatform, text))
        return false;
    // "2000,XP" has its comma at 4, giving "2000" and then, from 5, "XP". Blanks are kept, and an
    // empty text gives one empty word.
    size_t start = 0;
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
        list.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    list.push_back(text.substr(start));
    return true;
}

bool IsProductPlatformSupported()
{
    std::vector<CStdStr> words;
    // Without the key the product names no restriction.
    if (!ReadProductPlatforms(words))
        return true;
    std::vector<CStdStr> names;
    OSInfo().GetPlatformNames(names);
    for (CStdStr& word : words)
        for (const CStdStr& name : names)
            if (word.MakeUpper() == name)
                return true;
    return false;
}

bool ReadArpInformation(std::map<CStdStr, CStdStr, CStdStrLess>& values)
{
    const IniSection* section = GetProductIni().GetSection(kArpSection);
    if (!section)
        return false;
    for (const CStdStr& key : section->GetKeys()) {
        CStdStr value;
        section->GetValue(key, value);
        // Trimmed before the replacement, so blanks belonging to a language text survive. Keys
        // already in the caller's map are overwritten, others stay.
        values[key] = ReplaceLanguageTexts(value.Trim());
    }
    return true;
}
