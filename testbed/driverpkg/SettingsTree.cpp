/*
 * Holds a tree of named, typed settings in memory and serves path lookups, value reads and writes,
 * and edits of children. The tree object owns the nodes, texts and byte blocks, so nodes link to
 * one another by plain pointers and a detached node stays alive. Writes from the value object,
 * SetValue and SetAt meet in CTreeNode::Assign, which copies the caller's data into the tree.
 * Paths are walked by Resolve and Step over Choices, a node's own children plus those of a list it
 * shows. Batch calls must come in the order BeginUpdate, EndUpdate, Flush, and they are journaled
 * along with notifications.
 */
#include "SettingsTree.h"

#include <cstring>
#include <limits>

#include "platform/win32/Utf16.h"

namespace {

bool IsNumber(DWORD type)
{
    return type == TAGGED_ULONG || type == TAGGED_LONG || type == TAGGED_SHORT;
}

// Widens to 64 bits so that the full unsigned and signed ranges fit one type. The default branch
// reads shortValue, so callers must first know that the value is a number.
LONGLONG NumberOf(const TaggedValue& value)
{
    switch (value.type) {
    case TAGGED_ULONG:
        return LONGLONG(value.ulongValue);
    case TAGGED_LONG:
        return LONGLONG(value.longValue);
    default:
        return LONGLONG(value.shortValue);
    }
}

std::u16string TextOf(LPCWSTR text)
{
    return text ? std::u16string(text) : std::u16string();
}

// A list over the children of one node, with a cursor that stays on its
// index as children go.
class CChildList final : public NodeList
{
public:
    explicit CChildList(CTreeNode& owner) : m_owner(owner) {}

    // The list is made with new in CTreeNode::Children, so whoever asked for it ends it here and
    // must not touch it afterwards.
    void Release() override { delete this; }
    LONG Append(SettingsNode* node) override
    {
        // Own turns a node of another tree into null, which is refused like a child that
        // AppendChild rejects. A new child lands after the owner's own children, ahead of the
        // shown ones.
        CTreeNode* child = m_owner.Tree().Own(node);
        return child && m_owner.AppendChild(child) ? 0 : E_INVALIDARG;
    }
    SettingsNode* Current() override { return IsValid() ? m_owner.Choices()[m_index] : nullptr; }
    BOOL First() override
    {
        m_index = 0;
        return IsValid();
    }
    // Choices is rebuilt at each call, so the check sees children added or removed since the
    // cursor last moved.
    BOOL IsValid() override { return m_index < m_owner.Choices().size(); }
    BOOL Next() override
    {
        if (IsValid())
            ++m_index;
        return IsValid();
    }
    LONG RemoveCurrent() override
    {
        if (!IsValid())
            return E_UNEXPECTED;
        // The next child moves up to the cursor's index.
        m_owner.RemoveChoiceAt(m_index);
        return 0;
    }
    DWORD Count() override { return DWORD(m_owner.Choices().size()); }

private:
    CTreeNode& m_owner;
    size_t m_index = 0;
};

} // namespace

// Compares by content, not by address, except for nodes. A null string equals an empty one, and
// two values of an unlisted type are unequal.
bool SameTaggedValue(const TaggedValue& left, const TaggedValue& right)
{
    // Numbers match across their types: a short 5 equals an unsigned 5. After widening, a long -1
    // and an unsigned 4294967295 stay different.
    if (IsNumber(left.type) && IsNumber(right.type))
        return NumberOf(left) == NumberOf(right);
    if (left.type != right.type)
        return false;
    switch (left.type) {
    case TAGGED_STRING:
        return TextOf(left.string) == TextOf(right.string);
    case TAGGED_BYTES:
        // The size test comes first so that memcmp is not reached with the null pointers that
        // empty blocks may carry.
        return left.bytes.size == right.bytes.size &&
               (left.bytes.size == 0 || std::memcmp(left.bytes.data, right.bytes.data, left.bytes.size) == 0);
    case TAGGED_NODE:
        return left.node == right.node;
    }
    return false;
}

// ---- the value object

LONG CNodeValue::SetWriteMode(BOOL flag)
{
    m_writeMode = flag ? TRUE : FALSE;
    return 0;
}

