// Real PPDs from Debian's printer-driver packages: every sampled PPD parses,
// and what it offers reads as Debian's libcups reads it, but for the
// differences the driver means to have (each named where it is allowed).
#include "CupsRead.h"
#include "PpdSample.h"

#include "ui/PpdKeyword.h"
#include "ui/PpdObj.h"

#include "platform/win32/Utf16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Trimmed(const char* text)
{
    std::string value = text ? text : "";
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.pop_back();
    return value;
}

// The driver's name of a libcups option: PageRegion is a part of PageSize,
// and the memory installed is the VMOption feature.
std::string DriverName(const std::string& keyword)
{
    if (keyword == "PageRegion")
        return "PageSize";
    if (keyword == "InstalledMemory")
        return "VMOption";
    return keyword;
}

// A PageSize option is made by any of its four keywords, a Resolution
// option by ResScreenAngle and ResScreenFreq too, an InputSlot option by
// RequiresPageRegion; libcups lists only those with an invocation.
std::vector<std::string> OptionNames(const UIGROUP* group)
{
    std::vector<std::string> names;
    for (const LISTOBJ* option = (const LISTOBJ*)group->options; option; option = option->next) {
        const RESOPTION* resolution = (const RESOPTION*)option;
        if (group->groupIndex == GROUP_PAGESIZE && !((const MEDIAOPTION*)option)->pageSize)
            continue;
        if (group->groupIndex == GROUP_RESOLUTION && !resolution->invocation && !resolution->jclInvocation &&
            !resolution->setInvocation)
            continue;
        if (group->groupIndex == GROUP_INPUTSLOT && !((const SLOTOPTION*)option)->invocation)
            continue;
        names.push_back(option->name);
    }
    return names;
}

bool OptionOf(const UIGROUP* group, const std::string& name)
{
    return LISTOBJ_Find((LISTOBJ*)group->options, name.c_str()) != nullptr;
}

// Whether the PPD gives a feature's default only under a keyword of other
// letter case ("*DefaultColorMODEL"), which libcups reads and the driver not.
bool DefaultInOtherCase(const std::string& path, const std::string& feature)
{
    std::ifstream in(path, std::ios::binary);
    const std::string keyword = "*Default" + feature + ":";
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() >= keyword.size() && strncasecmp(line.c_str(), keyword.c_str(), keyword.size()) == 0 &&
            line.compare(0, keyword.size(), keyword) != 0)
            return true;
    }
    return false;
}

struct DriverFile
{
    PPDOBJ* ppd;
    explicit DriverFile(const std::string& path) : ppd(PPDOBJ_Create(QvUtf16(path).c_str())) {}
    ~DriverFile() { PPDOBJ_Delete(ppd); }
};

std::map<std::string, const UIGROUP*> Features(const PPDOBJ* ppd)
{
    std::map<std::string, const UIGROUP*> features;
    for (const UIGROUP* group = ppd->features; group; group = (const UIGROUP*)group->list.next)
        features[group->list.name] = group;
    return features;
}

std::vector<std::string> FeatureOrder(const PPDOBJ* ppd)
{
    std::vector<std::string> order;
    for (const UIGROUP* group = ppd->features; group; group = (const UIGROUP*)group->list.next)
        order.push_back(group->list.name);
    return order;
}

TEST(PpdReal, SampleIsDrawn)
{
    ASSERT_GE(SamplePpds().size(), 45u) << "the sample script failed: " QV_PPD_SAMPLE_SCRIPT;
}

