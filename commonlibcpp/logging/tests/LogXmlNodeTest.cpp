#include <gmock/gmock.h>

#include <expat.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "logging/LogXmlDocument.h"
#include "logging/LogXmlNode.h"

namespace {

// A tree as plain values, so the reader's and expat's results compare whole.
struct Tree {
    std::string name;
    int type = LogXmlElement;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string value;
    std::vector<Tree> children;

    bool operator==(const Tree&) const = default;
};

void PrintTo(const Tree& tree, std::ostream* os)
{
    *os << "<" << tree.name << " type=" << tree.type;
    for (const auto& [name, value] : tree.attributes)
        *os << " " << name << "='" << value << "'";
    *os << " value='" << tree.value << "'>";
    for (const Tree& child : tree.children)
        PrintTo(child, os);
    *os << "</" << tree.name << ">";
}

Tree FromNode(const CLogXmlNode& node)
{
    Tree tree{node.GetName().GetString(), node.GetType(), {}, node.GetValue().GetString(), {}};
    for (int i = 0; CLogXmlAttr* attr = node.GetAttrAt(i); ++i)
        tree.attributes.emplace_back(attr->GetName().GetString(), attr->GetValue().GetString());
    for (int i = 0; i < node.GetChildCount(); ++i)
        tree.children.push_back(FromNode(*node.GetChildAt(i)));
    return tree;
}

bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

// expat's view of a text, in the reader's terms: comments and sections inside
// an element are its children, and an element's value is its first stretch
// of text that is not white space only (or the last of the blank ones).
class ExpatTree
{
public:
    static bool Parse(const std::string& text, Tree& root)
    {
        ExpatTree builder;
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &builder);
        XML_SetElementHandler(parser, Start, End);
        XML_SetCharacterDataHandler(parser, Characters);
        XML_SetCommentHandler(parser, Comment);
        XML_SetCdataSectionHandler(parser, StartSection, EndSection);
        const bool ok = XML_Parse(parser, text.data(), (int)text.size(), 1) == XML_STATUS_OK;
        XML_ParserFree(parser);
        if (ok)
            root = builder.m_root;
        return ok;
    }

private:
    static ExpatTree& Self(void* data) { return *static_cast<ExpatTree*>(data); }

    void EndStretch()
    {
        if (!m_open.empty() && !m_stretch.empty() && IsBlank(m_open.back()->value))
            m_open.back()->value = m_stretch;
        m_stretch.clear();
    }

    static void Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        ExpatTree& self = Self(data);
        self.EndStretch();
        Tree* node = &self.m_root;
        if (!self.m_open.empty()) {
            self.m_open.back()->children.emplace_back();
            node = &self.m_open.back()->children.back();
        }
        node->name = name;
        for (int i = 0; attributes[i]; i += 2)
            node->attributes.emplace_back(attributes[i], attributes[i + 1]);
        self.m_open.push_back(node);
    }

    static void End(void* data, const XML_Char*)
    {
        ExpatTree& self = Self(data);
        self.EndStretch();
        self.m_open.pop_back();
    }

    static void Characters(void* data, const XML_Char* text, int length)
    {
        ExpatTree& self = Self(data);
        if (self.m_section)
            self.m_section->value.append(text, (size_t)length);
        else
            self.m_stretch.append(text, (size_t)length);
    }

    static void Comment(void* data, const XML_Char* text)
    {
        ExpatTree& self = Self(data);
        if (self.m_open.empty())
            return;
        self.EndStretch();
        self.m_open.back()->children.push_back(Tree{"#COMMENT", LogXmlComment, {}, text, {}});
    }

    static void StartSection(void* data)
    {
        ExpatTree& self = Self(data);
        self.EndStretch();
        self.m_open.back()->children.push_back(Tree{"#CDATA", LogXmlCData, {}, "", {}});
        self.m_section = &self.m_open.back()->children.back();
    }

    static void EndSection(void* data) { Self(data).m_section = nullptr; }

    Tree m_root;
    std::vector<Tree*> m_open;
    Tree* m_section = nullptr;
    std::string m_stretch;
};

} // namespace

