// The description file of the common-UI stand-in's tree: the committed file
// reads whole and holds every node, attribute and template the driver's
// requests name; faulty lines are refused with their line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driverpkg/TreeDescription.h"
#include "platform/win32/Utf16.h"

namespace {

// Checks the settings tree that a description file yields, and the errors its reader gives. The
// fixture loads the committed file into a fresh tree before a test body runs; the tests then walk
// tables of backslash paths, look the nodes up through At and compare presence, values, shown
// lists or request bindings. The remaining tests parse short texts into trees of their own, so
// they do not depend on that file. They read the error text from the same description object that
// did the parsing.
std::string Narrow(LPCWSTR text)
{
    return QvUtf8(text);
}

// Resolves a UTF-8 path from the root. The tests take a null result to mean that the path names
// nothing, so a caller that goes on to use the node asserts it first, unless another table already
// checks that path.
CTreeNode* At(CSettingsTree& tree, const std::string& path)
{
    return tree.RootNode()->Resolve(QvUtf16(path));
}

// The paths the driver's request handlers name, absolute as they give them.
const char* const kNamedPaths[] = {
    "\\DeviceContext\\SettingsChanged",
    "\\DeviceContext\\MasterUnits",
    "\\PrivateDevmode\\InstallableOptions",
    "\\PrivateDevmode\\InstallableOptions\\FaxCard",
    "\\PrivateDevmode\\InstallableOptions\\Duplexer",
    "\\PrivateDevmode\\InstallableOptions\\Finisher",
    "\\PrivateDevmode\\LastPageFirst",
    "\\PrivateDevmode\\MultiPage\\UsePrinterMultiPage",
    "\\PrivateDevmode\\Booklet",
    "\\PrivateDevmode\\PrintHold\\KeepDuplicates",
    "\\PrivateDevmode\\TonerDarkness",
    "\\PrivateDevmode\\Watermarks",
    "\\PrivateDevmode\\Watermarks\\NextId",
    "\\PrivateDevmode\\Watermarks\\Watermark1",
    "\\PrivateDevmode\\Watermarks\\Watermark1\\Options",
    "\\PrivateDevmode\\Watermarks\\Watermark2",
    "\\PrivateDevmode\\Watermarks\\Watermark2\\Options",
    "\\PrivateDevmode\\Overlay",
    "\\PrivateDevmode\\Overlay\\NextId",
    "\\PrivateDevmode\\Profiles\\NextId",
    "\\PrivateDevmode\\Profiles\\Options",
    "\\PSDevmode\\Poster",
    "\\PSDevmode\\VirtualMemory",
    "\\PSDevmode\\OutputBinPpdDefs",
    "\\PSDevmode\\FontSubstitution\\Options",
    "\\PSDevmode\\DevFontSubs",
    "\\PrinterSpec\\Watermarks",
    "\\PrinterSpec\\WatermarkFonts",
    "\\PrinterSpec\\Overlays",
    "\\PrinterSpec\\Overlays\\ovlNone",
    "\\PrinterSpec\\Paper\\UserPapers",
    "\\PrinterSpec\\Paper\\UserEnvelopes",
    "\\Procedures\\AddWatermark\\Font",
    "\\Templates\\Watermark",
    "\\Templates\\WatermarkFont",
    "\\Templates\\Profile",
    "\\Templates\\Overlay",
    "\\Templates\\CustomPaper",
    "\\Templates\\CustomEnv",
    "\\Templates\\TTSubstutition",
    "\\Templates\\DevFontSub",
};

// The nodes and attributes the handlers reach from a node they were given
// or made, as paths from the template or form they start at.
const char* const kNamedSteps[] = {
    // a watermark node, its font and its attributes
    "\\Templates\\Watermark\\wmId", "\\Templates\\Watermark\\psId", "\\Templates\\Watermark\\orgin",
    "\\Templates\\Watermark\\resId", "\\Templates\\Watermark\\Angle", "\\Templates\\Watermark\\Units",
    "\\Templates\\Watermark\\X", "\\Templates\\Watermark\\Y", "\\Templates\\Watermark\\Color",
    "\\Templates\\Watermark\\Intensity", "\\Templates\\Watermark\\Font", "\\Templates\\Watermark\\Font\\Size",
    "\\Templates\\Watermark\\Font\\CharSet", "\\Templates\\Watermark\\Font\\Bold",
    "\\Templates\\Watermark\\Font\\Italic", "\\Templates\\Watermark\\Font\\Underline",
    "\\Templates\\Watermark\\Font\\Outline", "\\Templates\\Watermark\\Font\\Strikeout",
    "\\Templates\\Watermark\\Units\\Options\\inch", "\\Templates\\Watermark\\Units\\Options\\metric",
    "\\Templates\\Watermark\\Color\\Options\\Black\\COLORREF",
    "\\Templates\\Watermark\\Font\\Size\\Options\\_72", "\\Templates\\Watermark\\Font\\Bold\\Options\\on",
    "\\Templates\\Watermark\\Font\\Bold\\Options\\off",
    // a watermark font
    "\\Templates\\WatermarkFont\\resId", "\\Templates\\WatermarkFont\\Size\\Options\\_72",
    "\\Templates\\WatermarkFont\\CharSet\\Options\\Default", "\\Templates\\WatermarkFont\\Bold\\Options\\off",
    "\\Templates\\WatermarkFont\\Italic\\Options\\off", "\\Templates\\WatermarkFont\\Underline\\Options\\off",
    "\\Templates\\WatermarkFont\\Outline\\Options\\off", "\\Templates\\WatermarkFont\\Strikeout\\Options\\off",
    // a profile, an overlay, the forms, the substitutions
    "\\Templates\\Profile\\resId", "\\Templates\\Profile\\ptype", "\\Templates\\Profile\\CFIUUID",
    "\\Templates\\Profile\\flags", "\\Templates\\Profile\\lastUsed", "\\Templates\\Overlay\\resId",
    "\\Templates\\CustomPaper\\resId", "\\Templates\\CustomPaper\\xPhy", "\\Templates\\CustomPaper\\yPhy",
    "\\Templates\\CustomEnv\\resId", "\\Templates\\CustomEnv\\xPhy", "\\Templates\\CustomEnv\\yPhy",
    "\\Templates\\TTSubstutition\\resId", "\\Templates\\DevFontSub\\resId",
    // the add-watermark form and the other commands' forms
    "\\Procedures\\AddWatermark\\wmId", "\\Procedures\\AddWatermark\\resId", "\\Procedures\\AddWatermark\\Angle",
    "\\Procedures\\AddWatermark\\Units", "\\Procedures\\AddWatermark\\X", "\\Procedures\\AddWatermark\\Y",
    "\\Procedures\\AddWatermark\\Color", "\\Procedures\\AddWatermark\\Color\\Options\\Black\\COLORREF",
    "\\Procedures\\AddWatermark\\Intensity", "\\Procedures\\AddWatermark\\Font\\Size",
    "\\Procedures\\AddWatermark\\Font\\CharSet", "\\Procedures\\AddWatermark\\Font\\Bold",
    "\\Procedures\\AddWatermark\\Font\\Italic", "\\Procedures\\AddWatermark\\Font\\Underline",
    "\\Procedures\\AddWatermark\\Font\\Outline", "\\Procedures\\AddWatermark\\Font\\Strikeout",
    "\\Procedures\\CanAddWatermark\\wmId", "\\Procedures\\CanAddWatermark\\Watermark",
    "\\Procedures\\RemoveWatermark\\Watermark", "\\Procedures\\SaveProfile\\Description",
    "\\Procedures\\LoadProfile\\Profile", "\\Procedures\\DeleteProfile\\Profile",
    "\\Procedures\\DownloadOverlay\\WindowHandle", "\\Procedures\\UpdateOverlayList\\WindowHandle",
    "\\Procedures\\DownloadFonts\\WindowHandle",
    // choices the handlers look for by name or attribute
    "\\PrivateDevmode\\Watermarks\\Options\\AllPages", "\\PrivateDevmode\\Watermarks\\Watermark1\\Options\\wmnone",
    "\\PrivateDevmode\\Watermarks\\Watermark1\\Options\\wmnone\\wmId",
    "\\PrivateDevmode\\Watermarks\\Watermark1\\Options\\wmnone\\orgin",
    "\\PrivateDevmode\\Overlay\\Options\\All", "\\PrivateDevmode\\InstallableOptions\\FaxCard\\Options\\NotInstalled",
    "\\PrivateDevmode\\InstallableOptions\\Duplexer\\Options\\NotInstalled",
    "\\PrivateDevmode\\InstallableOptions\\Finisher\\Options\\NotInstalled",
    "\\PrivateDevmode\\InstallableOptions\\Finisher\\Options\\NotInstalled\\ppdId",
    "\\PrivateDevmode\\TonerDarkness\\ppdOpenUI", "\\PrivateDevmode\\TonerDarkness\\Options\\None\\ppdId",
    "\\PrivateDevmode\\HolePunch\\Options\\2Holes\\nHole", "\\PrivateDevmode\\OutputFormat\\Options\\EPS\\psId",
    "\\PSDevmode\\Duplex\\Options\\Simplex", "\\PSDevmode\\Orientation\\Options\\Landscape",
    "\\PSDevmode\\PrintQuality\\Options\\1200dpi\\IET", "\\PSDevmode\\PrintQuality\\Options\\1200dpi\\IETYPE",
};

// GoogleTest builds a new fixture object for each TEST_F, so a test that changed the tree could
// not affect the next one.
class TreeDescription : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests do not dereference
    // nodes of a tree that was left unfilled.
    void SetUp() override
    {
        // The streamed text is evaluated only after the assertion has failed, so it is read after
        // Load and carries the reason of this very load.
        ASSERT_TRUE(m_description.Load(QV_KQDRVCU_DESCRIPTION, m_tree)) << m_description.GetLastErrorText();
    }

