#include "LogXmlNode.h"

#include <cctype>
#include <cstring>

#include "logging/LogXmlDocument.h"

namespace {

bool IsSpace(TCHAR ch)
{
    return std::isspace((unsigned char)ch) != 0;
}

// The end of a range: the given end, or the text's NUL when there is none.
bool AtEnd(LPCTSTR p, LPCTSTR end)
{
    return end ? p >= end : *p == '\0';
}

LPCTSTR SkipSpace(LPCTSTR p, LPCTSTR end = nullptr)
{
    while (!AtEnd(p, end) && IsSpace(*p))
        ++p;
    return p;
}

bool StartsWithNoCase(LPCTSTR p, LPCTSTR prefix)
{
    for (; *prefix; ++p, ++prefix)
        if (!*p || std::tolower((unsigned char)*p) != std::tolower((unsigned char)*prefix))
            return false;
    return true;
}

bool IsBlank(const CString& value)
{
    for (int i = 0; i < value.GetLength(); ++i)
        if (!IsSpace(value[i]))
            return false;
    return true;
}

// A value in a text: trimmed when asked, escape characters dropped, entity
// references decoded. An empty range leaves the target as it was.
void StoreValueText(CString& target, LPCTSTR start, LPCTSTR end, const CLogXmlParseInfo& info)
{
    if (info.trimValues) {
        while (start < end && IsSpace(*start))
            ++start;
        while (end > start && IsSpace(end[-1]))
            --end;
    }
    if (start >= end)
        return;
    CString text;
    if (info.escapeChar) {
        text.Preallocate((int)(end - start));
        for (LPCTSTR p = start; p < end; ++p) {
            if (*p == info.escapeChar && ++p == end)
                break;
            text += *p;
        }
    } else {
        text.SetString(start, (int)(end - start));
    }
    if (info.decodeEntities && info.entityTable)
        text = info.entityTable->Decode(text);
    target = text;
}

// Where a construct's terminator begins and where it ends; both are the
// text's end when there is none. An escape character never starts one, and
// one escape character between two of its characters is passed over.
struct Terminator {
    LPCTSTR begin;
    LPCTSTR end;
};

Terminator FindTerminator(LPCTSTR p, LPCTSTR terminator, TCHAR escape)
{
    for (; *p; ++p) {
        if (escape && *p == escape)
            continue;
        LPCTSTR q = p;
        size_t i = 0;
        for (; terminator[i]; ++i) {
            if (i > 0 && escape && *q == escape)
                ++q;
            if (!*q || std::tolower((unsigned char)*q) != std::tolower((unsigned char)terminator[i]))
                break;
            ++q;
        }
        if (!terminator[i])
            return {p, q};
    }
    return {p, p};
}

// A scan that a byte 0x01 makes step over the byte after it.
LPCTSTR ScanUntil(LPCTSTR p, LPCTSTR end, LPCTSTR stops)
{
    while (!AtEnd(p, end) && !std::strchr(stops, *p)) {
        if (*p == '\x01' && !AtEnd(p + 1, end))
            ++p;
        ++p;
    }
    return p;
}

void AppendIndent(CString& text, const CLogXmlWriteOptions& options, int level)
{
    for (int i = 0; i < level; ++i)
        text += options.indentText;
}

CString Encoded(const CString& value, const CLogXmlWriteOptions* options)
{
    if (options && options->encodeEntities && options->entityTable)
        return options->entityTable->Encode(value);
    return value;
}

} // namespace

CLogXmlNode::~CLogXmlNode() = default;

void CLogXmlNode::Clear()
{
    m_children.clear();
    m_attributes.clear();
}

LPCTSTR CLogXmlNode::Load(LPCTSTR position, CLogXmlParseInfo* parseInfo)
{
    CLogXmlParseInfo& info = parseInfo ? *parseInfo : CLogXmlParseInfo::Default();
    return LoadAt(position, info, 0);
}