// Shared front half of the numeric getters: it tells a missing value from one of the wrong type,
// and writes the output only on success.
LONG CNodeValue::Number(LONGLONG* value) const
{
    if (!m_node.HasValue())
        return SETTINGS_E_NOVALUE;
    if (!IsNumber(m_node.StoredValue().type))
        return SETTINGS_E_TYPE;
    *value = NumberOf(m_node.StoredValue());
    return 0;
}

LONG CNodeValue::GetNode(SettingsNode** node)
{
    if (!node)
        return E_POINTER;
    if (!m_node.HasValue())
        return SETTINGS_E_NOVALUE;
    if (m_node.StoredValue().type != TAGGED_NODE)
        return SETTINGS_E_TYPE;
    *node = m_node.StoredValue().node;
    return 0;
}

// Hands out the tree's kept copy, which the caller must not free. A later SetString stores its
// text beside it and leaves this one in place.
LONG CNodeValue::GetString(LPCWSTR* text)
{
    if (!text)
        return E_POINTER;
    if (!m_node.HasValue())
        return SETTINGS_E_NOVALUE;
    if (m_node.StoredValue().type != TAGGED_STRING)
        return SETTINGS_E_TYPE;
    *text = m_node.StoredValue().string;
    return 0;
}

LONG CNodeValue::GetBool(BYTE* value)
{
    if (!value)
        return E_POINTER;
    LONGLONG number = 0;
    const LONG result = Number(&number);
    // Number serves here only as the check for presence and type; the result comes from the
    // boolValue member, not from the widened number.
    if (result == 0)
        *value = m_node.StoredValue().boolValue;
    return result;
}

LONG CNodeValue::GetShort(SHORT* value)
{
    if (!value)
        return E_POINTER;
    LONGLONG number = 0;
    const LONG result = Number(&number);
    if (result != 0)
        return result;
    // A number stored under a wider type is returned only if it fits: 70000 held as an unsigned
    // value gives SETTINGS_E_TYPE, and the caller's variable is left alone.
    if (number < std::numeric_limits<SHORT>::min() || number > std::numeric_limits<SHORT>::max())
        return SETTINGS_E_TYPE;
    *value = SHORT(number);
    return 0;
}

LONG CNodeValue::GetLong(LONG* value)
{
    if (!value)
        return E_POINTER;
    LONGLONG number = 0;
    const LONG result = Number(&number);
    if (result != 0)
        return result;
    if (number < std::numeric_limits<LONG>::min() || number > std::numeric_limits<LONG>::max())
        return SETTINGS_E_TYPE;
    *value = LONG(number);
    return 0;
}

LONG CNodeValue::GetULong(DWORD* value)
{
    if (!value)
        return E_POINTER;
    LONGLONG number = 0;
    const LONG result = Number(&number);
    if (result != 0)
        return result;
    // A stored -1 is refused here rather than wrapped round to 4294967295.
    if (number < 0 || number > LONGLONG(std::numeric_limits<DWORD>::max()))
        return SETTINGS_E_TYPE;
    *value = DWORD(number);
    return 0;
}

// The typed setters all end here, so the protection rule is kept in one place: a protected node
// takes a value from this object only while write mode is on.
LONG CNodeValue::Store(const TaggedValue& value)
{
    if (m_node.Protected() && !m_writeMode)
        return SETTINGS_E_PROTECTED;
    return m_node.Assign(value);
}

LONG CNodeValue::SetNode(SettingsNode* node)
{
    TaggedValue value{};
    value.type = TAGGED_NODE;
    value.node = node;
    return Store(value);
}

LONG CNodeValue::SetString(LPCWSTR text)
{
    TaggedValue value{};
    value.type = TAGGED_STRING;
    value.string = text;
    return Store(value);
}

LONG CNodeValue::SetBool(BYTE flag)
{
    // The byte as given: a boolean is the first value byte.
    TaggedValue value{};
    value.type = TAGGED_ULONG;
    value.ulongValue = flag;
    return Store(value);
}

LONG CNodeValue::SetShort(SHORT number)
{
    TaggedValue value{};
    value.type = TAGGED_SHORT;
    value.shortValue = number;
    return Store(value);
}

LONG CNodeValue::SetLong(LONG number)
{
    TaggedValue value{};
    value.type = TAGGED_LONG;
    value.longValue = number;
    return Store(value);
}

// ---- the node