    // Declared before the description and therefore destroyed after it. Node pointers from At are
    // used only within a test body, while the tree still lives.
    CSettingsTree m_tree;
    CTreeDescription m_description;
};

// Checks presence alone; values, kinds and bindings have their own tests. EXPECT instead of ASSERT
// lets one run report the full set of missing paths.
TEST_F(TreeDescription, HoldsEveryNodeTheRequestsName)
{
    for (const char* path : kNamedPaths)
        EXPECT_NE(nullptr, At(m_tree, path)) << path;
    // A handler that holds \Templates\Watermark and asks for Font\Size is covered by the joined
    // path \Templates\Watermark\Font\Size. Children and attributes are both reached with the same
    // separator, so one lookup serves for both.
    for (const char* path : kNamedSteps)
        EXPECT_NE(nullptr, At(m_tree, path)) << path;
}

TEST_F(TreeDescription, GivesTheValuesAndKindsTheRequestsReadFirst)
{
    // Read before any request wrote them: the flag, the units, the counters,
    // the chosen installable options, the defaults the handlers fall back to.
    struct TValueCase {
        const char* path;
        // The value as text, whatever its type. A setting whose value is a node reads as that
        // node's absolute path, as FaxCard does, while the Default of Watermark1 reads as the
        // relative text Options\wmnone.
        std::string text;
        // True for a node given as an attribute of another, such as psId of the watermark
        // template; false for an ordinary child, such as resId of the watermark font.
        bool attribute;
        // Expected result of Protected(). It is a matter of the single node, not of its parent:
        // under the same template psId is protected and wmId is not.
        bool guarded;
    };
    // COLORREF keeps red in its lowest byte, so pure red reads as the decimal text 255.
    const TValueCase cases[] = {
        {"\\DeviceContext\\SettingsChanged", "0", false, false},
        {"\\DeviceContext\\MasterUnits", "1200", false, false},
        {"\\PrivateDevmode\\Watermarks\\NextId", "1", false, true},
        {"\\PrivateDevmode\\Overlay\\NextId", "1", false, true},
        {"\\PrivateDevmode\\Profiles\\NextId", "1", false, true},
        {"\\PrivateDevmode\\InstallableOptions\\FaxCard",
         "\\PrivateDevmode\\InstallableOptions\\FaxCard\\Options\\NotInstalled", false, false},
        {"\\PrivateDevmode\\Watermarks\\Watermark1\\Default", "Options\\wmnone", false, false},
        {"\\Templates\\Watermark\\psId", "", true, true},
        {"\\Templates\\Watermark\\wmId", "", true, false},
        {"\\Templates\\WatermarkFont\\resId", "", false, true},
        {"\\Templates\\Overlay\\resId", "", false, true},
        {"\\Templates\\Profile\\CFIUUID", "00000000000000000000000000000000", true, false},
        {"\\Templates\\CustomPaper", "1", false, false},
        {"\\Procedures\\AddWatermark\\Intensity", "100", false, false},
        {"\\Procedures\\AddWatermark\\Color\\Options\\Red\\COLORREF", "255", true, false},
    };
    for (const TValueCase& c : cases) {
        SCOPED_TRACE(c.path);
        CTreeNode* node = At(m_tree, c.path);
        // Leaves the whole test when the node is missing, because the checks below dereference it;
        // the trace above names the row.
        ASSERT_NE(nullptr, node);
        // Checked apart from the text, since an empty text alone would not tell an empty value
        // from no value.
        EXPECT_TRUE(node->HasValue());
        EXPECT_EQ(c.text, QvUtf8(node->ValueText().c_str()));
        EXPECT_EQ(c.attribute, node->IsAttribute());
        EXPECT_EQ(c.guarded, node->Protected());
    }
    // Attributes are reached by name but never listed among the children.
    CTreeNode* watermark = At(m_tree, "\\Templates\\Watermark");
    for (CTreeNode* child : watermark->ChildNodes())
        EXPECT_FALSE(child->IsAttribute()) << Narrow(child->Name());
    // Proves that the template does have attributes, so their absence from the children above
    // means something. The number has to follow when an attribute is added to or taken from this
    // template in the description file.
    EXPECT_EQ(3u, watermark->AttributeNodes().size());
}

