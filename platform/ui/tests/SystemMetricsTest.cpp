/*
 * Checks the system metrics, system colours and non-client metrics that the platform layer answers
 * with. The screen size cases set or clear an environment variable and then ask, so they hold only
 * if the size is worked out at the call and not kept from an earlier one. Other metrics are fixed
 * with QvSetSystemMetric and given back with -1; a fixed value outlasts the call that set it, so
 * each test undoes its own. The SystemParametersInfoA cases fill the record with a known byte
 * first, which shows what the call wrote and what it left alone.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ui/SystemMetrics.h"
#include "platform/ui/SystemParameters.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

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
    // The variable belongs to the whole process. Left set, it would give the last case's size to a
    // later test that expects 1920 by 1080.
    void TearDown() override { ::unsetenv("QUORVANE_SCREEN_SIZE"); }
};

TEST_P(SystemMetricsScreen, FollowsTheEnvironmentAtEveryCall)
{
    const ScreenSizeCase& c = GetParam();
    // Null stands for an absent variable, which setenv cannot express, so that case goes through
    // unsetenv.
    if (c.text)
        ::setenv("QUORVANE_SCREEN_SIZE", c.text, 1);
    else
        ::unsetenv("QUORVANE_SCREEN_SIZE");
    EXPECT_EQ(c.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(c.height, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(0, GetSystemMetrics(-1));
    EXPECT_EQ(0, GetSystemMetrics(9999));
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemMetricsScreen,
                         ::testing::Values(ScreenSizeCase{nullptr, 1920, 1080}, ScreenSizeCase{"1024x768", 1024, 768},
                                           ScreenSizeCase{"300x200", 300, 200},
                                           // Anything but two positive numbers keeps the fixed size.
                                           ScreenSizeCase{"1024", 1920, 1080}, ScreenSizeCase{"0x768", 1920, 1080},
                                           ScreenSizeCase{"1024x768px", 1920, 1080},
                                           ScreenSizeCase{"", 1920, 1080}));

// The classic desktop's sizes, each of which a test may fix for its layout
// and give back.
TEST(SystemMetrics, FrameSizesAreTheClassicOnesUntilATestFixesThem)
{
    struct TMetric {
        int index;
        int classic;
    };
    // The last row is an index without a metric: it reads 0, yet it can be fixed and given back
    // like the others.
    const TMetric metrics[] = {{SM_CXBORDER, 1},   {SM_CYBORDER, 1},   {SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16},
                               {SM_CYVSCROLL, 16}, {SM_CXHSCROLL, 16}, {SM_CYCAPTION, 18}, {SM_CXEDGE, 2},
                               {SM_CYEDGE, 2},     {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3}, {9999, 0}};
    for (const TMetric& metric : metrics) {
        SCOPED_TRACE(metric.index);
        EXPECT_EQ(metric.classic, GetSystemMetrics(metric.index));
        // 21 differs from each classic value in the table, so reading it back can only mean that
        // the fixed value was used.
        QvSetSystemMetric(metric.index, 21);
        EXPECT_EQ(21, GetSystemMetrics(metric.index));
        // The caption's own row has just been set to 21, so the check for an untouched 18 would
        // fail there.
        if (metric.index != SM_CYCAPTION) {
            EXPECT_EQ(18, GetSystemMetrics(SM_CYCAPTION)) << "only the index fixed changes";
        }
        // -1 is not stored as a size; it removes the fixed value and the classic one shows again.
        QvSetSystemMetric(metric.index, -1);
        EXPECT_EQ(metric.classic, GetSystemMetrics(metric.index));
    }
    QvSetSystemMetric(SM_CXSCREEN, 800);
    EXPECT_EQ(800, GetSystemMetrics(SM_CXSCREEN));
    QvSetSystemMetric(SM_CXSCREEN, -1);
    // This needs QUORVANE_SCREEN_SIZE to be unset, since the environment decides the width again
    // once the fixed 800 is gone.
    EXPECT_EQ(1920, GetSystemMetrics(SM_CXSCREEN));
}

TEST(SystemColors, TipAndButtonColoursAreTheDesktopsAndOthersZero)
{
    EXPECT_EQ(RGB(0, 0, 0), GetSysColor(COLOR_INFOTEXT));
    EXPECT_EQ(RGB(255, 255, 225), GetSysColor(COLOR_INFOBK));
    EXPECT_EQ(RGB(0, 0, 0), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(RGB(212, 208, 200), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(0u, GetSysColor(-1));
}

// The record's size against what the call gives: both sizes of the record
// Windows knows fill it, anything else is refused without a write.
struct NonClientCase {
    UINT action;
    UINT uiParam;
    UINT cbSize;
    BOOL ok;
};

class NonClientMetrics : public ::testing::TestWithParam<NonClientCase> {};

TEST_P(NonClientMetrics, GiveTheDesktopsFontsForEitherSizeOfTheRecord)
{
    const NonClientCase& c = GetParam();
    NONCLIENTMETRICSA metrics;
    // An int left untouched reads 0x5A5A5A5A afterwards. cbSize is set after the fill, which would
    // otherwise overwrite it.
    std::memset(&metrics, 0x5A, sizeof(metrics));
    metrics.cbSize = c.cbSize;
    // Cleared first, so the error read below must come from this call.
    SetLastError(0);
    EXPECT_EQ(c.ok, SystemParametersInfoA(c.action, c.uiParam, &metrics, 0));
    if (!c.ok) {
        EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
        EXPECT_EQ(0x5A5A5A5A, metrics.iBorderWidth) << "nothing written";
        return;
    }
    for (const LOGFONTA* font : {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont,
                                 &metrics.lfStatusFont, &metrics.lfMessageFont}) {
        EXPECT_STREQ("Segoe UI", font->lfFaceName);
        // A negative height asks for the height of the characters, not of the cell.
        EXPECT_EQ(-12, font->lfHeight);
        EXPECT_EQ(FW_NORMAL, font->lfWeight);
        EXPECT_FALSE(font->lfItalic);
    }
    EXPECT_EQ(c.cbSize, metrics.cbSize);
    // With the shorter size the caller may own no memory for the last field, so it must keep its
    // fill.
    if (c.cbSize < sizeof(metrics)) {
        EXPECT_EQ(0x5A5A5A5A, metrics.iPaddedBorderWidth) << "past the record the caller gave";
    }
}

// iPaddedBorderWidth is the last field, so its offset is also the size of the record without it.
const UINT kWithout = UINT(offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth));

const UINT kWith = UINT(sizeof(NONCLIENTMETRICSA));

// In the accepted rows uiParam and cbSize agree. Each refused row breaks one thing: 100 is the
// size of neither record, kWith beside kWithout disagrees, and 0x002A is another action with sizes
// that would do.
INSTANTIATE_TEST_SUITE_P(Cases, NonClientMetrics,
                         ::testing::Values(NonClientCase{SPI_GETNONCLIENTMETRICS, kWith, kWith, TRUE},
                                           NonClientCase{SPI_GETNONCLIENTMETRICS, kWithout, kWithout, TRUE},
                                           NonClientCase{SPI_GETNONCLIENTMETRICS, 100, 100, FALSE},
                                           NonClientCase{SPI_GETNONCLIENTMETRICS, kWith, kWithout, FALSE},
                                           NonClientCase{0x002A, kWith, kWith, FALSE}));

} // namespace