CTreeNode::CTreeNode(CSettingsTree& tree, const std::u16string& name, bool attribute)
    : m_tree(tree), m_nameText(name), m_name(tree.Keep(name)), m_attribute(attribute)
{
}

LONG CTreeNode::SetName(LPCWSTR name)
{
    if (!name)
        return E_POINTER;
    const std::u16string text(name);
    // A name with a separator, or one that reads as a step, could never be
    // found again by path.
    if (text.empty() || text == u"." || text == u".." || text.find(u'\\') != std::u16string::npos)
        return E_INVALIDARG;
    // Step and Path read m_nameText while m_name points to a kept copy, so the two must change
    // together.
    m_nameText = text;
    m_name = m_tree.Keep(text);
    return 0;
}

LONG CTreeNode::Notify(DWORD event, SettingsNode* node, LONG which)
{
    return m_tree.RecordNotify(*this, event, node, which);
}

// Returns the first child of the node at the path whose named entry holds an equal value. Null is
// returned for a path that leads nowhere as well as for no match.
SettingsNode* CTreeNode::FindByAttribute(LPCWSTR path, LPCWSTR attribute, const TaggedValue* value)
{
    CTreeNode* base = Resolve(path);
    if (!base || !attribute || !value)
        return nullptr;
    const std::u16string name(attribute);
    for (CTreeNode* child : base->Choices()) {
        // Step looks at the child's own choices before its attributes, so a subnode of that name
        // is compared in place of the attribute.
        const CTreeNode* held = child->Step(name);
        if (held && held->m_hasValue && SameTaggedValue(held->m_value, *value))
            return child;
    }
    return nullptr;
}

SettingsNode* CTreeNode::FindByValue(LPCWSTR path, const TaggedValue* value)
{
    CTreeNode* base = Resolve(path);
    if (!base || !value)
        return nullptr;
    for (CTreeNode* child : base->Choices())
        if (child->m_hasValue && SameTaggedValue(child->m_value, *value))
            return child;
    return nullptr;
}

BOOL CTreeNode::GetAt(LPCWSTR path, TaggedValue* value)
{
    CTreeNode* node = Resolve(path);
    if (!node || !value)
        return FALSE;
    return node->GetValue(value);
}

LONG CTreeNode::SetAt(LPCWSTR path, const TaggedValue* value)
{
    // Checked before the path is resolved, because ResolveForWrite may add an attribute to the
    // tree.
    if (!value)
        return E_POINTER;
    CTreeNode* node = ResolveForWrite(path);
    return node ? node->Assign(*value) : E_INVALIDARG;
}

// The tree is itself the batch object, so its nodes share one batch state.
SettingsUpdateBatch* CTreeNode::UpdateBatch()
{
    return &m_tree;
}

SettingsNode* CTreeNode::Root()
{
    return m_tree.RootNode();
}

NodeList* CTreeNode::Children()
{
    return new CChildList(*this);
}

// Copies the value structure only; a string, block or node in it still belongs to the tree.
BOOL CTreeNode::GetValue(TaggedValue* value)
{
    if (!value || !m_hasValue)
        return FALSE;
    *value = m_value;
    return TRUE;
}

LONG CTreeNode::SetValue(const TaggedValue* value)
{
    return value ? Assign(*value) : E_POINTER;
}

// Copies the node with its attributes and own children. The result has no parent, so it is
// detached until it is appended somewhere.
SettingsNode* CTreeNode::Clone()
{
    std::vector<std::pair<CTreeNode*, CTreeNode*>> copies;
    CTreeNode* copy = CopyInto(nullptr, copies);
    // A value or choices naming a node of the copied part name its copy.
    for (auto& [original, made] : copies) {
        // This needs a second pass because a link may point to a node copied later than its
        // holder. Links to nodes outside the copied part stay as they were. Originals and copies
        // are distinct nodes, so a link already changed cannot match again.
        for (auto& [from, to] : copies) {
            if (made->m_hasValue && made->m_value.type == TAGGED_NODE && made->m_value.node == from)
                made->m_value.node = to;
            if (made->m_shown == from)
                made->m_shown = to;
        }
    }
    return copy;
}

