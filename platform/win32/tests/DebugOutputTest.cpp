#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/DebugOutput.h"

TEST(DebugOutput, CaptureKeepsTextInOrderUntilTaken)
{
    QvTakeDebugOutput();
    OutputDebugStringA("first\n");
    OutputDebugStringA(NULL);
    OutputDebugString("second");
    EXPECT_EQ("first\nsecond", QvTakeDebugOutput());
    EXPECT_EQ("", QvTakeDebugOutput());
}

TEST(DebugOutput, CaptureKeepsTheLastMebibyte)
{
    QvTakeDebugOutput();
    const std::string block(600 * 1024, 'a');
    OutputDebugStringA(block.c_str());
    OutputDebugStringA(std::string(600 * 1024, 'b').c_str());
    const std::string kept = QvTakeDebugOutput();
    ASSERT_EQ(size_t(1024 * 1024), kept.size());
    EXPECT_EQ(std::string(424 * 1024, 'a') + std::string(600 * 1024, 'b'), kept);
}

struct StderrSwitchCase {
    const char* value;   // NULL: unset
    bool copied;
};

class DebugOutputStderr : public ::testing::TestWithParam<StderrSwitchCase> {};

TEST_P(DebugOutputStderr, CopiesToStandardErrorOnlyWhenSwitchedOn)
{
    const auto& c = GetParam();
    if (c.value)
        ::setenv("QUORVANE_DEBUG_STDERR", c.value, 1);
    else
        ::unsetenv("QUORVANE_DEBUG_STDERR");
    QvTakeDebugOutput();
    ::testing::internal::CaptureStderr();
    OutputDebugStringA("to the debugger\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::unsetenv("QUORVANE_DEBUG_STDERR");
    EXPECT_EQ(c.copied ? "to the debugger\n" : "", err);
    EXPECT_EQ("to the debugger\n", QvTakeDebugOutput());
}

INSTANTIATE_TEST_SUITE_P(Cases, DebugOutputStderr, ::testing::Values(
    StderrSwitchCase{NULL, false},
    StderrSwitchCase{"0", false},
    StderrSwitchCase{"1", true}));
