// The command-line parser on any arguments, as a user or a shortcut types
// them: the input is the arguments, each ended by a zero byte. The declared
// options cover a flag, a value option in exact case, a repeatable one with
// aliases and two positional parameters; whatever the parse says, the values
// read back are the arguments it was given.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "cmdline/CommandLineParser.h"
#include "logging/LogLevel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back((char)data[i]);
    }
    std::vector<LPCTSTR> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());

    CCommandLineParser parser;
    parser.AddParameter("source", "what to read");
    parser.AddParameter("target", "where to write");
    parser.AddOption("verbose", "more lines", FALSE, FALSE, "v");
    parser.AddOption("Level", "a number", TRUE, TRUE);
    CProgramOption filter("filter", "names to keep", TRUE, FALSE);
    filter.m_aliases.Add("f");
    filter.m_repeatable = TRUE;
    parser.AddOption(filter);
    parser.Parse((int)pointers.size(), pointers.data());

    for (const char* name : {"verbose", "Level", "filter", "F", "missing"}) {
        const CStringArray& values = parser.GetOptionValues(name);
        for (INT_PTR i = 0; i < values.GetSize(); ++i) {
            bool given = false;
            for (const std::string& argument : arguments)
                given = given || argument == (LPCTSTR)values[i];
            QvFuzzExpect(given, "an option's value is one of the arguments");
        }
    }
    parser.GetParameterValue("source");
    parser.GetParameterValue("TARGET");
    parser.PrintUsage();
    parser.PrintUsage("header");
    return 0;
}