// Works depth first and adds each original with its copy to the list that Clone uses to redirect
// links. Texts and blocks are shared with the original, since the same tree keeps them.
CTreeNode* CTreeNode::CopyInto(CTreeNode* parent, std::vector<std::pair<CTreeNode*, CTreeNode*>>& copies) const
{
    CTreeNode* copy = m_tree.MakeNode(m_nameText, m_attribute);
    copies.emplace_back(const_cast<CTreeNode*>(this), copy);
    copy->m_parent = parent;
    copy->m_protected = m_protected;
    // Only the link to the shown list is copied. That list's children are not duplicated unless
    // the list lies inside the copied part.
    copy->m_shown = m_shown;
    copy->m_hasValue = m_hasValue;
    copy->m_value = m_value;
    copy->m_bound = m_bound;
    copy->m_requestCode = m_requestCode;
    copy->m_requestAction = m_requestAction;
    for (const CTreeNode* attribute : m_attributes)
        copy->m_attributes.push_back(attribute->CopyInto(copy, copies));
    for (const CTreeNode* child : m_children)
        copy->m_children.push_back(child->CopyInto(copy, copies));
    return copy;
}

// Takes one path step by exact name. Children win over shown children, and both win over
// attributes; among equal names the first is found.
CTreeNode* CTreeNode::Step(const std::u16string& name) const
{
    for (CTreeNode* child : Choices())
        if (child->m_nameText == name)
            return child;
    for (CTreeNode* attribute : m_attributes)
        if (attribute->m_nameText == name)
            return attribute;
    return nullptr;
}

// With own children a, b and a shown list holding c, d, the result is a, b, c, d. A list shown by
// that list is not followed, so two nodes showing each other cause no loop. Shown children keep
// the list as their parent, so ".." from one leads to the list.
std::vector<CTreeNode*> CTreeNode::Choices() const
{
    std::vector<CTreeNode*> choices = m_children;
    if (m_shown)
        choices.insert(choices.end(), m_shown->m_children.begin(), m_shown->m_children.end());
    return choices;
}

// The list must be of the same tree, as the link is a plain pointer that lives only as long as the
// tree. Null is refused, so this call cannot clear a link.
BOOL CTreeNode::ShowChoicesOf(CTreeNode* list)
{
    if (!list || list == this || &list->m_tree != &m_tree)
        return FALSE;
    m_shown = list;
    return TRUE;
}

// Finds the attribute or makes it. A new one has no value until Assign gives it one.
CTreeNode* CTreeNode::Attribute(const std::u16string& name)
{
    for (CTreeNode* attribute : m_attributes)
        if (attribute->m_nameText == name)
            return attribute;
    CTreeNode* attribute = m_tree.MakeNode(name, true);
    attribute->m_parent = this;
    m_attributes.push_back(attribute);
    return attribute;
}

// Walks a path from this node, or from the root if it starts with a backslash; a null or empty
// path is this node. For "\a\..\b" the walk goes root, a, root, b.
CTreeNode* CTreeNode::Resolve(LPCWSTR path)
{
    CTreeNode* node = this;
    if (!path || !*path)
        return node;
    const char16_t* step = path;
    if (*step == u'\\') {
        node = m_tree.RootNode();
        ++step;
    }
    for (;;) {
        const char16_t* end = step;
        while (*end && *end != u'\\')
            ++end;
        const std::u16string name(step, end);
        // Going above the top yields null and ends the walk. Empty steps and "." stay put, so "a\"
        // finds the same node as "a".
        if (name == u"..")
            node = node->m_parent;
        else if (!name.empty() && name != u".")
            node = node->Step(name);
        if (!node || !*end)
            return node;
        step = end + 1;
    }
}

// Finds the node, or makes the last step an attribute of its owner. Missing steps before the last
// are not made: for "a\b\c", "a\b" must already exist.
CTreeNode* CTreeNode::ResolveForWrite(LPCWSTR path)
{
    // Null and empty paths also end here, as Resolve gives this node for them, so the string below
    // is not built from null.
    if (CTreeNode* found = Resolve(path))
        return found;
    const std::u16string text(path);
    const size_t separator = text.rfind(u'\\');
    const std::u16string last = separator == std::u16string::npos ? text : text.substr(separator + 1);
    if (last.empty() || last == u"." || last == u"..")
        return nullptr;
    CTreeNode* owner = this;
    // For "\x" the part before the separator is empty, which Resolve would read as this node, so
    // the root is named outright.
    if (separator != std::u16string::npos)
        owner = Resolve(separator == 0 ? std::u16string(u"\\") : text.substr(0, separator));
    return owner ? owner->Attribute(last) : nullptr;
}

