#pragma once
// A small settings tree of the component's shape for the request handler's
// cases: nodes with one typed value, children in order and attributes (a
// path step names a child, else an attribute, letter case ignored), paths
// from "\", ".\", "..\" or a bare name, clones, and a journal of the
// notifications, update batches and write modes the driver makes. A value
// read of the wrong type fails with E_FAIL, which the handlers pass on.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/CommonUi.h"

class CFixtureTree;

class CFixtureNode final : public SettingsNode, public SettingsValue
{
public:
    CFixtureNode(CFixtureTree& tree, std::u16string name) : m_tree(tree), m_name(std::move(name)) {}

    // SettingsNode
    LPCWSTR Name() override { return m_name.c_str(); }
    LONG SetName(LPCWSTR name) override;
    LONG Notify(DWORD event, SettingsNode* node, LONG which) override;
    SettingsNode* FindByAttribute(LPCWSTR path, LPCWSTR attribute, const TaggedValue* value) override;
    SettingsNode* FindByValue(LPCWSTR path, const TaggedValue* value) override;
    SettingsNode* Find(LPCWSTR path) override { return Resolve(path, false); }
    BOOL GetAt(LPCWSTR path, TaggedValue* value) override;
    LONG SetAt(LPCWSTR path, const TaggedValue* value) override;
    SettingsUpdateBatch* UpdateBatch() override;
    SettingsNode* Root() override;
    NodeList* Children() override;
    BOOL GetValue(TaggedValue* value) override;
    SettingsValue* Value() override { return this; }
    LONG SetValue(const TaggedValue* value) override { return value ? Assign(*value) : E_POINTER; }
    SettingsNode* Clone() override;

    // SettingsValue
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

    CFixtureNode* Resolve(LPCWSTR path, bool create);
    LONG Assign(const TaggedValue& value);
    std::string Path() const;
    // The value as text: numbers in decimal, texts as they are, a node as
    // its path; "(none)" without a value.
    std::string Text() const;
    CFixtureNode* Parent() const { return m_parent; }
    std::vector<CFixtureNode*>& ChildNodes() { return m_children; }
    bool HasValue() const { return m_hasValue; }
    const TaggedValue& Tagged() const { return m_value; }

private:
    friend class CFixtureTree;
    CFixtureNode* Step(const std::u16string& name, bool create);

    CFixtureTree& m_tree;
    std::u16string m_name;
    CFixtureNode* m_parent = nullptr;
    bool m_attribute = false;
    std::vector<CFixtureNode*> m_children;
    std::vector<CFixtureNode*> m_attributes;
    bool m_hasValue = false;
    TaggedValue m_value{};
    std::u16string m_text;
};

class CFixtureTree final : public SettingsUpdateBatch
{
public:
    CFixtureTree();

    CFixtureNode* RootNode() { return m_root; }
    // The node at the path from the root, made with its parents when missing.
    CFixtureNode* Node(const std::string& path);
    CFixtureNode* Existing(const std::string& path);
    // Makes the node at the path and gives it the value.
    CFixtureNode* Set(const std::string& path, const TaggedValue& value);
    CFixtureNode* SetText(const std::string& path, const std::string& text);
    // A setting with choices: each "name" or "name=number"; the default is
    // the first; the choice nodes are made under "Options".
    CFixtureNode* Choices(const std::string& path, const std::vector<std::string>& choices);
    // The setting's value becomes the choice node of that name.
    bool Choose(const std::string& path, const std::string& choice);
    void Attribute(const std::string& path, const std::string& name, const TaggedValue& value);
    std::string Text(const std::string& path);

    std::vector<std::string> TakeJournal();
    void Record(std::string line) { m_journal.push_back(std::move(line)); }
    CFixtureNode* Make(std::u16string name);

    LONG BeginUpdate() override;
    LONG EndUpdate() override;
    LONG Flush() override;

    static TaggedValue Short(SHORT value);
    static TaggedValue Long(LONG value);
    static TaggedValue ULong(DWORD value);
    static TaggedValue Bool(BYTE value);
    // The text is kept by the tree until it ends.
    TaggedValue String(const std::string& text);

private:
    std::deque<std::unique_ptr<CFixtureNode>> m_nodes;
    std::deque<std::u16string> m_texts;
    CFixtureNode* m_root = nullptr;
    std::vector<std::string> m_journal;
};

std::u16string FixtureWide(const std::string& text);
std::string FixtureNarrow(const std::u16string& text);