LPCTSTR CLogXmlNode::LoadAt(LPCTSTR position, CLogXmlParseInfo& info, int depth)
{
    Clear();

    LPCTSTR p = position;
    for (;;) {
        p = p ? std::strchr(p, '<') : nullptr;
        if (!p) {
            info.errorFlag = true;
            info.errorPosition = nullptr;
            info.errorCode = LOGXML_ERROR_TAG;
            info.errorText = "XML open tag not found";
            return nullptr;
        }
        if (p[1] == '/')
            return p;
        bool sibling = false;
        bool found = false;
        LPCTSTR after = ReadConstructs(p, info, sibling, found);
        if (sibling)
            return after;
        if (!found)
            break;
        p = after;
    }

    if (depth >= LOGXML_MAX_DEPTH) {
        CString text;
        text.Format("elements are nested deeper than %d levels", LOGXML_MAX_DEPTH);
        info.RecordError(p, LOGXML_ERROR_TOO_DEEP, text);
        return nullptr;
    }
    LPCTSTR nameEnd = p + 1;
    while (*nameEnd && !std::strchr(" />\t\r\n", *nameEnd))
        ++nameEnd;
    if (nameEnd > p + 1)
        m_name.SetString(p + 1, (int)(nameEnd - (p + 1)));

    p = ReadAttributes(nameEnd, nullptr, info, true);
    if (!p) {
        info.errorText = "No attributes found in xml stream";
        return nullptr;
    }
    if (*p == '/') {
        if (p[1] == '>')
            return p + 2;
        info.RecordError(p + 1, LOGXML_ERROR_NOT_CLOSED, "Element must be closed.");
        return nullptr;
    }

    ++p;
    if (IsBlank(m_value))
        p = ReadText(p, info);
    for (;;) {
        if (!*p)
            return p;   // still open at the end of the text: taken as closed
        auto child = std::make_unique<CLogXmlNode>();
        child->m_parent = this;
        child->m_document = m_document;
        child->m_type = m_type;
        LPCTSTR next = child->LoadAt(p, info, depth + 1);
        if (!child->m_name.IsEmpty())
            m_children.push_back(std::move(child));
        if (!next)
            return nullptr;
        p = next;
        if (p[0] == '<' && p[1] == '/') {
            LPCTSTR endTag = p;
            LPCTSTR nameStart = SkipSpace(p + 2);
            LPCTSTR q = nameStart;
            while (*q && *q != ' ' && *q != '>')
                ++q;
            if (!*q) {
                CString text;
                text.Format("it must be closed with </%s>", (LPCTSTR)m_name);
                info.RecordError(endTag, LOGXML_ERROR_TAG, text);
                return nullptr;
            }
            const CString endName(nameStart, (int)(q - nameStart));
            p = q + 1;
            if (*q == ' ') {
                LPCTSTR close = SkipSpace(p);
                if (*close == '>')
                    p = close + 1;
            }
            if (endName == m_name)
                return p;
            if (!info.forceParse) {
                CString text;
                text.Format("'<%s> ... </%s>' is not wel-formed.", (LPCTSTR)m_name, (LPCTSTR)endName);
                info.RecordError(endTag, LOGXML_ERROR_NOT_WELL_FORMED, text);
                return nullptr;
            }
        } else if (IsBlank(m_value) && *p != '<') {
            p = ReadText(p, info);
        }
    }
}

LPCTSTR CLogXmlNode::ReadText(LPCTSTR position, const CLogXmlParseInfo& info)
{
    LPCTSTR end = ScanUntil(position, nullptr, "<");
    StoreValueText(m_value, position, end, info);
    return end;
}