// Texts without backslashes, numeric references, PIs inside elements or
// content after the top element: where the reader means to differ from XML.
class XmlReaderAgreesWithExpat : public ::testing::TestWithParam<const char*> {};

TEST_P(XmlReaderAgreesWithExpat, OnTreeOrRejection)
{
    const std::string text = GetParam();
    Tree expected;
    const bool expatOk = ExpatTree::Parse(text, expected);

    CLogXmlParseInfo info;
    CLogXmlNode root;
    const bool ok = root.Load(text.c_str(), &info) != nullptr;

    ASSERT_EQ(expatOk, ok) << info.errorText.GetString();
    if (ok) {
        EXPECT_EQ(expected, FromNode(root));
    }
}

INSTANTIATE_TEST_SUITE_P(WellFormed, XmlReaderAgreesWithExpat, ::testing::Values(
    "<a/>",
    "<a />",
    "<a></a>",
    "<a>text</a>",
    "<a x=\"1\" y='2' z = \"3\">t</a>",
    "<a\n   x=\"1\"\n   y=\"two words\"/>",
    "<a\tx=\"1\"\ty=\"2\"/>",
    "<a>line one\nline two</a>",
    "<a>\n  <b>v</b>\n</a>",
    "<a x=\"1>2\" y='say \"hi\"'/>",
    "<a>&lt;&amp;&gt;&quot;&apos;</a>",
    "<a x=\"&lt;b&gt; &amp; &quot;\"/>",
    "<a>  <b/>text</a>",
    "<a>one<b/>two</a>",
    "<a> <b/>  <c/> </a>",
    "<a><!-- note --><b/></a>",
    "<a>x<!-- note -->y</a>",
    "<a><![CDATA[<raw> & text]]><b/></a>",
    "<a><b><c><d x=\"deep\">leaf</d></c></b></a>",
    "<a><b>1</b><b>2</b><c/></a >",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- lead -->\n<a>v</a>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<logger:configuration replace=\"false\">\n"
    "    <appender name=\"DefaultAppender\" class=\"ConsoleAppender\">\n"
    "        <param name=\"Threshold\" value=\"info\"/>\n"
    "        <layout class=\"BasicLayout\"/>\n"
    "    </appender>\n"
    "    <root>\n"
    "        <priority value=\"all\"/>\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\n"
    "    </root>\n"
    "</logger:configuration>\n"));

INSTANTIATE_TEST_SUITE_P(Broken, XmlReaderAgreesWithExpat, ::testing::Values(
    "",
    "no markup at all",
    "<?xml version=\"1.0\"?>",
    "<a",
    "<a x=\"1\"",
    "<a x>",
    "<a/ >",
    "<a></b>",
    "<a><b></a>",
    "<a><b></c></a>",
    "<a>text</a",
    "<a x=\"unterminated/>"));

TEST(XmlReader, ReadsQuotedAndUnquotedAttributesAlike)
{
    CLogXmlParseInfo info;
    CLogXmlNode root;
    ASSERT_NE(nullptr, root.Load("<a x=1 y='2'>t</a>", &info));
    EXPECT_EQ((Tree{"a", LogXmlElement, {{"x", "1"}, {"y", "2"}}, "t", {}}), FromNode(root));
}

