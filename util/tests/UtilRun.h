#pragma once
// The built utility run once on the test's machine folder: its output and
// exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/ChildProcess.h"

namespace {

struct UtilRun {
    int exitCode = -1;
    std::string output;
};

// Whatever is typed goes to its standard input, which then ends. The
// output's lines end in LF.
inline UtilRun RunUtil(const std::vector<std::string>& arguments, const std::string& typed = "")
{
    std::vector<std::string> command = {QV_QUORVANEUTIL_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess child(command);
    EXPECT_TRUE(child.Started());
    child.Type(typed);
    child.CloseInput();
    UtilRun run;
    run.exitCode = child.WaitExit(60);
    for (char c : child.Output())
        if (c != '\r')
            run.output += c;
    return run;
}

} // namespace
