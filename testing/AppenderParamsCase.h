#pragma once
// One row of a table of appender parameters and its check: names in any letter
// case, the answers of GetParam and the one-line parameter text, byte for
// byte, and the base's parameters reaching the class. The network tests check
// the UDP console appenders with it too.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "logging/AppenderSkeleton.h"
#include "logging/LogLevel.h"

using AppenderParams = std::vector<std::pair<std::string, std::string>>;

struct AppenderParamCase {
    std::string label;
    std::function<std::unique_ptr<CAppenderSkeleton>()> make;
    std::string className;
    int kind;
    AppenderParams set;      // each must be accepted
    std::string paramsText;  // after the settings
    AppenderParams answers;  // GetParam after the settings
};

template <class T>
std::function<std::unique_ptr<CAppenderSkeleton>()> MakeAppender()
{
    return [] { return std::make_unique<T>("app", LogLevelInfo); };
}

inline std::string AppenderParamCaseName(const ::testing::TestParamInfo<AppenderParamCase>& info)
{
    return info.param.label;
}

inline void ExpectAppenderParams(const AppenderParamCase& c)
{
    std::unique_ptr<CAppenderSkeleton> appender = c.make();
    EXPECT_STREQ(c.className.c_str(), appender->GetClassName());
    EXPECT_EQ(c.kind, appender->GetKind());
    EXPECT_FALSE(appender->RequiresLayout());
    for (const auto& [name, value] : c.set)
        EXPECT_TRUE(appender->SetParam(name.c_str(), value.c_str())) << name;
    EXPECT_STREQ(c.paramsText.c_str(), appender->GetParamsText());
    for (const auto& [name, value] : c.answers)
        EXPECT_STREQ(value.c_str(), appender->GetParam(name.c_str())) << name;

    // The base's parameters reach every class, and are never answered.
    EXPECT_TRUE(appender->SetParam("threshold", "error"));
    EXPECT_EQ(LogLevelError, appender->GetThreshold());
    EXPECT_FALSE(appender->SetParam("Threshold", "loud"));
    EXPECT_EQ(LogLevelError, appender->GetThreshold());
    EXPECT_TRUE(appender->SetParam("ACTIVE", "0"));
    EXPECT_FALSE(appender->IsActive());
    EXPECT_STREQ("", appender->GetParam("Active"));
    EXPECT_FALSE(appender->SetParam("NoSuchParam", "1"));
    EXPECT_STREQ("", appender->GetParam("NoSuchParam"));
}