TEST(XmlReader, AttributeWithoutValueNeedsABlankAfterItsName)
{
    CLogXmlParseInfo info;
    CLogXmlNode blank;
    ASSERT_NE(nullptr, blank.Load("<a x y=\"2\"/>", &info));
    EXPECT_EQ((Tree{"a", LogXmlElement, {{"x", ""}, {"y", "2"}}, "", {}}), FromNode(blank));

    // Before ">" the name runs on to the next blank.
    CLogXmlNode runOn;
    ASSERT_NE(nullptr, runOn.Load("<a x>t</a> y=\"1\"/>", &info));
    EXPECT_EQ((Tree{"a", LogXmlElement, {{"x>t</a>", ""}, {"y", "1"}}, "", {}}), FromNode(runOn));

    CLogXmlNode none;
    EXPECT_EQ(nullptr, none.Load("<a x>t</a>", &info));
    EXPECT_STREQ("No attributes found in xml stream", info.errorText);
}

struct ValueCase { const char* text; const char* value; };

class XmlReaderValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(XmlReaderValue, DropsEscapesAndDecodesThePredefinedEntities)
{
    CLogXmlParseInfo info;
    CLogXmlNode root;
    ASSERT_NE(nullptr, root.Load(GetParam().text, &info));
    EXPECT_STREQ(GetParam().value, root.GetAttrValue("v"));
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlReaderValue, ::testing::Values(
    ValueCase{"<a v=\"C:\\\\logs\\\\agent.log\"/>", "C:\\logs\\agent.log"},
    ValueCase{"<a v=\"C:\\logs\\agent.log\"/>", "C:logsagent.log"},
    ValueCase{"<a v=\"\\\\\\x\"/>", "\\x"},
    ValueCase{"<a v=\"end\\\"/>", "end"},
    ValueCase{"<a v=\"&lt;&amp;&gt;\"/>", "<&>"},
    ValueCase{"<a v=\"&#65; &amp &unknown;\"/>", "&#65; &amp &unknown;"},
    ValueCase{"<a v=\"\\&amp;\"/>", "&"},
    ValueCase{"<a v=\"x\x01\"y\"/>", "x\x01\"y"}));

TEST(XmlReader, TrimsValuesOnlyWhenAsked)
{
    CLogXmlParseInfo info;
    info.trimValues = true;
    CLogXmlNode root;
    ASSERT_NE(nullptr, root.Load("<a v=\"  x  \">\n  text \n</a>", &info));
    EXPECT_STREQ("x", root.GetAttrValue("v"));
    EXPECT_STREQ("text", root.GetValue());
}

struct FailureCase { const char* text; bool flagged; int code; const char* message; };

class XmlReaderFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(XmlReaderFailure, ReportsTheFirstError)
{
    const auto& c = GetParam();
    CLogXmlParseInfo info;
    CLogXmlNode root;
    EXPECT_EQ(nullptr, root.Load(c.text, &info));
    EXPECT_EQ(c.flagged, info.errorFlag);
    EXPECT_EQ(c.code, info.errorCode);
    EXPECT_STREQ(c.message, info.errorText);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlReaderFailure, ::testing::Values(
    FailureCase{"plain text", true, LOGXML_ERROR_TAG, "XML open tag not found"},
    FailureCase{"<a><b></a>", true, LOGXML_ERROR_NOT_WELL_FORMED, "'<b> ... </a>' is not wel-formed."},
    FailureCase{"<a/b>", true, LOGXML_ERROR_NOT_CLOSED, "Element must be closed."},
    FailureCase{"<a", false, LOGXML_ERROR_NONE, "No attributes found in xml stream"},
    // The attribute error is recorded, then its message is replaced.
    FailureCase{"<a b", true, LOGXML_ERROR_ATTRIBUTE, "No attributes found in xml stream"},
    FailureCase{"<a>text</a", true, LOGXML_ERROR_TAG, "it must be closed with </a>"}));

// Nesting up to the bound is read; past it, and at the tens of thousands of
// levels a hostile configuration file may hold, the parse fails with its own
// error instead of running the stack out.
struct DepthCase { int depth; bool closed; bool read; };

class XmlReaderDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(XmlReaderDepth, FailsPastTheBoundWithItsOwnError)
{
    const auto& c = GetParam();
    std::string text;
    for (int i = 0; i < c.depth; ++i)
        text += "<a>";
    text += "x";
    for (int i = 0; c.closed && i < c.depth; ++i)
        text += "</a>";
    CLogXmlParseInfo info;
    CLogXmlNode root;
    EXPECT_EQ(c.read, root.Load(text.c_str(), &info) != nullptr);
    EXPECT_EQ(c.read ? LOGXML_ERROR_NONE : LOGXML_ERROR_TOO_DEEP, info.errorCode);
    EXPECT_STREQ(c.read ? "" : "elements are nested deeper than 256 levels", info.errorText);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlReaderDepth, ::testing::Values(
    DepthCase{2, true, true}, DepthCase{LOGXML_MAX_DEPTH, true, true}, DepthCase{LOGXML_MAX_DEPTH, false, true},
    DepthCase{LOGXML_MAX_DEPTH + 1, true, false}, DepthCase{100000, true, false},
    DepthCase{100000, false, false}));

TEST(XmlReader, ForceParseSkipsAMismatchedEndTag)
{
    CLogXmlParseInfo info;
    info.forceParse = true;
    CLogXmlNode root;
    ASSERT_NE(nullptr, root.Load("<a><b></a></b><c/></a>", &info));
    EXPECT_FALSE(info.errorFlag);
    ASSERT_EQ(2, root.GetChildCount());
    EXPECT_STREQ("b", root.GetChildAt(0)->GetName());
    EXPECT_STREQ("c", root.GetChildAt(1)->GetName());
}

TEST(XmlReader, KeepsTheFirstErrorOfItsRecord)
{
    CLogXmlParseInfo info;
    CLogXmlNode first;
    CLogXmlNode second;
    EXPECT_EQ(nullptr, first.Load("<a><b></a>", &info));
    EXPECT_EQ(nullptr, second.Load("<c/d>", &info));
    EXPECT_EQ(LOGXML_ERROR_NOT_WELL_FORMED, info.errorCode);
    EXPECT_STREQ("'<b> ... </a>' is not wel-formed.", info.errorText);
}

TEST(XmlReader, DefaultRecordIsPerThread)
{
    CLogXmlNode root;
    EXPECT_EQ(nullptr, root.Load("<a><b></a>"));
    std::string seen = "unset";
    std::thread([&] { seen = CLogXmlParseInfo::Default().errorText.GetString(); }).join();
    EXPECT_EQ("", seen);
    EXPECT_STREQ("'<b> ... </a>' is not wel-formed.", CLogXmlParseInfo::Default().errorText);
}

TEST(XmlReader, KeepsANestedCommentAsChild)
{
    CLogXmlParseInfo info;
    CLogXmlNode root;
    ASSERT_NE(nullptr, root.Load("<a><!--  two blanks  --><b/></a>", &info));
    EXPECT_EQ((Tree{"a", LogXmlElement, {}, "",
                    {Tree{"#COMMENT", LogXmlComment, {}, "  two blanks  ", {}}, Tree{"b", LogXmlElement, {}, "", {}}}}),
              FromNode(root));
}

TEST(XmlReader, EndsCommentsAtTheirTerminatorOnly)
{
    CLogXmlParseInfo info;
    CLogXmlNode root;
    ASSERT_NE(nullptr, root.Load("<a><!-- x -\\-> y --></a>", &info));
    ASSERT_EQ(1, root.GetChildCount());
    EXPECT_STREQ(" x ", root.GetChildAt(0)->GetValue());

    CLogXmlNode open;
    EXPECT_NE(nullptr, open.Load("<a><!-- never closed", &info));
    ASSERT_EQ(1, open.GetChildCount());
    EXPECT_STREQ(" never closed", open.GetChildAt(0)->GetValue());
}

