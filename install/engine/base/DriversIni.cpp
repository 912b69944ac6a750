/*
 * Answers questions about printer models from one in-memory INI list that is created on first use.
 * A lookup finds the model's section and picks the key variant for language or platform; for INF
 * names and paths it first settles the stream and checks that the platform is offered it. The list
 * has to be filled, by Initialize or through GetList, before the lookups can find anything. A set
 * of driver names is derived from the list on demand and kept beside it.
 */
#include "base/DriversIni.h"

#include <cstdlib>

#include "base/DebugLog.h"
#include "base/DriverListNames.h"
#include "base/NlsFile.h"
#include "base/SortedList.h"
#include "base/StringTokenizer.h"

namespace {

// knownDrivers is derived from list, so whoever empties one has to empty the other, as Reset does.
struct TDriverList {
    IniFile list{false};
    CStdStringList knownDrivers;
};

TDriverList& State()
{
    static TDriverList state;
    return state;
}

// Null when the list has no section of that name, so callers test the result before use.
IniSection* ModelSection(const CStdStr& model) { return State().list.GetSection(model); }

// The values of a section in file order; none without the section.
std::vector<CStdStr> ValuesOf(const CStdStr& sectionName)
{
    std::vector<CStdStr> values;
    IniSection* section = State().list.GetSection(sectionName);
    if (!section)
        return values;
    CStdStr key, value;
    // The walk moves a position kept in the section itself and therefore begins with Reset.
    // Copying the values out leaves callers free to look into the list while they loop.
    for (section->Reset(); section->GetCurrentValue(key, value); section->Next())
        values.push_back(value);
    return values;
}

// A "Streams" text taken apart at its commas, blanks around each stream
// ignored and empty places skipped.
std::vector<CStdStr> SplitStreams(const CStdStr& text)
{
    std::vector<CStdStr> streams;
    StringTokenizer tokens(text, ',', StringTokenizer::SKIP_LEADING_BLANKS);
    CStdStr stream;
    // A text "A, ,B " gives "A" and "B": the middle piece is blank after trimming and is dropped.
    while (tokens.NextToken(stream))
        if (!stream.Trim().empty())
            streams.push_back(stream);
    return streams;
}

// Serves the INF name and the INF path, which differ only in the suffix. The stream comes by value
// because an empty one is replaced here, and the support check follows so that it covers the
// default too. A key found with an empty text still gives false.
bool LookupInf(const CStdStr& model, CStdStr stream, CStdStr& out, const OSInfo& platform, const char* suffix)
{
    out.clear();
    if (stream.empty())
        stream = DriversIni::GetDefaultDriver(model);
    if (!DriversIni::IsStreamSupported(model, stream, platform))
        return false;
    const IniSection* section = ModelSection(model);
    if (!section)
        return false;
    out = DriversIni::LookupStreamKey(*section, stream, DriversIni::GetPlatformCode(platform), suffix);
    return !out.empty();
}

} // namespace

