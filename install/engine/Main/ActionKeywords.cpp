/*
 * Maps the keywords of action lines to makers of actions. Two tables run side by side: the
 * constant keyword table and a table of makers built on first use, where a keyword's row in the
 * first is its index in the second. A search by word gives an entry, and the entry leads to its
 * maker. Registering replaces one maker, and a reset rebuilds the whole table from the engine's
 * own classes.
 */
#include "Main/ActionKeywords.h"

#include <array>

#include "Main/RebootAlertAction.h"
#include "base/FactoryNames.h"

namespace {

// Has to fill every row: a missing one would be left with a null keyword, which the search would
// then pass to the comparison.
constexpr ActionKeyword g_keywords[ActionKeywordCount] = {
    {FactoryNames::File, "FileAction"},
    {FactoryNames::EnvVariable, "EnvVariableAction"},
    {FactoryNames::GoToSection, nullptr},
    {FactoryNames::IniFile, "IniFileAction"},
    {FactoryNames::Monitor, "MonitorAction"},
    {FactoryNames::MsiPackage, "MsiPackageInstallAction"},
    {FactoryNames::Reboot, "RebootAlertAction"},
    {FactoryNames::RegisterFont, "RegisterFontsAction"},
    {FactoryNames::RegistryEntry, "RegistryAction"},
    {FactoryNames::RunProgram, "RunProgramAction"},
    {FactoryNames::RunLibFunction, "RunLibAction"},
    {FactoryNames::Scan, "ScanAction"},
    {FactoryNames::Shortcut, "ShortcutAction"},
    {FactoryNames::Service, "ServiceAction"},
    {FactoryNames::TextFile, "TextFileAction"},
    {FactoryNames::Unzip, "UnzipAction"},
    {FactoryNames::CopyInf, "CopyInfAction"},
    {FactoryNames::Port, "PortAction"},
    {FactoryNames::PostMessage, "PostMessageAction"},
    {FactoryNames::BidiUnst, "BidiUnstAction"},
    {FactoryNames::Wait, "WaitAction"},
    {FactoryNames::WindowsMessage, "WindowsMessageAction"},
};

// The reboot action takes no words: whatever its line gives is ignored.
std::unique_ptr<Action> MakeRebootAlertAction(std::vector<CStdStr>)
{
    return std::make_unique<RebootAlertAction>();
}

// The action classes the engine has, each with the keyword that makes it.
struct EngineClass
{
    const char* keyword;
    std::unique_ptr<Action> (*make)(std::vector<CStdStr> words);
};
constexpr EngineClass g_engineClasses[] = {
    {FactoryNames::Reboot, MakeRebootAlertAction},
};

// Works only for an entry inside g_keywords; a copy of a row has no place in the table.
size_t RowOf(const ActionKeyword& entry) { return static_cast<size_t>(&entry - g_keywords); }

std::array<ActionMaker, ActionKeywordCount> EngineMakers()
{
    std::array<ActionMaker, ActionKeywordCount> makers;
    // The search result is used without a null check, so a keyword listed in g_engineClasses must
    // stand in g_keywords too.
    for (const EngineClass& engineClass : g_engineClasses)
        makers[RowOf(*FindActionKeyword(engineClass.keyword))] = engineClass.make;
    return makers;
}

std::array<ActionMaker, ActionKeywordCount>& Makers()
{
    static std::array<ActionMaker, ActionKeywordCount> makers = EngineMakers();
    return makers;
}

} // namespace

const ActionKeyword (&GetActionKeywords())[ActionKeywordCount]
{
    return g_keywords;
}

const ActionKeyword* FindActionKeyword(const CStdStr& word)
{
    for (const ActionKeyword& entry : g_keywords) {
        if (word.CompareNoCase(entry.keyword) == 0)
            return &entry;
    }
    return nullptr;
}

bool IsSectionInclude(const ActionKeyword& entry) { return entry.className == nullptr; }

// Answers a copy, which is an empty function for a keyword without a maker, so it must be tested
// before it is called.
ActionMaker GetActionMaker(const ActionKeyword& entry) { return Makers()[RowOf(entry)]; }

bool RegisterActionMaker(const CStdStr& keyword, ActionMaker maker)
{
    const ActionKeyword* entry = FindActionKeyword(keyword);
    if (entry == nullptr || IsSectionInclude(*entry))
        return false;
    Makers()[RowOf(*entry)] = std::move(maker);
    return true;
}

void ResetActionMakers() { Makers() = EngineMakers(); }
