#pragma once
// The settings tree of the common-UI component's stand-in: named nodes, each
// with at most one typed value, children in order and attributes (nodes of
// their own, reached by name as a child is, never listed among the
// children). Paths are wide strings of steps joined by "\": a leading "\"
// starts at the root, "." stays, ".." goes to the parent, a name is a child
// (else an attribute) of that name; a null or empty path is the node itself.
//
// A node may show the children of another node as choices of its own,
// after its own children: the lists the driver fills under "\PrinterSpec"
// are the choices of the settings that select from them. A list, a step and
// the searches see those choices; they keep their place in the tree.
//
// Every node, string and byte block the tree ever gave out stays valid until
// the tree ends: removed nodes are detached, not freed, and a changed name
// or value keeps its former text, so what the driver holds never dangles.
// A protected node (the counters, texts the user does not type) takes its
// value object's setters only in write mode; the node's own SetAt and
// SetValue write it always. The tree keeps a journal of the notifications
// and update batches it was given, for the tests to read.
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/win32/WinError.h"
#include "ui/CommonUi.h"

// What the value object's getters and setters answer besides 0.
#define SETTINGS_E_NOVALUE HRESULT_FROM_WIN32(ERROR_NOT_FOUND)     // the node holds no value
#define SETTINGS_E_TYPE ((HRESULT)0x80020005L)                      // of another type, or out of range
#define SETTINGS_E_PROTECTED HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) // protected, not in write mode

class CSettingsTree;
class CTreeNode;

class CNodeValue final : public SettingsValue
{
public:
    explicit CNodeValue(CTreeNode& node) : m_node(node) {}

    LONG SetWriteMode(BOOL flag) override;
    LONG GetNode(SettingsNode** node) override;
    LONG GetString(LPCWSTR* text) override;
    LONG GetBool(BYTE* value) override;
    LONG GetShort(SHORT* value) override;
    LONG GetLong(LONG* value) override;
    LONG GetULong(DWORD* value) override;
    LONG SetNode(SettingsNode* node) override;
    LONG SetString(LPCWSTR text) override;
    LONG SetBool(BYTE value) override;
    LONG SetShort(SHORT value) override;
    LONG SetLong(LONG value) override;

private:
    // The number held, of any of the three number types.
    LONG Number(LONGLONG* value) const;
    LONG Store(const TaggedValue& value);

    CTreeNode& m_node;
    BOOL m_writeMode = FALSE;
};

class CTreeNode final : public SettingsNode
{
public:
    CTreeNode(CSettingsTree& tree, const std::u16string& name, bool attribute);

    LPCWSTR Name() override { return m_name; }
    LONG SetName(LPCWSTR name) override;
    LONG Notify(DWORD event, SettingsNode* node, LONG which) override;
    SettingsNode* FindByAttribute(LPCWSTR path, LPCWSTR attribute, const TaggedValue* value) override;
    SettingsNode* FindByValue(LPCWSTR path, const TaggedValue* value) override;
    SettingsNode* Find(LPCWSTR path) override { return Resolve(path); }
    BOOL GetAt(LPCWSTR path, TaggedValue* value) override;
    LONG SetAt(LPCWSTR path, const TaggedValue* value) override;
    SettingsUpdateBatch* UpdateBatch() override;
    SettingsNode* Root() override;
    NodeList* Children() override;
    BOOL GetValue(TaggedValue* value) override;
    SettingsValue* Value() override { return &m_valueObject; }
    LONG SetValue(const TaggedValue* value) override;
    SettingsNode* Clone() override;

    // The node a path names from here, null when a step finds nothing.
    CTreeNode* Resolve(LPCWSTR path);
    CTreeNode* Resolve(const std::u16string& path) { return Resolve(path.c_str()); }
    // The child or, without one, the attribute of that name.
    CTreeNode* Step(const std::u16string& name) const;
    // The attribute of that name, made without a value when missing.
    CTreeNode* Attribute(const std::u16string& name);

    // The path from the root, "\" for the root itself; a node that hangs
    // from no root gives its own steps after "?".
    std::u16string Path() const;
    const std::u16string& NameText() const { return m_nameText; }
    bool IsAttribute() const { return m_attribute; }
    bool Attached() const;
    CTreeNode* Parent() const { return m_parent; }
    CSettingsTree& Tree() const { return m_tree; }
    const std::vector<CTreeNode*>& ChildNodes() const { return m_children; }
    // The children, then the children of the node whose choices it shows.
    std::vector<CTreeNode*> Choices() const;
    // FALSE for this node itself, one of another tree or none.
    BOOL ShowChoicesOf(CTreeNode* list);
    CTreeNode* ChoicesShown() const { return m_shown; }
    const std::vector<CTreeNode*>& AttributeNodes() const { return m_attributes; }
    bool HasValue() const { return m_hasValue; }
    const TaggedValue& StoredValue() const { return m_value; }
    // The value as a person reads it: "(none)" without one.
    std::u16string ValueText() const;