TEST(XmlReader, BareNodeSkipsDeclarationAndLeadingComment)
{
    CLogXmlParseInfo info;
    CLogXmlNode root;
    ASSERT_NE(nullptr, root.Load("<?xml version=\"1.0\"?>\n<!-- c -->\n<a/>", &info));
    EXPECT_EQ((Tree{"a", LogXmlElement, {}, "", {}}), FromNode(root));
}

TEST(XmlReader, AcceptsAnElementOpenAtTheEnd)
{
    CLogXmlParseInfo info;
    CLogXmlNode root;
    EXPECT_NE(nullptr, root.Load("<a><b>x", &info));
    EXPECT_EQ((Tree{"a", LogXmlElement, {}, "", {Tree{"b", LogXmlElement, {}, "x", {}}}}), FromNode(root));
}

TEST(XmlDocument, KeepsDeclarationsAndCommentsAroundTheTopElement)
{
    CLogXmlDocument document;
    const char* text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- lead -->\n<a><b/></a>\n<!-- tail -->\n";
    LPCTSTR end = document.Load(text);
    ASSERT_NE(nullptr, end);
    EXPECT_STREQ("", end);
    EXPECT_EQ((Tree{"", LogXmlDocumentNode, {}, "",
                    {Tree{"xml", LogXmlDeclaration, {{"version", "1.0"}, {"encoding", "UTF-8"}}, "", {}},
                     Tree{"#COMMENT", LogXmlComment, {}, " lead ", {}},
                     Tree{"a", LogXmlElement, {}, "", {Tree{"b", LogXmlElement, {}, "", {}}}},
                     Tree{"#COMMENT", LogXmlComment, {}, " tail ", {}}}}),
              FromNode(document));
    ASSERT_NE(nullptr, document.GetRoot());
    EXPECT_STREQ("a", document.GetRoot()->GetName());
    EXPECT_EQ(&document, document.GetRoot()->GetChildAt(0)->GetDocument());
    EXPECT_FALSE(document.GetParseInfo().errorFlag);
}

TEST(XmlDocument, FailsWithoutATopElement)
{
    CLogXmlDocument document;
    EXPECT_EQ(nullptr, document.Load("<!-- only a comment -->"));
    EXPECT_EQ(nullptr, document.GetRoot());
    EXPECT_STREQ("XML open tag not found", document.GetParseInfo().errorText);
}

namespace {

// r k="v&" holding c with the value x<y, and the value t.
void BuildSample(CLogXmlNode& root)
{
    root.SetName("r");
    root.AddAttr("k", "v&");
    root.AddChild("c", "x<y");
    root.SetValue("t");
}

} // namespace

TEST(XmlWriter, WritesPlainWithoutOptions)
{
    CLogXmlNode root;
    BuildSample(root);
    EXPECT_STREQ("<r k=\"v&\" ><c>x<y</c>t</r>", root.GetXml(nullptr));
    EXPECT_STREQ("<c>x<y</c>", root.GetChildAt(0)->GetXml(nullptr));
    root.DeleteChild(root.GetChildAt(0));
    root.SetValue("");
    EXPECT_STREQ("<r k=\"v&\" />", root.GetXml(nullptr));
}

TEST(XmlWriter, IndentsAndEncodesWithOptions)
{
    CLogXmlNode root;
    BuildSample(root);
    root.GetChildAt(0)->AddChild("d", "");
    CLogXmlWriteOptions options;
    const CString xml = root.GetXml(&options);
    EXPECT_STREQ("\r\n<r k=\"v&amp;\" >"
                 "\r\n\t<c>"
                 "\r\n\t\t<d/>"
                 "\r\n\t\tx&lt;y"
                 "\r\n\t</c>"
                 "\r\n\tt"
                 "\r\n</r>",
                 xml);
    EXPECT_EQ(0, options.indentLevel);

    // What it writes reads back as the same tree.
    CLogXmlParseInfo info;
    info.trimValues = true;
    CLogXmlNode back;
    ASSERT_NE(nullptr, back.Load(xml, &info));
    EXPECT_EQ(FromNode(root).attributes, FromNode(back).attributes);
    EXPECT_STREQ("x<y", back.GetChild("c")->GetValue());
}

