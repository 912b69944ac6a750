/*
 * Builds a component in two stages. Make sees that the script and its defines are read, names the
 * component being built to the script, and lets createObject check the main section and construct
 * the object; then getActionList fills the five action sets. The current component has to be set
 * before any value is read, because define references are replaced for it. getActionList walks the
 * lines with its own stack of open sections and hands each line that is not an include to AddLine,
 * which makes the action. A null result from Make means the component was rejected.
 */
#include "Main/CustomFactory.h"

#include <cctype>
#include <set>
#include <string>

#include "Main/ActionKeywords.h"
#include "Main/ActionLine.h"
#include "Main/ComponentName.h"
#include "Main/ProductIni.h"
#include "Main/ScriptWords.h"
#include "Main/UninstallerComponent.h"
#include "Main/VersionOrder.h"
#include "base/DebugLog.h"
#include "base/FactoryNames.h"
#include "base/FileOp.h"
#include "base/OSInfo.h"
#include "base/ScriptNames.h"
#include "base/UninstallLog.h"
#include "base/UninstallLogNames.h"
#include "base/UninstallerNames.h"

namespace {

// The five sets in the order they are filled.
struct TActionSection
{
    const char* suffix;
    // The table's lambdas capture nothing, so they convert to this plain function pointer and the
    // table can be constexpr.
    ActionSet& (*set)(GenericComponent& component);
};

constexpr TActionSection kActionSections[] = {
    {ScriptNames::ActionsSuffix, [](GenericComponent& c) -> ActionSet& { return c.GetInstallActions(); }},
    {ScriptNames::CleanupSuffix, [](GenericComponent& c) -> ActionSet& { return c.GetCleanupActions(); }},
    {ScriptNames::PreInstallSuffix, [](GenericComponent& c) -> ActionSet& { return c.GetPreInstallActions(); }},
    {ScriptNames::PostInstallSuffix, [](GenericComponent& c) -> ActionSet& { return c.GetPostInstallActions(); }},
    {ScriptNames::UninstallSuffix, [](GenericComponent& c) -> ActionSet& { return c.GetUninstallActions(); }},
};

// Drops the lookup's result: a caller sees only the text and treats a missing key like an empty
// one.
CStdStr Value(const CifSection& section, const char* key)
{
    CStdStr value;
    section.GetValue(key, value);
    return value;
}

// An empty value gives an empty list whatever SplitWords makes of empty text; RunsHere relies on
// that to read an empty list as no restriction.
std::vector<CStdStr> List(const CStdStr& value)
{
    return value.empty() ? std::vector<CStdStr>() : SplitWords(value, ',');
}

// An empty list runs everywhere; otherwise one listed word equal to one of the running platform's
// names is enough.
bool RunsHere(const std::vector<CStdStr>& platform)
{
    if (platform.empty())
        return true;
    std::vector<CStdStr> names;
    OSInfo().GetPlatformNames(names);
    for (const CStdStr& word : platform)
        for (const CStdStr& name : names)
            if (word == name)
                return true;
    return false;
}

// Loads the uninstall log for the edition that ReadProductKey gives. The version is looked up
// under the section name, so all instances made from one section share it.
CStdStr LoggedVersion(const CStdStr& sectionName)
{
    CStdStr edition;
    ReadProductKey(edition);
    UninstallLog log(UninstallLog::MODE_LOAD);
    log.SetEdition(edition);
    return log.GetProperty(sectionName, UninstallLogNames::Version);
}

// The section a GoToSection argument reaches, as the script's action lookup
// finds it, in one letter case: the key of the sections being read.
std::string ReachedSection(const CifFile& script, const CStdStr& sectionName, const CStdStr& suffix)
{
    // The combined name comes first: for section "Foo" and argument "Common" this is "FooCommon"
    // when the script has it, otherwise "Common".
    std::string name = script.GetSection(sectionName + suffix) ? sectionName + suffix : suffix;
    // One letter case makes "Common" and "COMMON" the same key when a loop is looked for. The cast
    // to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The constructor arguments of a script component, in their order.
struct TSettings
{
    // The instance name, not the full name from the install script.
    CStdStr name;
    CStdStr version;
    CStdStr sourceLocation;
    // Starts empty; createObject fills it from the script before the component is built.
    CStdStr installDir;
    bool oemCommon;
    std::vector<CStdStr> requiredNames;
    std::vector<CStdStr> platform;
    std::vector<CStdStr> subComponents;
    std::vector<CStdStr> groupComponents;
    std::vector<CStdStr> templates;
};

// Moves the lists out of the settings, so they must not be read afterwards. Returning the base
// pointer gives both component types the same result type.
template <typename Component>
std::unique_ptr<GenericComponent> Build(TSettings& s)
{
    return std::make_unique<Component>(s.name, s.version, s.sourceLocation, s.installDir, s.oemCommon,
                                       std::move(s.requiredNames), std::move(s.platform), std::move(s.subComponents),
                                       std::move(s.groupComponents), std::move(s.templates));
}

// A section whose lines are being read, and the next of them.
struct TOpenSection
{
    // As ReachedSection gives it; the same text stands in the set of sections being read for as
    // long as this one is open.
    std::string key;
    std::vector<CStdStr> lines;
    // An index into the lines; equal to their number once the section is used up.
    size_t next;
};

} // namespace

std::unique_ptr<InstallComponent> CustomFactory::Make(const CStdStr& componentName, CifFile& script)
{
    if (!script.AreDefinesRead()) {
        // A script the install map named is read here, once; one a caller
        // has filled already is not read a second time.
        if (script.GetSections().empty())
            script.Read(script.GetFileName());
        script.ReadDefines(m_installScript);
    }
    // Takes the full name, group and instance included, and must come before createObject and
    // getActionList, which read values whose references depend on it.
    script.SetCurrentComponent(componentName);
    CStdStr sectionName;
    CStdStr instanceName;
    SplitComponentName(componentName, sectionName, instanceName);
    std::unique_ptr<GenericComponent> component = createObject(componentName, sectionName, script, instanceName);
    if (!component) {
        GetDebugLog() << "CustomFactory::doMake: Could not create object for component " << componentName
                      << std::endl;
        return nullptr;
    }
    bool ok = true;
    // The call stands left of "&& ok", so the remaining sections are still read after one has
    // failed and their bad lines are logged too.
    for (const TActionSection& section : kActionSections)
        ok = getActionList(section.set(*component), sectionName, section.suffix, script) && ok;
    if (!ok) {
        GetDebugLog() << "CustomFactory::doMake: Fatal error making action lists for component " << componentName
                      << std::endl;
        return nullptr;
    }
    return component;
}

std::unique_ptr<GenericComponent> CustomFactory::createObject(const CStdStr& componentName,
                                                              const CStdStr& sectionName, CifFile& script,
                                                              const CStdStr& instanceName)
{
    const CifSection* main = script.GetCifSection(sectionName);
    if (!main) {
        GetDebugLog() << "CustomFactory::createObject: Could not find main section for component " << sectionName
                      << ", CIF=" << script.GetFileName() << std::endl;
        return nullptr;
    }
    if (!m_remote) {
        // A script without a requirements section for this component passes; with one, the
        // requirements must be valid before they are evaluated.
        if (CifExtReq* requirements = script.GetExtReq(sectionName, ScriptNames::ExtReqSuffix)) {
            if (!requirements->isValid()) {
                GetDebugLog() << "CustomFactory::createObject: External requirements are invalid for component "
                              << sectionName << std::endl;
                return nullptr;
            }
            // Zero means satisfied; every other result rejects the component.
            if (requirements->IsExtReqSatisfied() != 0) {
                GetDebugLog() << "CustomFactory::createObject: External requirements not satisfied for component "
                              << sectionName << std::endl;
                return nullptr;
            }
        }
    }
    const CStdStr source = Value(*main, ScriptNames::SourceLocation);
    PathObject folder;
    // The whole value is the folder: a last part without a backslash is no
    // file name here.
    folder.SetDirectory(source);
    // An empty source location is accepted and skips the folder test.
    if (!source.empty() && !FileOp::DirectoryExists(folder, false)) {
        GetDebugLog() << "CustomFactory::createObject: Component " << sectionName
                      << " source location does not exist: " << source << std::endl;
        return nullptr;
    }
    const CStdStr version = Value(*main, ScriptNames::Version);
    const CStdStr oemCommon = Value(*main, ScriptNames::OemCommon);
    const bool isOemCommon = oemCommon.CompareNoCase("TRUE") == 0 || oemCommon == "1";
    // The two flags have opposite defaults: logging stays on unless the value is "FALSE", and the
    // placeholder stays off unless it is "TRUE", both in any letter case.
    const bool log = Value(*main, ScriptNames::Log).CompareNoCase("FALSE") != 0;
    const bool placeHolder = Value(*main, ScriptNames::PlaceHolder).CompareNoCase("TRUE") == 0;
    CStdStr required;
    main->GetPlatformValue(ScriptNames::Requires, required);
    std::vector<CStdStr> platform = List(Value(*main, ScriptNames::Platform));
    // Has to be tested before the list is moved into the settings below.
    if (!RunsHere(platform)) {
        GetDebugLog() << "CustomFactory::createObject: Component " << sectionName
                      << " cannot run on this platform." << std::endl;
        return nullptr;
    }
    // The values follow the member order of TSettings, so a member added or moved there has to be
    // matched here.
    TSettings settings{instanceName, version, source, CStdStr(), isOemCommon, List(required), std::move(platform),
                       List(Value(*main, ScriptNames::SubComponents)),
                       List(Value(*main, ScriptNames::GroupComponents)), List(Value(*main, ScriptNames::Templates))};
    script.GetInstallDir(componentName, settings.installDir);
    // The section name picks the type, so an uninstaller section gives an UninstallerComponent
    // under any instance name.
    std::unique_ptr<GenericComponent> component =
        sectionName.CompareNoCase(UninstallerNames::ComponentName) == 0 ? Build<UninstallerComponent>(settings)
                                                                         : Build<GenericComponent>(settings);
    // "Group.Foo#Two" has instance "Two" and section "Foo", so the full name is kept with the
    // component; "Group.Foo" gives "Foo" for both and needs none.
    if (instanceName.CompareNoCase(sectionName.c_str()) != 0)
        component->SetScriptName(componentName);
    component->SetLogFlag(log);
    component->SetPlaceHolder(placeHolder);
    // Uses the local version, which Build has not touched.
    component->SetUpgrade(IsVersionNotOlder(version, LoggedVersion(sectionName)));
    return component;
}

// Included lines take the place of their GoToSection line: with lines a, GoToSection X, b and a
// section X holding c, the actions are added in the order a, c, b. Actions added before a rejected
// line stay in the set.
bool CustomFactory::getActionList(ActionSet& actionSet, const CStdStr& sectionName, const CStdStr& suffix,
                                  CifFile& script)
{
    std::vector<TOpenSection> open(1);
    open.back().key = ReachedSection(script, sectionName, suffix);
    open.back().next = 0;
    // Only the starting section decides here; failing to read an included one does not reject the
    // component.
    if (!script.GetActions(sectionName, suffix, open.back().lines))
        return false;
    // The sections being read, so that a GoToSection chain coming back to
    // one of them is refused instead of expanding without end; a section
    // reached again after it was read is expanded again.
    std::set<std::string> reading{open.back().key};
    while (!open.empty()) {
        // A reference into the stack: the push_back at the end of the loop may move the elements,
        // so current must not be used after it.
        TOpenSection& current = open.back();
        if (current.next == current.lines.size()) {
            // The key belongs to the element that pop_back destroys, so it is erased from the set
            // first.
            reading.erase(current.key);
            open.pop_back();
            continue;
        }
        // The position moves on before the line is handled, so reading resumes behind a
        // GoToSection line once its section is used up.
        const std::vector<CStdStr> words = SplitActionLine(current.lines[current.next++]);
        const ActionKeyword* entry = words.empty() ? nullptr : FindActionKeyword(words[0]);
        // A line with an unknown keyword goes to AddLine as well, which logs it and rejects the
        // component.
        if (!entry || !IsSectionInclude(*entry)) {
            if (!AddLine(actionSet, words, sectionName, suffix, script))
                return false;
            continue;
        }
        const CStdStr target = words.size() > 1 ? words[1] : CStdStr();
        TOpenSection next{ReachedSection(script, sectionName, target), {}, 0};
        // insert both tests and records the key. If X includes Y and Y includes X, the second X is
        // refused, and reading goes on with the next line of Y.
        if (!reading.insert(next.key).second) {
            GetDebugLog() << "CustomFactory::getActionList: GoToSection " << target
                          << " leads back to a section being read, line refused, Component=" << sectionName
                          << ", Section=" << suffix << ", CIF=" << script.GetFileName() << std::endl;
            continue;
        }
        // What the expansion finds is not examined: a section it cannot
        // read adds no lines.
        script.GetActions(sectionName, target, next.lines);
        open.push_back(std::move(next));
    }
    return true;
}

// Only a keyword without a maker returns false. A known action that cannot be made is left out,
// and the component goes on without it.
bool CustomFactory::AddLine(ActionSet& actionSet, const std::vector<CStdStr>& words, const CStdStr& sectionName,
                            const CStdStr& suffix, CifFile& script)
{
    const CStdStr keyword = words.empty() ? CStdStr() : words[0];
    const ActionKeyword* entry = FindActionKeyword(keyword);
    const ActionMaker maker = entry ? GetActionMaker(*entry) : ActionMaker();
    if (!maker) {
        GetDebugLog() << "CustomFactory::getActionList: Invalid action name " << keyword
                      << ", Component=" << sectionName << ", Section=" << suffix << ", CIF=" << script.GetFileName()
                      << std::endl;
        return false;
    }
    // Creating a service takes its settings from a script section instead of the line's own words,
    // so it is caught before the general call.
    if (keyword.CompareNoCase(FactoryNames::Service) == 0 && words.size() > 1
        && words[1].CompareNoCase(FactoryNames::ServiceCreate) == 0) {
        const CStdStr serviceSection = words.size() > 2 ? words[2] : CStdStr();
        std::unique_ptr<Action> action = makeServiceAction(sectionName, serviceSection, script);
        if (!action) {
            GetDebugLog() << "CustomFactory::getActionList: Create service failed for " << serviceSection
                          << ", Component=" << sectionName << ", Section=" << suffix
                          << ", CIF=" << script.GetFileName() << std::endl;
            return true;
        }
        actionSet.Add(std::move(action));
        return true;
    }
    // The maker gets the arguments without the keyword.
    if (std::unique_ptr<Action> action = maker(std::vector<CStdStr>(words.begin() + 1, words.end())))
        actionSet.Add(std::move(action));
    return true;
}

// The section's values take the defines of the component being built, which
// the script already knows; its name is not needed here.
std::unique_ptr<Action> CustomFactory::makeServiceAction(const CStdStr&, const CStdStr& serviceSection,
                                                         CifFile& script)
{
    if (serviceSection.empty())
        return nullptr;
    // The section is looked up by the name as written, without the component's section name in
    // front.
    const CifSection* section = script.GetCifSection(serviceSection);
    if (!section) {
        GetDebugLog() << "CustomFactory::makeServiceAction: Service section does not exist, Section="
                      << serviceSection << std::endl;
        return nullptr;
    }
    std::vector<CStdStr> words{FactoryNames::ServiceCreate};
    // Empty values are added too: the maker gets the words by position, in the order of
    // ServiceCreateKeys, and a skipped one would shift the rest.
    for (const char* key : FactoryNames::ServiceCreateKeys)
        words.push_back(Value(*section, key));
    const ActionMaker maker = GetActionMaker(*FindActionKeyword(FactoryNames::Service));
    return maker ? maker(std::move(words)) : nullptr;
}
