// The installer's one INI syntax: what a file's lines become, what is
// reported, what is written back, and the section and key operations the
// engine's scripts lean on.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/DebugLog.h"
#include "base/IniFile.h"
#include "base/PathObject.h"
#include "base/TextFile.h"
#include "base/TextLimits.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

// Binary mode keeps the CRLF pairs and the UTF-16 bytes the tests compare. A file that cannot be
// opened gives an empty string, not a failure, so a log nothing was written to reads as "".
std::string SlurpHost(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Slurp(const char* windowsPath) { return SlurpHost(QvHostPath(windowsPath)); }

// The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
// the next call reads them. It makes no folders and reports no failure: the folder must exist
// already.
void Spit(const char* windowsPath, const std::string& bytes)
{
    std::ofstream(QvHostPath(windowsPath), std::ios::binary) << bytes;
}

// The sections and keys as the engine walks them: Reset, GetCurrentValue, Next.
std::string Dump(const IniFile& file)
{
    std::string out;
    for (const auto& section : file.GetSections()) {
        out += "[" + section->GetName() + "]";
        CStdStr name, value;
        // The place of the walk is kept in the section itself, so a dump moves it even though the
        // file is const. Reset's result is not needed: for a section without keys GetCurrentValue
        // ends the loop at once, leaving a bare "[Name]".
        for (section->Reset(); section->GetCurrentValue(name, value); section->Next())
            out += name + "=" + value + ";";
    }
    return out;
}

class IniFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder comes first because the log and the tests' own files lie in it.
        // CreateDirectoryA fails on a folder that exists, so a test must start without C:\t.
        ASSERT_TRUE(CreateDirectoryA("C:\\t", nullptr));
        GetDebugLog().SetFileName("C:\\t\\debug.log");
    }
    std::string LogLines() const { return Slurp("C:\\t\\debug.log"); }
};

// One input and what must come of it: sections is in the form Dump gives, log is the whole debug
// log with its CRLFs. A case that leaves log empty thereby demands that nothing is reported.
struct ReadCase
{
    const char* name;
    std::string text;
    bool autoKeys = false;
    std::string sections;
    std::string log = "";
};

class IniRead : public IniFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniRead, GivesSectionsKeysAndReportedLines)
{
    const auto& c = GetParam();
    Spit("C:\\t\\in.ini", c.text);
    IniFile file(c.autoKeys);
    file.SetFileName("C:\\t\\in.ini");
    // Reported lines do not make the read fail: the result is true for the cases with log lines
    // too.
    EXPECT_TRUE(file.Read("C:\\t\\in.ini"));
    EXPECT_EQ(c.sections, Dump(file));
    EXPECT_EQ(c.log, LogLines());
}

const std::string kLine = "IniFile::Read C:\\t\\in.ini [line ";

