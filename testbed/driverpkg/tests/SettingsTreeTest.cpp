// The settings tree of the common-UI stand-in, as the driver's handlers use
// it: paths, the value object's getters and setters and its write mode,
// attribute and value searches, clones, child lists, notifications and the
// update batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driverpkg/SettingsTree.h"
#include "driverpkg/TreeDescription.h"
#include "platform/win32/Utf16.h"

namespace {

// One node per line: path, value type and value, then its attributes as @name=type:value. A dash
// gives the node no value, as for \A, \A\E and \S. The order of the lines is the order of the
// children, which the searches and list walks below depend on: \A holds B, C, D, E. The value of
// \T\Child is a path relative to Child itself, so it names \T\Leaf. Changing a line here changes
// expectations in several tests.
const char kFixture[] = "\\A -\n"
                        "\\A\\B short 5 @k=string:x @n=short:2\n"
                        "\\A\\C string hello @k=string:y\n"
                        "\\A\\D ulong 7 @k=string:x @u=bytes:0102\n"
                        "\\A\\E\\F -\n"
                        "\\P short 1 protected\n"
                        "\\T - @id=string:t protected=id\n"
                        "\\T\\Child node ..\\Leaf\n"
                        "\\T\\Leaf short 3\n"
                        "\\L\\X short 1 @k=string:x\n"
                        "\\L\\Y short 2 @k=string:y\n"
                        "\\S - choices=\\L\n"
                        "\\S\\own short 0\n";

std::string Narrow(const std::u16string& text)
{
    return QvUtf8(text.c_str());
}

std::u16string Wide(const char* text)
{
    return QvUtf16(text);
}

// GoogleTest builds a new fixture object for each test, so a test may rename, remove or overwrite
// nodes without affecting the next one. Within one test the changes add up.
class SettingsTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTreeDescription description;
        // A fatal failure in SetUp keeps the test body from running, so the bodies can take the
        // nodes of the fixture text for granted.
        ASSERT_TRUE(description.Parse(kFixture, m_tree)) << description.GetLastErrorText();
    }

    // Null when a step finds nothing. Many callers use the result at once, so a path misspelt in a
    // test shows up as a crash and not as a failed expectation.
    CTreeNode* At(const char* path) { return m_tree.RootNode()->Resolve(Wide(path)); }
    // The path of a node a search gave, "" for none.
    static std::string PathOf(SettingsNode* node)
    {
        // The searches return the interface type while Path belongs to the tree's own class, hence
        // the downcast. It holds as long as the nodes handed out are CTreeNode objects.
        return node ? Narrow(static_cast<CTreeNode*>(node)->Path()) : std::string();
    }
    std::vector<std::string> ChildNames(const char* path)
    {
        std::vector<std::string> names;
        // ChildNodes gives the node's own children: neither its attributes nor the choices it
        // shows from another node are among them. For \S this is just "own", while the list from
        // Children also walks the children of \L.
        for (CTreeNode* child : At(path)->ChildNodes())
            names.push_back(Narrow(child->NameText()));
        return names;
    }

    CSettingsTree m_tree;
};

// A path from a node: where it leads, "" where a step finds nothing.
struct TPathCase {
    const char* from;
    const char* path; // null: no path at all
    const char* to;
};

TEST_F(SettingsTree, PathsLeadFromTheNodeTheRootOrTheParent)
{
    // Worked example: from \A\B, "..\..\A\E\F" climbs to \A, then to the root, and descends to
    // \A\E\F. Doubled and trailing separators add no step. The parent of an attribute is the node
    // that carries it, so ".." from \A\B\k is \A\B. Names compare with case, so "b" does not find
    // B, and climbing above the root finds nothing.
    const TPathCase cases[] = {
        {"\\A\\B", nullptr, "\\A\\B"},
        {"\\A\\B", "", "\\A\\B"},
        {"\\A\\B", ".\\", "\\A\\B"},
        {"\\A\\B", ".", "\\A\\B"},
        {"\\A\\B", "\\", "\\"},
        {"\\A\\B", "\\A\\C", "\\A\\C"},
        {"\\A\\B", "..\\C", "\\A\\C"},
        {"\\A\\B", "..\\..\\A\\E\\F", "\\A\\E\\F"},
        {"\\A\\B", ".\\..\\.\\D", "\\A\\D"},
        {"\\A", "E\\F", "\\A\\E\\F"},
        {"\\A", "E\\\\F", "\\A\\E\\F"},
        {"\\A", "E\\F\\", "\\A\\E\\F"},
        {"\\A", "B\\k", "\\A\\B\\k"},
        {"\\A\\B\\k", "..", "\\A\\B"},
        {"\\A\\B\\k", "..\\n", "\\A\\B\\n"},
        {"\\A", "k", ""},
        {"\\A", "b", ""},
        {"\\A", "Z\\F", ""},
        {"\\", "..", ""},
        {"\\A\\B", "..\\..\\..", ""},
    };
    for (const TPathCase& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " + " + (c.path ? c.path : "(null)"));
        CTreeNode* from = At(c.from);
        ASSERT_NE(nullptr, from);
        // The string has to outlive the Find call, which gets a pointer into it. Null is passed on
        // as null, so that having no path is tested apart from having an empty one.
        const std::u16string path = c.path ? Wide(c.path) : std::u16string();
        SettingsNode* found = from->Find(c.path ? path.c_str() : nullptr);
        EXPECT_EQ(c.to, PathOf(found));
        // Holds for an attribute as a starting point too, since \A\B\k is among the cases.
        EXPECT_EQ(m_tree.RootNode(), from->Root());
    }
}

