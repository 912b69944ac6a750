#include <gmock/gmock.h>

#include "logging/LogXmlEntityTable.h"

TEST(XmlEntityTable, DecodesAndEncodesTheFivePredefinedReferences)
{
    EXPECT_STREQ("<a & \"b\" 'c'>", XmlDecodeEntities("&lt;a &amp; &quot;b&quot; &apos;c&apos;&gt;"));
    EXPECT_STREQ("&lt;a &amp; &quot;b&quot; &apos;c&apos;&gt;", XmlEncodeEntities("<a & \"b\" 'c'>"));
    EXPECT_STREQ("&amp;lt;", XmlEncodeEntities("&lt;"));
    EXPECT_STREQ("&#60; &amp &nbsp;", XmlDecodeEntities("&#60; &amp &nbsp;"));
    EXPECT_EQ(3, CLogXmlEntityTable::Default().CountEncodable("a<b>c&"));
    EXPECT_EQ('&', CLogXmlEntityTable::Default().FindByRef("&amp;rest")->character);
    EXPECT_EQ(nullptr, CLogXmlEntityTable::Default().FindByRef("&amp"));
    EXPECT_EQ(nullptr, CLogXmlEntityTable::Default().FindByChar('x'));
}

TEST(XmlEntityTable, BoundedFormsStopAtTheBufferAndTerminate)
{
    const CLogXmlEntityTable& table = CLogXmlEntityTable::Default();
    char buffer[8];
    EXPECT_EQ(6, table.EncodeInto("a<b", buffer, 8));
    EXPECT_STREQ("a&lt;b", buffer);
    EXPECT_EQ(1, table.EncodeInto("a<b", buffer, 5));
    EXPECT_STREQ("a", buffer);
    EXPECT_EQ(3, table.DecodeInto("&lt;&gt;&amp;x", buffer, 4));
    EXPECT_STREQ("<>&", buffer);
    EXPECT_EQ(0, table.DecodeInto("abc", buffer, 1));
    EXPECT_STREQ("", buffer);
}

TEST(XmlEntityTable, TriesItsOwnEntriesInOrder)
{
    const LogXmlEntity entries[] = {{'x', "&x;", 3}, {'y', "&x;y", 4}};
    const CLogXmlEntityTable table(entries, 2);
    EXPECT_STREQ("xy &lt;", table.Decode("&x;y &lt;"));
    EXPECT_STREQ("&x;&x;y<", table.Encode("xy<"));
}