LPCTSTR CLogXmlNode::ReadAttributes(LPCTSTR p, LPCTSTR end, CLogXmlParseInfo& info, bool recordErrors)
{
    for (;;) {
        if (AtEnd(p, end))
            return nullptr;
        p = SkipSpace(p, end);
        if (!AtEnd(p, end) && (*p == '>' || *p == '/'))
            return p;
        LPCTSTR nameEnd = p;
        while (!AtEnd(nameEnd, end) && *nameEnd != ' ' && *nameEnd != '=')
            ++nameEnd;
        if (AtEnd(nameEnd, end)) {
            if (recordErrors) {
                CString text;
                text.Format("<%s> attribute has error ", (LPCTSTR)m_name);
                info.RecordError(p, LOGXML_ERROR_ATTRIBUTE, text);
            }
            return nullptr;
        }
        CLogXmlAttr* attr = AddAttr(CString(p, (int)(nameEnd - p)), "");
        p = SkipSpace(nameEnd, end);
        if (AtEnd(p, end) || *p != '=')
            continue;
        p = SkipSpace(p + 1, end);
        if (!AtEnd(p, end) && (*p == '"' || *p == '\'')) {
            const TCHAR quote[2] = {*p, '\0'};
            LPCTSTR close = ScanUntil(p + 1, end, quote);
            StoreValueText(attr->m_value, p + 1, close, info);
            p = AtEnd(close, end) ? close : close + 1;
        } else {
            LPCTSTR valueEnd = ScanUntil(p, end, " >");
            StoreValueText(attr->m_value, p, valueEnd, info);
            p = valueEnd;
        }
    }
}

LPCTSTR CLogXmlNode::ReadConstructs(LPCTSTR p, CLogXmlParseInfo& info, bool& sibling, bool& found)
{
    sibling = false;
    found = false;
    const bool insideElement = m_parent && m_parent->m_type != LogXmlDocumentNode;
    CLogXmlNode* commentOwner = m_parent ? m_parent : m_document;
    for (;;) {
        bool any = false;
        p = SkipSpace(p);
        if (p[0] == '<' && p[1] == '?') {
            any = true;
            const Terminator terminator = FindTerminator(p + 2, "?>", info.escapeChar);
            if (m_document) {
                LPCTSTR nameEnd = p + 2;
                while (nameEnd < terminator.begin && !std::strchr(" ?>", *nameEnd))
                    ++nameEnd;
                CLogXmlNode* declaration =
                    m_document->AppendNew(LogXmlDeclaration, CString(p + 2, (int)(nameEnd - (p + 2))), "");
                // An attribute error here ends the attributes, not the parse.
                declaration->ReadAttributes(nameEnd, terminator.begin, info, false);
            }
            p = terminator.end;
        }
        p = SkipSpace(p);
        if (std::strncmp(p, "<!--", 4) == 0) {
            any = true;
            const Terminator terminator = FindTerminator(p + 4, "-->", info.escapeChar);
            if (commentOwner)
                commentOwner->AppendNew(LogXmlComment, "#COMMENT", CString(p + 4, (int)(terminator.begin - (p + 4))))
                    ->m_document = m_document;
            p = terminator.end;
            if (insideElement) {
                sibling = found = true;
                return p;
            }
        }
        p = SkipSpace(p);
        if (StartsWithNoCase(p, "<![CDATA[")) {
            any = true;
            const Terminator terminator = FindTerminator(p + 9, "]]>", info.escapeChar);
            if (commentOwner)
                commentOwner->AppendNew(LogXmlCData, "#CDATA", CString(p + 9, (int)(terminator.begin - (p + 9))))
                    ->m_document = m_document;
            p = terminator.end;
            if (insideElement) {
                sibling = found = true;
                return p;
            }
        }
        if (!any)
            return p;
        found = true;
    }
}

CLogXmlNode* CLogXmlNode::AppendNew(int type, LPCTSTR name, LPCTSTR value)
{
    auto node = std::make_unique<CLogXmlNode>();
    node->m_name = name;
    node->m_value = value;
    node->m_type = type;
    node->m_parent = this;
    node->m_document = m_document;
    m_children.push_back(std::move(node));
    return m_children.back().get();
}

std::vector<CLogXmlNode*> CLogXmlNode::GetChildren(LPCTSTR name) const
{
    std::vector<CLogXmlNode*> result;
    for (const auto& child : m_children)
        if (child->m_name == name)
            result.push_back(child.get());
    return result;
}

CLogXmlNode* CLogXmlNode::GetChild(LPCTSTR name) const
{
    for (const auto& child : m_children)
        if (child->m_name == name)
            return child.get();
    return nullptr;
}

