/*
 * Builds a driver list from printer INF files and merges it with a model-list file. Two collectors
 * gather INF paths and hand them to MergeInfModels, which reads the INFs into ModelEntries,
 * settles default drivers, reads the model list into the target, checks its listed models against
 * the INFs and then adds the entries; that order matters. ReadInfModels follows an INF from
 * manufacturer to model to install section to driver information, which ReadStreamInfo turns into
 * the entry's keys. The target links makers and models by section name alone, so AddModelToList
 * refuses names that would make two of them share a section.
 */
#include "base/InfModels.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/DebugLog.h"
#include "base/DriverListNames.h"
#include "base/DriverModelNames.h"
#include "base/FileFind.h"
#include "base/PathNames.h"
#include "base/Resolver.h"
#include "base/StringTokenizer.h"

namespace {

typedef std::vector<std::pair<CStdStr, CStdStr>> KeyValues;

// The keys and values of a section in file order, taken before anything
// walks or changes the section: an INF may name one section in several roles.
KeyValues Pairs(IniSection& section)
{
    KeyValues pairs;
    CStdStr key, value;
    // The walk uses the section's own cursor and leaves it at the end, so two walks of one section
    // cannot be nested; callers loop over the returned copy instead.
    for (section.Reset(); section.GetCurrentValue(key, value); section.Next())
        pairs.emplace_back(key, value);
    return pairs;
}

CStdStr Upper(const CStdStr& text) { return CStdStr(text).MakeUpper(); }

CStdStr WithoutQuotes(CStdStr text)
{
    text.Replace("\"", "");
    return text;
}

// With position 0 rfind tests the very start and nowhere else. Letter case counts, so callers pass
// text already upper-cased.
bool StartsWith(const CStdStr& text, const char* start) { return text.rfind(start, 0) == 0; }

// The current language's folder name, upper-cased.
CStdStr LanguageFolder() { return Upper(Resolver::ResolveText(DriverModelNames::LanguageFolderText)); }

CStdStr PlatformFolder(const CStdStr& platform)
{
    if (platform == DriverListNames::QualifierNT)
        return DriverModelNames::FolderNT;
    if (platform == DriverListNames::Qualifier95)
        return DriverModelNames::Folder95;
    if (platform == DriverListNames::Qualifier2K)
        return DriverModelNames::Folder2K;
    // An unknown code gives an empty name, which InFolder answers with false, so such a platform
    // simply earns no preference in FindInfFile.
    return CStdStr();
}

// Whether the folder is one of the folders of the file's path, letter case
// ignored. A search of the whole text would find the language "DE" in
// "\DEVICES\" or "EN" in "\GENERIC\".
bool InFolder(const CStdStr& filePath, const CStdStr& folder)
{
    // Without this test an empty folder would be searched as two separators in a row, which a
    // network path can contain.
    if (folder.empty())
        return false;
    // The separator put in front lets the first folder of a relative path match and makes sure the
    // rfind below finds one. "de/hp.inf" becomes "\DE\HP.INF", is cut to "\DE\" and so lies in the
    // folder "de".
    CStdStr path = PathNames::Separator + Upper(filePath);
    path.ReplaceChar('/', PathNames::Separator[0]);
    path.resize(path.rfind(PathNames::Separator[0]) + 1);
    return path.find(PathNames::Separator + Upper(folder) + PathNames::Separator) != CStdStr::npos;
}

// The model's name without the " PS" that ends it or a word of it: "HP PSC
// 2500 PS" is the model "HP PSC 2500".
CStdStr ModelNameOf(const CStdStr& infModelName)
{
    const size_t tail = std::strlen(DriverModelNames::PsModelTail);
    // The search starts at 1 so that the name left over is never empty. In "HP PSC 2500 PS" the
    // match at 2 is followed by "C" and passed over; the one at 11 ends the text, which leaves the
    // first 11 characters.
    for (size_t at = infModelName.find(DriverModelNames::PsModelTail, 1); at != CStdStr::npos;
         at = infModelName.find(DriverModelNames::PsModelTail, at + 1)) {
        const size_t end = at + tail;
        // A tail inside the name counts too when no letter or digit follows it, and then the rest
        // of the name goes with it: "HP 2500 PS (A4)" gives "HP 2500".
        if (end == infModelName.size() || !std::isalnum((unsigned char)infModelName[end]))
            return infModelName.substr(0, at);
    }
    return infModelName;
}

// The INF's platform code, empty for an INF of no known platform.
CStdStr InfPlatform(const IniFile& inf)
{
    CStdStr os = Upper(inf.GetValue(DriverModelNames::VersionSection, DriverModelNames::DriverOs));
    // Two spellings are mapped to the driver list's codes; a value that is one of the codes
    // already passes through unchanged.
    if (os == DriverModelNames::Os2000)
        os = DriverListNames::Qualifier2K;
    else if (os == DriverModelNames::Os9X)
        os = DriverListNames::Qualifier95;
    if (os != DriverListNames::Qualifier2K && os != DriverListNames::QualifierNT && os != DriverListNames::Qualifier95)
        return CStdStr();
    return os;
}

// Sets the stream's INF path key for the platform unless it points into the
// language's folder already.
void SetInfPath(IniSection& model, const char* stream, const CStdStr& platform, const PathObject& inf)
{
    CStdStr key, present;
    key.Format(DriverModelNames::InfPathFormat, stream, platform.c_str());
    model.GetValue(key, present);
    // An absent key leaves the path empty, which lies in no folder, so the path is set then as
    // well.
    if (!InFolder(present, LanguageFolder()))
        model.SetValue(key, inf.GetFullPath());
}

void EmptyStreamName(IniSection& model, const char* stream)
{
    CStdStr key, present;
    key.Format(DriverModelNames::StreamNameFormat, stream);
    // Only a key that is present is emptied; a model without the stream does not gain an empty key
    // for it.
    if (model.GetValue(key, present))
        model.SetValue(key, CStdStr());
}

bool IsInfName(const CStdStr& fileName)
{
    // The pattern without its first character is the extension to compare. A file name consisting
    // of the extension alone does not count.
    const size_t extension = std::strlen(DriverModelNames::InfPattern) - 1;
    return fileName.size() > extension &&
           CStdStr(fileName.substr(fileName.size() - extension)).CompareNoCase(DriverModelNames::InfPattern + 1) == 0;
}

void AddInfs(const CStdStr& directory, bool recursive, InfPathList& paths)
{
    PathObject pattern;
    pattern.SetDirectory(directory);
    // The search takes every name because subfolders must turn up as well as INF files; IsInfName
    // sorts out the files afterwards.
    pattern.SetFileName("*");
    for (FileFind find(pattern); find.HasEntry(); find.FindNext()) {
        if (find.IsDots())
            continue;
        if (find.IsDirectory()) {
            // A link could lead back up the tree.
            if (recursive && !find.IsLink())
                AddInfs(find.GetFoundPath().GetDirectory(), true, paths);
            continue;
        }
        if (IsInfName(find.GetFileName()))
            paths.Insert(find.GetFoundPath());
    }
}

// The first key from `number` on that the section lacks or that holds the
// value already, so that a model list's own listings stay.
template <typename KeyOf>
CStdStr FreeListingKey(const IniSection& section, int& number, const CStdStr& value, KeyOf keyOf)
{
    CStdStr present;
    // The number is the caller's and stays at the key found. With 0 and 1 held by other values the
    // search ends at 2. A key that holds the value already is returned too, so setting it again
    // adds no second listing.
    for (;; ++number) {
        const CStdStr key = keyOf(number);
        if (!section.GetValue(key, present) || present.CompareNoCase(value.c_str()) == 0)
            return key;
    }
}

void ListMaker(IniSection& listing, const CStdStr& maker, int& newManufacturers)
{
    listing.SetValue(FreeListingKey(listing, newManufacturers, maker,
                                    [](int number) {
                                        CStdStr key;
                                        key.Format(DriverModelNames::NewManufacturerFormat, number);
                                        return key;
                                    }),
                     maker);
    // Moves past the key just used, so that the next new maker does not start its search there.
    // The counter is shared by all AddModelToList calls of one merge.
    ++newManufacturers;
}

bool HoldsValue(const IniSection& section, const CStdStr& value)
{
    for (const auto& [key, present] : section.GetValues())
        if (present.CompareNoCase(value.c_str()) == 0)
            return true;
    return false;
}

// A maker of the list: listed, or "Printer" where nothing is listed.
bool IsMakerSection(const IniFile& target, const CStdStr& name)
{
    // Once the listing exists it alone decides: "Printer" is then a maker only if it is listed,
    // which is why AddModelToList lists it on creating the listing.
    if (const IniSection* listing = target.GetSection(DriverListNames::ManufacturerSection))
        return HoldsValue(*listing, name);
    return name.CompareNoCase(DriverListNames::PrinterSection) == 0;
}

// Models and makers share the list's section names: a model named like a
// maker, or a maker like a model or the list's own sections, would take
// the other's section.
bool Clashes(const IniFile& target, const CStdStr& name, const CStdStr& maker)
{
    for (const CStdStr* text : {&name, &maker})
        if (text->empty() || text->CompareNoCase(DriverListNames::ManufacturerSection) == 0
            || text->CompareNoCase(DriverListNames::ScannersSection) == 0)
            return true;
    // AddModelToList removes the section that has the model's name, so a model named like a maker
    // would wipe out that maker's models. The last test is the reverse case: a maker "HP 2500" is
    // refused while a section of that name exists that is no maker's, such as a model's.
    return name.CompareNoCase(maker.c_str()) == 0 || IsMakerSection(target, name)
           || (target.GetSection(maker) && !IsMakerSection(target, maker));
}

} // namespace

