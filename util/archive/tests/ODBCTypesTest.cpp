// What the schema's statements are built from and their results are read
// with: the column declarations of a type table, the ODBC names of type
// codes, the program's text of a driver's wide text and the stored device
// slots.
#include <gtest/gtest.h>

#include <string>

#include "archive/ArchiveOwner.h"
#include "archive/ODBCConnection.h"

namespace {

// Sets just the three members a declaration is worked out from; the entry's other members stay as
// its constructor leaves them.
ODBC::CDBMSDataType Entry(SQLSMALLINT type, DWORD needSize, const char* text)
{
    ODBC::CDBMSDataType entry;
    entry.m_sqlType = type;
    entry.m_needSize = needSize;
    entry.m_dbmsType = text;
    return entry;
}

// A size of -1 stands for no size given, while 0 is a size like the others: the cases expect
// "VARCHAR(0)" for it.
struct DeclarationCase {
    const char* name;
    int type;
    int size;
    std::string declaration;
};

class TypeDeclaration : public ::testing::TestWithParam<DeclarationCase> {};

// SQL_VARCHAR is added twice on purpose. The last entry needs no size, so a lookup that took the
// latest match would answer "SHADOWED" instead of "VARCHAR(255)".
TEST_P(TypeDeclaration, ComesFromTheFirstEntryOfTheCode)
{
    ODBC::CDBMSDataTypes types;
    types.Add(Entry(SQL_VARCHAR, 1, "VARCHAR"));
    types.Add(Entry(SQL_INTEGER, 0, "INTEGER"));
    types.Add(Entry(SQL_LONGVARBINARY, 0, "LONGCHAR"));
    types.Add(Entry(SQL_VARCHAR, 0, "SHADOWED"));
    const DeclarationCase& c = GetParam();
    EXPECT_EQ(c.declaration, std::string(types.GetTypeDeclaration(c.type, c.size)));
}

// A failed lookup still yields text, with the numeric code in brackets: 12 is SQL_VARCHAR without
// its size, 93 is SQL_TYPE_TIMESTAMP, which the table lacks.
INSTANTIATE_TEST_SUITE_P(Cases, TypeDeclaration, ::testing::Values(
    DeclarationCase{"SizedText", SQL_VARCHAR, 255, "VARCHAR(255)"},
    DeclarationCase{"SizedTextWithoutSize", SQL_VARCHAR, -1, "[DataType 12 need size to be defined]"},
    DeclarationCase{"SizeZero", SQL_VARCHAR, 0, "VARCHAR(0)"},
    DeclarationCase{"UnsizedTypeIgnoresTheSize", SQL_INTEGER, 255, "INTEGER"},
    DeclarationCase{"UnsizedTypeWithoutSize", SQL_LONGVARBINARY, -1, "LONGCHAR"},
    DeclarationCase{"CodeNotInTheTable", SQL_TYPE_TIMESTAMP, 10, "[DataType 93 not set]"}),
    [](const auto& info) { return std::string(info.param.name); });

// An unknown code is no error: its number is put into the fallback text, so a new code in a
// driver's answer can still be read.
TEST(SQLTypeName, NamesTheCodesAndSaysWhenItKnowsNone)
{
    const struct {
        int code;
        const char* name;
    } cases[] = {{0, "SQL_UNKNOWN_TYPE"},      {12, "SQL_VARCHAR"},       {9, "SQL_DATE"},
                 {93, "SQL_TYPE_TIMESTAMP"},   {-4, "SQL_LONGVARBINARY"}, {-10, "SQL_WLONGVARCHAR"},
                 {1001, "Unknown SQL type 1001"}, {11, "Unknown SQL type 11"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.name), std::string(ODBC::GetSQLTypeName(c.code))) << c.code;
}

// A result's wide text against the program's UTF-8 text, the bytes written
// out by hand.
struct SqlTextCase {
    // The count is in UTF-16 units, not bytes: "android" with 3 gives "and". SQL_NTS means the
    // text runs to its terminator.
    const char* name;
    std::u16string units;
    SQLLEN count;
    std::string text;
};

class SqlText : public ::testing::TestWithParam<SqlTextCase> {};

TEST_P(SqlText, BecomesTheProgramsText)
{
    const SqlTextCase& c = GetParam();
    const CString text = ODBC::FromSqlText(c.units.c_str(), c.count);
    // Built from pointer and length, so that a terminator wrongly kept inside the text would show
    // as a difference.
    EXPECT_EQ(c.text, std::string(text.GetString(), (size_t)text.GetLength()));
}

// The strings with a terminator inside are given their length, since a plain literal would end at
// it. "\xd800" and "b" are separate literals because b is a hex digit and would join the escape. A
// lone surrogate becomes U+FFFD, the bytes EF BF BD.
INSTANTIATE_TEST_SUITE_P(Cases, SqlText, ::testing::Values(
    SqlTextCase{.name = "Ascii", .units = u"S-1-5-21-3", .count = SQL_NTS, .text = "S-1-5-21-3"},
    SqlTextCase{.name = "Empty", .units = u"", .count = SQL_NTS, .text = ""},
    SqlTextCase{.name = "CountShorterThanTheText", .units = u"android", .count = 3, .text = "and"},
    SqlTextCase{.name = "CountZero", .units = u"android", .count = 0, .text = ""},
    SqlTextCase{.name = "AsciiEndsAtATerminatorInTheCount", .units = std::u16string(u"ab\0cd", 5), .count = 5,
                .text = "ab"},
    SqlTextCase{.name = "LatinAfterAscii", .units = u"Fran\u00e7ois", .count = SQL_NTS,
                .text = "Fran\xc3\xa7ois"},
    SqlTextCase{.name = "ThreeByteForms", .units = u"\u65e5\u672c-x", .count = SQL_NTS,
                .text = "\xe6\x97\xa5\xe6\x9c\xac-x"},
    SqlTextCase{.name = "SurrogatePair", .units = u"a\U0001F600", .count = SQL_NTS, .text = "a\xf0\x9f\x98\x80"},
    SqlTextCase{.name = "LoneSurrogate", .units = std::u16string(u"a\xd800" u"b", 3), .count = 3,
                .text = "a\xef\xbf\xbd" "b"},
    SqlTextCase{.name = "NonAsciiEndsAtATerminatorInTheCount", .units = std::u16string(u"\u00e9\0z", 3),
                .count = 3, .text = "\xc3\xa9"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeviceCase {
    const char* value;
    const char *os, *id, *last;
};

class DeviceSlot : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceSlot, IsReadFromItsStoredValue)
{
    const DeviceCase& c = GetParam();
    CArchiveOwner::CDevice device;
    // Old values in all three fields show that parsing clears what the stored value does not
    // supply, even when it has no separator at all.
    device.DeviceOS = "stale";
    device.DeviceId = "stale";
    device.LastConnection = "stale";
    device.ParseValue(c.value);
    EXPECT_STREQ(c.os, device.DeviceOS);
    EXPECT_STREQ(c.id, device.DeviceId);
    EXPECT_STREQ(c.last, device.LastConnection);
}

// The split is at the first "@@" from the left, so "a@@@b" leaves "@b" as the id. A single "@"
// separates nothing, and a fourth part is dropped.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceSlot, ::testing::Values(
    DeviceCase{"android@@APA91b", "android", "APA91b", ""},
    DeviceCase{"ios@@ab12@@2024/03/05 10:11:12", "ios", "ab12", "2024/03/05 10:11:12"},
    DeviceCase{"ios@@ab12@@2024/03/05@@ignored", "ios", "ab12", "2024/03/05"},
    DeviceCase{"no separator", "", "", ""},
    DeviceCase{"", "", "", ""},
    DeviceCase{"@@", "", "", ""},
    DeviceCase{"a@@@b", "a", "@b", ""},
    DeviceCase{"@@@@@@", "", "", ""},
    DeviceCase{"ios@ab12", "", "", ""}));

} // namespace
