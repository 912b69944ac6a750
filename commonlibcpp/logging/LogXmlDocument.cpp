#include "LogXmlDocument.h"

#include <memory>

CLogXmlDocument::CLogXmlDocument()
{
    m_type = LogXmlDocumentNode;
    m_document = this;
}

LPCTSTR CLogXmlDocument::Load(LPCTSTR text, CLogXmlParseInfo* info)
{
    CLogXmlParseInfo& record = info ? *info : m_parseInfo;
    Clear();
    auto top = std::make_unique<CLogXmlNode>();
    top->m_parent = this;
    top->m_document = this;
    LPCTSTR position = top->Load(text, &record);
    if (!position)
        return nullptr;
    // The declarations and comments before the top element were appended
    // while it loaded, so it comes after them.
    CLogXmlNode* node = AdoptChild(top.release());
    bool sibling = false;
    bool found = false;
    return node->ReadConstructs(position, record, sibling, found);
}

CLogXmlNode* CLogXmlDocument::GetRoot() const
{
    for (const auto& child : m_children)
        if (child->GetType() == LogXmlElement)
            return child.get();
    return nullptr;
}