void CollectModelsFromInfs(const CStdStr& directory9x, const CStdStr& directoryNt, const CStdStr& directory2k,
                           const CStdStr& modelListFile, IniFile& target)
{
    InfPathList paths;
    for (const CStdStr* directory : {&directory9x, &directoryNt, &directory2k})
        if (!directory->empty())
            AddInfs(*directory, false, paths);
    MergeInfModels(paths, modelListFile, target);
}

void CollectModelsFromInfTree(const CStdStr& directory, const CStdStr& modelListFile, IniFile& target)
{
    InfPathList paths;
    // With an empty directory the model list is still read, but with no INF to be found the INF
    // names of its listed models are emptied.
    if (!directory.empty())
        AddInfs(directory, true, paths);
    MergeInfModels(paths, modelListFile, target);
}

void MergeInfModels(const InfPathList& infPaths, const CStdStr& modelListFile, IniFile& target)
{
    ModelEntries entries;
    for (const PathObject& inf : infPaths)
        ReadInfModels(inf, entries);
    // Done only after all INFs are read, since one model can get its streams from several of them.
    for (size_t index = 0; index < entries.size(); ++index)
        entries[index].SetDefaultDriver();
    if (!modelListFile.empty())
        target.Read(modelListFile);
    // Comes before the entries are added, so it works on the models that were listed without them.
    // Those sections that an entry replaces afterwards are checked for nothing, but the others
    // depend on it.
    CheckListedModels(target, infPaths);
    int newManufacturers = 0;
    for (size_t index = 0; index < entries.size(); ++index)
        AddModelToList(target, entries[index], (int)index, newManufacturers);
}

