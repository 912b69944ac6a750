#pragma once
// A node of the logging configuration's XML reader: an element with its
// attributes and children, or a declaration, comment or character-data
// section. The reader is deliberately lenient (an element still open when the
// text ends counts as closed, only the five predefined entities are decoded,
// a backslash escapes the next character in values) and reports the first
// error it meets in its parse record.
#include <memory>
#include <vector>

#include "logging/LogXmlAttr.h"
#include "logging/LogXmlParseInfo.h"
#include "logging/LogXmlWriteOptions.h"
#include "platform/mfc/String.h"

enum ELogXmlNodeType {
    LogXmlElement = 0,
    LogXmlDeclaration = 1,
    LogXmlComment = 2,
    LogXmlCData = 3,
    LogXmlDocumentNode = 4,
};

class CLogXmlDocument;

class CLogXmlNode
{
public:
    CLogXmlNode() = default;
    virtual ~CLogXmlNode();
    CLogXmlNode(const CLogXmlNode&) = delete;
    CLogXmlNode& operator=(const CLogXmlNode&) = delete;

    // Parses one element from position into this node; the position after it,
    // or null with the error in the record (the process's default record when
    // none is given). The nodes read before an error stay in the tree.
    // Elements nested deeper than LOGXML_MAX_DEPTH fail the parse.
    LPCTSTR Load(LPCTSTR position, CLogXmlParseInfo* info = nullptr);
    // Destroys the children and attributes; name and value stay.
    void Clear();

    const CString& GetName() const { return m_name; }
    const CString& GetValue() const { return m_value; }
    void SetName(LPCTSTR name) { m_name = name; }
    void SetValue(LPCTSTR value) { m_value = value; }
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    CLogXmlNode* GetParent() const { return m_parent; }
    CLogXmlDocument* GetDocument() const { return m_document; }

    std::vector<CLogXmlNode*> GetChildren(LPCTSTR name) const;
    CLogXmlNode* GetChild(LPCTSTR name) const;
    LPCTSTR GetChildValue(LPCTSTR name) const;
    CString GetChildText(LPCTSTR name, const CLogXmlWriteOptions* options) const;
    CLogXmlAttr* GetChildAttr(LPCTSTR childName, LPCTSTR attrName) const;
    LPCTSTR GetChildAttrValue(LPCTSTR childName, LPCTSTR attrName) const;
    CLogXmlAttr* GetAttr(LPCTSTR name) const;
    LPCTSTR GetAttrValue(LPCTSTR name) const;
    CLogXmlNode* GetChildAt(int index) const;
    CLogXmlAttr* GetAttrAt(int index) const;
    int GetChildCount() const { return (int)m_children.size(); }
    // Depth first: each child, then that child's subtree.
    CLogXmlNode* FindDescendant(LPCTSTR name) const;
    std::vector<CLogXmlNode*> GetChildList() const;

    CLogXmlNode* AddChild(LPCTSTR name, LPCTSTR value);
    CLogXmlNode* AddChildCopy(const CLogXmlNode& node);
    void CopyFrom(const CLogXmlNode& node);
    CLogXmlAttr* AddAttr(LPCTSTR name, LPCTSTR value);
    // Takes ownership of a node or attribute that belongs to no node.
    CLogXmlNode* AdoptChild(CLogXmlNode* node);
    CLogXmlAttr* AdoptAttr(CLogXmlAttr* attr);
    // Free-standing; the caller owns them.
    static CLogXmlNode* CreateNode(LPCTSTR name, LPCTSTR value);
    static CLogXmlAttr* CreateAttr(LPCTSTR name, LPCTSTR value);
    // Out of the list without destroying it (the caller owns it then); null
    // when it is not in the list.
    CLogXmlNode* RemoveChild(CLogXmlNode* node);
    CLogXmlAttr* RemoveAttr(CLogXmlAttr* attr);
    BOOL DeleteChild(CLogXmlNode* node);
    BOOL DeleteAttr(CLogXmlAttr* attr);

    // Without options nothing is indented and values are written as they stand.
    CString GetXml(CLogXmlWriteOptions* options) const;
    CString GetText(const CLogXmlWriteOptions* options) const;

protected:
    // Declarations, comments and character-data sections at position. Sets
    // sibling when a comment or section was read inside an element: it then
    // belongs to the parent and the caller goes on after it.
    LPCTSTR ReadConstructs(LPCTSTR position, CLogXmlParseInfo& info, bool& sibling, bool& found);

    CString m_name;
    CString m_value;
    CLogXmlNode* m_parent = nullptr;
    std::vector<std::unique_ptr<CLogXmlNode>> m_children;
    std::vector<std::unique_ptr<CLogXmlAttr>> m_attributes;
    int m_type = LogXmlElement;
    CLogXmlDocument* m_document = nullptr;

private:
    friend class CLogXmlDocument;

    // depth counts the elements this one is nested in.
    LPCTSTR LoadAt(LPCTSTR position, CLogXmlParseInfo& info, int depth);
    LPCTSTR ReadAttributes(LPCTSTR position, LPCTSTR end, CLogXmlParseInfo& info, bool recordErrors);
    LPCTSTR ReadText(LPCTSTR position, const CLogXmlParseInfo& info);
    CLogXmlNode* AppendNew(int type, LPCTSTR name, LPCTSTR value);
    void CopyContent(const CLogXmlNode& node);
};
