/*
 * Turns a text of one-node lines into nodes, values and flags of a settings tree in two passes.
 * Parse splits the text and hands each line to ParseLine, which cuts it into fields, walks or
 * builds the path from the root, and has ReadValue convert the typed texts. References to other
 * nodes are queued in m_pending and resolved after the last line, so a line may point at a node
 * described further down. Parsing stops at the first fault, which Fail records with the current
 * m_line; nodes made up to then stay in the tree.
 */
#include "TreeDescription.h"

#include <fstream>
#include <sstream>

#include "platform/win32/Utf16.h"

namespace {

// The fields of a line; FALSE for a quote left open.
bool Fields(const std::string& line, std::vector<std::string>& fields)
{
    // Quotes only switch blank-splitting off and on and are dropped, so they may open mid-field:
    // @t=string:"a b" is the one field @t=string:a b. inField, not the text's length, decides
    // whether a field exists, which is what lets "" yield an empty one.
    std::string field;
    bool quoted = false;
    bool inField = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inField = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inField)
                fields.push_back(field);
            field.clear();
            inField = false;
        } else {
            field += c;
            inField = true;
        }
    }
    if (inField)
        fields.push_back(field);
    return !quoted;
}

// Base 0 lets the prefix choose the radix: 0x10 is 16 and 010 is 8. Requiring every character to
// be used refuses trailing text such as 12a, and the catch covers texts with no number or one too
// big for stoll. value may already be overwritten when this returns false.
bool Integer(const std::string& text, LONGLONG low, LONGLONG high, LONGLONG& value)
{
    if (text.empty())
        return false;
    try {
        size_t used = 0;
        value = std::stoll(text, &used, 0);
        return used == text.size() && value >= low && value <= high;
    } catch (const std::exception&) {
        return false;
    }
}

bool Hex(const std::string& text, std::vector<BYTE>& bytes)
{
    // Two digits make a byte, so an odd count is refused, while an empty text passes as zero
    // bytes.
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        LONGLONG byte = 0;
        if (!Integer("0x" + text.substr(i, 2), 0, 255, byte))
            return false;
        bytes.push_back(BYTE(byte));
    }
    return true;
}

std::vector<std::u16string> Steps(const std::u16string& path)
{
    std::vector<std::u16string> steps;
    // Starts past the leading backslash. The <= keeps a trailing one visible as an empty step:
    // "\A\" gives "A" and "", which ParseLine then refuses.
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string::npos)
            end = path.size();
        steps.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return steps;
}

} // namespace

BOOL CTreeDescription::Load(const std::string& hostPath, CSettingsTree& tree)
{
    std::ifstream file(hostPath, std::ios::binary);
    if (!file) {
        m_lastError = "cannot read " + hostPath;
        return FALSE;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), tree);
}

BOOL CTreeDescription::Parse(const std::string& text, CSettingsTree& tree)
{
    // Both hold node pointers of the previous parse, so they are emptied first; the check for
    // nodes described twice thus covers one text only.
    m_pending.clear();
    m_described.clear();
    m_line = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        ++m_line;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (!ParseLine(line, tree))
            return FALSE;
    }
    // Every line has been read, so the targets can exist now. m_line goes back to the line that
    // made the reference, so that a fault here names that line and not the last one.
    for (const TPendingNode& pending : m_pending) {
        m_line = pending.line;
        CTreeNode* target = pending.node->Resolve(pending.path);
        if (!target)
            return Fail("no node " + QvUtf8(pending.path.c_str()) +
                        (pending.choices ? " for the choices of " : " for the value of ") +
                        QvUtf8(pending.node->Path().c_str()));
        if (pending.choices) {
            if (!pending.node->ShowChoicesOf(target))
                return Fail("the node " + QvUtf8(pending.node->Path().c_str()) + " cannot show its own choices");
            continue;
        }
        TaggedValue value{};
        value.type = TAGGED_NODE;
        value.node = target;
        pending.node->Assign(value);
    }
    return TRUE;
}