TEST(XmlWriter, WritesDocumentDeclarationCommentAndSection)
{
    CLogXmlDocument document;
    ASSERT_NE(nullptr, document.Load("<?xml version=\"1.0\"?><!--c--><a><![CDATA[<x>]]></a>"));
    EXPECT_STREQ("<?xml version=\"1.0\" ?><!--c--><a><![CDATA[<x>]]></a>", document.GetXml(nullptr));
}

TEST(XmlWriter, TextContentRendersChildrenEncoded)
{
    CLogXmlNode root;
    BuildSample(root);
    root.SetValue("t&");
    EXPECT_STREQ("x&lt;yt&", root.GetText(nullptr));
    CLogXmlWriteOptions options;
    EXPECT_STREQ("x&lt;yt&amp;", root.GetText(&options));
    EXPECT_STREQ("x&lt;y", root.GetChildText("c", &options));
    EXPECT_STREQ("", root.GetChildText("missing", &options));
}

TEST(XmlNodeTree, LooksUpByExactName)
{
    CLogXmlParseInfo info;
    CLogXmlNode root;
    ASSERT_NE(nullptr, root.Load("<r><p n=\"1\">a</p><P n=\"2\"/><q><p n=\"3\"/><s n=\"4\"/></q><s n=\"5\"/></r>", &info));
    EXPECT_EQ(1u, root.GetChildren("p").size());
    EXPECT_STREQ("a", root.GetChildValue("p"));
    EXPECT_EQ(nullptr, root.GetChildValue("x"));
    EXPECT_STREQ("2", root.GetChildAttrValue("P", "n"));
    EXPECT_EQ(nullptr, root.GetChildAttr("P", "N"));
    EXPECT_STREQ("4", root.FindDescendant("s")->GetAttrValue("n"));
    EXPECT_EQ(nullptr, root.GetChildAt(4));
    EXPECT_EQ(nullptr, root.GetChildAt(-1));
    EXPECT_EQ(nullptr, root.GetAttrAt(0));
}

TEST(XmlNodeTree, CopiesDeeplyAndMovesNodesBetweenOwners)
{
    CLogXmlNode source;
    BuildSample(source);
    source.GetChildAt(0)->AddAttr("z", "1");

    CLogXmlNode target;
    target.SetName("t");
    CLogXmlNode* copy = target.AddChildCopy(source);
    source.GetChildAt(0)->SetValue("changed");
    EXPECT_EQ(&target, copy->GetParent());
    EXPECT_STREQ("<r k=\"v&\" ><c z=\"1\" >x<y</c>t</r>", copy->GetXml(nullptr));

    CLogXmlNode whole;
    whole.AddChild("old", "");
    whole.CopyFrom(source);
    EXPECT_STREQ("<r k=\"v&\" ><c z=\"1\" >changed</c>t</r>", whole.GetXml(nullptr));

    CLogXmlNode* moved = source.RemoveChild(source.GetChildAt(0));
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ(0, source.GetChildCount());
    EXPECT_EQ(nullptr, source.RemoveChild(moved));
    EXPECT_FALSE(source.DeleteChild(moved));
    EXPECT_EQ(moved, target.AdoptChild(moved));
    EXPECT_EQ(&target, moved->GetParent());
    EXPECT_EQ(2, target.GetChildCount());

    CLogXmlAttr* attr = CLogXmlNode::CreateAttr("n", "v");
    target.AdoptAttr(attr);
    EXPECT_EQ(attr, target.GetAttr("n"));
    EXPECT_TRUE(target.DeleteAttr(attr));
    EXPECT_EQ(nullptr, target.GetAttr("n"));
}