TEST_F(SettingsTree, AStepFindsAChildBeforeAnAttributeOfTheSameName)
{
    CTreeNode* a = At("\\A");
    TaggedValue value = {};
    value.type = TAGGED_SHORT;
    value.shortValue = 9;
    // There is no F below \A yet, so SetAt makes one, and what it makes is an attribute.
    ASSERT_EQ(0, a->SetAt(u"F", &value));
    CTreeNode* attribute = At("\\A\\F");
    ASSERT_NE(nullptr, attribute);
    EXPECT_TRUE(attribute->IsAttribute());
    CTreeNode* child = m_tree.MakeNode(u"F", false);
    ASSERT_TRUE(a->AppendChild(child));
    // The attribute F was there first, so this result comes from the rule that children are looked
    // at before attributes, not from the order of creation.
    EXPECT_EQ(child, a->Find(u"F"));
    EXPECT_EQ(std::vector<std::string>({"B", "C", "D", "E", "F"}), ChildNames("\\A"));
}

// The value object's getters against the value a node holds.
enum class EGetter { Node, String, Bool, Short, Long, ULong };

struct TGetCase {
    const char* name;
    TaggedValue stored; // type 0: no value
    EGetter getter;
    LONG result;
    std::string out; // what the out parameter holds after: "untouched" when the getter left it
};

// Takes a 64-bit number so that both -1 and 0xFFFFFFFF can be passed unchanged, then narrows it to
// the member that belongs to the type. A type other than ULONG and LONG lands in the short member,
// so this helper suits the three number types alone.
TaggedValue Number(DWORD type, LONGLONG number)
{
    TaggedValue value = {};
    value.type = type;
    if (type == TAGGED_ULONG)
        value.ulongValue = DWORD(number);
    else if (type == TAGGED_LONG)
        value.longValue = LONG(number);
    else
        value.shortValue = SHORT(number);
    return value;
}

// The value borrows the pointer and copies nothing, so the text must outlive it. The callers pass
// literals, which last for the whole run.
TaggedValue Text(LPCWSTR text)
{
    TaggedValue value = {};
    value.type = TAGGED_STRING;
    value.string = text;
    return value;
}

// Starts each out parameter with a recognisable pattern, calls the chosen getter and turns what is
// there afterwards into text. One table can so check the result code and whether a refused call
// left the out parameter alone.
std::string Get(SettingsValue* value, EGetter getter, LONG* result)
{
    const char16_t sentinelText[] = u"untouched";
    SettingsNode* node = nullptr;
    LPCWSTR text = sentinelText;
    BYTE flag = 0xAA;
    SHORT shortValue = 0x5A5A;
    LONG longValue = 0x5A5A5A5A;
    DWORD ulongValue = 0xA5A5A5A5;
    switch (getter) {
    case EGetter::Node:
        *result = value->GetNode(&node);
        return *result == 0 ? Narrow(static_cast<CTreeNode*>(node)->Path()) : node ? "touched" : "untouched";
    case EGetter::String:
        *result = value->GetString(&text);
        // Compares pointers, not characters: the getter replaces the pointer when it answers, so
        // the address of the local array still being there means nothing was written.
        return text == sentinelText ? "untouched" : QvUtf8(text);
    case EGetter::Bool:
        *result = value->GetBool(&flag);
        // The pattern counts as untouched only together with a failure code. A successful GetBool
        // that really answers 0xAA would be reported as "170", and a refused call that wrote
        // something shows the number it wrote and fails the comparison. The number getters below
        // follow the same rule.
        return flag == 0xAA && *result ? "untouched" : std::to_string(flag);
    case EGetter::Short:
        *result = value->GetShort(&shortValue);
        return shortValue == 0x5A5A && *result ? "untouched" : std::to_string(shortValue);
    case EGetter::Long:
        *result = value->GetLong(&longValue);
        return longValue == 0x5A5A5A5A && *result ? "untouched" : std::to_string(longValue);
    case EGetter::ULong:
        *result = value->GetULong(&ulongValue);
        return ulongValue == 0xA5A5A5A5 && *result ? "untouched" : std::to_string(ulongValue);
    }
    return std::string();
}