// Only one outer pair of quotes goes from a value: "a"b" becomes a"b, and a lone quote stays. A
// repeated key takes the new value but keeps its first place and spelling, so k=1, j=2, then K=3
// gives k=3;j=2. Automatic numbers count only the lines without a value, "y=" among them, and
// start again in each section: x=1 uses none, so DELETE,c after it is KEY#002. A "[x" without its
// closing bracket is no header but data.
INSTANTIATE_TEST_SUITE_P(Cases, IniRead, ::testing::Values(
    ReadCase{.name = "HeaderTrimmed", .text = "[  Main ]\r\nk=v\r\n", .sections = "[Main]k=v;"},
    ReadCase{.name = "EmptyHeadersKeepTheSection", .text = "[A]\nx=1\n[]\n[   ]\ny=2\n", .sections = "[A]x=1;y=2;",
             .log = kLine + "3]: Empty section\r\n" + kLine + "4]: Empty section\r\n"},
    ReadCase{.name = "QuotedValues", .text = "[S]\n  Path = \"C:\\Program Files\\x\" \nTwo=\"\"\nOne=\"\n",
             .sections = "[S]Path=C:\\Program Files\\x;Two=;One=\";"},
    ReadCase{.name = "NamesKeepQuotesInnerQuotesStay", .text = "[S]\n\"n\"=\"a\"b\"\n",
             .sections = "[S]\"n\"=a\"b;"},
    ReadCase{.name = "EqualsFirstReported", .text = "[A]\n=v\nkey=\n", .sections = "[A]key=;",
             .log = kLine + "2]: Could not parse name=value line\r\n"},
    ReadCase{.name = "NoCommentAtTheEnd", .text = "[S]\n# c\n; c\n\n a=b ;c\n", .sections = "[S]a=b ;c;"},
    ReadCase{.name = "KeysBeforeTheFirstHeader", .text = "a=1\n[x\n[S]\nb=2\n", .sections = "[S]b=2;",
             .log = kLine + "1]: Data found that does not belong to any section\r\n" + kLine +
                    "2]: Data found that does not belong to any section\r\n"},
    ReadCase{.name = "DuplicateHeadersMerge", .text = "[Main]\nk=1\nj=2\n[MAIN]\nK=3\n",
             .sections = "[Main]k=3;j=2;"},
    ReadCase{.name = "AutomaticKeys", .text = "[S]\nCOPY,a,b\nx=1\nDELETE,c\ny=\n[T]\nMOVE\n", .autoKeys = true,
             .sections = "[S]KEY#001=COPY,a,b;x=1;KEY#002=DELETE,c;KEY#003=y;[T]KEY#001=MOVE;"},
    ReadCase{.name = "NoAutomaticKeys", .text = "[S]\nCOPY,a\n", .sections = "[S]COPY,a=;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFixture, AutomaticKeysRunPastNineHundredNinetyNine)
{
    std::string text = "[S]\n";
    for (int i = 1; i <= 1000; ++i)
        text += "line" + std::to_string(i) + "\n";
    Spit("C:\\t\\many.ini", text);
    IniFile file("C:\\t\\many.ini", true);
    const IniSection* section = file.GetSection("s");
    ASSERT_NE(nullptr, section);
    for (const auto& [key, value] : std::vector<std::pair<CStdStr, CStdStr>>{
             {"KEY#001", "line1"}, {"KEY#010", "line10"}, {"KEY#099", "line99"}, {"KEY#100", "line100"},
             {"KEY#999", "line999"}, {"KEY#1000", "line1000"}})
        EXPECT_EQ(value, file.GetValue("S", key)) << key;
}

// The fixtures: an INF in the machine's ANSI code page (UTF-8) and its
// UTF-16 twin, made with iconv, both in the form the writer gives.
class IniFixtureFiles : public IniFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(IniFixtureFiles, ReadTheSameAndWriteBackByteForByte)
{
    const std::string original = SlurpHost(std::string("data/") + GetParam());
    // SlurpHost gives "" for a missing fixture, so without this check the test would go on with an
    // empty file. The path is relative: the tests must run in the folder that holds data.
    ASSERT_FALSE(original.empty());
    Spit("C:\\t\\in.inf", original);
    IniFile file("C:\\t\\in.inf", true);
    // Both encodings must give this one UTF-8 text. The four-byte sequence in the model name takes
    // a surrogate pair in the UTF-16 twin, so that file also checks that the pair is joined.
    EXPECT_EQ("[Version]Signature=$Windows NT$;Provider=Hallvik;DriverVer=10/03/2026,10.3.0;"
              "[Manufacturer]Hallvik=Models,NTamd64;"
              "[Models.NTamd64]Hallvik P\xC3\xA9ri 4500 \xF0\x9F\x96\xA8=P4500,HLV_P4500;"
              "[P4500]CopyFiles=Core,Plug;KEY#001=HLVRENDER.DLL;KEY#002=KQUIPLUG.DLL;"
              "[Strings]Disk=Installation disk, \xE2\x80\x9C" "side A\xE2\x80\x9D;",
              Dump(file));
    // An empty name writes to the name the file was opened with, so in.inf itself is replaced and
    // then compared with the fixture.
    EXPECT_TRUE(file.Write(""));
    EXPECT_EQ(original, Slurp("C:\\t\\in.inf"));
    EXPECT_EQ("", LogLines());
}

INSTANTIATE_TEST_SUITE_P(Encodings, IniFixtureFiles, ::testing::Values("sample.inf", "sample-utf16.inf"));

TEST(IniFixtureTwin, IsIconvsUtf16OfTheAnsiFixture)
{
    FILE* pipe = popen("iconv -f UTF-8 -t UTF-16LE data/sample.inf", "r");
    ASSERT_NE(nullptr, pipe);
    // With the byte order named in "UTF-16LE", iconv writes no byte order mark, so the test puts
    // it in front itself.
    std::string converted("\xFF\xFE");
    char buffer[4096];
    // The count goes to append because UTF-16 text holds zero bytes, at which a plain C string
    // would end.
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        converted.append(buffer, n);
    // The exit status is checked only once the pipe is drained. A failed iconv could have left
    // partial output, which would otherwise look like a difference in the fixtures.
    ASSERT_EQ(0, pclose(pipe));
    EXPECT_EQ(converted, SlurpHost("data/sample-utf16.inf"));
}

TEST_F(IniFixture, ReadsThroughAPathObjectAsThroughItsFullPath)
{
    Spit("C:\\t\\setup.ini", "[Main]\r\nA=1\r\n");
    IniFile file;
    // The forward slashes must lead to the same file as the backslashes it was written with.
    ASSERT_TRUE(file.ReadPath(PathObject(CStdStr("C:/t/setup.ini"))));
    EXPECT_EQ("[Main]A=1;", Dump(file));
    IniFile missing;
    EXPECT_FALSE(missing.ReadPath(PathObject(CStdStr("C:\\t\\none.ini"))));
}

TEST_F(IniFixture, WritesKeylessLinesWithEqualsWithoutAutomaticKeysAndReportsFailures)
{
    Spit("C:\\t\\in.ini", "[S]\r\nBare\r\nKEY#7=x\r\n");
    IniFile file("C:\\t\\in.ini", false);
    EXPECT_TRUE(file.Write("C:\\t\\out.ini"));
    // Bare was read as a key with an empty value, hence the added "=". A blank line closes the
    // section.
    EXPECT_EQ("[S]\r\nBare=\r\nKEY#7=x\r\n\r\n", Slurp("C:\\t\\out.ini"));

    IniFile unnamed;
    EXPECT_FALSE(unnamed.Write());
    EXPECT_FALSE(file.Write("C:\\t\\missing\\out.ini"));
    // Reading a missing file only returns false. The log expected below has no line for it, while
    // the failed open for writing leaves two.
    EXPECT_FALSE(unnamed.Read("C:\\t\\none.ini"));
    EXPECT_EQ("IniFile::Write: empty file name!\r\n"
              "TextFile::Open: open of C:\\t\\missing\\out.ini failed.\r\n"
              "IniFile::Write: Failed to open C:\\t\\missing\\out.ini for writing.\r\n",
              LogLines());
}

TEST_F(IniFixture, FindsRenamesAndRemovesSectionsInFileOrder)
{
    IniFile file;
    // SetValue makes the section it does not find.
    file.SetValue("Alpha", "a", "1");
    file.AddSection(std::make_unique<IniSection>("Beta"));
    // AddSection does not look for duplicates: this second Alpha is kept beside the first, and
    // lookups, which ignore case, give the first.
    file.AddSection(std::make_unique<IniSection>("ALPHA"));
    EXPECT_FALSE(file.AddSection(nullptr));
    EXPECT_EQ(file.GetSections()[0].get(), file.GetSection("alpha"));
    EXPECT_EQ(file.GetSections()[0].get(), file.FindSection("ALPHA"));
    EXPECT_EQ(nullptr, file.GetSection("Gamma"));

    // A new name already taken is refused whatever its case, and so is an old name that does not
    // exist.
    EXPECT_FALSE(file.RenameSection("Alpha", "beta"));
    EXPECT_FALSE(file.RenameSection("Gamma", "Delta"));
    EXPECT_TRUE(file.RenameSection("Beta", "Gamma"));
    EXPECT_EQ("[Alpha]a=1;[Gamma][ALPHA]", Dump(file));
    EXPECT_EQ(nullptr, file.GetSection("beta"));

    // Taking the first Alpha out leaves the second to be found.
    std::unique_ptr<IniSection> kept = file.RemoveSection("alpha", true);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ("Alpha", kept->GetName());
    EXPECT_EQ(file.GetSections()[1].get(), file.GetSection("Alpha"));
    // The flag says whether the caller gets the section. With false it is removed all the same and
    // null comes back, as the next lookup shows; the null after that means there was none left.
    EXPECT_EQ(nullptr, file.RemoveSection("Alpha", false));
    EXPECT_EQ(nullptr, file.GetSection("Alpha"));
    EXPECT_EQ(nullptr, file.RemoveSection("Alpha", true));
    EXPECT_EQ("[Gamma]", Dump(file));
    file.Clear();
    EXPECT_EQ(nullptr, file.GetSection("Gamma"));
    EXPECT_EQ("IniFile::AddSection: attempted to add a NULL section!\r\n", LogLines());
}

TEST_F(IniFixture, SetsGetsAndRefusesValues)
{
    IniFile file;
    EXPECT_FALSE(file.SetValue("", "k", "v"));
    EXPECT_FALSE(file.SetValue("S", "", "v"));
    EXPECT_TRUE(file.SetValue("S", "Key", "1"));
    EXPECT_TRUE(file.SetValue("s", "KEY", "2"));
    EXPECT_EQ("2", file.GetValue("S", "key"));
    // A missing key and a missing section both read as "", so this call cannot tell them from an
    // empty value.
    EXPECT_EQ("", file.GetValue("S", "other"));
    EXPECT_EQ("", file.GetValue("T", "key"));
    EXPECT_EQ("[S]Key=2;", Dump(file));
    EXPECT_EQ("IniFile::SetValue: section name cannot be empty\r\n"
              "IniFile::SetValue: value name cannot be empty\r\n",
              LogLines());
}

TEST(IniSectionValues, ReplaceMergeAndRemoveKeepTheOrderAndTheMap)
{
    IniSection section("S");
    section.SetValue("zeta", "%DIR%\\a");
    section.SetValue("Beta", "b");
    section.SetValue("%DIR%key", "%DIR%");
    section.SetValue("alpha", "a");
    // With false only values change: the key "%DIR%key" keeps its name.
    section.ReplaceText("%DIR%", "C:\\x", false);
    CStdStr value;
    EXPECT_TRUE(section.GetValue("%dir%KEY", value));
    EXPECT_EQ("C:\\x", value);
    // With true key names change too, and the lookup follows: "%DIR%key" is now found as "Dkey".
    // The values hold no %DIR% any more, so they stay.
    section.ReplaceText("%DIR%", "D", true);
    EXPECT_FALSE(section.GetValue("%DIR%key", value));
    EXPECT_TRUE(section.GetValue("Dkey", value));

    IniSection other("O");
    other.SetValue("new2", "n2");
    other.SetValue("BETA", "other b");
    other.SetValue("new1", "n1");
    // With false a key both sections have keeps its value here, so Beta stays "b"; with true, as
    // further down, the other's value wins.
    section.Merge(other, false);
    EXPECT_TRUE(section.GetValue("beta", value));
    EXPECT_EQ("b", value);
    section.RemoveValue("ALPHA");
    EXPECT_FALSE(section.GetValue("alpha", value));
    std::vector<CStdStr> order;
    CStdStr name;
    for (section.Reset(); section.GetCurrentValue(name, value); section.Next())
        order.push_back(name + "=" + value);
    // Merged keys come in the other's sorted order (descending), not its file order.
    EXPECT_EQ((std::vector<CStdStr>{"zeta=C:\\x\\a", "Beta=b", "Dkey=C:\\x", "new2=n2", "new1=n1"}), order);
    section.Merge(other, true);
    EXPECT_TRUE(section.GetValue("Beta", value));
    EXPECT_EQ("other b", value);
    EXPECT_FALSE(IniSection("E").Reset());
}

TEST_F(IniFixture, ReplacesTextInEverySectionInTheMapsOrder)
{
    IniFile file;
    file.SetValue("A", "k", "ab");
    file.SetValue("B", "k", "b");
    IniSection::ValueMap pairs{{"a", "b"}, {"b", "c"}};
    // Descending order: "b" is replaced first, then "a".
    file.ReplaceText(pairs, false);
    // "ab" becomes "ac" and then "bc". In ascending order it would become "bb" and then "cc".
    EXPECT_EQ("[A]k=bc;[B]k=c;", Dump(file));
}

struct BoundCase { const char* name; TextLimits limits; std::string text; std::string sections; std::string log = ""; };

class IniBounds : public IniFixture, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(IniBounds, ReportsWhatLiesPastTheBound)
{
    const auto& c = GetParam();
    // Read is not handed the limits, so they must be set before it runs. Fields a case does not
    // name keep the defaults of TextLimits.
    SetTextLimits(c.limits);
    Spit("C:\\t\\in.ini", c.text);
    IniFile file;
    file.SetFileName("C:\\t\\in.ini");
    EXPECT_TRUE(file.Read("C:\\t\\in.ini"));
    EXPECT_EQ(c.sections, Dump(file));
    EXPECT_EQ(c.log, LogLines());
}

// What passes a bound is dropped whole and reported once: after c=3 is refused, d=3 goes without a
// line. Names already known are still taken, so [a] goes on filling [A] and A=4 changes a. The
// section bound counts keys afresh in [B]. The file bound counts new keys only: a=9 is none, c=3
// is the third, and d=5 ends the read, so not even [C] is made.
INSTANTIATE_TEST_SUITE_P(Cases, IniBounds, ::testing::Values(
    BoundCase{.name = "LongLineIsNotSplitIntoKeys", .limits = {.maxLineLength = 10},
              .text = "[S]\na=1\nlong=" + std::string(20, 'x') + "\nb=2\n", .sections = "[S]a=1;b=2;",
              .log = kLine + "3]: Line longer than 10 characters\r\n"},
    BoundCase{.name = "SectionsPastTheBound", .limits = {.maxSections = 2},
              .text = "[A]\n[B]\n[C]\nc=1\n[a]\nx=1\n", .sections = "[A]x=1;[B]",
              .log = kLine + "3]: More than 2 sections\r\n"},
    BoundCase{.name = "KeysPastTheBound", .limits = {.maxSectionKeys = 2},
              .text = "[A]\na=1\nb=2\nc=3\nd=3\nA=4\n[B]\nx\n", .sections = "[A]a=4;b=2;[B]x=;",
              .log = kLine + "4]: More than 2 keys in the section\r\n"},
    BoundCase{.name = "KeysOfTheFilePastTheBound", .limits = {.maxKeys = 3},
              .text = "[A]\na=1\nb=2\na=9\n[B]\nc=3\nd=5\n[C]\n", .sections = "[A]a=9;b=2;[B]c=3;",
              .log = kLine + "7]: More than 3 keys in the file, the rest is not read\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of its own kind of section, as the component scripts have.
class TaggedSection : public IniSection
{
public:
    using IniSection::IniSection;
};

// Read makes its sections through CreateSection, so overriding it decides their type.
class TaggedFile : public IniFile
{
public:
    IniSection* CreateSection(const CStdStr& name) override
    {
        // A header that comes again must get the section already there, or its keys would land in
        // a second one that lookups do not reach.
        if (IniSection* section = GetSection(name))
            return section;
        auto section = std::make_unique<TaggedSection>(name);
        // The pointer is taken before the move, which leaves the unique_ptr empty. The file owns
        // the section from then on.
        IniSection* added = section.get();
        AddSection(std::move(section));
        return added;
    }
};

TEST_F(IniFixture, ReadingMakesTheDerivedFilesSections)
{
    Spit("C:\\t\\in.ini", "[A]\nk=v\n");
    TaggedFile file;
    ASSERT_TRUE(file.Read("C:\\t\\in.ini"));
    EXPECT_NE(nullptr, dynamic_cast<TaggedSection*>(file.GetSection("A")));
    file.SetValue("B", "k", "v");
    // SetValue does not go through CreateSection: a section it adds is a plain IniSection even in
    // a derived file.
    EXPECT_EQ(nullptr, dynamic_cast<TaggedSection*>(file.GetSection("B")));
}

} // namespace
