// The port-type table as the monitor, the agent and the utility use it: names
// by number and back, and the type lists the user interfaces offer.
#include "printconfig/PortTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row is used in both directions, so its number and its name must each belong to a single row
// of the table.
struct NameCase {
    PortType type;
    const char* name;
};

class PortTypeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PortTypeNames, NumberGivesItsNameAndTheNameItsNumber)
{
    const NameCase& c = GetParam();
    // Compares the characters, not the pointers, so the table is free to return its own copy of
    // the text.
    EXPECT_STREQ(c.name, GetPortTypeName(c.type));
    EXPECT_EQ(c.type, GetPortTypeFromName(c.name));
}

// A number is not a position in the table: QorLPD is 21 and yet comes second in the lists below.
// There is no case for 5.
INSTANTIATE_TEST_SUITE_P(Cases, PortTypeNames, ::testing::Values(
    NameCase{0, "QuorvaneNull"}, NameCase{21, "QorLPD"}, NameCase{1, "QuorvaneThin"}, NameCase{2, "QuorvanePDF"},
    NameCase{3, "QuorvaneMapping"}, NameCase{4, "QuorvaneD"}, NameCase{6, "QuorvaneS"},
    NameCase{7, "QuorvaneChannel"}, NameCase{8, "QuorvaneArchive"}, NameCase{9, "QuorvaneThinDirect"},
    NameCase{10, "QuorvaneThinMappingDirect"}));

TEST(PortTypeUnknown, TypesWithoutARowHaveTheUnknownName)
{
    // -1 and 11 lie just outside the run of low numbers, 0 to 10, that the name cases draw on. The
    // casts give the braced list the single element type that the loop needs.
    for (PortType type : {PortType(PortTypeGzipStream), PortType(PortTypeTemporaryFile), PortType(-1), PortType(11)})
        EXPECT_STREQ("[Unknown port type]", GetPortTypeName(type)) << type;
}

// The fallback is itself a valid type, so a caller cannot tell an unknown name from "QuorvaneThin"
// by the result. The unknown text does not survive a round trip either: it comes back as the thin
// type.
TEST(PortTypeUnknown, NamesOfNoRowGiveQuorvaneThin)
{
    // Letter case counts: a name typed in other case is no table name.
    for (const char* name : {"quorvaned", "QORLPD", "QuorvaneNULL", "QuorvaneD ", "", "[Unknown port type]"})
        EXPECT_EQ(PortTypeQuorvaneThin, GetPortTypeFromName(name)) << name;
    // A null name takes the same fallback as an empty one.
    EXPECT_EQ(PortTypeQuorvaneThin, GetPortTypeFromName(nullptr));
}

struct ListCase {
    BOOL special, session, monitor;
    std::vector<std::string> names;
};

class PortTypeLists : public ::testing::TestWithParam<ListCase> {};

// Shared by the two cases with session on and monitor off, because the special switch changes
// nothing there. QuorvaneD is absent: it needs the monitor switch.
const std::vector<std::string> kSessionNames = {
    "QuorvaneThin",    "QuorvanePDF",     "QuorvaneMapping",    "QuorvaneS",
    "QuorvaneChannel", "QuorvaneArchive", "QuorvaneThinDirect", "QuorvaneThinMappingDirect"};

TEST_P(PortTypeLists, SwitchesSelectTheRowsInTableOrder)
{
    const ListCase& c = GetParam();
    CStringArray names;
    // An entry already in the name list must survive, since names are appended; the number list
    // below behaves differently.
    names.Add("kept");
    // Success is expected even when the switches select no row, as in the last two cases.
    ASSERT_TRUE(ListPortTypeNames(names, c.special, c.session, c.monitor));
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), c.names.begin(), c.names.end());
    std::vector<std::string> got;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        got.push_back((LPCTSTR)names[i]);
    EXPECT_EQ(expected, got);

    // The number list is emptied first and holds the same rows.
    CArray<PortType> types;
    // If 99 were left in the list, it would add a name in front and the comparison below would
    // fail.
    types.Add(99);
    ASSERT_TRUE(ListPortTypes(types, c.special, c.session, c.monitor));
    // Turning the numbers back into names lets one expected list check both functions, order
    // included.
    std::vector<std::string> typeNames;
    for (INT_PTR i = 0; i < types.GetSize(); ++i)
        typeNames.push_back(GetPortTypeName(types[i]));
    EXPECT_EQ(c.names, typeNames);
}

// Special has an effect only together with monitor, where it adds QuorvaneNull and QorLPD; alone
// it selects nothing. Session and monitor together give the rows of both, still in table order and
// not one group after the other.
INSTANTIATE_TEST_SUITE_P(Cases, PortTypeLists, ::testing::Values(
    ListCase{TRUE, TRUE, TRUE, {"QuorvaneNull", "QorLPD", "QuorvaneThin", "QuorvanePDF", "QuorvaneMapping",
                                "QuorvaneD", "QuorvaneS", "QuorvaneChannel", "QuorvaneArchive",
                                "QuorvaneThinDirect", "QuorvaneThinMappingDirect"}},
    ListCase{FALSE, TRUE, FALSE, kSessionNames},
    ListCase{TRUE, TRUE, FALSE, kSessionNames},
    ListCase{FALSE, FALSE, TRUE, {"QuorvaneD"}},
    ListCase{TRUE, FALSE, TRUE, {"QuorvaneNull", "QorLPD", "QuorvaneD"}},
    ListCase{FALSE, TRUE, TRUE, {"QuorvaneThin", "QuorvanePDF", "QuorvaneMapping", "QuorvaneD", "QuorvaneS",
                                 "QuorvaneChannel", "QuorvaneArchive", "QuorvaneThinDirect",
                                 "QuorvaneThinMappingDirect"}},
    ListCase{TRUE, FALSE, FALSE, {}},
    ListCase{FALSE, FALSE, FALSE, {}}));

struct InListCase {
    PortType type;
    bool withArray;
    int count;
    BOOL in;
};

class PortTypeInList : public ::testing::TestWithParam<InListCase> {};

TEST_P(PortTypeInList, NoListMeansEveryTypeElseTheFirstCountEntries)
{
    const InListCase& c = GetParam();
    // Type 2 stands last on purpose: a count of 3 finds it and a count of 2 stops before it.
    const PortType types[] = {4, 21, 2};
    EXPECT_EQ(c.in, IsPortTypeInList(c.type, c.withArray ? types : nullptr, c.count));
}

// A count of 0 or -1 is treated like a missing list, so type 1 is accepted there although the
// array does not hold it.
INSTANTIATE_TEST_SUITE_P(Cases, PortTypeInList, ::testing::Values(
    InListCase{4, true, 3, TRUE},
    InListCase{2, true, 3, TRUE},
    InListCase{1, true, 3, FALSE},
    InListCase{2, true, 2, FALSE},
    InListCase{1, true, 0, TRUE},
    InListCase{1, true, -1, TRUE},
    InListCase{1, false, 3, TRUE}));

} // namespace