TEST_F(SettingsTree, GettersAnswerTheirTypeAndFitOrRefuseLeavingTheOutParameter)
{
    TaggedValue node = {};
    node.type = TAGGED_NODE;
    node.node = At("\\A\\C");
    BYTE raw[] = {1, 2};
    TaggedValue bytes = {};
    bytes.type = TAGGED_BYTES;
    bytes.bytes.data = raw;
    bytes.bytes.size = sizeof(raw);
    // Short, long and ulong getters refuse a number outside their range: 70000 is above the short
    // limit of 32767, and 0x80000000 is one above the largest LONG. The bool getter does not check
    // a range but takes the lowest byte: 0x107 gives 7, -1 gives 255, and 0x100 gives 0 although
    // the number is not zero. Text is not parsed into a number, nor a number turned into text.
    const TGetCase cases[] = {
        {"ulong as short", Number(TAGGED_ULONG, 7), EGetter::Short, 0, "7"},
        {"ulong as long", Number(TAGGED_ULONG, 7), EGetter::Long, 0, "7"},
        {"ulong as bool", Number(TAGGED_ULONG, 0x107), EGetter::Bool, 0, "7"},
        {"ulong too big for short", Number(TAGGED_ULONG, 70000), EGetter::Short, SETTINGS_E_TYPE, "untouched"},
        {"ulong too big for long", Number(TAGGED_ULONG, 0x80000000LL), EGetter::Long, SETTINGS_E_TYPE, "untouched"},
        {"ulong at its top", Number(TAGGED_ULONG, 0xFFFFFFFFLL), EGetter::ULong, 0, "4294967295"},
        {"negative long as ulong", Number(TAGGED_LONG, -1), EGetter::ULong, SETTINGS_E_TYPE, "untouched"},
        {"negative long as short", Number(TAGGED_LONG, -1), EGetter::Short, 0, "-1"},
        {"negative long's first byte", Number(TAGGED_LONG, -1), EGetter::Bool, 0, "255"},
        {"short's first byte", Number(TAGGED_SHORT, 0x100), EGetter::Bool, 0, "0"},
        {"short as long", Number(TAGGED_SHORT, -300), EGetter::Long, 0, "-300"},
        {"number as text", Number(TAGGED_SHORT, 1), EGetter::String, SETTINGS_E_TYPE, "untouched"},
        {"number as node", Number(TAGGED_SHORT, 1), EGetter::Node, SETTINGS_E_TYPE, "untouched"},
        {"text", Text(u"hi"), EGetter::String, 0, "hi"},
        {"text as short", Text(u"12"), EGetter::Short, SETTINGS_E_TYPE, "untouched"},
        {"node", node, EGetter::Node, 0, "\\A\\C"},
        {"node as text", node, EGetter::String, SETTINGS_E_TYPE, "untouched"},
        {"bytes as text", bytes, EGetter::String, SETTINGS_E_TYPE, "untouched"},
        {"no value as short", TaggedValue{}, EGetter::Short, SETTINGS_E_NOVALUE, "untouched"},
        {"no value as text", TaggedValue{}, EGetter::String, SETTINGS_E_NOVALUE, "untouched"},
        {"no value as node", TaggedValue{}, EGetter::Node, SETTINGS_E_NOVALUE, "untouched"},
        {"no value as bool", TaggedValue{}, EGetter::Bool, SETTINGS_E_NOVALUE, "untouched"},
    };
    for (const TGetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new holder for each case, attached to no parent, so nothing remains of the previous
        // value and the getters are seen to work on an unattached node.
        CTreeNode* holder = m_tree.MakeNode(u"holder", false);
        // With type 0 the holder stays as MakeNode left it. The getters then answer
        // SETTINGS_E_NOVALUE, which callers can tell from SETTINGS_E_TYPE for a value of the wrong
        // kind.
        if (c.stored.type) {
            ASSERT_EQ(0, holder->SetValue(&c.stored));
        }
        LONG result = -1;
        const std::string out = Get(holder->Value(), c.getter, &result);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.out, out);
    }
}

TEST_F(SettingsTree, AProtectedNodeTakesTheSettersOnlyInWriteModeAndItsOwnWritesAlways)
{
    CTreeNode* counter = At("\\P");
    SettingsValue* value = counter->Value();
    struct TStep {
        const char* what;
        // The lambdas in the table capture nothing, which is what lets them convert to this plain
        // function pointer. Anything a step needs has to come through the two arguments.
        LONG (*act)(SettingsValue* value, CTreeNode* node);
        LONG result;
        const char* after;
    };
    // The steps run in order on one node, and each expected text builds on the steps before it, so
    // they can't be reordered or dropped singly. Write mode stays on over several setters: 2 and
    // then 3 are taken, and after it is switched off 4 is refused and 3 remains.
    const TStep steps[] = {
        {"set short", [](SettingsValue* v, CTreeNode*) { return v->SetShort(2); }, SETTINGS_E_PROTECTED, "1"},
        {"set long", [](SettingsValue* v, CTreeNode*) { return v->SetLong(2); }, SETTINGS_E_PROTECTED, "1"},
        {"set text", [](SettingsValue* v, CTreeNode*) { return v->SetString(u"2"); }, SETTINGS_E_PROTECTED, "1"},
        {"set bool", [](SettingsValue* v, CTreeNode*) { return v->SetBool(0); }, SETTINGS_E_PROTECTED, "1"},
        {"write mode", [](SettingsValue* v, CTreeNode*) { return v->SetWriteMode(TRUE); }, 0, "1"},
        {"set short", [](SettingsValue* v, CTreeNode*) { return v->SetShort(2); }, 0, "2"},
        {"set again", [](SettingsValue* v, CTreeNode*) { return v->SetShort(3); }, 0, "3"},
        {"write mode off", [](SettingsValue* v, CTreeNode*) { return v->SetWriteMode(FALSE); }, 0, "3"},
        {"set short", [](SettingsValue* v, CTreeNode*) { return v->SetShort(4); }, SETTINGS_E_PROTECTED, "3"},
        {"own value",
         [](SettingsValue*, CTreeNode* n) {
             // Write mode is off again at this point, as the refused step just before shows.
             // SetValue on the node goes past the protection that stops the setters of the value
             // object.
             TaggedValue tagged = Number(TAGGED_SHORT, 5);
             return n->SetValue(&tagged);
         },
         0, "5"},
        {"own path",
         [](SettingsValue*, CTreeNode* n) {
             // Writing by path counts as the node's own write as well, and it may change the type:
             // the node held a short and now takes a long.
             TaggedValue tagged = Number(TAGGED_LONG, 6);
             return n->SetAt(u"\\P", &tagged);
         },
         0, "6"},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.result, step.act(value, counter));
        EXPECT_EQ(step.after, Narrow(counter->ValueText()));
    }
    // The mode is the value object's own: another protected node stays shut.
    CTreeNode* id = At("\\T\\id");
    // The write mode of \P was switched on and off above without touching this attribute, which
    // the fixture protects with protected=id.
    EXPECT_EQ(SETTINGS_E_PROTECTED, id->Value()->SetString(u"x"));
    // A node without protection needs no write mode, and a setter may replace the short stored
    // there with a text.
    EXPECT_EQ(0, At("\\A\\B")->Value()->SetString(u"free"));
}

