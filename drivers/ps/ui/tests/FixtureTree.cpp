/*
 * Keeps settings in memory as nodes joined by raw parent and child pointers, all owned by one
 * tree, which also gathers a journal of calls. Paths go through Resolve, which walks one name at a
 * time with Step and can make missing nodes on the way. Values set on a node end in Assign, which
 * checks them and copies text into the node. Notifications, write modes and batch calls change no
 * value: they add lines to the shared journal, which TakeJournal hands out and empties.
 */
#include "FixtureTree.h"

#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

namespace {

// Folds ASCII letters only, so u'b' matches u'B', while a letter such as u'é' matches just itself.
char16_t Fold(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

bool SameName(const std::u16string& left, const std::u16string& right)
{
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (Fold(left[i]) != Fold(right[i]))
            return false;
    }
    return true;
}

// The three types that NumberOf can read and that the numeric getters convert between.
bool IsNumber(DWORD type)
{
    return type == TAGGED_ULONG || type == TAGGED_LONG || type == TAGGED_SHORT;
}

// Widens to long long so that signed and unsigned values compare by their true value. Call it
// after IsNumber has accepted the type, since the default branch reads the short member whatever
// the type is.
long long NumberOf(const TaggedValue& value)
{
    switch (value.type) {
    case TAGGED_ULONG:
        return value.ulongValue;
    case TAGGED_LONG:
        return value.longValue;
    default:
        return value.shortValue;
    }
}

// Numbers compare by value across their types: a short 5 equals an unsigned 5, but a long -1
// differs from an unsigned 0xFFFFFFFF, which widens to 4294967295. Texts compare with letter case,
// unlike node names, and nodes by identity, so a clone is not the same as its source.
bool Same(const TaggedValue& left, const TaggedValue& right)
{
    if (IsNumber(left.type) && IsNumber(right.type))
        return NumberOf(left) == NumberOf(right);
    if (left.type != right.type)
        return false;
    if (left.type == TAGGED_STRING)
        return left.string && right.string && std::u16string(left.string) == std::u16string(right.string);
    if (left.type == TAGGED_NODE)
        return left.node == right.node;
    return false;
}

// A cursor over the owner's own child vector, not over a copy, so additions and removals show at
// once. It stands on the first child from the start, and attributes are not part of the list. It
// must be made with new, as Release deletes it.
class CFixtureList final : public NodeList
{
public:
    explicit CFixtureList(CFixtureNode& owner) : m_owner(owner) {}
    void Release() override { delete this; }
    LONG Append(SettingsNode* node) override
    {
        // A node that already has a parent is refused, which keeps it from hanging in two places.
        // A fresh clone has none and can be appended.
        auto* child = static_cast<CFixtureNode*>(node);
        if (!child || child->Parent())
            return E_INVALIDARG;
        m_owner.ChildNodes().push_back(child);
        m_attach(child);
        return 0;
    }
    SettingsNode* Current() override { return IsValid() ? m_owner.ChildNodes()[m_index] : nullptr; }
    BOOL First() override
    {
        m_index = 0;
        return IsValid();
    }
    BOOL IsValid() override { return m_index < m_owner.ChildNodes().size(); }
    BOOL Next() override
    {
        // The index stops one past the last child, so further calls at the end keep returning
        // false.
        if (IsValid())
            ++m_index;
        return IsValid();
    }
    LONG RemoveCurrent() override
    {
        if (!IsValid())
            return E_UNEXPECTED;
        // The index stays where it is and now names the child that followed the removed one. A
        // loop that removes must therefore not call Next after a removal, or it skips a child.
        m_owner.ChildNodes().erase(m_owner.ChildNodes().begin() + std::ptrdiff_t(m_index));
        return 0;
    }
    DWORD Count() override { return DWORD(m_owner.ChildNodes().size()); }

    // Set by CFixtureNode::Children, because the parent pointer is private to the node. Append
    // calls it, so it must be set before the first append.
    std::function<void(CFixtureNode*)> m_attach;

private:
    CFixtureNode& m_owner;
    size_t m_index = 0;
};

} // namespace

std::u16string FixtureWide(const std::string& text)
{
    return QvUtf16(text.c_str());
}

std::string FixtureNarrow(const std::u16string& text)
{
    return QvUtf8(text.c_str());
}

// ---- nodes

LONG CFixtureNode::SetName(LPCWSTR name)
{
    if (!name)
        return E_POINTER;
    m_name = name;
    return 0;
}

LONG CFixtureNode::Notify(DWORD event, SettingsNode* node, LONG which)
{
    // The line reads "notify", the event number, the node's path and the last argument, for
    // example "notify 3 \Doc 1".
    auto* subject = static_cast<CFixtureNode*>(node);
    m_tree.Record("notify " + std::to_string(event) + " " + (subject ? subject->Path() : "(null)") + " " +
                  std::to_string(which));
    return 0;
}