BOOL CTreeDescription::ParseLine(const std::string& line, CSettingsTree& tree)
{
    std::vector<std::string> fields;
    if (!Fields(line, fields))
        return Fail("a quote is left open");
    if (fields.size() < 2)
        return Fail("a line needs a path and a type");
    const std::u16string path = QvUtf16(fields[0]);
    if (path.size() < 2 || path[0] != u'\\')
        return Fail("the path " + fields[0] + " does not start at the root");
    // Compares child names directly instead of calling Step, which would also accept an attribute
    // of that name as a step of the path.
    CTreeNode* node = tree.RootNode();
    for (const std::u16string& step : Steps(path)) {
        if (step.empty() || step == u"." || step == u".." || step[0] == u'@')
            return Fail("the path " + fields[0] + " has a step that names no node");
        CTreeNode* next = nullptr;
        for (CTreeNode* child : node->ChildNodes())
            if (child->NameText() == step)
                next = child;
        if (!next) {
            next = tree.MakeNode(step, false);
            node->AppendChild(next);
        }
        node = next;
    }
    // Only the node at the end of the path is entered, so one created on the way to a deeper node
    // can still get its own line later.
    if (!m_described.insert(node).second)
        return Fail("the node " + fields[0] + " is described twice");
    // Flags start at field 2 after the type "-", which takes no value field, and at field 3 after
    // any other type.
    size_t index = 2;
    const bool hasValue = fields[1] != "-";
    if (hasValue && fields.size() < 3)
        return Fail("the node " + fields[0] + " has a type but no value");
    if (!ReadValue(*node, fields[1], hasValue ? fields[2] : std::string(), hasValue))
        return FALSE;
    if (hasValue)
        index = 3;
    for (; index < fields.size(); ++index) {
        const std::string& field = fields[index];
        const size_t equals = field.find('=');
        const std::string key = field.substr(0, equals);
        const std::string rest = equals == std::string::npos ? std::string() : field.substr(equals + 1);
        if (field[0] == '@') {
            // The first "=" and the first ":" separate, so the value may contain more of both:
            // @t=string:a:b has type string and text a:b.
            const size_t colon = rest.find(':');
            const std::u16string name = QvUtf16(key.substr(1));
            if (name.empty() || equals == std::string::npos || colon == std::string::npos)
                return Fail("the attribute " + field + " is not <name>=<type>:<value>");
            if (node->Step(name))
                return Fail("the attribute " + field + " names a node that is there already");
            if (!ReadValue(*node->Attribute(name), rest.substr(0, colon), rest.substr(colon + 1), true))
                return FALSE;
        } else if (field == "protected") {
            node->SetProtected(true);
        } else if (key == "protected" && !rest.empty()) {
            // Looked up at once, so the attribute must stand before this flag on the line.
            CTreeNode* attribute = node->Step(QvUtf16(rest));
            if (!attribute || !attribute->IsAttribute())
                return Fail("protected=" + rest + " names no attribute of " + fields[0]);
            attribute->SetProtected(true);
        } else if (key == "choices" && !rest.empty()) {
            m_pending.push_back({node, QvUtf16(rest), m_line, true});
        } else if (key == "get" || key == "fill") {
            // The upper bound keeps the code within a LONG. A node holds one request, so a later
            // get or fill on the line replaces an earlier one.
            LONGLONG code = 0;
            if (!Integer(rest, 0, 0x7FFFFFFF, code))
                return Fail("the request " + field + " has no code");
            node->BindRequest(LONG(code), key == "get" ? UIREQUEST_GET : UIREQUEST_FILL);
        } else {
            return Fail("the field " + field + " is neither an attribute nor a flag");
        }
    }
    return TRUE;
}

BOOL CTreeDescription::ReadValue(CTreeNode& node, const std::string& type, const std::string& text, bool hasText)
{
    TaggedValue value{};
    LONGLONG number = 0;
    // Declared out here because value only points into these buffers; they must live until Assign
    // has made the tree's own copies.
    std::u16string wide;
    std::vector<BYTE> bytes;
    const std::string what = QvUtf8(node.Path().c_str());
    // Each branch tests type and text together, so a known type with a bad text falls through to
    // the final fault just as an unknown type does: ulong with 4294967296 is one above the range
    // and ends there.
    if (type == "-") {
        return hasText ? Fail("the value of " + what + " has no type") : TRUE;
    } else if (type == "ulong" && Integer(text, 0, 0xFFFFFFFFLL, number)) {
        value.type = TAGGED_ULONG;
        value.ulongValue = DWORD(number);
    } else if (type == "long" && Integer(text, -0x80000000LL, 0x7FFFFFFF, number)) {
        value.type = TAGGED_LONG;
        value.longValue = LONG(number);
    } else if (type == "short" && Integer(text, -32768, 32767, number)) {
        value.type = TAGGED_SHORT;
        value.shortValue = SHORT(number);
    } else if (type == "bool" && (text == "0" || text == "1")) {
        value.type = TAGGED_ULONG;
        value.ulongValue = text == "1" ? 1 : 0;
    } else if (type == "string") {
        wide = QvUtf16(text);
        value.type = TAGGED_STRING;
        value.string = wide.c_str();
    } else if (type == "bytes" && Hex(text, bytes)) {
        value.type = TAGGED_BYTES;
        value.bytes.data = bytes.data();
        value.bytes.size = DWORD(bytes.size());
    } else if (type == "node" && !text.empty()) {
        // Returns without Assign, so the node has no value until Parse resolves the path.
        m_pending.push_back({&node, QvUtf16(text), m_line, false});
        return TRUE;
    } else {
        return Fail("the value " + text + " of " + what + " is no " + type);
    }
    node.Assign(value);
    return TRUE;
}

// Always returns FALSE, so a caller can record the fault and leave in one statement.
BOOL CTreeDescription::Fail(const std::string& fault)
{
    m_lastError = "line " + std::to_string(m_line) + ": " + fault;
    return FALSE;
}