TEST_F(SettingsTree, SettersStoreWhatTheyAreGivenAndRefuseWhatNamesNoNodeOfTheTree)
{
    CSettingsTree other;
    CTreeNode* node = At("\\A\\B");
    SettingsValue* value = node->Value();
    // The byte is kept as given and not reduced to 0 or 1: 0x7F comes back as 0x7F, is stored as a
    // ULONG and reads as "127".
    EXPECT_EQ(0, value->SetBool(0x7F));
    BYTE flag = 0;
    EXPECT_EQ(0, value->GetBool(&flag));
    EXPECT_EQ(0x7F, flag);
    EXPECT_EQ(DWORD(TAGGED_ULONG), node->StoredValue().type);
    EXPECT_EQ(E_POINTER, value->SetString(nullptr));
    EXPECT_EQ(E_POINTER, value->SetNode(nullptr));
    // A node value may name just a node of the same tree, so the root of another tree is refused.
    EXPECT_EQ(E_INVALIDARG, value->SetNode(other.RootNode()));
    // Still the 127 from SetBool, so the three refused calls above changed nothing.
    EXPECT_EQ("127", Narrow(node->ValueText()));
    EXPECT_EQ(0, value->SetLong(-5));
    EXPECT_EQ(DWORD(TAGGED_LONG), node->StoredValue().type);
    EXPECT_EQ(0, value->SetNode(At("\\A\\E")));
    // The text of a node value is the path of the node it names.
    EXPECT_EQ("\\A\\E", Narrow(node->ValueText()));
}

TEST_F(SettingsTree, TextsAndNamesItGaveOutStayReadableAfterAChange)
{
    CTreeNode* node = At("\\A\\C");
    // These are raw pointers into text the tree owns, held across later changes. The tree must
    // therefore keep replaced texts and names alive, or the reads at the end would go to freed
    // memory.
    LPCWSTR before = nullptr;
    ASSERT_EQ(0, node->Value()->GetString(&before));
    LPCWSTR name = node->Name();
    ASSERT_EQ(0, node->Value()->SetString(u"changed"));
    LPCWSTR changed = nullptr;
    ASSERT_EQ(0, node->Value()->GetString(&changed));
    ASSERT_EQ(0, node->SetName(u"First name"));
    LPCWSTR firstName = node->Name();
    // The second round of changes matters: keeping just the previous text would lose "hello" here,
    // and writing the longer text into a shared buffer would spoil "changed".
    ASSERT_EQ(0, node->Value()->SetString(u"changed again, at greater length"));
    ASSERT_EQ(0, node->SetName(u"Renamed"));
    EXPECT_EQ(u"hello", std::u16string(before));
    EXPECT_EQ(u"changed", std::u16string(changed));
    EXPECT_EQ(u"C", std::u16string(name));
    EXPECT_EQ(u"First name", std::u16string(firstName));
    EXPECT_EQ(u"Renamed", std::u16string(node->Name()));
    // Lookup follows a rename at once: the new name leads to the same node and the old one to
    // nothing, even though the old name's text can still be read.
    EXPECT_EQ(node, At("\\A\\Renamed"));
    EXPECT_EQ(nullptr, At("\\A\\C"));
}

TEST_F(SettingsTree, ANameMustStayFindable)
{
    struct TNameCase {
        LPCWSTR name;
        LONG result;
    };
    // The refused names would clash with path syntax: a separator splits a name into two steps,
    // "." stays where it is and ".." goes to the parent. A null name is a pointer error, not an
    // invalid argument.
    const TNameCase cases[] = {{u"X", 0}, {u"", E_INVALIDARG}, {u"a\\b", E_INVALIDARG}, {u"..", E_INVALIDARG},
                               {u".", E_INVALIDARG}, {nullptr, E_POINTER}};
    CTreeNode* node = At("\\A\\D");
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(c.name ? Narrow(c.name) : "(null)");
        EXPECT_EQ(c.result, node->SetName(c.name));
    }
    // The accepted name comes first in the table, so finding the node under X shows that the
    // refused names after it left the name alone.
    EXPECT_EQ(node, At("\\A\\X"));
}

