// The section and the instance a component's script name gives.
#include <gtest/gtest.h>

#include "Main/ComponentName.h"

namespace {

// A table runs SplitComponentName over script names and checks the section and instance each one
// gives.
struct NameCase
{
    const char* name;
    const char* section;
    const char* instance;
};

class ComponentNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(ComponentNameTable, GivesSectionAndInstance)
{
    const auto& c = GetParam();
    CStdStr section;
    CStdStr instance;
    SplitComponentName(c.name, section, instance);
    EXPECT_EQ(c.section, section) << c.name;
    EXPECT_EQ(c.instance, instance) << c.name;
}

// The last # starts the instance, and the section follows the last dot before it: A.B#x.y#Late
// gives y and Late. Dots inside the instance do not count. Without an instance, or with an empty
// one, the section's name serves for both.
INSTANTIATE_TEST_SUITE_P(Cases, ComponentNameTable, ::testing::Values(
    NameCase{.name = "Drivers.Printer#Office", .section = "Printer", .instance = "Office"},
    NameCase{.name = "Printer#Office", .section = "Printer", .instance = "Office"},
    NameCase{.name = "Printer", .section = "Printer", .instance = "Printer"},
    NameCase{.name = "Printer#", .section = "Printer", .instance = "Printer"},
    NameCase{.name = "Tools.Fonts.Manager", .section = "Manager", .instance = "Manager"},
    NameCase{.name = "A.B#x.y#Late", .section = "y", .instance = "Late"},
    NameCase{.name = "Drivers.Printer#Of.fice", .section = "Printer", .instance = "Of.fice"}));

} // namespace