// Compares node pointers, not contents: a setting must show the very list node the driver fills,
// not a copy. Both watermark settings therefore share one list, and an entry added there shows
// under both.
TEST_F(TreeDescription, ShowsTheListsTheDriverFillsAsTheChoicesOfTheirSettings)
{
    struct TChoicesCase {
        // The node that shows the choices. This is the Options node for the watermark and overlay
        // settings, but the Font node itself for the fonts.
        const char* setting;
        const char* list;
    };
    const TChoicesCase cases[] = {
        {"\\PrivateDevmode\\Watermarks\\Watermark1\\Options", "\\PrinterSpec\\Watermarks"},
        {"\\PrivateDevmode\\Watermarks\\Watermark2\\Options", "\\PrinterSpec\\Watermarks"},
        {"\\PrivateDevmode\\Overlay\\Overlay1\\Options", "\\PrinterSpec\\Overlays"},
        {"\\PrivateDevmode\\Overlay\\Overlay2\\Options", "\\PrinterSpec\\Overlays"},
        {"\\Templates\\Watermark\\Font", "\\PrinterSpec\\WatermarkFonts"},
        {"\\Procedures\\AddWatermark\\Font", "\\PrinterSpec\\WatermarkFonts"},
    };
    for (const TChoicesCase& c : cases) {
        SCOPED_TRACE(c.setting);
        ASSERT_NE(nullptr, At(m_tree, c.setting));
        // The lists are also among kNamedPaths, where their presence is checked.
        EXPECT_EQ(At(m_tree, c.list), At(m_tree, c.setting)->ChoicesShown());
    }
    // The overlays' none choice is the printer list's own, found by its text.
    TaggedValue none = {};
    // The tag tells which member holds the value, so tag and member are set together.
    none.type = TAGGED_STRING;
    none.string = u"!none_$!";
    // The search starts at Overlay1, passes through its Options to the list shown there and
    // compares the resId of the entries. The node found must be the one under
    // \PrinterSpec\Overlays.
    EXPECT_EQ(At(m_tree, "\\PrinterSpec\\Overlays\\ovlNone"),
              At(m_tree, "\\PrivateDevmode\\Overlay\\Overlay1")->FindByAttribute(u"Options", u"resId", &none));
    // The same node again, this time by name: a path step through Options also has to cross over
    // into the shown list.
    EXPECT_EQ(At(m_tree, "\\PrinterSpec\\Overlays\\ovlNone"),
              At(m_tree, "\\PrivateDevmode\\Overlay\\Overlay1")->Find(u"Options\\ovlNone"));
}