// A search among the children of a path's node.
struct TSearchCase {
    const char* name;
    const char* path;
    const char* attribute; // null: by the children's own values
    TaggedValue value;
    const char* found;
};

// Borrows the buffer, as Text does. The cast is there because the member is not a pointer to
// const. The size says how much of the buffer counts, so one array can serve as a value of two
// bytes and as one of three.
TaggedValue Bytes(const BYTE* data, DWORD size)
{
    TaggedValue value = {};
    value.type = TAGGED_BYTES;
    value.bytes.data = const_cast<BYTE*>(data);
    value.bytes.size = size;
    return value;
}

TEST_F(SettingsTree, SearchesFindTheFirstChildWhoseAttributeOrValueIsEqual)
{
    static const BYTE identifier[] = {1, 2, 3};
    // Numbers compare by amount whatever their width: the short 2 is found by a ULONG 2, and the
    // ulong 7 by a LONG 7, but the text "2" does not equal the number. Bytes need the same length:
    // 01 02 matches D, while 01 02 03 does not. Text compares with case. B and D both carry k=x,
    // and B wins as the earlier child.
    const TSearchCase cases[] = {
        {"text, first of two", "\\A", "k", Text(u"x"), "\\A\\B"},
        {"text, the other", "\\A", "k", Text(u"y"), "\\A\\C"},
        {"text, none", "\\A", "k", Text(u"z"), ""},
        {"16-bit number", "\\A", "n", Number(TAGGED_SHORT, 2), "\\A\\B"},
        {"number of another width", "\\A", "n", Number(TAGGED_ULONG, 2), "\\A\\B"},
        {"text for a number", "\\A", "n", Text(u"2"), ""},
        {"no such attribute", "\\A", "q", Text(u"x"), ""},
        {"bytes", "\\A", "u", Bytes(identifier, 2), "\\A\\D"},
        {"bytes, longer", "\\A", "u", Bytes(identifier, 3), ""},
        {"the node's own children", nullptr, "k", Text(u"y"), "\\A\\C"},
        {"a node without children", "E\\F", "k", Text(u"x"), ""},
        {"value, 16-bit", "\\A", nullptr, Number(TAGGED_SHORT, 5), "\\A\\B"},
        {"value, other width", "\\A", nullptr, Number(TAGGED_LONG, 7), "\\A\\D"},
        {"value, text", ".", nullptr, Text(u"hello"), "\\A\\C"},
        {"value, text in another case", "\\A", nullptr, Text(u"Hello"), ""},
        {"missing path", "Z", nullptr, Text(u"hello"), ""},
    };
    CTreeNode* a = At("\\A");
    for (const TSearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string path = c.path ? Wide(c.path) : std::u16string();
        // A null path searches the children of the node the call is made on. A path that leads
        // nowhere finds nothing and does not fall back to that node.
        LPCWSTR where = c.path ? path.c_str() : nullptr;
        SettingsNode* found = nullptr;
        if (c.attribute) {
            const std::u16string attribute = Wide(c.attribute);
            found = a->FindByAttribute(where, attribute.c_str(), &c.value);
        } else {
            found = a->FindByValue(where, &c.value);
        }
        EXPECT_EQ(c.found, PathOf(found));
    }
    // A search without a value to compare finds nothing and does not fail in any other way.
    EXPECT_EQ(nullptr, a->FindByAttribute(nullptr, u"k", nullptr));
    EXPECT_EQ(nullptr, a->FindByValue(nullptr, nullptr));
}

TEST_F(SettingsTree, GetAtAndSetAtReadAndWriteByPathAndMakeAMissingAttribute)
{
    CTreeNode* a = At("\\A");
    TaggedValue value = {};
    EXPECT_TRUE(a->GetAt(u"B", &value));
    EXPECT_EQ(DWORD(TAGGED_SHORT), value.type);
    EXPECT_EQ(5, value.shortValue);
    // False has two meanings that the caller can't tell apart: the node exists but holds no value,
    // as here, or the path leads nowhere, as in the next line.
    EXPECT_FALSE(a->GetAt(u"E", &value)) << "a node without a value";
    EXPECT_FALSE(a->GetAt(u"Z", &value));
    EXPECT_FALSE(a->GetAt(u"B", nullptr));
    const TaggedValue flag = Number(TAGGED_ULONG, 1);
    // Only the last step may be missing. E exists, so "made" is created on it as an attribute and
    // does not appear among E's children.
    EXPECT_EQ(0, a->SetAt(u"E\\made", &flag));
    CTreeNode* made = At("\\A\\E\\made");
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(made->IsAttribute());
    EXPECT_EQ(std::vector<std::string>({"F"}), ChildNames("\\A\\E"));
    EXPECT_EQ(0, a->SetAt(u"\\top", &flag));
    EXPECT_NE(nullptr, At("\\top"));
    // Z itself is missing, so there is no node to carry the new attribute, and SetAt does not
    // create the steps in between.
    EXPECT_EQ(E_INVALIDARG, a->SetAt(u"Z\\made", &flag));
    EXPECT_EQ(E_POINTER, a->SetAt(u"B", nullptr));
    EXPECT_FALSE(a->GetValue(&value));
    EXPECT_EQ(E_POINTER, a->SetValue(nullptr));
}