// What cupstestppd refuses in a sampled PPD, and the case of the parser's
// rules that covers it.
struct TRejection { const char* failure; const char* coveredBy; };
const TRejection kRejections[] = {
    {"Missing CloseUI/JCLCloseUI", "PpdKeywords.SetWhatTheirRowSays/OpenUiClosesTheOpenFeature"},
    {"Bad CloseUI/JCLCloseUI", "PpdKeywords.SetWhatTheirRowSays/JclFeatureClosedByCloseUi"},
    {"defined for PageRegion but not for PageSize", "PpdKeywords.SetWhatTheirRowSays/PageSizeOptionOfPageRegion"},
    {"Bad option Resolution choice", "PpdKeywords.SetWhatTheirRowSays/Resolutions"},
    {"Missing option", "PpdDispatch.GivesTheseCodes/ConstraintOfMissingFeature"},
    {"Missing choice", "PpdDispatch.GivesTheseCodes/ConstraintOfMissingFeature"},
    // A line that does not begin with '*' is skipped.
    {"Missing asterisk in column", "PpdLexerLines.GiveTheseEntries/IgnoredLines"},
    // A translated keyword ("*zh_TW.OptionTray") is none of the table's.
    {"Missing value string", "PpdDispatch.GivesTheseCodes/UnknownKeywordIgnored"},
    {"Default choices conflicting", "PpdPrinterDefaults.AreFreeOfConstraints/ConflictingDefaultMoves"},
    {"conflicts with", "PpdPrinterDefaults.AreFreeOfConstraints/ConflictingDefaultMoves"},
    // Names are case-sensitive: "Duplex" and "duplex" are two features.
    {"differ only by case", "ListFindItemIndex.GivesPositionOrReplaceableIndex"},
    // Not the parser's to judge: translations of other languages, the
    // resolvers of CUPS' own extension, the text of FileVersion, a missing
    // default or one that names no option (the packed default is then the
    // first option).
    {"translation string for option", "none"},
    {"cupsUIResolver", "none"},
    {"Bad FileVersion", "none"},
    {"REQUIRED Default", "none"},
    {"does not exist", "none"},
    {"Bad Default", "none"},
};

TEST(PpdReal, CupstestppdRejectsOnlyNamedCases)
{
    // Batches keep each command line well below the system's limit.
    const size_t kBatch = 200;
    const auto& sample = SamplePpds();
    int rejected = 0;
    for (size_t first = 0; first < sample.size(); first += kBatch) {
        std::string command = "cupstestppd -I filters -I profiles";
        for (size_t i = first; i < std::min(sample.size(), first + kBatch); ++i)
            command += " '" + sample[i].path + "'";
        FILE* test = popen((command + " 2>&1").c_str(), "r");
        ASSERT_NE(nullptr, test);
        char line[4096];
        while (fgets(line, sizeof(line), test)) {
            if (!strstr(line, "**FAIL**"))
                continue;
            ++rejected;
            const bool named = std::any_of(std::begin(kRejections), std::end(kRejections),
                                           [&](const TRejection& r) { return strstr(line, r.failure) != nullptr; });
            EXPECT_TRUE(named) << "a refusal without a case of its own: " << line;
        }
        pclose(test);
    }
    EXPECT_GT(rejected, 0) << "cupstestppd did not run";
}