// A binding consists of a request code and an action. In these rows the lists are bound to
// UIREQUEST_FILL and the single settings to UIREQUEST_GET.
TEST_F(TreeDescription, BindsTheSheetsRequestsToTheirNodes)
{
    struct TBindingCase {
        const char* path;
        // Zero is a valid code, as DescriptionFile shows, so a code of 0 must not be taken for an
        // unbound node; Bound() answers that.
        LONG code;
        DWORD action;
    };
    const TBindingCase cases[] = {
        {"\\PSDevmode\\Copies", 100, UIREQUEST_GET},
        {"\\DeviceContext\\DescriptionFile", 0, UIREQUEST_GET},
        {"\\PrivateDevmode\\Watermarks\\Watermark1", 1820, UIREQUEST_GET},
        {"\\PrinterSpec\\Watermarks", 1850, UIREQUEST_FILL},
        {"\\PrinterSpec\\WatermarkFonts", 1860, UIREQUEST_FILL},
        {"\\PrivateDevmode\\Profiles\\Options", 2050, UIREQUEST_FILL},
        {"\\Templates\\Watermark\\Font\\Bold", 1980, UIREQUEST_GET},
    };
    for (const TBindingCase& c : cases) {
        SCOPED_TRACE(c.path);
        CTreeNode* node = At(m_tree, c.path);
        ASSERT_NE(nullptr, node);
        EXPECT_TRUE(node->Bound());
        EXPECT_EQ(c.code, node->RequestCode());
        EXPECT_EQ(c.action, node->RequestAction());
    }
    // The counterpart: this node has a value, 1200, but no request, so having a value does not
    // make a node bound.
    EXPECT_FALSE(At(m_tree, "\\DeviceContext\\MasterUnits")->Bound());
}