TEST_F(SettingsTree, ACloneIsADeepCopyAttachedNowhereUntilAppended)
{
    CTreeNode* source = At("\\T");
    auto* clone = static_cast<CTreeNode*>(source->Clone());
    ASSERT_NE(nullptr, clone);
    EXPECT_NE(source, clone);
    EXPECT_EQ(nullptr, clone->Parent());
    EXPECT_FALSE(clone->Attached());
    // The question mark stands in front of the path of a node that hangs from no root, which keeps
    // it apart from the path of the attached \T.
    EXPECT_EQ("?\\T", Narrow(clone->Path()));
    // Though it has no parent, the clone still belongs to its tree, which is why absolute paths
    // work from it before it is appended.
    EXPECT_EQ(m_tree.RootNode(), clone->Root());
    EXPECT_EQ(At("\\A\\B"), clone->Find(u"\\A\\B")) << "absolute paths of a clone lead into its tree";
    // Its parts are copies, a node value names the copy of its node, and
    // protection goes with the copy.
    CTreeNode* leaf = clone->Resolve(u"Leaf");
    ASSERT_NE(nullptr, leaf);
    EXPECT_NE(At("\\T\\Leaf"), leaf);
    // In the source, Child names \T\Leaf. Had the clone kept that reference, this text would have
    // no question mark, and a change to the clone's Leaf would go unseen by its Child.
    EXPECT_EQ(u"?\\T\\Leaf", clone->Resolve(u"Child")->ValueText());
    EXPECT_TRUE(clone->Resolve(u"id")->IsAttribute());
    EXPECT_TRUE(clone->Resolve(u"id")->Protected());
    EXPECT_EQ(0, leaf->Value()->SetShort(30));
    EXPECT_EQ(u"3", At("\\T\\Leaf")->ValueText());

    NodeList* list = At("\\A")->Children();
    EXPECT_EQ(0, list->Append(clone));
    EXPECT_EQ(5u, list->Count());
    // Paths follow the place a node has now. Appending the clone under \A moves its whole subtree,
    // so the node value inside it reads \A\T\Leaf without having been set again.
    EXPECT_EQ("\\A\\T", Narrow(clone->Path()));
    EXPECT_EQ(u"\\A\\T\\Leaf", clone->Resolve(u"Child")->ValueText());
    EXPECT_EQ(u"\\T\\Leaf", At("\\T\\Child")->ValueText());
    // What cannot become a child: an attached node, the list's own node or
    // one above it, an attribute, a node of another tree, nothing.
    CSettingsTree other;
    EXPECT_EQ(E_INVALIDARG, list->Append(clone));
    EXPECT_EQ(E_INVALIDARG, list->Append(At("\\T")));
    EXPECT_EQ(E_INVALIDARG, list->Append(m_tree.RootNode()));
    // A detached copy of \A is used so that the rule against attached nodes can't be the reason
    // for the refusal. Appending it below its own E would close a circle, and a walk up the
    // parents would not end.
    auto* detachedA = static_cast<CTreeNode*>(At("\\A")->Clone());
    NodeList* inner = detachedA->Resolve(u"E")->Children();
    EXPECT_EQ(E_INVALIDARG, inner->Append(detachedA));
    inner->Release();
    // The cloned attribute is detached and of the right tree, so being an attribute is what rules
    // it out.
    EXPECT_EQ(E_INVALIDARG, list->Append(At("\\A\\B\\k")->Clone()));
    EXPECT_EQ(E_INVALIDARG, list->Append(other.MakeNode(u"X", false)));
    EXPECT_EQ(E_INVALIDARG, list->Append(nullptr));
    EXPECT_EQ(5u, list->Count());
    // Each list taken from Children in these tests is given back with Release once the last check
    // on it is done.
    list->Release();
}

TEST_F(SettingsTree, ANodeShowsTheChildrenOfItsListAsChoicesAfterItsOwn)
{
    CTreeNode* setting = At("\\S");
    // The choices are a reference to \L and not a copy, so the nodes found through \S keep their
    // paths below \L.
    EXPECT_EQ(At("\\L"), setting->ChoicesShown());
    EXPECT_EQ(At("\\L\\X"), setting->Find(u"X")) << "a choice keeps its place in the tree";
    const TaggedValue y = Text(u"y");
    EXPECT_EQ("\\L\\Y", PathOf(setting->FindByAttribute(nullptr, u"k", &y)));
    const TaggedValue two = Number(TAGGED_SHORT, 2);
    EXPECT_EQ("\\L\\Y", PathOf(setting->FindByValue(nullptr, &two)));
    // What the driver adds to the list is a choice at once.
    CTreeNode* added = m_tree.MakeNode(u"Z", false);
    // Appended to \L after the link was set up, and \S is not told about it. The walk below still
    // meets Z, so the list has to read the children of \L when it is used.
    ASSERT_TRUE(At("\\L")->AppendChild(added));
    NodeList* list = setting->Children();
    std::vector<std::string> walked;
    for (BOOL valid = list->First(); valid; valid = list->Next())
        walked.push_back(PathOf(list->Current()));
    EXPECT_EQ(std::vector<std::string>({"\\S\\own", "\\L\\X", "\\L\\Y", "\\L\\Z"}), walked);
    EXPECT_EQ(4u, list->Count());
    // Removing a shown choice takes it out of its list.
    list->First();
    list->Next();
    EXPECT_EQ(0, list->RemoveCurrent());
    EXPECT_EQ("\\L\\Y", PathOf(list->Current()));
    list->Release();
    EXPECT_EQ(std::vector<std::string>({"Y", "Z"}), ChildNames("\\L"));
    EXPECT_EQ(std::vector<std::string>({"own"}), ChildNames("\\S"));
    // A clone shows the same list; a node never shows itself.
    auto* clone = static_cast<CTreeNode*>(setting->Clone());
    // The clone finds the original Z below \L. Unlike children, which are copied, the shown list
    // is shared with the source.
    EXPECT_EQ(At("\\L\\Z"), clone->Find(u"Z"));
    EXPECT_FALSE(setting->ShowChoicesOf(setting));
    CSettingsTree other;
    EXPECT_FALSE(setting->ShowChoicesOf(other.RootNode()));
    // Both refused calls leave the earlier link in place.
    EXPECT_EQ(At("\\L"), setting->ChoicesShown());
}

