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
#include "CupsConstraints.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "testing/MachineFolder.h"
#include "ui/Constraints.h"

namespace {

BOOL CollectPair(UIGROUP* group1, OPTIONHEAD* option1, UIGROUP* group2, OPTIONHEAD* option2, LPVOID context)
{
    auto* pairs = (std::vector<std::pair<std::string, std::string>>*)context;
    pairs->push_back({CupsName(group1) + "=" + option1->list.name, CupsName(group2) + "=" + option2->list.name});
    return TRUE;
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
    const std::vector<TCupsCheck> checks = CupsConflicts(script);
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