// The differences the driver means to have from libcups. Those that a
// sampled PPD shows are allowed where the comparison says so below; the
// others concern what is not compared (numbers, texts, fonts) and have their
// cases in the lexer's and the keyword table's tests:
// - negative numbers read as 0 (PpdKeywords/NegativeNumbersReadZero);
// - the first value of a keyword wins (PpdKeywords/FirstDefaultWins,
//   RepeatIgnoredFirstWins); libcups keeps the last;
// - Include entries are not read (PpdDispatch/IncludeAccepted);
// - Font entries are filtered by the resident table (PpdFonts);
// - hexadecimal substrings are decoded by keyword, not everywhere
//   (PpdKeywords/HexTextAndVerbatimText, JclFeatureDecodesHex), and always
//   in translations, where a '<' that opens none drops the entry
//   (PpdKeywords/TranslationWithBadHexDropsOption);
// - the last entry of a file without a line end is dropped
//   (PpdLexerLines/LastEntryWithoutLineEnd);
// - queries ('?' keywords) are ignored (PpdKeywords/QueryIgnored);
// - a feature named by a keyword of the table that belongs to no feature
//   (Password) is not opened, and ManualFeed's OpenUI is not read;
// - PageRegion is a part of PageSize and InstalledMemory is VMOption; a
//   PageSize option is made by any of its four keywords, and the table's
//   features and their options take their place at their first entry;
// - ResScreenAngle and ResScreenFreq make their Resolution option, and
//   RequiresPageRegion its InputSlot option;
// - a PPD libcups refuses for a line without '*' parses, the line skipped;
// - Default keywords compare with their feature's name case-sensitively;
// - libcups adds a "Custom" choice to PageSize and to every option with a
//   Custom entry.
TEST(PpdReal, EverySampledPpdParsesAsLibcupsReadsIt)
{
    std::vector<std::string> paths;
    for (const TSamplePpd& sample : SamplePpds())
        paths.push_back(sample.path);
    const auto cupsRead = CupsRead(paths);
    for (const TSamplePpd& sample : SamplePpds()) {
        SCOPED_TRACE(sample.uri);
        DriverFile driver(sample.path);
        ASSERT_NE(nullptr, driver.ppd);
        auto read = cupsRead.find(sample.path);
        ASSERT_NE(cupsRead.end(), read);
        const TCupsPpd& cups = read->second;
        // A PPD that libcups refuses (a stray line without '*') still parses.
        if (!cups.read)
            continue;
        const auto features = Features(driver.ppd);
        const auto order = FeatureOrder(driver.ppd);

        for (const auto& group : cups.groups) {
            long last = -1;
            for (const TCupsOption& option : group) {
                const std::string name = DriverName(option.keyword);
                // A feature named by a keyword of the driver's own table
                // that belongs to no feature (Password, say) is not opened.
                const KEYWORDENTRY* row = SearchKeyword(name.c_str());
                if (row && row->feature == GROUP_OTHER && name != "ManualFeed")
                    continue;
                auto found = features.find(name);
                EXPECT_NE(features.end(), found) << option.keyword;
                if (found == features.end())
                    continue;
                const UIGROUP* feature = found->second;
                // Features in the order libcups lists them within a group,
                // but a feature of the driver's table takes its place at the
                // first entry of any of its keywords.
                if (feature->groupIndex == GROUP_OTHER) {
                    const long at = std::find(order.begin(), order.end(), name) - order.begin();
                    EXPECT_LT(last, at) << name;
                    last = at;
                }
                if (option.keyword == "PageRegion" || option.keyword == "InstalledMemory")
                    continue;
                // libcups offers a custom size, and the custom value of any
                // option with a Custom entry, as one more choice.
                const bool custom = name == "PageSize" || option.custom;
                std::vector<std::string> choices;
                for (size_t c = 0; c < option.choices.size(); ++c) {
                    const std::string& choice = option.choices[c];
                    // A translation's '<' opens a hexadecimal substring: one
                    // that is none ("(< 200gsm)") drops the option's entry.
                    const bool badHex = option.texts[c].find('<') != std::string::npos;
                    if (!(custom && choice == "Custom") && !(badHex && !OptionOf(feature, choice)))
                        choices.push_back(choice);
                }
                std::vector<std::string> options = OptionNames(feature);
                // An option of the table's features takes its place at the
                // first entry of any of its keywords.
                if (feature->groupIndex != GROUP_OTHER) {
                    std::sort(choices.begin(), choices.end());
                    std::sort(options.begin(), options.end());
                }
                EXPECT_EQ(choices, options) << name;
                if (!(feature->defaultOption.name == nullptr && DefaultInOtherCase(sample.path, name))) {
                    EXPECT_EQ(Trimmed(option.defaultChoice.c_str()), Trimmed(feature->defaultOption.name)) << name;
                }
                EXPECT_EQ((WORD)option.ui, feature->uiType) << name;
            }
        }

        EXPECT_EQ(cups.variableSizes, driver.ppd->customPageSize);
        if (cups.variableSizes) {
            EXPECT_NEAR(cups.customMin[0], driver.ppd->customParams[CUSTOM_WIDTH].minimum / 256.0, 0.01);
            EXPECT_NEAR(cups.customMin[1], driver.ppd->customParams[CUSTOM_HEIGHT].minimum / 256.0, 0.01);
            EXPECT_NEAR(cups.customMax[0], driver.ppd->customParams[CUSTOM_WIDTH].maximum / 256.0, 0.01);
            EXPECT_NEAR(cups.customMax[1], driver.ppd->customParams[CUSTOM_HEIGHT].maximum / 256.0, 0.01);
        }

        std::vector<std::string> driverConstraints;
        for (const LISTOBJ* node = driver.ppd->constraints; node; node = node->next) {
            const CONSTRAINTNODE* c = (const CONSTRAINTNODE*)node;
            driverConstraints.push_back(std::string(c->list.name) + " " + (c->option1 ? c->option1 : "") + " " +
                                        c->feature2 + " " + (c->option2 ? c->option2 : ""));
        }
        EXPECT_EQ(cups.constraints, driverConstraints);
    }
}

}