// A line that does not read stops the reading there, and the error says
// which line and why.
struct TFaultCase {
    // A whole description, its lines ended by \n, since the line number in the error depends on
    // them.
    const char* text;
    const char* error;
};

// Kept apart from the TreeDescription fixture, so these cases run without loading the committed
// file.
class TreeDescriptionFault : public ::testing::TestWithParam<TFaultCase>
{
};

TEST_P(TreeDescriptionFault, IsRefusedWithItsLine)
{
    CSettingsTree tree;
    CTreeDescription description;
    EXPECT_FALSE(description.Parse(GetParam().text, tree));
    // Cuts the message to the length of the expected text. A message shorter than that is left
    // whole by substr and simply fails to match.
    EXPECT_EQ(GetParam().error, description.GetLastErrorText().substr(0, std::string(GetParam().error).size()));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TreeDescriptionFault,
    ::testing::Values(TFaultCase{"\\A -\n\\A\\B short 70000\n", "line 2: the value 70000 of \\A\\B is no short"},
                      TFaultCase{"# c\n\nA short 1\n", "line 3: the path A does not start at the root"},
                      TFaultCase{"\\A\\..\\B -\n", "line 1: the path"},
                      TFaultCase{"\\A -\n\\B string\n", "line 2: the node \\B has a type but no value"},
                      TFaultCase{"\\A - 5\n", "line 1: the field 5 is neither"},
                      TFaultCase{"\\A -\n\\A -\n", "line 2: the node \\A is described twice"},
                      TFaultCase{"\\A bool 2\n", "line 1: the value 2 of \\A is no bool"},
                      TFaultCase{"\\A bytes 0g\n", "line 1: the value 0g of \\A is no bytes"},
                      TFaultCase{"\\A - @x=short\n", "line 1: the attribute @x=short is not"},
                      TFaultCase{"\\A\\x - \n\\A - @x=short:1\n", "line 2: the attribute @x=short:1 names a node"},
                      TFaultCase{"\\A - protected=y\n", "line 1: protected=y names no attribute"},
                      TFaultCase{"\\A - get=x\n", "line 1: the request get=x has no code"},
                      TFaultCase{"\\A string \"open\n", "line 1: a quote is left open"},
                      TFaultCase{"\\A -\n\\B node A\\C\n", "line 2: no node A\\C for the value of \\B"},
                      TFaultCase{"\\A - choices=\\B\n", "line 1: no node \\B for the choices of \\A"},
                      TFaultCase{"\\A - choices=.\n", "line 1: the node \\A cannot show its own choices"}));

TEST(TreeDescriptionFields, KeepBlanksInQuotesAndResolveNodesFromTheNode)
{
    CSettingsTree tree;
    CTreeDescription description;
    // \A\B refers to \C one line before \C is described, so a reference to a later node has to
    // work. The two blanks before @n part the fields just as one would.
    ASSERT_TRUE(description.Parse("\\A string \"a b\" @t=string:\"\"  @n=ulong:0x10\n"
                                  "\\A\\B node ..\\..\\C\n\\C bytes 00ff\n\\D long -2\n",
                                  tree))
        << description.GetLastErrorText();
    // The quotes delimit the value and are not part of it; the blank between them stays.
    EXPECT_EQ(u"a b", At(tree, "\\A")->ValueText());
    EXPECT_EQ(u"", At(tree, "\\A\\t")->ValueText());
    // Hexadecimal input comes back in decimal: 0x10 is 16.
    EXPECT_EQ(u"16", At(tree, "\\A\\n")->ValueText());
    // Relative paths start at the node that holds the value: from \A\B the first .. gives \A, the
    // second the root, and C then gives \C. The text is the absolute path, not the one written.
    EXPECT_EQ(u"\\C", At(tree, "\\A\\B")->ValueText());
    // Bytes read back as two hex digits each, with leading zeros kept.
    EXPECT_EQ(u"00ff", At(tree, "\\C")->ValueText());
    EXPECT_EQ(u"-2", At(tree, "\\D")->ValueText());
}

} // namespace