    void SetProtected(bool flag) { m_protected = flag; }
    bool Protected() const { return m_protected; }
    // The request the component makes for this node when its sheet opens:
    // a get of the setting, or the fill of a list.
    void BindRequest(LONG code, DWORD action)
    {
        m_bound = true;
        m_requestCode = code;
        m_requestAction = action;
    }
    bool Bound() const { return m_bound; }
    LONG RequestCode() const { return m_requestCode; }
    DWORD RequestAction() const { return m_requestAction; }

    // Takes a value given from outside: texts and bytes become the tree's
    // own copies, a node must be one of this tree's.
    LONG Assign(const TaggedValue& value);
    // Adds an unattached node as the last child; FALSE for one attached
    // already, of another tree, an attribute, or this node or an ancestor.
    BOOL AppendChild(CTreeNode* child);
    // Detaches the choice at index (of Choices) from its parent; the node
    // lives on unattached.
    void RemoveChoiceAt(size_t index);

private:
    friend class CSettingsTree;
    // The node whose attribute a path's last step names, made when missing.
    CTreeNode* ResolveForWrite(LPCWSTR path);
    CTreeNode* CopyInto(CTreeNode* parent, std::vector<std::pair<CTreeNode*, CTreeNode*>>& copies) const;

    CSettingsTree& m_tree;
    CTreeNode* m_parent = nullptr;
    std::u16string m_nameText;
    LPCWSTR m_name;
    bool m_attribute;
    bool m_protected = false;
    std::vector<CTreeNode*> m_children;
    std::vector<CTreeNode*> m_attributes;
    CTreeNode* m_shown = nullptr;
    bool m_hasValue = false;
    TaggedValue m_value{};
    CNodeValue m_valueObject{*this};
    bool m_bound = false;
    LONG m_requestCode = 0;
    DWORD m_requestAction = 0;
};

class CSettingsTree final : public SettingsUpdateBatch
{
public:
    CSettingsTree();
    CSettingsTree(const CSettingsTree&) = delete;
    CSettingsTree& operator=(const CSettingsTree&) = delete;

    CTreeNode* RootNode() { return m_root; }
    // A new node of this tree, attached nowhere.
    CTreeNode* MakeNode(const std::u16string& name, bool attribute);
    // The node of this tree that a pointer given from outside names, null for
    // any other pointer.
    CTreeNode* Own(SettingsNode* node) const;
    // A copy of the text or bytes that stays valid as long as the tree.
    LPCWSTR Keep(const std::u16string& text);
    LPVOID Keep(const BYTE* data, DWORD size);

    // The update batch every node offers: begun, ended and flushed in this
    // order, E_UNEXPECTED out of it.
    LONG BeginUpdate() override;
    LONG EndUpdate() override;
    LONG Flush() override;

    // Records a notification; E_INVALIDARG for an unknown event or a node
    // of none of the tree, for 5 or 6 on a node that hangs from no root, and
    // for a 6 that does not follow the 5 of the same node.
    LONG RecordNotify(CTreeNode& receiver, DWORD event, SettingsNode* node, LONG which);
    // The journal, one line per call ("Notify\t<event>\t<receiver>\t<node>\t
    // <which>", "BeginUpdate", "EndUpdate", "Flush"), and it emptied.
    std::vector<std::string> TakeJournal();

    // Every node in order from the root: a node, its attributes, then its
    // children; with its depth below the root.
    template <typename Visit> void Walk(Visit visit) { WalkFrom(m_root, 0, visit); }

private:
    template <typename Visit> void WalkFrom(CTreeNode* node, int depth, Visit& visit)
    {
        visit(*node, depth);
        for (CTreeNode* attribute : node->AttributeNodes())
            visit(*attribute, depth + 1);
        for (CTreeNode* child : node->ChildNodes())
            WalkFrom(child, depth + 1, visit);
    }

    std::deque<std::unique_ptr<CTreeNode>> m_nodes;
    std::unordered_set<const SettingsNode*> m_known;
    std::deque<std::u16string> m_texts;
    std::deque<std::vector<BYTE>> m_blocks;
    CTreeNode* m_root;
    enum class EBatch { Idle, Begun, Ended };
    EBatch m_batch = EBatch::Idle;
    std::vector<std::string> m_journal;
    // The node whose 5 came last, for the 6 that must follow it.
    const CTreeNode* m_appended = nullptr;
};

// Two values are equal: numbers of any of the three number types by their
// number, texts by their characters, bytes by size and content, nodes by
// identity.
bool SameTaggedValue(const TaggedValue& left, const TaggedValue& right);
