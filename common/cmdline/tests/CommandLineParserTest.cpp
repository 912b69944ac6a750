#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/CommandLineParser.h"
#include "testing/LogCapture.h"

namespace {

// The declarations of a typical command: a verbose flag with two aliases, a
// case-sensitive flag, an option with a value and the one repeatable option.
void DeclareOptions(CCommandLineParser& parser)
{
    parser.AddOption("verbose", "Verbose mode", FALSE, FALSE, "v", "vvv");
    parser.AddOption("xml", "XML output", FALSE, TRUE);
    parser.AddOption("SubCommand", "Sub-command to run", TRUE, FALSE);
    CProgramOption filter("FilterNames", "Printer name filter", TRUE, FALSE);
    filter.m_repeatable = TRUE;
    parser.AddOption(filter);
}

BOOL Parse(CCommandLineParser& parser, const std::vector<std::string>& arguments)
{
    std::vector<LPCTSTR> texts;
    for (const std::string& argument : arguments)
        texts.push_back(argument.c_str());
    return parser.Parse((int)texts.size(), texts.data());
}

// What a command reads back: each parameter's value, then each option given
// with its count and values.
std::string Describe(const CCommandLineParser& parser, const std::vector<std::string>& parameters)
{
    std::string text;
    auto add = [&](const std::string& item) { text += (text.empty() ? "" : " ") + item; };
    for (const std::string& name : parameters)
        add(name + "=" + (LPCTSTR)parser.GetParameterValue(name.c_str()));
    for (int i = 0; i < parser.GetOptionCount(); ++i) {
        const CProgramOption& option = parser.GetOption(i);
        if (!option.m_set)
            continue;
        std::string item = std::string(option.m_name) + "*" + std::to_string(option.m_count);
        for (INT_PTR v = 0; v < option.m_values.GetSize(); ++v)
            item += (v == 0 ? "=" : ",") + std::string(option.m_values[v]);
        add(item);
    }
    return text;
}

struct ParseCase {
    std::vector<std::string> parameters;
    std::vector<std::string> arguments;
    bool ok;
    std::string error;
    std::string state;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    for (const std::string& argument : c.arguments)
        *out << "[" << argument << "]";
}

class CommandLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, FillsTheDeclarationsOrStopsAtTheFirstFault)
{
    const ParseCase& c = GetParam();
    CCommandLineParser parser;
    for (const std::string& name : c.parameters)
        parser.AddParameter(name.c_str(), "");
    DeclareOptions(parser);
    EXPECT_EQ(c.ok, Parse(parser, c.arguments) != FALSE);
    EXPECT_EQ(c.error, (LPCTSTR)parser.GetLastErrorText());
    EXPECT_EQ(c.state, Describe(parser, c.parameters));
}

const std::vector<std::string> None;
const std::vector<std::string> Two = {"SessionID", "LocalFileName"};

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineParse, ::testing::Values(
    // Aliases match in any case, the name too unless case-sensitive.
    ParseCase{None, {"-v"}, true, "", "verbose*1"},
    ParseCase{None, {"-VVV"}, true, "", "verbose*1"},
    ParseCase{None, {"-VERBOSE"}, true, "", "verbose*1"},
    ParseCase{None, {"/verbose"}, true, "", "verbose*1"},
    ParseCase{None, {"-xml"}, true, "", "xml*1"},
    ParseCase{None, {"-XML"}, false, "unknown option 'XML'", ""},
    ParseCase{None, {"-"}, false, "unknown option ''", ""},
    ParseCase{None, {"-v", "-bogus", "-xml"}, false, "unknown option 'bogus'", "verbose*1"},
    // A value is the next argument whatever it looks like.
    ParseCase{None, {"-SubCommand", "-x"}, true, "", "SubCommand*1=-x"},
    ParseCase{None, {"-SubCommand", "--"}, true, "", "SubCommand*1=--"},
    ParseCase{None, {"-SubCommand"}, false, "missing value for option 'SubCommand'", ""},
    ParseCase{None, {"-SubCommand", "a", "-SubCommand", "b"}, false,
              "option 'SubCommand' already set on command line", "SubCommand*1=a,b"},
    // Two marks end the options; the argument itself is dropped.
    ParseCase{{"Name"}, {"--", "-v"}, true, "", "Name=-v"},
    ParseCase{{"Name"}, {"//", "-v"}, true, "", "Name=-v"},
    ParseCase{{"Name"}, {"-/xml", "-v"}, true, "", "Name=-v"},
    ParseCase{{"Name"}, {"--", "--"}, true, "", "Name=--"},
    // An empty argument leaves its parameter to the next one.
    ParseCase{Two, {"", "5"}, false, "missing argument 'LocalFileName'", "SessionID=5 LocalFileName="},
    ParseCase{Two, {"5", "", "file.txt"}, true, "", "SessionID=5 LocalFileName=file.txt"},
    ParseCase{Two, {"5", "-v", "file.txt"}, true, "", "SessionID=5 LocalFileName=file.txt verbose*1"},
    ParseCase{Two, {"5", "-v", "file.txt", "more"}, false, "too many arguments 'more'",
              "SessionID=5 LocalFileName=file.txt verbose*1"},
    ParseCase{Two, {"5"}, false, "missing argument 'LocalFileName'", "SessionID=5 LocalFileName="},
    // Named by the declared name, not the alias typed.
    ParseCase{None, {"-v", "-vvv"}, false, "option 'verbose' already set on command line", "verbose*1"},
    ParseCase{None, {"-v", "-v"}, false, "option 'verbose' already set on command line", "verbose*1"},
    ParseCase{None, {"-FilterNames", "a*", "-filternames", "*b"}, true, "", "FilterNames*2=a*,*b"},
    // The second occurrence has no value of its own.
    ParseCase{None, {"-FilterNames", "a*", "-FilterNames"}, false, "missing value for option 'FilterNames'",
              "FilterNames*1=a*"}));

