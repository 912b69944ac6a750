/*
 * Binds to a loaded module by looking up its exports by name once, in the constructor, and keeps
 * the function pointers beside one object pointer that the calls hand back to the module. A path
 * is resolved afresh from the root on each call, so no node is held between calls. Values go into
 * a node through SetValue and come out through GetValue, while a request carries just a code, an
 * action and the node. A test therefore writes the value before it issues a set, and reads it
 * after a get.
 */
#include "CommonUiDriver.h"

#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

namespace {

template <typename Function> Function Export(HMODULE module, const char* name)
{
    // The step through void* turns the generic procedure pointer into the wanted type without a
    // compiler warning about mismatched function types.
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The text of a value as a person and a test read it.
std::string ValueText(const TaggedValue& value)
{
    switch (value.type) {
    case TAGGED_ULONG:
        return std::to_string(value.ulongValue);
    case TAGGED_LONG:
        return std::to_string(value.longValue);
    case TAGGED_SHORT:
        return std::to_string(value.shortValue);
    case TAGGED_STRING:
        return QvUtf8(value.string);
    case TAGGED_BYTES: {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        const BYTE* data = static_cast<const BYTE*>(value.bytes.data);
        // High half first, so the byte 0x3A gives "3a"; a size of 0 gives an empty text and data
        // is not read.
        for (DWORD i = 0; i < value.bytes.size; ++i) {
            hex += digits[data[i] >> 4];
            hex += digits[data[i] & 15];
        }
        return hex;
    }
    case TAGGED_NODE: {
        // A node's path: its names from the root's child down to its own.
        std::vector<std::string> names;
        SettingsNode* node = value.node;
        SettingsNode* root = node ? node->Root() : nullptr;
        // The climb stops before the root, whose own name is not part of a path. The root itself,
        // like a null node, leaves the list empty and reads as a single backslash.
        for (SettingsNode* step = node; step && step != root; step = step->Find(u".."))
            names.push_back(QvUtf8(step->Name()));
        std::string path;
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            path.append("\\").append(*name);
        return path.empty() ? "\\" : path;
    }
    }
    return "(type " + std::to_string(value.type) + ")";
}

} // namespace

// GetModuleHandleA neither loads the module nor holds a reference to it, so the module must stay
// loaded while this driver is used. If it is not loaded, the exports stay null and the calls
// return their fallbacks.
CCommonUiDriver::CCommonUiDriver() : CCommonUiDriver(GetModuleHandleA("KQDRVCU.DLL")) {}

CCommonUiDriver::CCommonUiDriver(HMODULE module, CommonUiObject* object)
    : m_root(Export<PFN_QvCommonUiRoot>(module, "QvCommonUiRoot")),
      m_request(Export<PFN_QvCommonUiRequest>(module, "QvCommonUiRequest")),
      m_openRequests(Export<PFN_QvCommonUiOpenRequests>(module, "QvCommonUiOpenRequests")),
      m_takeJournal(Export<PFN_QvCommonUiTakeJournal>(module, "QvCommonUiTakeJournal")),
      m_object(object)
{
    auto newest = Export<PFN_QvCommonUiObject>(module, "QvCommonUiObject");
    // Chosen once: an object made later is not picked up, and a new driver is needed to reach it.
    if (!m_object && newest)
        m_object = newest();
}

SettingsNode* CCommonUiDriver::Root() const
{
    return m_root && m_object ? m_root(m_object) : nullptr;
}

SettingsNode* CCommonUiDriver::Node(const std::string& path) const
{
    SettingsNode* root = Root();
    if (!root)
        return nullptr;
    const std::u16string wide = QvUtf16(path);
    return root->Find(wide.c_str());
}

LONG CCommonUiDriver::Request(LONG code, DWORD action, const std::string& path)
{
    return Request(code, action, Node(path));
}

LONG CCommonUiDriver::Request(LONG code, DWORD action, SettingsNode* node)
{
    BOOL issued = FALSE;
    // The 1 given for a missing export or node can also be a handler's own result; m_issued tells
    // them apart, and each request overwrites it.
    const LONG result = m_request && node ? m_request(m_object, code, action, node, &issued) : 1;
    m_issued = issued != FALSE;
    return result;
}

DWORD CCommonUiDriver::OpenRequests() const
{
    return m_openRequests ? m_openRequests(m_object) : 0;
}

bool CCommonUiDriver::Set(const std::string& path, const TaggedValue& value)
{
    SettingsNode* node = Node(path);
    return node && node->SetValue(&value) == 0;
}

bool CCommonUiDriver::SetText(const std::string& path, const std::string& text)
{
    const std::u16string wide = QvUtf16(text);
    TaggedValue value{};
    value.type = TAGGED_STRING;
    // The value only points into wide, which must therefore live until Set returns.
    value.string = wide.c_str();
    return Set(path, value);
}

bool CCommonUiDriver::Choose(const std::string& path, const std::string& choicePath)
{
    SettingsNode* choice = Node(choicePath);
    // Checked before the write, so a missing choice leaves the target node as it was.
    if (!choice)
        return false;
    TaggedValue value{};
    value.type = TAGGED_NODE;
    value.node = choice;
    return Set(path, value);
}

std::string CCommonUiDriver::Text(const std::string& path) const
{
    SettingsNode* node = Node(path);
    if (!node)
        return "(no node)";
    TaggedValue value{};
    return node->GetValue(&value) ? ValueText(value) : "(none)";
}

bool CCommonUiDriver::Value(const std::string& path, TaggedValue* value) const
{
    SettingsNode* node = Node(path);
    return node && node->GetValue(value);
}

std::vector<std::string> CCommonUiDriver::TakeJournal() const
{
    std::vector<std::string> lines;
    if (m_takeJournal)
        m_takeJournal(m_object, &lines);
    return lines;
}

TaggedValue CCommonUiDriver::ULong(DWORD number)
{
    TaggedValue value{};
    value.type = TAGGED_ULONG;
    value.ulongValue = number;
    return value;
}

TaggedValue CCommonUiDriver::Long(LONG number)
{
    TaggedValue value{};
    value.type = TAGGED_LONG;
    value.longValue = number;
    return value;
}

TaggedValue CCommonUiDriver::Short(SHORT number)
{
    TaggedValue value{};
    value.type = TAGGED_SHORT;
    value.shortValue = number;
    return value;
}

TaggedValue CCommonUiDriver::Bool(BYTE flag)
{
    TaggedValue value{};
    value.type = TAGGED_ULONG;
    // A flag has no tag of its own here: it travels as an unsigned long, and ValueText shows 1 as
    // "1".
    value.ulongValue = flag;
    return value;
}
