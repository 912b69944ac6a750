// CArray and the typed arrays: elements stay whole C++ objects through every
// insertion, removal and growth, with MFC's index rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/Array.h"

namespace {

// A record like the callers keep in arrays: a CString member and a count of
// the live objects, so leaks and double destruction show.
struct Record {
    // Raised by each constructor and lowered by the destructor, so it equals the number of Record
    // objects that exist at that moment, temporaries included.
    static int live;
    CString name;
    int value = 0;
    Record() { ++live; }
    Record(const char* n, int v) : name(n), value(v) { ++live; }
    // Declaring the copy constructor suppresses an implicit move, so a Record built from a
    // temporary is counted here as well.
    Record(const Record& other) : name(other.name), value(other.value) { ++live; }
    // Assignment works on two objects that already exist, so the count stays.
    Record& operator=(const Record&) = default;
    ~Record() { --live; }
};
int Record::live = 0;

// Copies the elements out as plain strings, so whole arrays can be compared and printed by the
// test library.
std::vector<std::string> Names(const CStringArray& array)
{
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        names.push_back((LPCTSTR)array[i]);
    return names;
}

// Appends to what the array already holds and returns the same array.
CStringArray* Filled(CStringArray& array, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        array.Add(name);
    return &array;
}

using NameList = std::vector<std::string>;

TEST(CStringArrayEdit, InsertAtAndRemoveAtKeepTheOtherElements)
{
    CStringArray array;
    Filled(array, {"a", "b", "c"});
    // Two copies go in before index 1, and "b" and "c" move up by two.
    array.InsertAt(1, CString("x"), 2);
    EXPECT_EQ((NameList{"a", "x", "x", "b", "c"}), Names(array));
    array.InsertAt(0, "first");
    // An index equal to the size is the end itself, so nothing is padded.
    array.InsertAt(array.GetSize(), "last");
    EXPECT_EQ((NameList{"first", "a", "x", "x", "b", "c", "last"}), Names(array));
    array.RemoveAt(2, 2);
    EXPECT_EQ((NameList{"first", "a", "b", "c", "last"}), Names(array));
    array.RemoveAt(0);
    // The bound is taken after the first removal: four elements are left, so index 3 is "last".
    array.RemoveAt(array.GetUpperBound());
    EXPECT_EQ((NameList{"a", "b", "c"}), Names(array));
    // A count of zero removes nothing.
    array.RemoveAt(1, 0);
    EXPECT_EQ(3, array.GetCount());
}

TEST(CStringArrayEdit, InsertAtPastTheEndFillsWithEmptyElements)
{
    CStringArray array;
    Filled(array, {"a"});
    // The size is 1, so indexes 1 and 2 are filled with empty strings before "d" lands at 3.
    array.InsertAt(3, "d");
    EXPECT_EQ((NameList{"a", "", "", "d"}), Names(array));

    CStringArray more;
    Filled(more, {"y", "z"});
    array.InsertAt(1, &more);
    EXPECT_EQ((NameList{"a", "y", "z", "", "", "d"}), Names(array));
    // From size 6, indexes 6 and 7 are padded and the two elements follow, which makes 10.
    array.InsertAt(8, &more);
    EXPECT_EQ((NameList{"a", "y", "z", "", "", "d", "", "", "y", "z"}), Names(array));
    EXPECT_EQ((NameList{"y", "z"}), Names(more));
}

TEST(CStringArrayEdit, AddAppendCopyAndSelfReferences)
{
    CStringArray array;
    EXPECT_EQ(0, array.Add("a"));
    EXPECT_EQ(1, array.Add(CString("b")));
    EXPECT_EQ(2, array.Add(array[0])); // the element may move while the array grows
    // Appending an array to itself must stop at the three elements it had at the start. The result
    // is the index of the first one added, 3.
    EXPECT_EQ(3, array.Append(array));
    EXPECT_EQ((NameList{"a", "b", "a", "a", "b", "a"}), Names(array));

    CStringArray copy;
    Filled(copy, {"old"});
    copy.Copy(array);
    // Changing the source afterwards shows that the copy has elements of its own.
    array.SetAt(0, "changed");
    EXPECT_EQ((NameList{"a", "b", "a", "a", "b", "a"}), Names(copy));
    copy.Copy(copy);
    EXPECT_EQ(6, copy.GetSize());

    // The argument refers into the array that has to grow from 6 to 9, so its value must survive
    // the move of the storage.
    array.SetAtGrow(8, array[1]);
    EXPECT_EQ((NameList{"changed", "b", "a", "a", "b", "a", "", "", "b"}), Names(array));
}

TEST(CArrayRecords, ElementsAreConstructedAndDestroyedOnce)
{
    ASSERT_EQ(0, Record::live);
    {
        // The inner block destroys the array before the last count is taken.
        CArray<Record> records;
        records.SetSize(4);
        EXPECT_EQ(4, Record::live);
        // The temporary is assigned to an existing element and then destroyed, so four records
        // remain.
        records[1] = Record("port1", 1);
        // Growth from 4 to 7 default-constructs indexes 4 and 5 and puts the record at 6.
        records.SetAtGrow(6, Record("port6", 6));
        EXPECT_EQ(7, records.GetSize());
        EXPECT_EQ(7, Record::live);
        EXPECT_TRUE(records[5].name.IsEmpty());
        EXPECT_EQ(0, records[5].value);
        EXPECT_STREQ("port6", (LPCTSTR)records.ElementAt(6).name);

        records.InsertAt(0, Record("port0", 0), 3);
        // The insertion made 10 elements. Removing indexes 1 to 4 takes two "port0" copies, the
        // old first element and "port1", which leaves 6 with "port6" at index 5.
        records.RemoveAt(1, 4);
        EXPECT_EQ(6, records.GetSize());
        EXPECT_EQ(6, Record::live);
        EXPECT_STREQ("port0", (LPCTSTR)records.GetAt(0).name);
        EXPECT_STREQ("port6", (LPCTSTR)records[5].name);

        records.SetSize(2);
        EXPECT_EQ(2, Record::live);
        // Giving back spare storage may move the elements, so one is read again afterwards.
        records.FreeExtra();
        EXPECT_STREQ("port0", (LPCTSTR)records[0].name);
        records.RemoveAll();
        EXPECT_EQ(0, Record::live);
        EXPECT_TRUE(records.IsEmpty());
        EXPECT_EQ(nullptr, records.GetData());
        // The array is usable after RemoveAll, and this element is left for the destructor to
        // destroy.
        records.Add(Record("again", 9));
    }
    EXPECT_EQ(0, Record::live);
}

TEST(CArrayRecords, AMoveTakesTheElementsAsTheyAre)
{
    {
        CArray<Record> records;
        records.Add(Record("port1", 1));
        records.Add(Record("port2", 2));
        // Kept to show that the move hands over the same storage and does not copy the elements.
        const Record* data = records.GetData();
        CArray<Record> moved(std::move(records));
        EXPECT_EQ(2, Record::live);
        EXPECT_TRUE(records.IsEmpty());
        ASSERT_EQ(2, moved.GetSize());
        EXPECT_EQ(data, moved.GetData());
        EXPECT_STREQ("port2", (LPCTSTR)moved[1].name);
        EXPECT_EQ(2, moved[1].value);
    }
    EXPECT_EQ(0, Record::live);
}

TEST(CArrayValues, GrowthGivesZeros)
{
    CDWordArray dwords;
    dwords.Add(7);
    // The second argument only sets the growth step; the size becomes 5, with upper bound 4.
    dwords.SetSize(5, 16);
    EXPECT_EQ(4, dwords.GetUpperBound());
    EXPECT_EQ(7u, dwords[0]);
    for (INT_PTR i = 1; i < dwords.GetSize(); ++i)
        EXPECT_EQ(0u, dwords[i]);
    dwords.GetData()[2] = 9;
    EXPECT_EQ(9u, dwords.GetAt(2));

    CByteArray bytes;
    bytes.SetAtGrow(3, 0xFF);
    EXPECT_EQ((std::vector<BYTE>{0, 0, 0, 0xFF}), std::vector<BYTE>(bytes.GetData(), bytes.GetData() + 4));

    CPtrArray pointers;
    int target = 0;
    pointers.SetAtGrow(1, &target);
    EXPECT_EQ(nullptr, pointers[0]);
    EXPECT_EQ(&target, pointers[1]);

    CWordArray words;
    CUIntArray uints;
    // Inserting at 2 in an empty array gives size 3, with zeros at 0 and 1.
    words.InsertAt(2, (WORD)5);
    uints.InsertAt(0, 1u, 3);
    EXPECT_EQ(3, words.GetSize());
    EXPECT_EQ(0, words[1]);
    EXPECT_EQ(3, uints.GetSize());
    EXPECT_EQ(1u, uints[2]);
}

TEST(CArrayIndex, OutOfRangeAsserts)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out";
#else
    // This style runs each death test in a freshly started process, which does not depend on the
    // state of other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CStringArray array;
    array.Add("only");
    // A const reference selects the const subscript operator, so both forms of access are checked.
    const CStringArray& constant = array;
    EXPECT_DEATH(array.GetAt(1), "");
    EXPECT_DEATH(constant[-1], "");
    EXPECT_DEATH(array.SetAt(1, "x"), "");
    // The start is valid, but the count runs past the single element.
    EXPECT_DEATH(array.RemoveAt(0, 2), "");
    EXPECT_DEATH(array.ElementAt(5), "");
#endif
}

} // namespace
