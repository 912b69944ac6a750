#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/SystemMetrics.h"

namespace {

// The size text in the environment against the width and height given.
struct ScreenSizeCase {
    const char* text; // nullptr: variable unset
    int width;
    int height;
};

class SystemMetricsScreen : public ::testing::TestWithParam<ScreenSizeCase>
{
protected:
    void TearDown() override { ::unsetenv("QUORVANE_SCREEN_SIZE"); }
};

TEST_P(SystemMetricsScreen, FollowsTheEnvironmentAtEveryCall)
{
    const ScreenSizeCase& c = GetParam();
    if (c.text)
        ::setenv("QUORVANE_SCREEN_SIZE", c.text, 1);
    else
        ::unsetenv("QUORVANE_SCREEN_SIZE");
    EXPECT_EQ(c.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(c.height, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(0, GetSystemMetrics(-1));
    EXPECT_EQ(0, GetSystemMetrics(2));
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemMetricsScreen,
                         ::testing::Values(ScreenSizeCase{nullptr, 1920, 1080}, ScreenSizeCase{"1024x768", 1024, 768},
                                           ScreenSizeCase{"300x200", 300, 200},
                                           // Anything but two positive numbers keeps the fixed size.
                                           ScreenSizeCase{"1024", 1920, 1080}, ScreenSizeCase{"0x768", 1920, 1080},
                                           ScreenSizeCase{"1024x768px", 1920, 1080},
                                           ScreenSizeCase{"", 1920, 1080}));

} // namespace