void ReadInfModels(const PathObject& inf, ModelEntries& entries)
{
    // Automatic keys stay off: a line without a value must keep its text as the key, because the
    // makers' section names below are taken from the keys.
    IniFile file(false);
    if (!file.Read(inf.GetFullPath()))
        return;
    const CStdStr platform = InfPlatform(file);
    IniSection* manufacturers = file.GetSection(DriverModelNames::ManufacturerSection);
    if (platform.empty() || !manufacturers)
        return;
    // Only makers whose section exists are collected, as their number decides below how they are
    // named. The section pointers stay good because nothing is added to or removed from the file
    // here.
    std::vector<std::pair<CStdStr, IniSection*>> makers;
    for (const auto& [key, value] : Pairs(*manufacturers)) {
        const CStdStr name = WithoutQuotes(key);
        if (IniSection* models = file.GetSection(name))
            makers.emplace_back(name, models);
    }
    for (auto& [key, models] : makers) {
        CStdStr manufacturer = DriverModelNames::DefaultManufacturer;
        // A single maker with a section is filed under the default name, whatever its key says,
        // even if the INF lists further makers without one. From two on the keys are used; two
        // keys that differ only in the PS and PCL tails become one manufacturer.
        if (makers.size() >= 2) {
            manufacturer = key;
            manufacturer.Replace(DriverModelNames::PsManufacturerTail, "");
            manufacturer.Replace(DriverModelNames::PclManufacturerTail, "");
            manufacturer.Trim();
        }
        for (const auto& [modelKey, modelValue] : Pairs(*models)) {
            const CStdStr modelName = WithoutQuotes(modelKey);
            StringTokenizer words(modelValue, ',', StringTokenizer::QUOTES | StringTokenizer::SKIP_LEADING_BLANKS);
            CStdStr installName, informationName;
            // The first field of the value names the install section: "HP2500PS,LPT1" leads to the
            // section "HP2500PS", and the other fields are not used.
            words.NextToken(installName);
            IniSection* install = file.GetSection(installName.Trim());
            if (!install || !install->GetValue(DriverModelNames::DriverInfo, informationName))
                continue;
            IniSection* information = file.GetSection(informationName);
            if (!information)
                continue;
            const CStdStr name = ModelNameOf(modelName);
            // Looked up only after both sections were found, so a model that cannot be followed to
            // its driver information leaves no empty entry. Since the name has lost its PS tail,
            // "HP 2500" and "HP 2500 PS" of one manufacturer extend the same entry.
            ModelEntry* entry = FindModelEntry(entries, name, manufacturer);
            if (!entry)
                entry = &entries.Add(name, manufacturer);
            CStdStr netSupport;
            install->GetValue(DriverModelNames::NetSupport, netSupport);
            // A missing or non-numeric value counts as 0 and stores nothing, so it does not
            // overwrite a level that another INF gave the model. The number is formatted anew to
            // drop text after it: "3 x" is stored as "3".
            if (const int level = std::atoi(netSupport.c_str()); level > 0) {
                CStdStr text;
                text.Format("%d", level);
                entry->SetValue(DriverModelNames::NwLevel, text);
            }
            // Gets the model's name as the INF has it, not the shortened one, because it is stored
            // as the stream's driver name.
            ReadStreamInfo(*entry, *information, modelName, inf, platform);
        }
    }
}