// Moves of a child list over B, C, D and E: F First, N Next, R RemoveCurrent.
struct TListCase {
    const char* moves;
    std::vector<std::string> left;
    const char* current; // "" when the list is past its end
    std::vector<LONG> removals;
};

class SettingsTreeList : public SettingsTree, public ::testing::WithParamInterface<TListCase>
{
};

// Plays the moves on the children of \A, then compares the children left, the list's position and
// the result of each removal.
TEST_P(SettingsTreeList, WalksAndRemovesMovingOnToTheNext)
{
    const TListCase& c = GetParam();
    NodeList* list = At("\\A")->Children();
    std::vector<LONG> removals;
    std::vector<SettingsNode*> removed;
    for (const char* move = c.moves; *move; ++move) {
        if (*move == 'F') {
            list->First();
        } else if (*move == 'N') {
            list->Next();
        } else {
            // Has to be read before the removal, because RemoveCurrent moves the list on and
            // Current then gives the next node.
            SettingsNode* current = list->Current();
            removals.push_back(list->RemoveCurrent());
            if (removals.back() == 0)
                removed.push_back(current);
        }
    }
    EXPECT_EQ(c.left, ChildNames("\\A"));
    EXPECT_EQ(c.left.size(), list->Count());
    EXPECT_EQ(c.current, PathOf(list->Current()));
    // The list's validity must agree with Current: valid exactly when there is a current node.
    // Comparing with FALSE turns a BOOL of any nonzero value into a plain bool.
    EXPECT_EQ(*c.current != 0, list->IsValid() != FALSE);
    EXPECT_EQ(c.removals, removals);
    // A removed node lives on, detached, with what it held.
    for (SettingsNode* node : removed) {
        auto* tree = static_cast<CTreeNode*>(node);
        EXPECT_FALSE(tree->Attached());
        EXPECT_EQ('?', Narrow(tree->Path())[0]);
        // Of the four children just E has no value in the fixture, so a removed node must report a
        // value unless it is E.
        EXPECT_EQ(tree->NameText() != u"E", tree->HasValue());
    }
    list->Release();
}

// Trace of "RNR": the first R removes B and stands on C, N moves to D, the second R removes D and
// stands on E, leaving C and E. A fresh list already stands on the first child, since R works
// there without an F. Removing the last child, as in "NNNR", leaves the list past its end, where a
// further R answers E_UNEXPECTED and removes nothing.
INSTANTIATE_TEST_SUITE_P(
    Moves, SettingsTreeList,
    ::testing::Values(TListCase{"", {"B", "C", "D", "E"}, "\\A\\B", {}},
                      TListCase{"NNF", {"B", "C", "D", "E"}, "\\A\\B", {}},
                      TListCase{"R", {"C", "D", "E"}, "\\A\\C", {0}},
                      TListCase{"NR", {"B", "D", "E"}, "\\A\\D", {0}},
                      TListCase{"NNNR", {"B", "C", "D"}, "", {0}},
                      TListCase{"RNR", {"C", "E"}, "\\A\\E", {0, 0}},
                      TListCase{"RRRR", {}, "", {0, 0, 0, 0}},
                      TListCase{"RRRRR", {}, "", {0, 0, 0, 0, E_UNEXPECTED}},
                      TListCase{"NNNNNR", {"B", "C", "D", "E"}, "", {E_UNEXPECTED}}));

TEST_F(SettingsTree, AListWalksFromFirstToPastTheEnd)
{
    NodeList* list = At("\\A")->Children();
    std::vector<std::string> walked;
    for (BOOL valid = list->First(); valid; valid = list->Next())
        walked.push_back(PathOf(list->Current()));
    EXPECT_EQ(std::vector<std::string>({"\\A\\B", "\\A\\C", "\\A\\D", "\\A\\E"}), walked);
    // Calling Next again past the end is allowed and keeps the list there.
    EXPECT_FALSE(list->Next());
    EXPECT_EQ(nullptr, list->Current());
    list->Release();
    NodeList* empty = At("\\A\\E\\F")->Children();
    // An empty list is past its end from the start, so First reports false and there is no current
    // node.
    EXPECT_FALSE(empty->First());
    EXPECT_EQ(0u, empty->Count());
    EXPECT_EQ(nullptr, empty->Current());
    empty->Release();
}

