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

// What a run may have besides its arguments.
struct UtilRunSetting {
    // What env(1) is given before the program: "NAME=value" to set a
    // variable for this run alone, "-u" and a name to unset one.
    std::vector<std::string> environment = {};
    // Goes to its standard input, which then ends.
    std::string typed = {};
    // The bound of the wait for its end.
    int seconds = 60;
};

// The output's lines end in LF.
inline UtilRun RunUtil(const std::vector<std::string>& arguments, const UtilRunSetting& setting)
{
    std::vector<std::string> command;
    if (!setting.environment.empty()) {
        command.push_back("/usr/bin/env");
        command.insert(command.end(), setting.environment.begin(), setting.environment.end());
    }
    command.push_back(QV_QUORVANEUTIL_PATH);
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess child(command);
    EXPECT_TRUE(child.Started());
    child.Type(setting.typed);
    child.CloseInput();
    UtilRun run;
    run.exitCode = child.WaitExit(setting.seconds);
    for (char c : child.Output())
        if (c != '\r')
            run.output += c;
    return run;
}

inline UtilRun RunUtil(const std::vector<std::string>& arguments, const std::string& typed = "")
{
    return RunUtil(arguments, UtilRunSetting{.typed = typed});
}

} // namespace