namespace DriversIni {

IniFile& GetList() { return State().list; }

void Reset()
{
    State().list.Clear();
    State().knownDrivers.clear();
}

bool Initialize(const CStdStr& path)
{
    if (State().list.Read(path))
        return true;
    GetDebugLog() << "DriversIni::Initialize: could not read file " << path << std::endl;
    return false;
}

CStdStr GetPlatformCode(const OSInfo& platform)
{
    // Windows 9x and NT 4 are picked out; whatever is neither gets the 2K code, so later systems
    // share the 2K keys.
    if (platform.IsWin9x())
        return DriverListNames::Qualifier95;
    if (platform.GetPlatform() == OSInfo::WINNT4)
        return DriverListNames::QualifierNT;
    return DriverListNames::Qualifier2K;
}

void GetManufacturers(std::vector<CStdStr>& manufacturers)
{
    // The fallback depends on the section being there, not on its content: an empty section gives
    // an empty list.
    if (State().list.GetSection(DriverListNames::ManufacturerSection))
        manufacturers = ValuesOf(DriverListNames::ManufacturerSection);
    else
        manufacturers = {DriverListNames::PrinterSection};
}

void ListModels(std::vector<CStdStr>& models, const CStdStr& manufacturer)
{
    models.clear();
    std::vector<CStdStr> manufacturers;
    GetManufacturers(manufacturers);
    for (const CStdStr& name : manufacturers) {
        // An empty manufacturer lets every name through; otherwise the match ignores case. A name
        // without a section of its own adds no models, and a model listed twice comes out twice.
        if (!manufacturer.empty() && name.CompareNoCase(manufacturer.c_str()) != 0)
            continue;
        for (const CStdStr& model : ValuesOf(name))
            models.push_back(model);
    }
}

bool IsScanner(const CStdStr& model)
{
    // Taken as a copy because Trim changes it. The model is compared as given, so only the list
    // side may carry blanks.
    for (CStdStr scanner : ValuesOf(DriverListNames::ScannersSection))
        if (scanner.Trim().CompareNoCase(model.c_str()) == 0)
            return true;
    return false;
}

CStdStr LookupOsValue(const CStdStr& model, const CStdStr& key, const OSInfo& platform)
{
    const IniSection* section = ModelSection(model);
    if (!section)
        return CStdStr();
    const CStdStr language = GetHexLanguage();
    const CStdStr code = GetPlatformCode(platform);
    CStdStr variants[4];
    // The array order is the precedence. On NT 4, key X is sought as X.NT before the variant that
    // has only the language, so platform outranks language.
    variants[0].Format("%s.%s.%s", key.c_str(), language.c_str(), code.c_str());
    variants[1].Format("%s.%s", key.c_str(), code.c_str());
    variants[2].Format("%s.%s", key.c_str(), language.c_str());
    variants[3] = key;
    CStdStr value;
    for (const CStdStr& variant : variants)
        if (section->GetValue(variant, value))
            return value;
    return CStdStr();
}

CStdStr GetOsValue(const CStdStr& model, const CStdStr& key) { return LookupOsValue(model, key, OSInfo()); }

bool IsStreamSupported(const CStdStr& model, const CStdStr& stream, const OSInfo& platform)
{
    CStdStr key;
    key.Format("%s.%s", stream.c_str(), DriverListNames::NotSupportedEnding);
    // Only a value that atoi reads as 1 shuts the stream out. A missing key gives an empty text,
    // read as 0, so a stream is supported unless marked, even for an unknown model.
    return std::atoi(LookupOsValue(model, key, platform).c_str()) != 1;
}

bool GetSupportedStreams(const CStdStr& model, std::vector<CStdStr>& streams, const OSInfo& platform)
{
    streams.clear();
    const IniSection* section = ModelSection(model);
    CStdStr text;
    if (!section || !section->GetValue(DriverListNames::Streams, text))
        return false;
    for (const CStdStr& stream : SplitStreams(text))
        if (IsStreamSupported(model, stream, platform))
            streams.push_back(stream);
    // True can come with an empty list, when each stream is ruled out for the platform.
    return true;
}

CStdStr GetDefaultDriver(const CStdStr& model) { return GetOsValue(model, DriverListNames::DefaultDriver); }

CStdStr GetStreamName(const IniSection& model, const CStdStr& stream)
{
    CStdStr value;
    model.GetValue(stream + DriverListNames::NameEnding, value);
    return value;
}

CStdStr LookupStreamKey(const IniSection& model, const CStdStr& stream, const CStdStr& platformCode,
                        const CStdStr& suffix)
{
    CStdStr key, value;
    key.Format("%s%s.%s", stream.c_str(), suffix.c_str(), platformCode.c_str());
    if (model.GetValue(key, value))
        return value;
    key.Format("%s.%s", stream.c_str(), suffix.c_str());
    if (model.GetValue(key, value))
        return value;
    return CStdStr();
}

bool GetInfNameForOs(const CStdStr& model, const CStdStr& stream, CStdStr& infName, const OSInfo& platform)
{
    return LookupInf(model, stream, infName, platform, DriverListNames::Inf);
}

bool GetInfName(const CStdStr& model, const CStdStr& stream, CStdStr& infName)
{
    return GetInfNameForOs(model, stream, infName, OSInfo());
}

bool GetInfPath(const CStdStr& model, const CStdStr& stream, CStdStr& infPath, const OSInfo& platform)
{
    return LookupInf(model, stream, infPath, platform, DriverListNames::InfPath);
}

bool GetDriverName(const CStdStr& model, const CStdStr& stream, CStdStr& driverName)
{
    driverName.clear();
    const IniSection* section = ModelSection(model);
    if (!section)
        return false;
    // No support check here, unlike the INF lookups: a stream the platform is not offered still
    // yields its name.
    driverName = GetStreamName(*section, stream.empty() ? GetDefaultDriver(model) : stream);
    return !driverName.empty();
}

bool IsKnownDriver(const CStdStr& driverName)
{
    CStdStringList& known = State().knownDrivers;
    // An empty set means not gathered yet, so a list without names is walked again at each call.
    // Once a name is in, entries added to the list later go unseen until Reset empties the set.
    if (known.empty()) {
        std::vector<CStdStr> models;
        ListModels(models, CStdStr());
        CStdStr streams;
        for (const CStdStr& model : models) {
            const IniSection* section = ModelSection(model);
            if (!section || !section->GetValue(DriverListNames::Streams, streams))
                continue;
            for (const CStdStr& stream : SplitStreams(streams)) {
                const CStdStr name = GetStreamName(*section, stream);
                if (!name.empty())
                    known.Insert(name);
            }
        }
    }
    return known.Contains(driverName);
}

} // namespace DriversIni