// Gives "\a\b" for a node under the root, "\" for the root itself, and "?\x\y" for y under a
// detached node x.
std::u16string CTreeNode::Path() const
{
    std::vector<const CTreeNode*> chain;
    const CTreeNode* top = this;
    for (; top->m_parent; top = top->m_parent)
        chain.push_back(top);
    const bool rooted = top == m_tree.RootNode();
    // The top of a detached part has a name worth showing, whereas the root's is left out.
    if (!rooted)
        chain.push_back(top);
    std::u16string path = rooted ? u"" : u"?";
    for (auto step = chain.rbegin(); step != chain.rend(); ++step)
        path += u"\\" + (*step)->m_nameText;
    return path.empty() ? u"\\" : path;
}

bool CTreeNode::Attached() const
{
    const CTreeNode* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return top == m_tree.RootNode();
}

std::u16string CTreeNode::ValueText() const
{
    if (!m_hasValue)
        return u"(none)";
    switch (m_value.type) {
    case TAGGED_STRING:
        return TextOf(m_value.string);
    case TAGGED_BYTES: {
        static const char digits[] = "0123456789abcdef";
        std::u16string hex;
        const BYTE* data = static_cast<const BYTE*>(m_value.bytes.data);
        for (DWORD i = 0; i < m_value.bytes.size; ++i) {
            // The high half of the byte comes first, so the byte 0x1F reads "1f".
            hex += char16_t(digits[data[i] >> 4]);
            hex += char16_t(digits[data[i] & 15]);
        }
        return hex;
    }
    case TAGGED_NODE:
        return static_cast<const CTreeNode*>(m_value.node)->Path();
    }
    // Only the number types get this far, since Assign lets in no type beyond those and the three
    // handled above.
    return QvUtf16(std::to_string(NumberOf(m_value)));
}

// Builds the new value aside and stores it only at the end, so a refused write leaves the old
// value as it was. Strings and blocks are copied, and the caller may free its own afterwards.
LONG CTreeNode::Assign(const TaggedValue& value)
{
    TaggedValue kept{};
    kept.type = value.type;
    switch (value.type) {
    case TAGGED_ULONG:
        kept.ulongValue = value.ulongValue;
        break;
    case TAGGED_LONG:
        kept.longValue = value.longValue;
        break;
    case TAGGED_SHORT:
        kept.shortValue = value.shortValue;
        break;
    case TAGGED_STRING:
        if (!value.string)
            return E_POINTER;
        kept.string = m_tree.Keep(std::u16string(value.string));
        break;
    case TAGGED_BYTES:
        if (!value.bytes.data && value.bytes.size)
            return E_POINTER;
        kept.bytes.data = m_tree.Keep(static_cast<const BYTE*>(value.bytes.data), value.bytes.size);
        kept.bytes.size = value.bytes.size;
        break;
    case TAGGED_NODE:
        if (!value.node)
            return E_POINTER;
        // A node value must belong to this tree, or the pointer could outlive what it names.
        kept.node = m_tree.Own(value.node);
        if (!kept.node)
            return E_INVALIDARG;
        break;
    default:
        return E_INVALIDARG;
    }
    m_value = kept;
    m_hasValue = true;
    return 0;
}

BOOL CTreeNode::AppendChild(CTreeNode* child)
{
    // A child that has a parent must be removed there first, so that a node sits in one child list
    // at a time.
    if (!child || &child->m_tree != &m_tree || child->m_parent || child->m_attribute || child == m_tree.RootNode())
        return FALSE;
    // Refuses this node itself and its ancestors. If c is a child of detached p, appending p to c
    // would close a ring, and the walks up in Path and Attached would not end.
    for (const CTreeNode* up = this; up; up = up->m_parent)
        if (up == child)
            return FALSE;
    child->m_parent = this;
    m_children.push_back(child);
    return TRUE;
}