// Looks at the direct children of the base and returns the first whose attribute holds an equal
// value. The attribute is a single name, not a path, and as Step does the lookup, a grandchild of
// that name is taken before an attribute.
SettingsNode* CFixtureNode::FindByAttribute(LPCWSTR path, LPCWSTR attribute, const TaggedValue* value)
{
    CFixtureNode* base = Resolve(path, false);
    if (!base || !attribute || !value)
        return nullptr;
    for (CFixtureNode* child : base->m_children) {
        CFixtureNode* held = child->Step(attribute, false);
        if (held && held->m_hasValue && Same(held->m_value, *value))
            return child;
    }
    return nullptr;
}

SettingsNode* CFixtureNode::FindByValue(LPCWSTR path, const TaggedValue* value)
{
    CFixtureNode* base = Resolve(path, false);
    if (!base || !value)
        return nullptr;
    for (CFixtureNode* child : base->m_children) {
        if (child->m_hasValue && Same(child->m_value, *value))
            return child;
    }
    return nullptr;
}

BOOL CFixtureNode::GetAt(LPCWSTR path, TaggedValue* value)
{
    CFixtureNode* node = Resolve(path, false);
    return node && value ? node->GetValue(value) : FALSE;
}

LONG CFixtureNode::SetAt(LPCWSTR path, const TaggedValue* value)
{
    // Missing nodes are made before the value is looked at, so a refused value still leaves the
    // new node behind, without a value.
    CFixtureNode* node = Resolve(path, true);
    if (!node || !value)
        return E_INVALIDARG;
    return node->Assign(*value);
}

SettingsUpdateBatch* CFixtureNode::UpdateBatch()
{
    // The tree itself is the batch, so batches begun from different nodes write to the same
    // journal.
    return &m_tree;
}

SettingsNode* CFixtureNode::Root()
{
    return m_tree.RootNode();
}

NodeList* CFixtureNode::Children()
{
    auto* list = new CFixtureList(*this);
    // The list gets its way to set the parent here. The callback holds this node, which lives as
    // long as the tree.
    list->m_attach = [this](CFixtureNode* child) { child->m_parent = this; };
    return list;
}

BOOL CFixtureNode::GetValue(TaggedValue* value)
{
    if (!value || !m_hasValue)
        return FALSE;
    *value = m_value;
    return TRUE;
}

// Copies the whole subtree. The copy belongs to the tree but has no parent, so paths do not reach
// it until it is appended somewhere.
SettingsNode* CFixtureNode::Clone()
{
    CFixtureNode* copy = m_tree.Make(m_name);
    copy->m_hasValue = m_hasValue;
    copy->m_text = m_text;
    copy->m_value = m_value;
    // The copied value still points at the source's text and must be turned to the copy's own. A
    // node value is left as it is, and so still names the original target even when that lies
    // inside the cloned subtree.
    if (m_value.type == TAGGED_STRING && m_hasValue)
        copy->m_value.string = copy->m_text.c_str();
    for (CFixtureNode* attribute : m_attributes) {
        auto* made = static_cast<CFixtureNode*>(attribute->Clone());
        made->m_attribute = true;
        made->m_parent = copy;
        copy->m_attributes.push_back(made);
    }
    for (CFixtureNode* child : m_children) {
        auto* made = static_cast<CFixtureNode*>(child->Clone());
        made->m_parent = copy;
        copy->m_children.push_back(made);
    }
    return copy;
}

LONG CFixtureNode::SetWriteMode(BOOL flag)
{
    m_tree.Record("writemode " + Path() + " " + std::to_string(flag ? 1 : 0));
    return 0;
}

LONG CFixtureNode::GetNode(SettingsNode** node)
{
    if (!node || !m_hasValue || m_value.type != TAGGED_NODE)
        return E_FAIL;
    *node = m_value.node;
    return 0;
}

LONG CFixtureNode::GetString(LPCWSTR* text)
{
    // The caller receives a pointer into this node's text, which is good until the node is given
    // another text.
    if (!text || !m_hasValue || m_value.type != TAGGED_STRING)
        return E_FAIL;
    *text = m_value.string;
    return 0;
}

LONG CFixtureNode::GetBool(BYTE* value)
{
    if (!value || !m_hasValue || !IsNumber(m_value.type))
        return E_FAIL;
    *value = m_value.boolValue;
    return 0;
}

LONG CFixtureNode::GetShort(SHORT* value)
{
    // Any numeric type is accepted and cut to the width asked for: 70000 stored as a long reads
    // here as 4464. GetLong and GetULong convert the same way, so an unsigned 0xFFFFFFFF reads as
    // the long -1.
    if (!value || !m_hasValue || !IsNumber(m_value.type))
        return E_FAIL;
    *value = SHORT(NumberOf(m_value));
    return 0;
}