void ReadStreamInfo(ModelEntry& entry, IniSection& information, const CStdStr& modelName, const PathObject& inf,
                    const CStdStr& platform)
{
    CStdStr stream;
    information.GetValue(DriverModelNames::DriverType, stream);
    stream.Trim().MakeUpper();
    if (stream.empty())
        return;
    const size_t wordLength = std::strlen(DriverModelNames::DriverDefault);
    // One length serves for both words in the suffix test below, so they must stay equally long.
    static_assert(sizeof(DriverModelNames::DriverDefault) == sizeof(DriverModelNames::DriverInstall));
    CStdStr language, key;
    for (const auto& [name, value] : Pairs(information)) {
        const CStdStr upper = Upper(name);
        const bool isDefault = StartsWith(upper, DriverModelNames::DriverDefault);
        const bool isInstall = StartsWith(upper, DriverModelNames::DriverInstall);
        if (!isDefault && !isInstall)
            continue;
        // ".0007": a key of one language, which holds for the keys after it.
        if (upper.size() == wordLength + 5)
            language = upper.Right(4);
        // The default driver is recorded per language and platform. Before the first key with a
        // language suffix the language is empty.
        if (isDefault && std::atoi(value.c_str()) > 0)
            entry.SetOsValue(DriverModelNames::DefaultDriver, stream, language, platform);
        // The key is stored in the negative: an install value of 0 sets the not-supported key to
        // "1". An empty or non-numeric value reads as 0 and has the same effect.
        if (isInstall && std::atoi(value.c_str()) == 0) {
            key.Format(DriverModelNames::NotSupportedFormat, stream.c_str());
            entry.SetOsValue(key, "1", language, platform);
        }
    }
    key.Format(DriverModelNames::InfFormat, stream.c_str(), platform.c_str());
    entry.SetValue(key, inf.GetFileName());
    key.Format(DriverModelNames::InfPathFormat, stream.c_str(), platform.c_str());
    // A path in the language's folder is kept, so an INF read later from elsewhere does not
    // displace it.
    if (!InFolder(entry.GetValue(key), LanguageFolder()))
        entry.SetValue(key, inf.GetFullPath());
    key.Format(DriverModelNames::StreamNameFormat, stream.c_str());
    entry.SetValue(key, modelName);
    entry.AddStream(stream);
}

void CheckListedModels(IniFile& target, const InfPathList& infPaths)
{
    std::vector<CStdStr> manufacturers;
    if (IniSection* listed = target.GetSection(DriverListNames::ManufacturerSection))
        for (const auto& [key, value] : Pairs(*listed))
            manufacturers.push_back(value);
    else
        manufacturers.push_back(DriverListNames::PrinterSection);
    for (const CStdStr& manufacturer : manufacturers) {
        IniSection* models = target.GetSection(manufacturer);
        if (!models)
            continue;
        // A listed model without a section of its own is passed over. CheckModelInfs changes
        // values within a section but no sections of the target, so the pointers stay good.
        for (const auto& [key, model] : Pairs(*models))
            if (IniSection* section = target.GetSection(model))
                CheckModelInfs(*section, infPaths);
    }
}

