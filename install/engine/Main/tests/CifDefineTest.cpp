// The define table of a component script: system, script and mutable
// defines for a component, references inside texts and the ways their
// substitution comes to an end, the values the table refuses, and what the
// debug log may show of them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DefineWorld.h"
#include "Main/CifDefine.h"

namespace {

// Define names with their texts, in the order given. The names are bare here, while a reference
// carries a "$" at both ends.
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// Each folder is different, so the value found tells which section it came from. The first ends in
// a backslash that the looked-up value must not have, and SamplePrinter0 has a port but no folder.
constexpr char kSections[] = "[Printer]\nInstallDir=C:\\P\\\n[Drivers]\nInstallDir=C:\\D\n"
                             "[Install]\nInstallDir=C:\\I\n[SamplePrinter0]\nPort=LPT1:\n[Tools]\nInstallDir=C:\\T\n";

struct LookupCase
{
    const char* name;
    Pairs defines = {};
    std::string script = {};
    // The component asked for: section names joined by dots, then "#" and the instance name, each
    // part optional.
    std::string context = {};
    std::string reference = {};
    // Whether the lookup succeeds; after a failure the value is not compared.
    bool ok = false;
    std::string value = {};
    // Whether the built table holds the reference already.
    bool entered = false;
    // A line the debug log holds; empty when none is looked for.
    std::string logLine = {};
};

class DefineLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(DefineLookup, GivesTheValueForTheComponent)
{
    const auto& c = GetParam();
    fixtures::CaseLog log;
    // Has to come before the table, which works out its defines on construction and reads the
    // registry and INI values then. The log is opened first for the same reason, to catch the
    // lines written meanwhile.
    fixtures::MakeDefineWorld();
    const auto script = fixtures::InstallScript(c.script);
    // The table gets a bare pointer, so the script stays in a local that outlives it.
    const CifDefine table(fixtures::Defines(c.defines), script.get());
    // The resolved entries are keyed by the reference with its "$" signs. A value that depends on
    // the component is missing there and is worked out by Lookup.
    EXPECT_EQ(c.entered, table.GetResolved().count(c.reference) == 1);
    CStdStr value;
    EXPECT_EQ(c.ok, table.Lookup(c.context, c.reference, value));
    if (c.ok) {
        EXPECT_EQ(c.value, value);
    }
    if (!c.logLine.empty()) {
        EXPECT_NE(std::string::npos, log.Text().find(c.logLine + "\r\n")) << log.Text();
    }
}

// For Drivers.Printer#Office the install folder comes from Printer, the nearest section, then from
// Drivers, then from Install, and last from the product. A "#" at the very start marks no
// instance, so "#Lead" is a whole name. An instance section that lacks the key makes the lookup
// fail, but an instance without a section gives an empty value and succeeds. The registry row
// shows that the path itself may depend on the component: for One the key read ends in "One".
INSTANTIATE_TEST_SUITE_P(MutableDefines, DefineLookup, ::testing::Values(
    LookupCase{.name = "InstallDirOfTheInstanceSection", .script = kSections, .context = "Drivers.Printer#Office",
               .reference = "$INSTALL_DIR$", .ok = true, .value = "C:\\P"},
    LookupCase{.name = "InstallDirOfTheSectionOfAnInstanceName", .script = kSections, .context = "Printer#Office",
               .reference = "$INSTALL_DIR$", .ok = true, .value = "C:\\P"},
    LookupCase{.name = "InstallDirOfTheSectionOfAName", .script = kSections, .context = "Printer",
               .reference = "$INSTALL_DIR$", .ok = true, .value = "C:\\P"},
    LookupCase{.name = "InstallDirOfTheOuterSection", .script = "[Drivers]\nInstallDir=C:\\D\n[Install]\nInstallDir=C:\\I\n",
               .context = "Drivers.Printer#Office", .reference = "$INSTALL_DIR$", .ok = true, .value = "C:\\D"},
    LookupCase{.name = "InstallDirOfTheInstall", .script = "[Install]\nInstallDir=C:\\I\\\n",
               .context = "Drivers.Printer#Office", .reference = "$INSTALL_DIR$", .ok = true, .value = "C:\\I"},
    LookupCase{.name = "InstallDirOfTheProduct", .context = "Drivers.Printer#Office", .reference = "$INSTALL_DIR$",
               .ok = true, .value = "C:\\Program Files\\Sample"},
    LookupCase{.name = "CurrentCompOfAnInstance", .context = "Drivers.Printer#Office", .reference = "$CURRENT_COMP$",
               .ok = true, .value = "Office"},
    LookupCase{.name = "CurrentCompOfAPathOfSections", .context = "Drivers.Printer", .reference = "$CURRENT_COMP$",
               .ok = true, .value = "Printer"},
    LookupCase{.name = "CurrentCompWithALeadingHash", .context = "#Lead", .reference = "$CURRENT_COMP$", .ok = true,
               .value = "#Lead"},
    LookupCase{.name = "DefineNamingTheInstallDirPerComponent", .defines = {{"TOOLS_DIR", "$INSTALL_DIR$\\Tools"}},
               .script = kSections, .context = "Tools", .reference = "$TOOLS_DIR$", .ok = true, .value = "C:\\T\\Tools"},
    LookupCase{.name = "DefineNamingAMutableDefine", .defines = {{"D", "pre-$CURRENT_COMP$"}, {"E", "x $D$"}},
               .context = "C#inst", .reference = "$E$", .ok = true, .value = "x pre-inst"},
    LookupCase{.name = "RegistryReadByThePathOfTheComponent",
               .defines = {{"REG", "<ReadReg, HKLM, Software\\Quorvane Test\\$INSTALL_DIR$, Path>"}},
               .script = "[One]\nInstallDir=One\n", .context = "One", .reference = "$REG$", .ok = true,
               .value = "C:\\One"},
    LookupCase{.name = "ValueOfTheInstanceSection", .script = kSections, .context = "Drivers#SamplePrinter0",
               .reference = "$Port$", .ok = true, .value = "LPT1:"},
    LookupCase{.name = "KeyMissingInTheInstanceSection", .script = kSections, .context = "Drivers#SamplePrinter0",
               .reference = "$Share$", .ok = false},
    LookupCase{.name = "NoInstanceSection", .script = kSections, .context = "Drivers#Elsewhere",
               .reference = "$Share$", .ok = true, .value = ""}),
    [](const auto& info) { return std::string(info.param.name); });

// None of these values depends on the component, so each is in the table at once; an INSTALL_DIR
// given by the script even wins over the Printer section's folder. In the share text the first two
// dollars enclose only a backslash, which is no name, so the first stays as text and $SUB$ is
// still found. An unknown name between dollars vanishes, while a missing language text leaves its
// name between "#" signs. A value read from an INI file goes in as it is, with the references it
// contains untouched.
INSTANTIATE_TEST_SUITE_P(TableDefines, DefineLookup, ::testing::Values(
    LookupCase{.name = "ScriptInstallDirWithoutTrailingBackslash",
               .defines = {{"INSTALL_DIR", "$PROGRAMFILES_DIR$\\Quorvane\\"}}, .script = kSections,
               .context = "Printer", .reference = "$INSTALL_DIR$", .ok = true,
               .value = "C:\\Program Files\\Quorvane", .entered = true},
    LookupCase{.name = "DefineNamingTheScriptInstallDir",
               .defines = {{"INSTALL_DIR", "$PROGRAMFILES_DIR$\\Quorvane"}, {"TOOLS_DIR", "$INSTALL_DIR$\\Tools"}},
               .context = "Tools", .reference = "$TOOLS_DIR$", .ok = true,
               .value = "C:\\Program Files\\Quorvane\\Tools", .entered = true},
    LookupCase{.name = "OemOfTheProduct", .reference = "$OEM$", .ok = true, .value = "Quorvane Sample Edition",
               .entered = true},
    LookupCase{.name = "ProductKeyOfTheProduct", .reference = "$PRODUCT_KEY$", .ok = true, .value = "Sample",
               .entered = true},
    LookupCase{.name = "UnknownReferenceInsideAText", .defines = {{"A", "a$NOPE$b"}}, .reference = "$A$", .ok = true,
               .value = "ab", .entered = true},
    LookupCase{.name = "UnpairedDollarOfAShare", .defines = {{"SHARE", "\\\\srv\\C$\\$SUB$"}, {"SUB", "drivers"}},
               .reference = "$SHARE$", .ok = true, .value = "\\\\srv\\C$\\drivers", .entered = true},
    LookupCase{.name = "UnpairedPercent", .defines = {{"P", "50% of $SUB$"}, {"SUB", "drivers"}}, .reference = "$P$",
               .ok = true, .value = "50% of drivers", .entered = true},
    LookupCase{.name = "LanguageTextWithItsCommasEscaped", .defines = {{"T", "  %Setup.Title%"}}, .reference = "$T$",
               .ok = true, .value = "Setup\\, install and run", .entered = true},
    LookupCase{.name = "LanguageTextInsideAText", .defines = {{"T", "Go: %Setup.Title%!"}}, .reference = "$T$",
               .ok = true, .value = "Go: Setup\\, install and run!", .entered = true},
    LookupCase{.name = "MissingLanguageText", .defines = {{"T", "%Setup.Nope%"}}, .reference = "$T$", .ok = true,
               .value = "#Setup.Nope#", .entered = true},
    LookupCase{.name = "InsertedValueIsNotScannedAgain",
               .defines = {{"X", "<ReadIni, C:\\cfg\\x.ini, S, Ref>"}, {"Y", "[$X$]"}, {"SUB", "drivers"}},
               .reference = "$Y$", .ok = true, .value = "[$SUB$ %Setup.Title%]", .entered = true}),
    [](const auto& info) { return std::string(info.param.name); });

// With A naming B and B naming A, the lookup of A comes back to A, and the log names that define.
// A text that names a failed define fails with it, unlike one that names an unknown define, which
// just loses the reference.
INSTANTIATE_TEST_SUITE_P(Refusals, DefineLookup, ::testing::Values(
    LookupCase{.name = "DefineNamingItself", .defines = {{"LOOP", "a$LOOP$"}}, .context = "C", .reference = "$LOOP$",
               .ok = false, .logLine = "CifDefine::getDefine: The define $LOOP$ refers to itself"},
    LookupCase{.name = "DefinesNamingEachOther", .defines = {{"A", "$B$"}, {"B", "x$A$"}}, .context = "C",
               .reference = "$A$", .ok = false, .logLine = "CifDefine::getDefine: The define $A$ refers to itself"},
    LookupCase{.name = "ValueWithALineBreak", .defines = {{"LINES", "<ReadReg, HKLM, Software\\Quorvane Test, Lines>"}},
               .context = "C", .reference = "$LINES$", .ok = false,
               .logLine = "CifDefine::getDefine: The value of $LINES$ holds a line break or another control "
                          "character and is refused"},
    LookupCase{.name = "TextNamingAFailedDefine",
               .defines = {{"A", "a-$B$"}, {"B", "<ReadReg, HKLM, Software\\Nowhere, V, StopOnFail>"}},
               .context = "C", .reference = "$A$", .ok = false,
               .logLine = "CifDefine::resolveStrDefine: String define -- a-$B$ -- could not be resolved for $B$"}),
    [](const auto& info) { return std::string(info.param.name); });

// A chain of defines, each naming the next, the last a plain text.
Pairs Chain(int length)
{
    Pairs defines;
    // Chain(3) gives D0 = "$D1$", D1 = "$D2$" and D2 = "end". The length must be at least 1, as
    // the last define is added in any case.
    for (int i = 0; i + 1 < length; ++i)
        defines.push_back({"D" + std::to_string(i), "$D" + std::to_string(i + 1) + "$"});
    defines.push_back({"D" + std::to_string(length - 1), "end"});
    return defines;
}

TEST(DefineSubstitution, ChainsEndAtTheirDepthLimit)
{
    fixtures::CaseLog log;
    // Twelve levels stay below the limit of 16 that the log line names, and the forty further down
    // go well past it.
    const CifDefine shallow(fixtures::Defines(Chain(12)), nullptr);
    CStdStr value;
    EXPECT_TRUE(shallow.Lookup("C", "$D0$", value));
    EXPECT_EQ("end", value);

    const CifDefine deep(fixtures::Defines(Chain(40)), nullptr);
    // The chain is followed on construction, so the table knows that it is incomplete before
    // anyone looks a define up.
    EXPECT_FALSE(deep.IsComplete());
    EXPECT_FALSE(deep.Lookup("C", "$D0$", value));
    EXPECT_NE(std::string::npos, log.Text().find("CifDefine::getDefine: Defines naming defines go deeper than 16 levels"))
        << log.Text();
}

TEST(DefineSubstitution, TextsThatDoubleAtEachLevelStopAtTheLineBound)
{
    fixtures::CaseLog log;
    Pairs defines{{"B0", "0123456789"}};
    // Each level is eight times as long as the one before: B4 has 10 * 8^4 = 40960 characters,
    // still within 65536, and B5 would have 327680.
    for (int i = 1; i <= 5; ++i) {
        const std::string inner = "$B" + std::to_string(i - 1) + "$";
        defines.push_back({"B" + std::to_string(i), inner + inner + inner + inner + inner + inner + inner + inner});
    }
    const CifDefine table(fixtures::Defines(defines), nullptr);
    CStdStr value;
    // Asked without a component, since plain texts do not need one.
    ASSERT_TRUE(table.Lookup("", "$B4$", value));
    EXPECT_EQ(40960u, value.size());
    EXPECT_FALSE(table.Lookup("C", "$B5$", value));
    // Already the second $B4$ in B5 would make 81920 characters, so the growth is stopped there
    // and the log names that reference rather than B5.
    EXPECT_NE(std::string::npos, log.Text().find("-- grows past 65536 characters at $B4$")) << log.Text();
}

TEST(DefineSubstitution, ReferencesRepeatedAtEachLevelAreWorkedOutOnce)
{
    // Eight references a level, twelve levels: worked out anew each time,
    // the last would take 8^12 evaluations.
    Pairs defines{{"E0", "<GetToken, $CURRENT_COMP$, 5, ;>"}};
    // E0 is token 5 of the instance name, so every level above it depends on the component and
    // none can be settled when the table is built.
    for (int i = 1; i <= 12; ++i) {
        const std::string inner = "$E" + std::to_string(i - 1) + "$";
        defines.push_back({"E" + std::to_string(i), inner + inner + inner + inner + inner + inner + inner + inner});
    }
    const CifDefine table(fixtures::Defines(defines), nullptr);
    CStdStr value;
    // The instance "x" has no token 5, so E0 is empty. It has to be: with a single character the
    // last level would be 8^12 characters long and hit the line bound.
    ASSERT_TRUE(table.Lookup("Script#x", "$E12$", value));
    EXPECT_EQ("", value);
    // Tokens count from 0, so number 5 of "a;b;c;d;e;f" is "f", and E2 repeats it 8 * 8 = 64
    // times. A result kept from the lookup for the other component would still be empty here.
    ASSERT_TRUE(table.Lookup("Script#a;b;c;d;e;f", "$E2$", value));
    EXPECT_EQ(std::string(64, 'f'), value);
}

TEST(DefineLog, ShowsValuesWithTheirNamesButNotThoseOfSecrets)
{
    fixtures::CaseLog log;
    fixtures::MakeDefineWorld();
    // No lookup follows, so all the lines searched for below are written while the table is built.
    const CifDefine table(fixtures::Defines({{"PLAIN", "visible"},
                                             {"DB_PASSWORD", "hunter2"},
                                             {"ApiToken", "<ReadReg, HKLM, Software\\Quorvane Test, Path>"},
                                             {"Service_Pwd", "hunter3-$MISSING$"},
                                             {"MISSING", "<ReadReg, HKLM, Software\\Nowhere, V, StopOnFail>"}}),
                          nullptr);
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("CifDefine::ResolveAll: $PLAIN$ = visible\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("CifDefine::ResolveAll: $DB_PASSWORD$ = (hidden)\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("CifDefine::ResolveAll: $ApiToken$ = (hidden)\r\n")) << text;
    // The message for a failed define would quote its text, so that is hidden as well, while the
    // name of the reference that failed stays readable.
    EXPECT_NE(std::string::npos, text.find("String define -- (hidden) -- could not be resolved for $MISSING$")) << text;
    // The whole log is searched, so a secret fails the case on whatever line it appears.
    for (const char* secret : {"hunter2", "hunter3", "C:\\Tools"})
        EXPECT_EQ(std::string::npos, text.find(secret)) << secret << " in\n" << text;
}

TEST(DefineLog, SecretNamesFollowOneRule)
{
    // The telling part may stand anywhere in the name and in either letter case, as in SvcPwd and
    // ApiToken.
    for (const char* name : {"DB_PASSWORD", "passwd", "SvcPwd", "CLIENT_SECRET", "ApiToken", "Credentials", "LICENSE_KEY"})
        EXPECT_TRUE(CifDefine::IsSecretName(name)) << name;
    // Names of ordinary settings, which have to stay visible; a rule that matches too much fails
    // here.
    for (const char* name : {"INSTALL_DIR", "TOOLS_DIR", "PORT", "OEM"})
        EXPECT_FALSE(CifDefine::IsSecretName(name)) << name;
}

// The one answer for every caller. Piece by piece the engine's callers pass
// the bare name of a reference as a script writes it, and there both ways
// of asking (the name as given, or stripped of "$" and blanks with letter
// case ignored) answer alike; a name that differs in case from the
// vocabulary ("current_comp") is the one where comparing the name as given
// would say false.
struct CanResolveCase
{
    const char* name;
    bool scriptGivesInstallDir;
    // True when the value differs from component to component, false when the table alone settles
    // it.
    bool dependsOnComponent;
};

class DefineCanResolve : public ::testing::TestWithParam<CanResolveCase> {};

TEST_P(DefineCanResolve, AnswersForTheNameInAnyForm)
{
    const auto& c = GetParam();
    Pairs defines{{"TOOLS_DIR", "C:\\Tools"}};
    // With this define INSTALL_DIR becomes a fixed text for all components.
    if (c.scriptGivesInstallDir)
        defines.push_back({"INSTALL_DIR", "C:\\Quorvane"});
    const CifDefine table(fixtures::Defines(defines), nullptr);
    // The answer is not whether a value can be found: TOOLS_DIR has one and still gives false.
    EXPECT_EQ(c.dependsOnComponent, table.CanResolve(c.name)) << "'" << c.name << "'";
}

// A script's own INSTALL_DIR turns the answer for that name to false in any letter case, but
// CURRENT_COMP depends on the component whatever the script defines.
INSTANTIATE_TEST_SUITE_P(Contract, DefineCanResolve, ::testing::Values(
    CanResolveCase{.name = "CURRENT_COMP", .scriptGivesInstallDir = true, .dependsOnComponent = true},
    CanResolveCase{.name = "INSTALL_DIR", .scriptGivesInstallDir = false, .dependsOnComponent = true},
    CanResolveCase{.name = "INSTALL_DIR", .scriptGivesInstallDir = true, .dependsOnComponent = false},
    CanResolveCase{.name = "TOOLS_DIR", .scriptGivesInstallDir = false, .dependsOnComponent = false},
    CanResolveCase{.name = "$CURRENT_COMP$", .scriptGivesInstallDir = false, .dependsOnComponent = true},
    CanResolveCase{.name = " $INSTALL_DIR$ ", .scriptGivesInstallDir = false, .dependsOnComponent = true},
    CanResolveCase{.name = "current_comp", .scriptGivesInstallDir = false, .dependsOnComponent = true},
    CanResolveCase{.name = "Install_Dir", .scriptGivesInstallDir = true, .dependsOnComponent = false}));

TEST(DefineTable, DefineNeedingTheComponentIsLeftToTheLookup)
{
    fixtures::MakeDefineWorld();
    // E names the component only by way of D, so the dependence has to pass from a define to those
    // that name it.
    const CifDefine table(fixtures::Defines({{"D", "pre-$CURRENT_COMP$"}, {"E", "x $D$"}, {"F", "plain"}}), nullptr);
    CStdStr value;
    // Without a component the lookup succeeds but gives a fixed marker in place of a value, so a
    // caller must not take it for the define's text.
    ASSERT_TRUE(table.Lookup("", "$E$", value));
    EXPECT_EQ("MUTABLE_DEF", value);
    ASSERT_TRUE(table.Lookup("A#one", "$E$", value));
    EXPECT_EQ("x pre-one", value);
    // Asked right after another component, so an answer remembered for A#one would show.
    ASSERT_TRUE(table.Lookup("B#two", "$E$", value));
    EXPECT_EQ("x pre-two", value);
    // A define left to the lookup does not count as failed, unlike one in a chain that is too
    // deep.
    EXPECT_TRUE(table.IsComplete());
}

} // namespace