LONG CFixtureNode::GetLong(LONG* value)
{
    if (!value || !m_hasValue || !IsNumber(m_value.type))
        return E_FAIL;
    *value = LONG(NumberOf(m_value));
    return 0;
}

LONG CFixtureNode::GetULong(DWORD* value)
{
    if (!value || !m_hasValue || !IsNumber(m_value.type))
        return E_FAIL;
    *value = DWORD(NumberOf(m_value));
    return 0;
}

LONG CFixtureNode::SetNode(SettingsNode* node)
{
    TaggedValue value{};
    value.type = TAGGED_NODE;
    value.node = node;
    return Assign(value);
}

LONG CFixtureNode::SetString(LPCWSTR text)
{
    TaggedValue value{};
    value.type = TAGGED_STRING;
    value.string = text;
    return Assign(value);
}

LONG CFixtureNode::SetBool(BYTE flag)
{
    TaggedValue value{};
    // Tagged as a number because GetBool accepts numeric types only.
    value.type = TAGGED_ULONG;
    value.boolValue = flag;
    return Assign(value);
}

LONG CFixtureNode::SetShort(SHORT number)
{
    return Assign(CFixtureTree::Short(number));
}

LONG CFixtureNode::SetLong(LONG number)
{
    return Assign(CFixtureTree::Long(number));
}

LONG CFixtureNode::Assign(const TaggedValue& value)
{
    // Both checks come before any change, so a refused value leaves the old one in place.
    if ((value.type == TAGGED_STRING && !value.string) || (value.type == TAGGED_NODE && !value.node))
        return E_POINTER;
    if (!IsNumber(value.type) && value.type != TAGGED_STRING && value.type != TAGGED_NODE)
        return E_INVALIDARG;
    m_value = value;
    // The text is copied and the pointer turned to the copy, so the caller's buffer may go away
    // after the call.
    if (value.type == TAGGED_STRING) {
        m_text = value.string;
        m_value.string = m_text.c_str();
    }
    m_hasValue = true;
    return 0;
}

// Children are searched before attributes, so a child hides an attribute of the same name. What is
// made here is a child; attributes come from CFixtureTree::Attribute or from cloning.
CFixtureNode* CFixtureNode::Step(const std::u16string& name, bool create)
{
    for (CFixtureNode* child : m_children) {
        if (SameName(child->m_name, name))
            return child;
    }
    for (CFixtureNode* attribute : m_attributes) {
        if (SameName(attribute->m_name, name))
            return attribute;
    }
    if (!create)
        return nullptr;
    CFixtureNode* made = m_tree.Make(name);
    made->m_parent = this;
    m_children.push_back(made);
    return made;
}

// Returns null when a step is missing and create is off, or when ".." climbs above a node without
// a parent. A null or empty path means this node. With create on, "\Doc\..\Page" makes Doc as well
// as Page, since each name is stepped into before ".." leaves it.
CFixtureNode* CFixtureNode::Resolve(LPCWSTR path, bool create)
{
    if (!path || !path[0])
        return this;
    std::u16string text(path);
    CFixtureNode* at = this;
    size_t start = 0;
    if (text[0] == u'\\') {
        at = m_tree.RootNode();
        start = 1;
    }
    // The bound includes the text's size, where substr gives an empty step. Empty steps are
    // skipped, so doubled and trailing backslashes do no harm.
    while (at && start <= text.size()) {
        size_t end = text.find(u'\\', start);
        if (end == std::u16string::npos)
            end = text.size();
        const std::u16string step = text.substr(start, end - start);
        start = end + 1;
        if (step.empty() || step == u".")
            continue;
        if (step == u"..") {
            at = at->m_parent;
            continue;
        }
        at = at->Step(step, create);
    }
    return at;
}

std::string CFixtureNode::Path() const
{
    // A node without a parent that is not the root, such as a fresh clone, shows its bare name.
    if (!m_parent)
        return m_tree.RootNode() == this ? "\\" : FixtureNarrow(m_name);
    const std::string above = m_parent->Path();
    // The root's path already ends in a backslash, so no second one is added: "\Doc", then
    // "\Doc\Page".
    return (above == "\\" ? "\\" : above + "\\") + FixtureNarrow(m_name);
}

std::string CFixtureNode::Text() const
{
    if (!m_hasValue)
        return "(none)";
    switch (m_value.type) {
    case TAGGED_STRING:
        return FixtureNarrow(m_text);
    case TAGGED_NODE:
        return static_cast<const CFixtureNode*>(m_value.node)->Path();
    }
    return std::to_string(NumberOf(m_value));
}

// ---- the tree

CFixtureTree::CFixtureTree()
{
    m_root = Make(u"");
}