// One notification: to which node, of which event, about which node.
struct TNotify {
    const char* receiver;
    DWORD event;
    const char* node; // "clone": an unattached node, "": none
    LONG result;
};

struct TNotifyCase {
    const char* name;
    std::vector<TNotify> calls;
    std::vector<std::string> journal;
};

TEST_F(SettingsTree, NotificationsGoToTheJournalAndFiveThenSixFollowAnAppend)
{
    // Event 5 has to name a child of the receiver, and 6 has to follow it for the same node. A 6
    // for another node also uses up the open 5: after 5 for B and 6 for C, a 6 for B is refused
    // too. Event 7 takes the node itself or an unattached clone, but not null. A refused call is
    // written to the journal like an accepted one, with event, receiver, node and the last
    // argument separated by tabs.
    const TNotifyCase cases[] = {
        {"append",
         {{"\\A", 5, "\\A\\B", 0}, {"\\A", 6, "\\A\\B", 0}},
         {"Notify\t5\t\\A\t\\A\\B\t-1", "Notify\t6\t\\A\t\\A\\B\t-1"}},
        {"re-read", {{"\\A\\C", 7, "\\A\\C", 0}, {"\\A", 7, "clone", 0}},
         {"Notify\t7\t\\A\\C\t\\A\\C\t-1", "Notify\t7\t\\A\t?\\T\t-1"}},
        {"six without five", {{"\\A", 6, "\\A\\B", E_INVALIDARG}}, {"Notify\t6\t\\A\t\\A\\B\t-1"}},
        {"six for another node",
         {{"\\A", 5, "\\A\\B", 0}, {"\\A", 6, "\\A\\C", E_INVALIDARG}, {"\\A", 6, "\\A\\B", E_INVALIDARG}},
         {"Notify\t5\t\\A\t\\A\\B\t-1", "Notify\t6\t\\A\t\\A\\C\t-1", "Notify\t6\t\\A\t\\A\\B\t-1"}},
        {"five for a node not appended", {{"\\A", 5, "clone", E_INVALIDARG}}, {"Notify\t5\t\\A\t?\\T\t-1"}},
        {"unknown event", {{"\\A", 4, "\\A\\B", E_INVALIDARG}}, {"Notify\t4\t\\A\t\\A\\B\t-1"}},
        {"no node", {{"\\A", 7, "", E_INVALIDARG}}, {"Notify\t7\t\\A\t(none)\t-1"}},
    };
    // The cases share one tree. The 6 without a 5 is refused although the first case sent a
    // matching pair, so a 5 serves for a single 6.
    for (const TNotifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsNode* clone = At("\\T")->Clone();
        for (const TNotify& call : c.calls) {
            SettingsNode* node = std::string(call.node) == "clone" ? clone : *call.node ? At(call.node) : nullptr;
            EXPECT_EQ(call.result, At(call.receiver)->Notify(call.event, node, -1));
        }
        // Each case expects just its own lines, so taking the journal must also empty it.
        EXPECT_EQ(c.journal, m_tree.TakeJournal());
    }
}

// Calls of the update batch: B BeginUpdate, E EndUpdate, F Flush.
struct TBatchCase {
    const char* calls;
    std::vector<LONG> results;
};

TEST_F(SettingsTree, TheUpdateBatchIsBegunEndedAndFlushedInThisOrder)
{
    // A flush needs an ended update and an end needs a begun one, so "BF" and the second E of
    // "BEE" fail. Updates do not nest, as "BB" shows, but after a flush the round may start again.
    const TBatchCase cases[] = {
        {"BEF", {0, 0, 0}},
        {"BEFBEF", {0, 0, 0, 0, 0, 0}},
        {"E", {E_UNEXPECTED}},
        {"F", {E_UNEXPECTED}},
        {"BF", {0, E_UNEXPECTED}},
        {"BB", {0, E_UNEXPECTED}},
        {"BEE", {0, 0, E_UNEXPECTED}},
    };
    for (const TBatchCase& c : cases) {
        SCOPED_TRACE(c.calls);
        // A new tree for each case, because an update left open by "BB" would otherwise make the
        // next case fail.
        CSettingsTree tree;
        SettingsUpdateBatch* batch = tree.RootNode()->UpdateBatch();
        ASSERT_NE(nullptr, batch);
        std::vector<LONG> results;
        std::vector<std::string> expected;
        for (const char* call = c.calls; *call; ++call) {
            // Any node of the tree offers the same batch.
            CTreeNode* node = tree.MakeNode(u"n", false);
            // The node is attached nowhere and still gives the batch got from the root, so the
            // batch and its state belong to the tree.
            EXPECT_EQ(batch, node->UpdateBatch());
            if (*call == 'B') {
                results.push_back(batch->BeginUpdate());
                // Added whatever the call answered: refused calls are expected in the journal as
                // well.
                expected.push_back("BeginUpdate");
            } else if (*call == 'E') {
                results.push_back(batch->EndUpdate());
                expected.push_back("EndUpdate");
            } else {
                results.push_back(batch->Flush());
                expected.push_back("Flush");
            }
        }
        EXPECT_EQ(c.results, results);
        EXPECT_EQ(expected, tree.TakeJournal());
    }
}

} // namespace
