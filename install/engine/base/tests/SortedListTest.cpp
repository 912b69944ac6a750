// Lists that stay in order and refuse duplicates: the sets of names the
// engine builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/SortedList.h"

namespace {

// A default list is unique and case-blind, and a refused insert changes nothing: the spelling that
// came first, "Drivers", is the one that stays.
TEST(SortedList, RefusesACaseVariantUnlessCaseSensitive)
{
    CStdStringList blind;
    EXPECT_TRUE(blind.Insert("Drivers"));
    EXPECT_FALSE(blind.Insert("DRIVERS"));
    EXPECT_EQ((std::list<CStdStr>{"Drivers"}), blind);
    EXPECT_TRUE(blind.Contains("drivers"));

    CStdStringList exact(CStdStringList::UNIQUE | CStdStringList::CASE_SENSITIVE);
    EXPECT_TRUE(exact.Insert("Drivers"));
    EXPECT_TRUE(exact.Insert("DRIVERS"));
    EXPECT_FALSE(exact.Insert("DRIVERS"));
    // Case-sensitive order is by byte value, so "DRIVERS" comes first: at the second letter 'R' is
    // 0x52 and 'r' is 0x72.
    EXPECT_EQ((std::list<CStdStr>{"DRIVERS", "Drivers"}), exact);
    EXPECT_FALSE(exact.Contains("drivers"));
}

TEST(SortedList, KeepsOrderAtBothEndsAndEqualValuesFirst)
{
    // With no flags set the list is not unique, so the second "m" goes in and Insert still returns
    // true.
    SortedList<CStdStr> list(0);
    for (const char* name : {"m", "z", "a", "m"})
        EXPECT_TRUE(list.Insert(name));
    EXPECT_EQ((std::list<CStdStr>{"a", "m", "m", "z"}), list);

    // A list of integers shows where an equal value goes: before the first of its kind.
    struct Tagged { int key; int tag; bool operator==(const Tagged& o) const { return key == o.key; }
                    bool operator<(const Tagged& o) const { return key < o.key; } };
    SortedList<Tagged> tagged(0);
    tagged.Insert({1, 1});
    tagged.Insert({1, 2});
    // Both operators look at the key alone, so only the tag can tell the two equal values apart;
    // the later one, tag 2, stands in front.
    EXPECT_EQ(2, tagged.front().tag);
}

TEST(SortedList, ThousandRandomNamesStaySortedAndAreAllFound)
{
    // The fixed seed yields the same names on each run, so a failure can be repeated.
    std::mt19937 random(45);
    CStdStringList names;
    std::vector<CStdStr> inserted;
    for (int i = 0; i < 1000; ++i) {
        CStdStr name;
        for (int n = 0; n < 6; ++n)
            name.push_back((char)((random() % 2 ? 'a' : 'A') + random() % 26));
        // A name that repeats an earlier one, even in other case, is refused and must stay out of
        // the expected count.
        if (names.Insert(name))
            inserted.push_back(name);
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const CStdStr& a, const CStdStr& b) { return a.CompareNoCase(b.c_str()) < 0; }));
    EXPECT_EQ(inserted.size(), names.size());
    for (const CStdStr& name : inserted)
        EXPECT_TRUE(names.Contains(name));
    EXPECT_FALSE(names.Contains("absent!"));
    EXPECT_FALSE(CStdStringList().Contains("x"));
}

} // namespace