CFixtureNode* CFixtureTree::Make(std::u16string name)
{
    // The tree owns each node until it ends, even one removed from its parent's list, so raw
    // pointers to nodes stay good throughout.
    m_nodes.push_back(std::make_unique<CFixtureNode>(*this, std::move(name)));
    return m_nodes.back().get();
}

CFixtureNode* CFixtureTree::Node(const std::string& path)
{
    // Resolving starts at the root, so "Doc\Page" and "\Doc\Page" name the same node.
    return m_root->Resolve(FixtureWide(path).c_str(), true);
}

CFixtureNode* CFixtureTree::Existing(const std::string& path)
{
    return m_root->Resolve(FixtureWide(path).c_str(), false);
}

CFixtureNode* CFixtureTree::Set(const std::string& path, const TaggedValue& value)
{
    CFixtureNode* node = Node(path);
    node->Assign(value);
    return node;
}

CFixtureNode* CFixtureTree::SetText(const std::string& path, const std::string& text)
{
    return Set(path, String(text));
}

// With "A4=9" and "Letter", Options\A4 holds the short 9, Options\Letter has no value and Default
// holds the text "Options\A4". The setting itself gets no value until Choose points it at a
// choice. What follows "=" must be a number, as std::stoi throws otherwise.
CFixtureNode* CFixtureTree::Choices(const std::string& path, const std::vector<std::string>& choices)
{
    CFixtureNode* setting = Node(path);
    for (const std::string& choice : choices) {
        const size_t equals = choice.find('=');
        CFixtureNode* node = Node(path + "\\Options\\" + choice.substr(0, equals));
        if (equals != std::string::npos)
            node->Assign(Short(SHORT(std::stoi(choice.substr(equals + 1)))));
    }
    if (!choices.empty())
        SetText(path + "\\Default", "Options\\" + choices.front().substr(0, choices.front().find('=')));
    return setting;
}

bool CFixtureTree::Choose(const std::string& path, const std::string& choice)
{
    // Both lookups leave the tree as it is, so an unknown choice or setting returns false and
    // makes nothing.
    CFixtureNode* node = Existing(path + "\\Options\\" + choice);
    CFixtureNode* setting = Existing(path);
    return node && setting && setting->SetNode(node) == 0;
}

void CFixtureTree::Attribute(const std::string& path, const std::string& name, const TaggedValue& value)
{
    CFixtureNode* node = Node(path);
    // Made directly instead of through Node, which would add a child. Names are not checked for
    // duplicates, and Step finds the first one added.
    CFixtureNode* attribute = Make(FixtureWide(name));
    attribute->m_attribute = true;
    attribute->m_parent = node;
    attribute->Assign(value);
    node->m_attributes.push_back(attribute);
}

std::string CFixtureTree::Text(const std::string& path)
{
    CFixtureNode* node = Existing(path);
    // "(no node)" means that the path is missing; a node without a value gives "(none)".
    return node ? node->Text() : "(no node)";
}

std::vector<std::string> CFixtureTree::TakeJournal()
{
    std::vector<std::string> lines;
    // Swapping empties the journal, so each call returns just the lines recorded since the one
    // before.
    lines.swap(m_journal);
    return lines;
}

LONG CFixtureTree::BeginUpdate()
{
    // Values set between begin and end take effect at once; the batch calls leave nothing but
    // their place in the journal's order.
    Record("begin");
    return 0;
}

LONG CFixtureTree::EndUpdate()
{
    Record("end");
    return 0;
}

LONG CFixtureTree::Flush()
{
    Record("flush");
    return 0;
}

TaggedValue CFixtureTree::Short(SHORT value)
{
    TaggedValue tagged{};
    tagged.type = TAGGED_SHORT;
    tagged.shortValue = value;
    return tagged;
}

TaggedValue CFixtureTree::Long(LONG value)
{
    TaggedValue tagged{};
    tagged.type = TAGGED_LONG;
    tagged.longValue = value;
    return tagged;
}

TaggedValue CFixtureTree::ULong(DWORD value)
{
    TaggedValue tagged{};
    tagged.type = TAGGED_ULONG;
    tagged.ulongValue = value;
    return tagged;
}

TaggedValue CFixtureTree::Bool(BYTE value)
{
    TaggedValue tagged{};
    tagged.type = TAGGED_ULONG;
    tagged.boolValue = value;
    return tagged;
}

TaggedValue CFixtureTree::String(const std::string& text)
{
    // The returned value points into this store. A deque does not move its elements when it grows
    // at the end, so earlier pointers stay good, where a vector could move short strings and break
    // them.
    m_texts.push_back(FixtureWide(text));
    TaggedValue tagged{};
    tagged.type = TAGGED_STRING;
    tagged.string = m_texts.back().c_str();
    return tagged;
}
