// Real PPDs from Debian's printer-driver packages: on the selections libcups
// marks (each PPD's defaults, and changed ones that set both sides of some of
// its constraints), the driver's conflicts are the pairs libcups'
// ppdConflicts finds, and the options one feature's current selections
// forbid are those cupsGetConflicts names, but for the differences the
// driver means to have:
// - constraints are directional: an entry forbids its second selection, so
//   a feature's forbidden options leave out those only an entry that lists
//   the feature first forbids, where libcups forbids both sides;
// - the None rule: an entry side that names no option holds for any option
//   but one named exactly "None" or "False", where libcups also passes over
//   "Off" and any letter case of the three;
// - a record holds the selections of 64 document and 64 printer features;
// - PageRegion is a part of PageSize (PpdReal says so of the parse): an
//   entry that names it is disabled, and its selection is PageSize's.
#include "CupsRead.h"
#include "PpdSample.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"
#include "ui/BinaryPpd.h"
#include "ui/Constraints.h"

namespace {

// What libcups answers for one set of marks.
struct TCupsCheck {
    std::map<std::string, std::string> marked;
    std::set<std::string> conflicted; // "option=choice"
    std::set<std::string> forbidden;  // "option=choice"
};

struct TConstraint {
    std::string option1, choice1, option2, choice2;
};

bool CupsNone(const std::string& choice)
{
    return strcasecmp(choice.c_str(), "None") == 0 || strcasecmp(choice.c_str(), "Off") == 0 ||
           strcasecmp(choice.c_str(), "False") == 0;
}

std::vector<TConstraint> Constraints(const TCupsPpd& cups)
{
    std::vector<TConstraint> constraints;
    for (const std::string& line : cups.constraints) {
        std::vector<std::string> f;
        size_t start = 0;
        for (size_t space; (space = line.find(' ', start)) != std::string::npos; start = space + 1)
            f.push_back(line.substr(start, space - start));
        f.push_back(line.substr(start));
        if (f.size() == 4)
            constraints.push_back(TConstraint{f[0], f[1], f[2], f[3]});
    }
    return constraints;
}

const TCupsOption* CupsOption(const TCupsPpd& cups, const std::string& keyword)
{
    for (const auto& group : cups.groups)
        for (const TCupsOption& option : group)
            if (option.keyword == keyword)
                return &option;
    return nullptr;
}

// The choice that makes a side hold in libcups: the named one, or for a side
// that names none, the first choice that is not a None.
std::string Holding(const TCupsPpd& cups, const std::string& option, const std::string& choice)
{
    if (!choice.empty())
        return choice;
    const TCupsOption* found = CupsOption(cups, option);
    if (found)
        for (const std::string& c : found->choices)
            if (!CupsNone(c) && c != "Custom")
                return c;
    return std::string();
}

// The script's marks: none for the defaults, then both sides of three of
// the PPD's constraints, spread over its list, one constraint a set.
std::vector<std::vector<std::pair<std::string, std::string>>> MarkSets(const TCupsPpd& cups)
{
    std::vector<std::vector<std::pair<std::string, std::string>>> sets(1);
    const std::vector<TConstraint> constraints = Constraints(cups);
    for (size_t k = 0; k < 3 && !constraints.empty(); ++k) {
        const TConstraint& c = constraints[constraints.size() * k / 3];
        sets.push_back({{c.option1, Holding(cups, c.option1, c.choice1)},
                        {c.option2, Holding(cups, c.option2, c.choice2)}});
    }
    return sets;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

// Plays the script through the reader; the checks in script order.
std::vector<TCupsCheck> PlayCups(const std::string& script)
{
    const std::string path = QvMachineDir() + "/conflicts-script.txt";
    std::ofstream(path) << script;
    std::vector<TCupsCheck> checks;
    FILE* reader = popen((std::string(QV_CUPSREAD_PATH) + " --conflicts '" + path + "'").c_str(), "r");
    if (!reader)
        return checks;
    TCupsCheck current;
    char buffer[4096];
    while (fgets(buffer, sizeof(buffer), reader)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        const std::vector<std::string> f = Fields(line);
        if (f.size() == 3 && f[0] == "marked")
            current.marked[f[1]] = f[2];
        else if (f.size() == 3 && f[0] == "conflicted")
            current.conflicted.insert(f[1] + "=" + f[2]);
        else if (f.size() == 3 && f[0] == "forbid")
            current.forbidden.insert(f[1] + "=" + f[2]);
        else if (!f.empty() && f[0] == "end") {
            checks.push_back(current);
            current = TCupsCheck();
        }
    }
    pclose(reader);
    return checks;
}

// The memory installed is the driver's VMOption.
std::string CupsName(const UIGROUP* group)
{
    const std::string name = group->list.name;
    return name == "VMOption" ? "InstalledMemory" : name;
}

// The sampled PPD in this case's machine, loaded, with a UiData around it
// that holds no printer: the checks read its PPD, selections and heap.
class TLoadedPpd
{
public:
    explicit TLoadedPpd(const TSamplePpd& sample)
    {
        const std::string name = std::filesystem::path(sample.path).filename().string();
        const std::string windowsPath = "C:\\Drivers\\W32X86\\3\\" + name;
        const std::string host = QvHostPath(windowsPath.c_str());
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::filesystem::copy_file(sample.path, host, std::filesystem::copy_options::overwrite_existing);
        m_ppd = PpdCreate(QvUtf16(windowsPath.c_str()).c_str());
        m_heap = HeapCreate(0, UIDATA_HEAP_SIZE, 0);
        m_uiData = (UiData*)HeapAlloc(m_heap, HEAP_ZERO_MEMORY, sizeof(UiData));
        m_uiData->startMark = m_uiData->endMark = m_uiData;
        m_uiData->ppd = m_ppd;
        m_uiData->heap = m_heap;
    }
    ~TLoadedPpd()
    {
        HeapDestroy(m_heap);
        PpdDelete(m_ppd);
    }
    TLoadedPpd(const TLoadedPpd&) = delete;
    TLoadedPpd& operator=(const TLoadedPpd&) = delete;

    UiData* Get() const { return m_uiData; }

    // The marks as the record's selections; those it could take, by libcups' names.
    std::map<std::string, std::string> Select(const std::map<std::string, std::string>& marked) const
    {
        std::map<std::string, std::string> applied;
        memset(m_uiData->devMode.features, PPD_NO_OPTION, sizeof(m_uiData->devMode.features));
        memset(m_uiData->printerData.features, PPD_NO_OPTION, sizeof(m_uiData->printerData.features));
        for (UIGROUP* group = m_ppd->features; group; group = (UIGROUP*)group->list.next) {
            auto mark = marked.find(CupsName(group));
            WORD index = PPD_NO_OPTION;
            if (mark == marked.end() || group->classIndex >= FEATURE_SELECTIONS ||
                !LISTOBJ_FindItemIndex((LISTOBJ*)group->options, mark->second.c_str(), &index) ||
                index >= PPD_NO_OPTION)
                continue;
            BYTE* selections = group->printerFeature ? m_uiData->printerData.features : m_uiData->devMode.features;
            selections[group->classIndex] = (BYTE)index;
            applied[mark->first] = mark->second;
        }
        return applied;
    }

private:
    PPDOBJ* m_ppd = nullptr;
    HANDLE m_heap = nullptr;
    UiData* m_uiData = nullptr;
};

BOOL CollectPair(UIGROUP* group1, OPTIONHEAD* option1, UIGROUP* group2, OPTIONHEAD* option2, LPVOID context)
{
    auto* pairs = (std::vector<std::pair<std::string, std::string>>*)context;
    pairs->push_back({CupsName(group1) + "=" + option1->list.name, CupsName(group2) + "=" + option2->list.name});
    return TRUE;
}

std::string OptionOf(const std::string& selection)
{
    return selection.substr(0, selection.find('='));
}
std::string ChoiceOf(const std::string& selection)
{
    return selection.substr(selection.find('=') + 1);
}

typedef std::map<std::string, std::string> TMarks;

// Whether a side of a listed constraint holds for the marks, as libcups or
// as the driver reads a side that names no option.
bool SideHolds(const TMarks& marks, const std::string& option, const std::string& choice, bool driverRule)
{
    auto mark = marks.find(option);
    if (mark == marks.end())
        return false;
    if (!choice.empty())
        return mark->second == choice;
    return driverRule ? mark->second != "None" && mark->second != "False" : !CupsNone(mark->second);
}

// Whether a listed constraint whose first side holds for the marks forbids
// the selection (from the given first option only, when one is given).
typedef std::multimap<std::string, TConstraint> TBySecond;

TBySecond BySecond(const std::vector<TConstraint>& constraints)
{
    TBySecond bySecond;
    for (const TConstraint& c : constraints)
        bySecond.insert({c.option2, c});
    return bySecond;
}

bool Listed(const TBySecond& constraints, const TMarks& marks, const std::string& first, const std::string& option,
            const std::string& choice, bool driverRule)
{
    const auto range = constraints.equal_range(option);
    for (auto it = range.first; it != range.second; ++it) {
        const TConstraint& c = it->second;
        if ((!first.empty() && c.option1 != first) || c.option1 == "PageRegion")
            continue;
        const bool second = c.choice2.empty() ? (driverRule ? choice != "None" && choice != "False" : !CupsNone(choice))
                                              : c.choice2 == choice;
        if (second && SideHolds(marks, c.option1, c.choice1, driverRule))
            return true;
    }
    return false;
}

// Whether a listed constraint between the selection and another one of the
// marks holds as the driver reads it, PageRegion's aside.
bool InListedConflict(const std::vector<TConstraint>& constraints, const TMarks& marks, const std::string& selection)
{
    const std::string option = selection.substr(0, selection.find('='));
    for (const TConstraint& c : constraints) {
        if ((c.option1 != option && c.option2 != option) || c.option1 == "PageRegion" || c.option2 == "PageRegion")
            continue;
        if (SideHolds(marks, c.option1, c.choice1, true) && SideHolds(marks, c.option2, c.choice2, true))
            return true;
    }
    return false;
}

class ConstraintsReal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MachineFolder::SetOwnEnvironment("Windows NT x86");
        if (SamplePpds().empty())
            GTEST_SKIP() << "no sample of Debian's PPDs (openprinting-ppds missing)";
    }
};