// The index counts as in Choices and must be below its size. With two own children, index 3 means
// index 1 of the shown list. The child is then taken out of that list itself, and so disappears
// for other nodes showing it.
void CTreeNode::RemoveChoiceAt(size_t index)
{
    CTreeNode* owner = this;
    if (index >= m_children.size()) {
        owner = m_shown;
        index -= m_children.size();
    }
    // Done before the erase, after which the index would name the next child. With no parent, the
    // removed node can be appended again.
    owner->m_children[index]->m_parent = nullptr;
    owner->m_children.erase(owner->m_children.begin() + std::ptrdiff_t(index));
}

// ---- the tree

CSettingsTree::CSettingsTree() : m_root(MakeNode(std::u16string(), false)) {}

// The constructor calls this to set m_root, so m_nodes, m_known and m_texts must be declared ahead
// of m_root.
CTreeNode* CSettingsTree::MakeNode(const std::u16string& name, bool attribute)
{
    m_nodes.push_back(std::make_unique<CTreeNode>(*this, name, attribute));
    CTreeNode* node = m_nodes.back().get();
    m_known.insert(static_cast<const SettingsNode*>(node));
    return node;
}

// The pointer is looked up by address before it is cast, so a node from elsewhere is turned away
// without being read.
CTreeNode* CSettingsTree::Own(SettingsNode* node) const
{
    return node && m_known.count(node) ? static_cast<CTreeNode*>(node) : nullptr;
}

// The result points into the stored string, so m_texts must not move its elements as it grows: a
// short string may hold its characters inside itself.
LPCWSTR CSettingsTree::Keep(const std::u16string& text)
{
    m_texts.push_back(text);
    return m_texts.back().c_str();
}

// Null data is allowed only with size zero, a rule that Assign checks first.
LPVOID CSettingsTree::Keep(const BYTE* data, DWORD size)
{
    m_blocks.emplace_back(data, data + size);
    // A block of no bytes still gets an address of its own.
    if (m_blocks.back().empty())
        m_blocks.back().reserve(1);
    return m_blocks.back().data();
}

// The call is journaled before the state check, so refused calls show up too. Batches do not nest:
// a second BeginUpdate fails and leaves the first one open.
LONG CSettingsTree::BeginUpdate()
{
    m_journal.emplace_back("BeginUpdate");
    if (m_batch != EBatch::Idle)
        return E_UNEXPECTED;
    m_batch = EBatch::Begun;
    return 0;
}

LONG CSettingsTree::EndUpdate()
{
    m_journal.emplace_back("EndUpdate");
    if (m_batch != EBatch::Begun)
        return E_UNEXPECTED;
    m_batch = EBatch::Ended;
    return 0;
}

// Accepted only after EndUpdate; it returns the state to Idle so that a new batch can begin.
LONG CSettingsTree::Flush()
{
    m_journal.emplace_back("Flush");
    if (m_batch != EBatch::Ended)
        return E_UNEXPECTED;
    m_batch = EBatch::Idle;
    return 0;
}

// Journals the call as tab-separated fields whatever the outcome, then judges it. A node from
// outside the tree is logged as "(none)" and refused.
LONG CSettingsTree::RecordNotify(CTreeNode& receiver, DWORD event, SettingsNode* node, LONG which)
{
    const CTreeNode* target = Own(node);
    m_journal.push_back("Notify\t" + std::to_string(event) + "\t" + QvUtf8(receiver.Path().c_str()) + "\t" +
                        (target ? QvUtf8(target->Path().c_str()) : std::string("(none)")) + "\t" +
                        std::to_string(which));
    if (!target || (event != 5 && event != 6 && event != 7))
        return E_INVALIDARG;
    // Event 5 needs a target already under the root and remembers it. Event 6 must then name the
    // same target. Event 7 needs only a known node and leaves the remembered one alone.
    if (event == 5) {
        if (!target->Attached())
            return E_INVALIDARG;
        m_appended = target;
    } else if (event == 6) {
        const bool follows = m_appended == target;
        // Cleared on a mismatch too: after 5 for A, a 6 for B fails, and so does a following 6 for
        // A.
        m_appended = nullptr;
        if (!follows)
            return E_INVALIDARG;
    }
    return 0;
}

// The swap leaves the tree's journal empty, so the next call returns only entries made since this
// one.
std::vector<std::string> CSettingsTree::TakeJournal()
{
    std::vector<std::string> journal;
    journal.swap(m_journal);
    return journal;
}