void CheckModelInfs(IniSection& model, const InfPathList& infPaths)
{
    // Set by an INF found for any platform: one is enough for the stream to count as present.
    bool psInf = false, pclInf = false;
    // SetInfPath can add keys to the section during the loop, which is harmless because the loop
    // runs over a copy.
    for (const auto& [key, value] : Pairs(model)) {
        const CStdStr upper = Upper(key);
        // The mark must come after at least one character, which leaves room for the stream's name
        // in front. The key's last two characters are then taken as the platform code.
        if (value.empty() || upper.find(DriverModelNames::InfKeyMark, 1) == CStdStr::npos)
            continue;
        const CStdStr platform = upper.Right(2);
        PathObject found;
        if (!FindInfFile(infPaths, value, platform, found)) {
            // The key itself stays, with an empty value, and keeps its place in the section.
            model.SetValue(key, CStdStr());
            continue;
        }
        if (StartsWith(upper, DriverModelNames::PsStream)) {
            SetInfPath(model, DriverModelNames::PsStream, platform, found);
            psInf = true;
        } else if (StartsWith(upper, DriverModelNames::PclStream)) {
            SetInfPath(model, DriverModelNames::PclStream, platform, found);
            pclInf = true;
        }
    }
    if (psInf && pclInf)
        return;
    if (!pclInf) {
        EmptyStreamName(model, DriverModelNames::Pcl6Stream);
        EmptyStreamName(model, DriverModelNames::Pcl5Stream);
    }
    EmptyStreamName(model, DriverModelNames::PclStream);
    if (!psInf)
        EmptyStreamName(model, DriverModelNames::PsStream);
}

bool FindInfFile(const InfPathList& infPaths, const CStdStr& infName, const CStdStr& platform, PathObject& found)
{
    const CStdStr language = LanguageFolder();
    const CStdStr platformFolder = PlatformFolder(platform);
    // The language's folder counts before the platform's; among equals the
    // first in the list is taken, whatever order the others come in.
    int best = -1;
    for (const PathObject& path : infPaths) {
        if (path.GetFileName().CompareNoCase(infName.c_str()) != 0)
            continue;
        const CStdStr text = path.GetFullPath();
        // The rank is 3 for both folders, 2 for the language's, 1 for the platform's and 0 for
        // neither. For "DE" and "NT", "\DE\x.inf" with 2 beats "\NT\x.inf" with 1 even when it
        // comes later. As best starts at -1, a file in neither folder is still taken if there is
        // no better one.
        const int rank = (InFolder(text, language) ? 2 : 0) + (InFolder(text, platformFolder) ? 1 : 0);
        if (rank > best) {
            best = rank;
            found = path;
        }
        // No later file can rank higher.
        if (rank == 3)
            break;
    }
    return best >= 0;
}

void AddModelToList(IniFile& target, const ModelEntry& entry, int index, int& newManufacturers)
{
    const CStdStr& manufacturer = entry.GetManufacturer();
    // Tested before anything is changed, so a refused model leaves the target as it was.
    if (Clashes(target, entry.GetName(), manufacturer)) {
        GetDebugLog() << "AddModelToList: the model " << entry.GetName() << " of " << manufacturer
                      << " is named like another section of the list; not added" << std::endl;
        return;
    }
    if (!target.GetSection(manufacturer)) {
        IniSection* listing = target.GetSection(DriverListNames::ManufacturerSection);
        if (!listing) {
            listing = target.CreateSection(DriverListNames::ManufacturerSection);
            // Models filed under "Printer" for want of a listing stay listed
            // once the listing exists.
            if (target.GetSection(DriverListNames::PrinterSection))
                ListMaker(*listing, DriverListNames::PrinterSection, newManufacturers);
        }
        // The listing pointer survives this call: the file holds its sections through pointers,
        // and adding one does not move the others.
        target.AddSection(std::make_unique<IniSection>(manufacturer));
        // A maker the model list names without its section is listed once.
        if (!IsMakerSection(target, manufacturer))
            ListMaker(*listing, manufacturer, newManufacturers);
    }
    // Cannot be null: the section was there before or has just been added under this name.
    IniSection& models = *target.GetSection(manufacturer);
    if (!HoldsValue(models, entry.GetName())) {
        // A copy, so that the search for a free key does not alter the index. If the model at
        // index 0 had to move on to 1, the one at index 1 finds that key taken in the same maker's
        // section and gets 2.
        int number = index;
        models.SetValue(FreeListingKey(models, number, entry.GetName(),
                                       [](int at) {
                                           CStdStr key;
                                           key.Format(DriverModelNames::NewPrinterFormat, DriverModelNames::NewPrinter,
                                                      at);
                                           return key;
                                       }),
                        entry.GetName());
    }
    // The INF's data replaces a listed model's section as a whole, with no merging of keys. The
    // old one must go first: of two sections with one name, lookups find the one added earlier.
    target.RemoveSection(entry.GetName(), false);
    target.AddSection(entry.MakeSection());
}

ModelEntry* FindModelEntry(const ModelEntries& entries, const CStdStr& name, const CStdStr& manufacturer)
{
    return entries.Find(name, manufacturer);
}