TEST_F(ConstraintsReal, AreTheConflictsLibcupsFindsOnTheSameSelections)
{
    std::vector<std::string> paths;
    for (const TSamplePpd& sample : SamplePpds())
        paths.push_back(sample.path);
    const auto cupsRead = CupsRead(paths);
    std::string script;
    std::vector<std::pair<const TSamplePpd*, size_t>> blocks;
    for (const TSamplePpd& sample : SamplePpds()) {
        auto read = cupsRead.find(sample.path);
        if (read == cupsRead.end() || !read->second.read)
            continue;
        for (const auto& marks : MarkSets(read->second)) {
            script += "ppd\t" + sample.path + "\n";
            for (const auto& mark : marks)
                script += "mark\t" + mark.first + "\t" + mark.second + "\n";
            script += "check\n";
            blocks.push_back({&sample, marks.size()});
        }
    }
    const std::vector<TCupsCheck> checks = PlayCups(script);
    ASSERT_EQ(blocks.size(), checks.size()) << "the reader did not play the script";

    size_t conflicts = 0, forbidden = 0, compared = 0;
    for (size_t b = 0; b < blocks.size();) {
        const TSamplePpd& sample = *blocks[b].first;
        SCOPED_TRACE(sample.uri);
        const TCupsPpd& cups = cupsRead.at(sample.path);
        const std::vector<TConstraint> listed = Constraints(cups);
        const TBySecond constraints = BySecond(listed);
        TLoadedPpd loaded(sample);
        ASSERT_NE(nullptr, loaded.Get()->ppd);
        const PPDOBJ* ppd = loaded.Get()->ppd;
        for (; b < blocks.size() && blocks[b].first == &sample; ++b) {
            SCOPED_TRACE(blocks[b].second ? "changed selections" : "defaults");
            const TCupsCheck& check = checks[b];
            const TMarks applied = loaded.Select(check.marked);
            auto selected = [&](const std::string& selection) {
                auto mark = applied.find(OptionOf(selection));
                return mark != applied.end() && mark->second == ChoiceOf(selection);
            };

            // Both selections of every pair the driver reports are in
            // conflict for libcups, and every selection libcups finds in
            // conflict is in a pair the driver reports.
            std::vector<std::pair<std::string, std::string>> reported;
            EnumConstraintConflicts(loaded.Get(), &loaded.Get()->devMode, &CollectPair, &reported);
            std::set<std::string> ours;
            for (const auto& pair : reported) {
                ours.insert(pair.first);
                ours.insert(pair.second);
                if (Listed(constraints, applied, OptionOf(pair.first), OptionOf(pair.second), ChoiceOf(pair.second),
                           false)) {
                    EXPECT_TRUE(check.conflicted.count(pair.first) && check.conflicted.count(pair.second))
                        << pair.first << " > " << pair.second << " is no conflict for libcups";
                }
            }
            for (const std::string& selection : check.conflicted) {
                if (selected(selection) && InListedConflict(listed, applied, selection)) {
                    EXPECT_TRUE(ours.count(selection)) << selection << " is in conflict for libcups";
                    ++compared;
                }
            }
            conflicts += reported.size();

            // Each feature's forbidden options: libcups' but for the
            // reverse direction and the None rule.
            for (UIGROUP* group = ppd->features; group; group = (UIGROUP*)group->list.next) {
                if (group->classIndex >= FEATURE_SELECTIONS)
                    continue;
                std::vector<std::pair<std::string, std::string>> pairs;
                EnumConstraintConflictsForOptFeat(group, loaded.Get(), &loaded.Get()->devMode, &CollectPair, &pairs);
                std::set<std::string> options;
                for (const auto& pair : pairs)
                    options.insert(pair.second);
                forbidden += options.size();
                const std::string name = CupsName(group);
                for (const std::string& option : options) {
                    if (Listed(constraints, applied, "", name, ChoiceOf(option), false)) {
                        EXPECT_TRUE(check.forbidden.count(option)) << option << " is free for libcups";
                    }
                }
                for (const OPTIONHEAD* option = group->options; option; option = (const OPTIONHEAD*)option->list.next) {
                    const std::string selection = name + "=" + option->list.name;
                    if (check.forbidden.count(selection) && Listed(constraints, applied, "", name, option->list.name, true)) {
                        EXPECT_TRUE(options.count(selection)) << selection << " is forbidden for libcups";
                    }
                }
            }
        }
    }
    EXPECT_LT(0u, conflicts) << "the changed selections made no conflict";
    EXPECT_LT(0u, compared) << "libcups found no conflict to compare";
    EXPECT_LT(0u, forbidden);
}

} // namespace
