// The maps: exact keys, inserting operator[], and iteration that visits every
// pair once, also while the pair just visited is removed.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/mfc/Map.h"

namespace {

TEST(CMapStringToStringUse, KeysAreExactAndOperatorInserts)
{
    CMapStringToString map;
    EXPECT_TRUE(map.IsEmpty());
    map.SetAt("Port", "LPT1:");
    map["port"] = "COM1:";
    map.SetAt("Port", "QRV1:"); // replaces
    EXPECT_EQ(2, map.GetCount());
    EXPECT_EQ(2, map.GetSize());

    CString value("untouched");
    EXPECT_TRUE(map.Lookup("Port", value));
    EXPECT_STREQ("QRV1:", (LPCTSTR)value);
    EXPECT_TRUE(map.Lookup(CString("port"), value));
    EXPECT_STREQ("COM1:", (LPCTSTR)value);
    value = "untouched";
    EXPECT_FALSE(map.Lookup("PORT", value));
    EXPECT_STREQ("untouched", (LPCTSTR)value);

    EXPECT_TRUE(map["new"].IsEmpty()); // reading through [] inserts an empty value
    EXPECT_EQ(3, map.GetCount());
    EXPECT_TRUE(map.RemoveKey("new"));
    EXPECT_FALSE(map.RemoveKey("new"));
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(nullptr, map.GetStartPosition());
}

class MapIteration : public ::testing::TestWithParam<int> {};

TEST_P(MapIteration, VisitsEveryPairOnce)
{
    const int count = GetParam();
    CMapStringToString map;
    std::map<std::string, std::string> expected;
    for (int i = 0; i < count; ++i) {
        CString key, value;
        key.Format("key%d", i);
        value.Format("value%d", i * 7);
        map.SetAt(key, value);
        expected[(LPCTSTR)key] = (LPCTSTR)value;
    }
    std::map<std::string, std::string> seen;
    int visits = 0;
    for (POSITION pos = map.GetStartPosition(); pos != NULL; ++visits) {
        CString key, value;
        map.GetNextAssoc(pos, key, value);
        seen[(LPCTSTR)key] = (LPCTSTR)value;
    }
    EXPECT_EQ(count, visits);
    EXPECT_EQ(expected, seen);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MapIteration, ::testing::Values(0, 1, 2, 1000));

TEST(MapIterationRemoving, ThePairJustVisitedMayBeRemoved)
{
    CMapStringToPtr map;
    int slots[50] = {};
    for (int i = 0; i < 50; ++i) {
        CString key;
        key.Format("%d", i);
        map[key] = &slots[i];
    }
    int visits = 0;
    for (POSITION pos = map.GetStartPosition(); pos != NULL; ++visits) {
        CString key;
        void* value = nullptr;
        map.GetNextAssoc(pos, key, value);
        ++*static_cast<int*>(value);
        if (atoi(key) % 2 == 0) {
            EXPECT_TRUE(map.RemoveKey(key));
        }
    }
    EXPECT_EQ(50, visits);
    EXPECT_EQ(25, map.GetCount());
    for (int slot : slots)
        EXPECT_EQ(1, slot);
}

TEST(CMapPtrToPtrUse, PointerKeys)
{
    int a = 0, b = 0;
    CMapPtrToPtr map;
    map.SetAt(&a, &b);
    map[&b] = nullptr;
    void* value = nullptr;
    EXPECT_TRUE(map.Lookup(&a, value));
    EXPECT_EQ(&b, value);
    EXPECT_TRUE(map.Lookup(&b, value));
    EXPECT_EQ(nullptr, value);
    EXPECT_FALSE(map.Lookup(nullptr, value));

    POSITION pos = map.GetStartPosition();
    void* key = nullptr;
    int visits = 0;
    while (pos) {
        map.GetNextAssoc(pos, key, value);
        ++visits;
    }
    EXPECT_EQ(2, visits);
}

TEST(CMapTemplate, ValueKeysAndStringValues)
{
    CMap<DWORD, DWORD, CString, LPCTSTR> map;
    map.SetAt(5, "five");
    map[6] += "six";
    CString value;
    EXPECT_TRUE(map.Lookup(6, value));
    EXPECT_STREQ("six", (LPCTSTR)value);
    EXPECT_FALSE(map.Lookup(7, value));

    CMap<CString, const CString&, int, int> counts;
    counts[CString("a")] += 2;
    counts[CString("a")] += 3;
    int n = 0;
    EXPECT_TRUE(counts.Lookup(CString("a"), n));
    EXPECT_EQ(5, n);
}

} // namespace