LPCTSTR CLogXmlNode::GetChildValue(LPCTSTR name) const
{
    const CLogXmlNode* child = GetChild(name);
    return child ? (LPCTSTR)child->m_value : nullptr;
}

CString CLogXmlNode::GetChildText(LPCTSTR name, const CLogXmlWriteOptions* options) const
{
    const CLogXmlNode* child = GetChild(name);
    return child ? child->GetText(options) : CString();
}

CLogXmlAttr* CLogXmlNode::GetChildAttr(LPCTSTR childName, LPCTSTR attrName) const
{
    const CLogXmlNode* child = GetChild(childName);
    return child ? child->GetAttr(attrName) : nullptr;
}

LPCTSTR CLogXmlNode::GetChildAttrValue(LPCTSTR childName, LPCTSTR attrName) const
{
    const CLogXmlNode* child = GetChild(childName);
    return child ? child->GetAttrValue(attrName) : nullptr;
}

CLogXmlAttr* CLogXmlNode::GetAttr(LPCTSTR name) const
{
    for (const auto& attr : m_attributes)
        if (attr->m_name == name)
            return attr.get();
    return nullptr;
}

LPCTSTR CLogXmlNode::GetAttrValue(LPCTSTR name) const
{
    const CLogXmlAttr* attr = GetAttr(name);
    return attr ? (LPCTSTR)attr->m_value : nullptr;
}

CLogXmlNode* CLogXmlNode::GetChildAt(int index) const
{
    return index >= 0 && index < (int)m_children.size() ? m_children[(size_t)index].get() : nullptr;
}

CLogXmlAttr* CLogXmlNode::GetAttrAt(int index) const
{
    return index >= 0 && index < (int)m_attributes.size() ? m_attributes[(size_t)index].get() : nullptr;
}

CLogXmlNode* CLogXmlNode::FindDescendant(LPCTSTR name) const
{
    for (const auto& child : m_children) {
        if (child->m_name == name)
            return child.get();
        if (CLogXmlNode* found = child->FindDescendant(name))
            return found;
    }
    return nullptr;
}

std::vector<CLogXmlNode*> CLogXmlNode::GetChildList() const
{
    std::vector<CLogXmlNode*> result;
    result.reserve(m_children.size());
    for (const auto& child : m_children)
        result.push_back(child.get());
    return result;
}

CLogXmlNode* CLogXmlNode::AddChild(LPCTSTR name, LPCTSTR value)
{
    return AppendNew(LogXmlElement, name, value);
}

void CLogXmlNode::CopyContent(const CLogXmlNode& node)
{
    m_name = node.m_name;
    m_value = node.m_value;
    m_type = node.m_type;
    for (const auto& attr : node.m_attributes)
        AddAttr(attr->m_name, attr->m_value);
    for (const auto& child : node.m_children)
        AddChildCopy(*child);
}

CLogXmlNode* CLogXmlNode::AddChildCopy(const CLogXmlNode& node)
{
    auto copy = std::make_unique<CLogXmlNode>();
    copy->m_parent = this;
    copy->m_document = m_document;
    copy->CopyContent(node);
    m_children.push_back(std::move(copy));
    return m_children.back().get();
}

void CLogXmlNode::CopyFrom(const CLogXmlNode& node)
{
    if (&node == this)
        return;
    Clear();
    CopyContent(node);
}

CLogXmlAttr* CLogXmlNode::AddAttr(LPCTSTR name, LPCTSTR value)
{
    auto attr = std::make_unique<CLogXmlAttr>(name, value);
    attr->m_parent = this;
    m_attributes.push_back(std::move(attr));
    return m_attributes.back().get();
}

CLogXmlNode* CLogXmlNode::AdoptChild(CLogXmlNode* node)
{
    if (!node)
        return nullptr;
    node->m_parent = this;
    node->m_document = m_document;
    m_children.emplace_back(node);
    return node;
}

