// Printer-name filters, the default printer and the product's monitor as the
// in-process spooler gives them, and the kind of system.
#include <gtest/gtest.h>

#include <string>

#include "PrintConfigTestSupport.h"
#include "platform/registry/RegImport.h"
#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/SystemVersion.h"
#include "printconfig/QuorvaneCommonSystem.h"
#include "testing/MachineFolder.h"

namespace {

// One row of the table: the filter, the printer name it is tried on, whether case is ignored, and
// the expected answer. The expected answer is a BOOL compared with EXPECT_EQ, so the matcher has
// to return exactly TRUE or FALSE; another non-zero value would fail.
struct FilterCase {
    const char* filter;
    const char* name;
    BOOL ignoreCase;
    BOOL matches;
};

class CommonPrinterFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(CommonPrinterFilter, MatchesByItsStars)
{
    const FilterCase& c = GetParam();
    EXPECT_EQ(c.matches, CQuorvaneCommon::MatchPrinterFilter(c.filter, c.name, c.ignoreCase))
        << "'" << c.filter << "' on '" << c.name << "'";
}

// The rows cover a star at both ends, at the start, at the end and no star at all. "*Fax" on "ax"
// is the length edge: the text after the star has 3 characters and the name only 2, so a
// comparison that counts back from the end of the name must look at the length first. An empty
// filter matches the empty name and not "Laser", which sets it apart from "*".
INSTANTIATE_TEST_SUITE_P(Cases, CommonPrinterFilter,
                         ::testing::Values(FilterCase{"*", "Any printer", FALSE, TRUE},
                                           FilterCase{"*", "", FALSE, TRUE},
                                           FilterCase{"**", "x", FALSE, TRUE},
                                           FilterCase{"*PDF*", "Quorvane PDF (on S1)", FALSE, TRUE},
                                           FilterCase{"*pdf*", "Quorvane PDF (on S1)", FALSE, FALSE},
                                           FilterCase{"*pdf*", "Quorvane PDF (on S1)", TRUE, TRUE},
                                           FilterCase{"*Fax", "Microsoft Fax", FALSE, TRUE},
                                           FilterCase{"*Fax", "Fax Server", FALSE, FALSE},
                                           FilterCase{"*Fax", "ax", FALSE, FALSE},
                                           FilterCase{"Microsoft*", "Microsoft XPS Writer", FALSE, TRUE},
                                           FilterCase{"microsoft*", "Microsoft XPS Writer", TRUE, TRUE},
                                           FilterCase{"Microsoft*", "My Microsoft", FALSE, FALSE},
                                           FilterCase{"Laser", "Laser", FALSE, TRUE},
                                           FilterCase{"Laser", "LASER", FALSE, FALSE},
                                           FilterCase{"Laser", "LASER", TRUE, TRUE},
                                           FilterCase{"Laser", "Laser 2", FALSE, FALSE},
                                           // A star inside the filter is a character like any other.
                                           FilterCase{"La*er", "Laser", FALSE, FALSE},
                                           FilterCase{"", "", FALSE, TRUE},
                                           FilterCase{"", "Laser", FALSE, FALSE}));

TEST(CommonPrinterFilters, AnyFilterOfTheListMatches)
{
    CStringArray filters;
    // An empty list matches nothing, so a caller that wants "no filter means every printer" has to
    // handle that itself.
    EXPECT_FALSE(CQuorvaneCommon::MatchPrinterFilters(filters, "Laser", TRUE));
    filters.Add("*Fax");
    filters.Add("Microsoft*");
    // The first entry, "*Fax", does not match this name, so the answer has to come from the second
    // one. The next check repeats the call with case respected, and "Microsoft*" then fails on the
    // small "m".
    EXPECT_TRUE(CQuorvaneCommon::MatchPrinterFilters(filters, "microsoft print to pdf", TRUE));
    EXPECT_FALSE(CQuorvaneCommon::MatchPrinterFilters(filters, "microsoft print to pdf", FALSE));
    EXPECT_TRUE(CQuorvaneCommon::MatchPrinterFilters(filters, "Office Fax", FALSE));
    EXPECT_FALSE(CQuorvaneCommon::MatchPrinterFilters(filters, "Laser", TRUE));
}

TEST(CommonDefaultPrinter, IsTheSpoolersOrDashes)
{
    MachineFolder machine;
    // Asked before a printer is added, so this shows the text given when there is no default
    // printer: six dashes rather than an empty string.
    EXPECT_STREQ("------", CQuorvaneCommon::QueryDefaultPrinterName());
    RegisterDriverAndPorts();
    AddTestPrinter("Laser", "QV01:");
    AddTestPrinter("Office", "QV02:");
    // The second printer is made the default, so an answer that simply took the first printer of
    // the list would give "Laser" and fail.
    ASSERT_TRUE(SetDefaultPrinter("Office"));
    EXPECT_STREQ("Office", CQuorvaneCommon::QueryDefaultPrinterName());
}

TEST(CommonProductMonitor, IsNotAmongTheBuiltInMonitors)
{
    MachineFolder machine;
    EXPECT_FALSE(CQuorvaneCommon::IsProductMonitorInstalled());
}

TEST(CommonProductMonitor, IsFoundWhateverTheCaseOfItsName)
{
    MachineFolder machine;
    std::string error;
    // The imported text names one deep key and no values. The monitor's own key comes into being
    // as a parent of Ports\QV01:, so the monitor has to be found by its key alone, here spelled
    // with a capital "QUORVANE".
    ASSERT_TRUE(QvRegImport("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors"
                            "\\QUORVANE monitor\\Ports\\QV01:]\n",
                            &error))
        << error;
    EXPECT_TRUE(CQuorvaneCommon::IsProductMonitorInstalled());
}

TEST(CommonServerSystem, UnlessTheSystemIsAWorkstation)
{
    MachineFolder machine;
    // Nothing has set the kind of system yet, so a server is what the tests start from. The later
    // switch to workstation and back checks that the answer follows the current setting and is not
    // kept from the first call.
    EXPECT_TRUE(CQuorvaneCommon::IsServerSystem());
    ASSERT_TRUE(QvSetWorkstationSystem(true));
    EXPECT_FALSE(CQuorvaneCommon::IsServerSystem());
    ASSERT_TRUE(QvSetWorkstationSystem(false));
    EXPECT_TRUE(CQuorvaneCommon::IsServerSystem());
}

TEST(CommonResourceUsage, CountsTheProcesssOpenHandles)
{
    MachineFolder machine;
    // The count is compared with an earlier reading because the number of handles the process
    // already holds is unknown. Code put between the readings must not leave a handle open or the
    // difference is no longer one.
    const CQuorvaneCommon::TResourceUsage before = CQuorvaneCommon::GetResourceUsage();
    HANDLE event = CreateEvent(NULL, TRUE, FALSE, NULL);
    // CreateEvent reports failure with NULL. Without this stop a failed call would show up as a
    // wrong handle count instead.
    ASSERT_NE((HANDLE)NULL, event);
    EXPECT_EQ(before.HandleCount + 1, CQuorvaneCommon::GetResourceUsage().HandleCount);
    CloseHandle(event);
    EXPECT_EQ(before.HandleCount, CQuorvaneCommon::GetResourceUsage().HandleCount);
}

} // namespace
