// The maker-style PPDs that the configuration-data cases run on, the
// hand-written one and those made from real PPDs: the driver reads each
// without a fault of its own, each option carries the numbers its table row
// gives, and CUPS accepts each whose source it accepts.
#include "FixturePpds.h"
#include "ParsedPpd.h"

#include "ui/HeapObj.h"
#include "ui/OptionControls.h"
#include "ui/PpdKeyword.h"
#include "ui/PpdLexer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>

namespace {

std::string Numbers(const EXTOPTION* extension)
{
    std::string text;
    for (WORD i = 0; i < extension->drvCfgCount; ++i)
        text += (i ? " " : "") + std::to_string(extension->drvCfg[i]);
    return text;
}

// Every entry the driver's reader did not take, as "keyword option: code".
std::string Refused(const std::string& path)
{
    HEAPOBJ* heap = HEAPOBJ_Create();
    PPDOBJ* ppd = (PPDOBJ*)HEAPOBJ_Alloc(heap, sizeof(PPDOBJ));
    ppd->heap = heap;
    PPDOBJ_SetDefaults(ppd);
    PARSEROBJ* parser = PARSEROBJ_Create();
    InitKeywordTable(parser);
    FILEOBJ* file = FILEOBJ_Create(QvUtf16(path).c_str(), &ppd->checksum);
    std::string refused = file ? "" : "not opened";
    for (LONG read; file && ((read = PARSEROBJ_ParseEntry(parser, file)) == PPD_OK || read == PPD_SYNTAX);) {
        const LONG code = read == PPD_OK ? PPDOBJ_InterpretEntry(ppd, parser) : read;
        if (code != PPD_OK)
            refused += std::string(parser->keyword.chars) + " " + parser->option.chars + ": " +
                       std::to_string(code) + "\n";
    }
    FILEOBJ_Delete(file);
    PARSEROBJ_Delete(parser);
    HEAPOBJ_Delete(heap);
    return refused;
}

// "feature option" -> numbers of every option that has them.
std::map<std::string, std::string> ParsedNumbers(const ParsedPpd& ppd)
{
    std::map<std::string, std::string> parsed;
    for (UIGROUP* group = ppd->features; group; group = (UIGROUP*)group->list.next) {
        for (OPTIONHEAD* option = group->options; option; option = (OPTIONHEAD*)option->list.next) {
            const EXTOPTION* extension = *UIOPTION_Extension(group, option);
            if (!extension || !extension->drvCfgCount)
                continue;
            const std::string name = std::string(group->list.name) + " " + option->list.name;
            parsed[name] = Numbers(extension);
            // The installable options' tags are 256 to 265; the features
            // they name must be printer features, the others not.
            const DWORD kind = extension->drvCfg[0];
            EXPECT_EQ(kind >= 256 && kind <= 265, group->printerFeature != 0) << name;
        }
    }
    return parsed;
}

// 0 when CUPS accepts the PPD.
int CupsTest(const std::string& path)
{
    FILE* test = ::popen(("/usr/bin/cupstestppd -q '" + path + "' 2>&1").c_str(), "r");
    if (!test)
        return -1;
    char buffer[4096];
    while (std::fread(buffer, 1, sizeof(buffer), test) > 0) {
    }
    return ::pclose(test);
}

TEST(MakerStylePpd, GivesEveryOptionTheNumbersOfItsRow)
{
    EXPECT_EQ("", Refused(kMakerStylePpd));
    const std::string text = ReadPpdText(kMakerStylePpd);
    const std::map<std::string, std::string> rows = PpdTableRows(text);
    ASSERT_FALSE(rows.empty());
    ParsedPpd ppd(text);
    ASSERT_NE(nullptr, ppd.Get());
    EXPECT_EQ(rows, ParsedNumbers(ppd));
    if (access("/usr/bin/cupstestppd", X_OK) == 0) {
        EXPECT_EQ(0, CupsTest(kMakerStylePpd));
    }
}

// What the fixtures add to a real PPD is read as its table says, and adds
// nothing that the driver or CUPS would refuse.
TEST(MakerStylePpd, FixturesFromRealPpdsKeepTheirSourcesReadable)
{
    if (FixturePpds().empty())
        GTEST_SKIP() << "the PPD sample could not be drawn";
    const bool cups = access("/usr/bin/cupstestppd", X_OK) == 0;
    for (const TFixturePpd& fixture : FixturePpds()) {
        EXPECT_EQ(Refused(fixture.source), Refused(fixture.path)) << fixture.path;
        const std::string text = ReadPpdText(fixture.path);
        ParsedPpd ppd(text);
        ASSERT_NE(nullptr, ppd.Get()) << fixture.path;
        EXPECT_EQ(PpdTableRows(text), ParsedNumbers(ppd)) << fixture.path;
        if (cups && CupsTest(fixture.source) == 0) {
            EXPECT_EQ(0, CupsTest(fixture.path)) << fixture.path;
        }
    }
}

// Each variant of the hand-written PPD reads as cleanly as it and differs
// from it by the property it is named for.
TEST(MakerStylePpd, VariantsDifferByTheirOneProperty)
{
    struct Case { int variant; LONG manualDuplex; LONG straightPath; DWORD duplexOptions; bool tbcp; bool finishing; };
    const Case cases[] = {
        {-1, 1, 0, 3, true, true},
        {PPD_MANUAL_DUPLEX, 1, 1, 3, true, true},
        {PPD_ONE_DUPLEX_BINDING, 0, 0, 2, true, true},
        {PPD_NO_TBCP, 0, 0, 3, false, true},
        {PPD_NO_FINISHING_GROUP, 0, 0, 3, true, false},
    };
    const bool cups = access("/usr/bin/cupstestppd", X_OK) == 0;
    for (const Case& c : cases) {
        const std::string path = c.variant < 0 ? kMakerStylePpd : PpdVariantPath(EPpdVariant(c.variant));
        SCOPED_TRACE(path);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ("", Refused(path));
        const std::string text = ReadPpdText(path);
        ParsedPpd ppd(text);
        ASSERT_NE(nullptr, ppd.Get());
        EXPECT_EQ(PpdTableRows(text), ParsedNumbers(ppd));
        EXPECT_EQ(c.manualDuplex, ppd->manualDuplex);
        EXPECT_EQ(c.straightPath, ppd->duplexStraightPath);
        EXPECT_EQ(c.straightPath, ppd->duplexOutputFaceUp);
        EXPECT_EQ(c.duplexOptions, UIGROUP_CountOptions(ppd.Feature("Duplex")));
        EXPECT_EQ(c.tbcp, (ppd->protocols & 0x4) != 0);
        EXPECT_EQ(c.finishing, IsOptFeatGroupPresent(GROUP_SECTION_FINISHING, ppd.Get()) != FALSE);
        if (cups) {
            EXPECT_EQ(0, CupsTest(path));
        }
    }
}

} // namespace