CLogXmlAttr* CLogXmlNode::AdoptAttr(CLogXmlAttr* attr)
{
    if (!attr)
        return nullptr;
    attr->m_parent = this;
    m_attributes.emplace_back(attr);
    return attr;
}

CLogXmlNode* CLogXmlNode::CreateNode(LPCTSTR name, LPCTSTR value)
{
    CLogXmlNode* node = new CLogXmlNode;
    node->m_name = name;
    node->m_value = value;
    return node;
}

CLogXmlAttr* CLogXmlNode::CreateAttr(LPCTSTR name, LPCTSTR value)
{
    return new CLogXmlAttr(name, value);
}

CLogXmlNode* CLogXmlNode::RemoveChild(CLogXmlNode* node)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() == node) {
            it->release();
            m_children.erase(it);
            node->m_parent = nullptr;
            return node;
        }
    }
    return nullptr;
}

CLogXmlAttr* CLogXmlNode::RemoveAttr(CLogXmlAttr* attr)
{
    for (auto it = m_attributes.begin(); it != m_attributes.end(); ++it) {
        if (it->get() == attr) {
            it->release();
            m_attributes.erase(it);
            attr->m_parent = nullptr;
            return attr;
        }
    }
    return nullptr;
}

BOOL CLogXmlNode::DeleteChild(CLogXmlNode* node)
{
    CLogXmlNode* removed = RemoveChild(node);
    delete removed;
    return removed != nullptr;
}

BOOL CLogXmlNode::DeleteAttr(CLogXmlAttr* attr)
{
    CLogXmlAttr* removed = RemoveAttr(attr);
    delete removed;
    return removed != nullptr;
}

CString CLogXmlNode::GetXml(CLogXmlWriteOptions* options) const
{
    CString xml;
    const bool newLines = options && options->newLines;
    if (newLines && m_type != LogXmlDocumentNode && m_type != LogXmlDeclaration) {
        xml += "\r\n";
        AppendIndent(xml, *options, options->indentLevel);
    }
    switch (m_type) {
    case LogXmlDocumentNode:
        for (const auto& child : m_children)
            xml += child->GetXml(options);
        return xml;
    case LogXmlDeclaration:
        xml += "<?";
        xml += m_name;
        if (!m_attributes.empty())
            xml += ' ';
        for (const auto& attr : m_attributes)
            xml += attr->GetXml(options);
        xml += "?>";
        return xml;
    case LogXmlComment:
        xml += "<!--";
        xml += m_value;
        xml += "-->";
        return xml;
    case LogXmlCData:
        xml += "<![CDATA[";
        xml += m_value;
        xml += "]]>";
        return xml;
    default:
        break;
    }

    xml += '<';
    xml += m_name;
    if (!m_attributes.empty())
        xml += ' ';
    for (const auto& attr : m_attributes)
        xml += attr->GetXml(options);
    if (m_children.empty() && m_value.IsEmpty()) {
        xml += "/>";
        return xml;
    }
    xml += '>';
    const bool indented = newLines && !m_children.empty();
    if (indented)
        ++options->indentLevel;
    for (const auto& child : m_children)
        xml += child->GetXml(options);
    if (!m_value.IsEmpty()) {
        if (indented) {
            xml += "\r\n";
            AppendIndent(xml, *options, options->indentLevel);
        }
        xml += Encoded(m_value, options);
    }
    if (indented) {
        xml += "\r\n";
        AppendIndent(xml, *options, options->indentLevel - 1);
    }
    xml += "</";
    xml += m_name;
    xml += '>';
    if (indented)
        --options->indentLevel;
    return xml;
}

CString CLogXmlNode::GetText(const CLogXmlWriteOptions* options) const
{
    CString text;
    switch (m_type) {
    case LogXmlElement:
        for (const auto& child : m_children)
            text += child->GetText(&CLogXmlWriteOptions::Default());
        text += Encoded(m_value, options);
        break;
    case LogXmlCData:
        text = m_value;
        break;
    case LogXmlDocumentNode:
        for (const auto& child : m_children)
            text += child->GetText(options);
        break;
    default:
        break;
    }
    return text;
}