TEST(CommandLineParser, LooksUpOptionsAndParametersByName)
{
    CCommandLineParser parser;
    parser.AddParameter("SessionID", "Session number");
    DeclareOptions(parser);
    // An alias of a later option does not win over an earlier name.
    parser.AddOption("other", "", FALSE, FALSE, "xml");
    ASSERT_TRUE(Parse(parser, {"-SubCommand", "list", "7", "-FilterNames", "a", "-FilterNames", "b"}));

    EXPECT_EQ(0, parser.FindOption("VVV"));
    EXPECT_EQ(1, parser.FindOption("xml"));
    EXPECT_EQ(4, parser.FindOption("XML"));
    EXPECT_EQ(-1, parser.FindOption("nothing"));
    EXPECT_STREQ("list", parser.GetOptionValue("subcommand"));
    EXPECT_STREQ("a", parser.GetOptionValue("FilterNames"));
    EXPECT_EQ(2, parser.GetOptionValues("FilterNames").GetSize());
    EXPECT_STREQ("", parser.GetOptionValue("verbose"));
    EXPECT_STREQ("", parser.GetOptionValue("nothing"));
    EXPECT_STREQ("7", parser.GetParameterValue("SESSIONID"));
    EXPECT_STREQ("", parser.GetParameterValue("nothing"));
    const CStringArray& undeclared = parser.GetOptionValues("nothing");
    EXPECT_TRUE(undeclared.IsEmpty());
    EXPECT_EQ(&undeclared, &parser.GetOptionValues("another"));
}

TEST(CommandLineParser, UsageListsParametersAndDescribedOptions)
{
    CCommandLineParser parser;
    parser.AddParameter("SessionID", "Session number");
    parser.AddParameter("LocalFileName", "File to send");
    parser.AddOption("verbose", "Verbose mode", FALSE, FALSE, "v");
    parser.AddOption("SubCommand", "Sub-command to run", TRUE, FALSE);
    parser.AddOption("hidden", "", FALSE, FALSE);
    const std::string lists = "where arguments are:\n"
                              "     SessionID            : Session number\n"
                              "     LocalFileName        : File to send\n"
                              "where options are:\n"
                              "    -verbose              : Verbose mode\n"
                              "    -SubCommand <value>   : Sub-command to run\n"
                              "\r\n";
    EXPECT_EQ("Usage: QuorvaneUtil USRPutFile <SessionID> <LocalFileName>\n" + lists,
              (LPCTSTR)parser.PrintUsage("QuorvaneUtil USRPutFile <SessionID> <LocalFileName>"));
    EXPECT_EQ("Usage: cmdline_tests [Options] SessionID LocalFileName [Options]\n" + lists,
              (LPCTSTR)parser.PrintUsage(NULL));

    CCommandLineParser bare;
    EXPECT_EQ(std::string("Usage: cmdline_tests \n\r\n"), (LPCTSTR)bare.PrintUsage(NULL));
}

} // namespace

TEST(CommandLineParser, TracesSecretParametersAndOptionValuesMasked)
{
    static qvtest::LogCapture* capture = [] {
        auto* appender = new qvtest::LogCapture("ParserCapture");
        appender->Attach("qorlog.common.CommandLineParser");
        return appender;
    }();
    capture->Clear();
    CCommandLineParser parser;
    parser.AddParameter("dbuser", "user");
    parser.AddParameter("dbpassword", "password", TRUE);
    parser.AddOption("verbose", "verbose", FALSE, FALSE, "v");
    CProgramOption key("key", "key", TRUE, FALSE);
    key.m_secret = TRUE;
    parser.AddOption(key);
    parser.AddOption("label", "label", TRUE, FALSE);
    const LPCTSTR arguments[] = {"alice", "-v", "s3cret", "-key", "k3y", "-label", "plain", "--"};
    ASSERT_TRUE(parser.Parse(8, arguments));
    EXPECT_EQ(CString("s3cret"), parser.GetParameterValue("dbpassword"));
    EXPECT_EQ(CString("k3y"), parser.GetOptionValue("key"));
    const std::string trace = capture->Text();
    EXPECT_NE(std::string::npos, trace.find(" CLP:arg:alice")) << trace;
    EXPECT_NE(std::string::npos, trace.find(" CLP:arg:****")) << trace;
    EXPECT_NE(std::string::npos, trace.find(" CLP:arg:plain")) << trace;
    EXPECT_EQ(std::string::npos, trace.find("s3cret")) << trace;
    EXPECT_EQ(std::string::npos, trace.find("k3y")) << trace;
}
