#include "foundation/JSon.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Base64.h"
#include "foundation/SecurityDescriptor.h"
#include "platform/win32/File.h"
#include "platform/win32/SystemVersion.h"

DWORD CJSon::ObjectAllocated = 0;
LONG CJSon::ObjectCount = 0;

namespace {

const char kBinaryPrefix[] = "{BINARY}";
const size_t kBinaryPrefixLength = sizeof(kBinaryPrefix) - 1;

// cJSON's type bits as the wrapper's type numbers.
int TypeOf(const cJSON* node)
{
    switch (node->type & 0xFF) {
    case cJSON_False: return CJSon::JSonFalse;
    case cJSON_True: return CJSon::JSonTrue;
    case cJSON_NULL: return CJSon::JSonNull;
    case cJSON_Number: return CJSon::JSonNumber;
    case cJSON_String: return CJSon::JSonString;
    case cJSON_Array: return CJSon::JSonArray;
    case cJSON_Object: return CJSon::JSonObject;
    default: return -1;
    }
}

// Character by character after the C run-time's lower-case mapping.
bool SameNameNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b))
            return false;
        if (!*a)
            return true;
    }
}

bool Contains(const cJSON* tree, const cJSON* node)
{
    for (const cJSON* child = tree->child; child; child = child->next)
        if (child == node || Contains(child, node))
            return true;
    return false;
}

cJSON* Parsed(LPCTSTR text)
{
    if (!text)
        return nullptr;
    const unsigned char* start = (const unsigned char*)text;
    while (*start >= 1 && *start <= 32)
        ++start;
    // Text after the first complete value is not looked at.
    return cJSON_ParseWithOpts((const char*)start, nullptr, false);
}

cJSON* StringArray(const CStringArray& strings)
{
    cJSON* array = cJSON_CreateArray();
    for (INT_PTR i = 0; array && i < strings.GetSize(); ++i)
        cJSON_AddItemToArray(array, cJSON_CreateString(strings[i]));
    return array;
}

cJSON* BinaryString(const BYTE* data, int length)
{
    const size_t encoded = length > 0 ? 4 * (((size_t)length + 2) / 3) : 0;
    std::vector<char> text(kBinaryPrefixLength + encoded + 1);
    std::memcpy(text.data(), kBinaryPrefix, kBinaryPrefixLength);
    Base64Encode(data, length, text.data() + kBinaryPrefixLength);
    return cJSON_CreateString(text.data());
}

// Closes a file handle when it goes.
class FileHandle
{
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle()
    {
        if (IsOpen())
            CloseHandle(m_handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

} // namespace

CJSon::CJSon()
{
    Own(cJSON_CreateObject());
}

CJSon::CJSon(LPCTSTR text)
{
    Own(Parsed(text));
}

CJSon::CJSon(const CJSon& other, LPCTSTR name)
{
    const cJSON* member = other.Member(name);
    Own(member ? cJSON_Duplicate(member, true) : nullptr);
}

CJSon::CJSon(const CJSon& other)
{
    Own(other.m_node ? cJSON_Duplicate(other.m_node, true) : nullptr);
}

CJSon::~CJSon()
{
    Release();
}

void CJSon::Release()
{
    if (!m_node)
        return;
    --ObjectCount;
    if (m_owns)
        cJSON_Delete(m_node);
    m_node = nullptr;
    m_owns = true;
}

void CJSon::Own(cJSON* node)
{
    if (!node)
        return;
    m_node = node;
    m_owns = true;
    ++ObjectAllocated;
    ++ObjectCount;
}

void CJSon::View(cJSON* node)
{
    if (!node)
        return;
    m_node = node;
    m_owns = false;
    ++ObjectCount;
}

BOOL CJSon::HoldsInOwnTree(const cJSON* node) const
{
    return m_owns && m_node && node && (node == m_node || Contains(m_node, node));
}

cJSON* CJSon::Member(LPCTSTR name) const
{
    if (!m_node)
        return nullptr;
    for (cJSON* child = m_node->child; child; child = child->next) {
        // A child without a name is found only by a null name.
        if (!child->string ? !name : name && SameNameNoCase(child->string, name))
            return child;
    }
    return nullptr;
}

cJSON* CJSon::Item(int index) const
{
    return m_node ? cJSON_GetArrayItem(m_node, index < 0 ? 0 : index) : nullptr;
}

void CJSon::Parse(LPCTSTR text)
{
    // Parsed first: the text may live in the tree let go of.
    cJSON* node = Parsed(text);
    Release();
    Own(node);
}

BOOL CJSon::LoadFile(LPCTSTR path)
{
    Release();
    FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.IsOpen())
        return FALSE;
    std::string text;
    char chunk[16384];
    DWORD read = 0;
    while (ReadFile(file.Get(), chunk, sizeof(chunk), &read, NULL) && read > 0)
        text.append(chunk, read);
    Own(Parsed(text.c_str()));
    return TRUE;
}

cJSON* CJSon::SetObject()
{
    Release();
    Own(cJSON_CreateObject());
    return m_node;
}

cJSON* CJSon::SetArray()
{
    Release();
    Own(cJSON_CreateArray());
    return m_node;
}

void CJSon::SetStringArray(const CStringArray& strings)
{
    cJSON* array = StringArray(strings);
    Release();
    Own(array);
}

CJSon& CJSon::operator=(const CJSon& other)
{
    Copy(other.m_node);
    return *this;
}

cJSON* CJSon::Copy(const CJSon& other)
{
    return Copy(other.m_node);
}

cJSON* CJSon::Copy(const cJSON* node)
{
    if (node && node == m_node)
        return m_node;
    // Copied first: the node may lie in the tree let go of.
    cJSON* copy = node ? cJSON_Duplicate(node, true) : nullptr;
    Release();
    Own(copy);
    return m_node;
}

void CJSon::CopyMember(const CJSon& other, LPCTSTR name)
{
    const cJSON* member = other.Member(name);
    cJSON* copy = member ? cJSON_Duplicate(member, true) : nullptr;
    Release();
    Own(copy);
}

void CJSon::CopyArrayItem(const CJSon& other, int index)
{
    const cJSON* item = other.Item(index);
    cJSON* copy = item ? cJSON_Duplicate(item, true) : nullptr;
    Release();
    Own(copy);
}

void CJSon::Attach(const CJSon& other)
{
    Attach(other.m_node);
}

void CJSon::Attach(cJSON* node)
{
    if (node == m_node || HoldsInOwnTree(node))
        return;
    Release();
    View(node);
}

void CJSon::AttachMember(const CJSon& other, LPCTSTR name)
{
    cJSON* member = other.Member(name);
    if (member && HoldsInOwnTree(member))
        return;
    Release();
    View(member);
}

void CJSon::AttachArrayItem(const CJSon& other, int index)
{
    cJSON* item = other.Item(index);
    if (item && HoldsInOwnTree(item))
        return;
    Release();
    View(item);
}

void CJSon::Detach()
{
    m_node = nullptr;
    m_owns = true;
}

void CJSon::Add(LPCTSTR name, cJSON* item)
{
    if (!item)
        return;
    if (!m_node) {
        cJSON_Delete(item);
        return;
    }
    const bool added = name ? cJSON_AddItemToObject(m_node, name, item) : cJSON_AddItemToArray(m_node, item);
    if (!added)
        cJSON_Delete(item);
}

void CJSon::AddString(LPCTSTR name, LPCTSTR text) { Add(name, cJSON_CreateString(text ? text : "")); }
void CJSon::AddString(LPCTSTR text) { Add(NULL, cJSON_CreateString(text ? text : "")); }
void CJSon::AddInt(LPCTSTR name, int value) { Add(name, cJSON_CreateNumber(value)); }
void CJSon::AddInt(int value) { Add(NULL, cJSON_CreateNumber(value)); }
void CJSon::AddNumber(LPCTSTR name, double value) { Add(name, cJSON_CreateNumber(value)); }
void CJSon::AddNumber(double value) { Add(NULL, cJSON_CreateNumber(value)); }
void CJSon::AddBool(LPCTSTR name, BOOL value) { Add(name, cJSON_CreateBool(value != FALSE)); }
void CJSon::AddBool(LPCTSTR name, bool value) { Add(name, cJSON_CreateBool(value)); }
void CJSon::AddBool(BOOL value) { Add(NULL, cJSON_CreateBool(value != FALSE)); }
void CJSon::AddBool(bool value) { Add(NULL, cJSON_CreateBool(value)); }
void CJSon::AddTrue(LPCTSTR name) { Add(name, cJSON_CreateTrue()); }
void CJSon::AddTrue() { Add(NULL, cJSON_CreateTrue()); }
void CJSon::AddFalse(LPCTSTR name) { Add(name, cJSON_CreateFalse()); }
void CJSon::AddFalse() { Add(NULL, cJSON_CreateFalse()); }
void CJSon::AddNull(LPCTSTR name) { Add(name, cJSON_CreateNull()); }

void CJSon::AddObject(LPCTSTR name, const CJSon& other)
{
    // Copied before it is added, so a wrapper can add a copy of itself.
    if (other.m_node)
        Add(name, cJSON_Duplicate(other.m_node, true));
}

void CJSon::AddObject(const CJSon& other)
{
    AddObject(NULL, other);
}

void CJSon::AddStringArray(LPCTSTR name, const CStringArray& strings)
{
    if (m_node)
        Add(name, StringArray(strings));
}

void CJSon::AddBinary(LPCTSTR name, const BYTE* data, int length)
{
    if (m_node)
        Add(name, BinaryString(data, length));
}

void CJSon::Replace(LPCTSTR name, cJSON* item)
{
    if (!item)
        return;
    cJSON* old = Member(name);
    char* newName = nullptr;
    if (old && name) {
        const size_t size = std::strlen(name) + 1;
        newName = (char*)cJSON_malloc(size);
        if (newName)
            std::memcpy(newName, name, size);
    }
    if (!old || (name && !newName)) {
        cJSON_Delete(item);
        return;
    }
    // A copy of a named member brings its own key along; the name as passed
    // takes its place.
    if (item->string && !(item->type & cJSON_StringIsConst))
        cJSON_free(item->string);
    item->type &= ~cJSON_StringIsConst;
    item->string = newName;
    cJSON_ReplaceItemViaPointer(m_node, old, item);
}

void CJSon::ReplaceString(LPCTSTR name, LPCTSTR text) { Replace(name, cJSON_CreateString(text ? text : "")); }
void CJSon::ReplaceInt(LPCTSTR name, int value) { Replace(name, cJSON_CreateNumber(value)); }
void CJSon::ReplaceNumber(LPCTSTR name, double value) { Replace(name, cJSON_CreateNumber(value)); }
void CJSon::ReplaceBool(LPCTSTR name, BOOL value) { Replace(name, cJSON_CreateBool(value != FALSE)); }
void CJSon::ReplaceBool(LPCTSTR name, bool value) { Replace(name, cJSON_CreateBool(value)); }
void CJSon::ReplaceTrue(LPCTSTR name) { Replace(name, cJSON_CreateTrue()); }
void CJSon::ReplaceFalse(LPCTSTR name) { Replace(name, cJSON_CreateFalse()); }

void CJSon::ReplaceObject(LPCTSTR name, const CJSon& other)
{
    // Copied before the old member goes, which the other may view.
    if (other.m_node)
        Replace(name, cJSON_Duplicate(other.m_node, true));
}

void CJSon::ReplaceBinary(LPCTSTR name, const BYTE* data, int length)
{
    Replace(name, BinaryString(data, length));
}

CString CJSon::GetString(LPCTSTR name) const
{
    const cJSON* member = Member(name);
    return member && cJSON_IsString(member) ? CString(member->valuestring) : CString();
}

int CJSon::GetInt(LPCTSTR name) const
{
    const cJSON* member = Member(name);
    return member && cJSON_IsNumber(member) ? member->valueint : 0;
}

double CJSon::GetDouble(LPCTSTR name) const
{
    const cJSON* member = Member(name);
    return member && cJSON_IsNumber(member) ? member->valuedouble : 0.0;
}

BOOL CJSon::GetBool(LPCTSTR name) const
{
    return cJSON_IsTrue(Member(name)) ? TRUE : FALSE;
}

int CJSon::GetBinary(LPCTSTR name, BYTE* buffer, int size) const
{
    const CString text = GetString(name);
    if (std::strncmp(text, kBinaryPrefix, kBinaryPrefixLength) != 0)
        return 0;
    std::vector<char> encoded(text.GetString() + kBinaryPrefixLength, text.GetString() + text.GetLength() + 1);
    std::vector<BYTE> decoded(encoded.size() + 1);
    int rest = 0;
    const int length = Base64Decode(encoded.data(), decoded.data(), rest);
    // A tail that is not a whole group means the text was damaged.
    if (rest != 0 || length > size || length <= 0)
        return 0;
    std::memcpy(buffer, decoded.data(), (size_t)length);
    return length;
}

int CJSon::GetStringArray(LPCTSTR name, CStringArray& strings) const
{
    strings.RemoveAll();
    const cJSON* member = Member(name);
    if (!member)
        return 0;
    int count = 0;
    for (const cJSON* item = member->child; item; item = item->next, ++count)
        strings.Add(cJSON_IsString(item) ? CString(item->valuestring) : CString());
    return count;
}

int CJSon::GetType(LPCTSTR name) const
{
    const cJSON* member = Member(name);
    return member ? TypeOf(member) : JSonNull;
}

LPCTSTR CJSon::GetTypeName(LPCTSTR name) const
{
    return TypeName(GetType(name));
}

BOOL CJSon::IsArray(LPCTSTR name) const { return cJSON_IsArray(Member(name)) ? TRUE : FALSE; }
BOOL CJSon::IsBool(LPCTSTR name) const { return cJSON_IsBool(Member(name)) ? TRUE : FALSE; }
BOOL CJSon::IsNumber(LPCTSTR name) const { return cJSON_IsNumber(Member(name)) ? TRUE : FALSE; }
BOOL CJSon::IsNull(LPCTSTR name) const { return cJSON_IsNull(Member(name)) ? TRUE : FALSE; }
BOOL CJSon::IsObject(LPCTSTR name) const { return cJSON_IsObject(Member(name)) ? TRUE : FALSE; }
BOOL CJSon::IsString(LPCTSTR name) const { return cJSON_IsString(Member(name)) ? TRUE : FALSE; }
BOOL CJSon::IsTrue(LPCTSTR name) const { return cJSON_IsTrue(Member(name)) ? TRUE : FALSE; }
BOOL CJSon::IsFalse(LPCTSTR name) const { return cJSON_IsFalse(Member(name)) ? TRUE : FALSE; }

int CJSon::GetCount() const
{
    return m_node ? cJSON_GetArraySize(m_node) : 0;
}

CString CJSon::GetString(int index) const
{
    const cJSON* item = Item(index);
    return item && cJSON_IsString(item) ? CString(item->valuestring) : CString();
}

int CJSon::GetInt(int index) const
{
    const cJSON* item = Item(index);
    return item && cJSON_IsNumber(item) ? item->valueint : 0;
}

double CJSon::GetDouble(int index) const
{
    const cJSON* item = Item(index);
    return item && cJSON_IsNumber(item) ? item->valuedouble : 0.0;
}

int CJSon::GetType(int index) const
{
    const cJSON* item = Item(index);
    return item ? TypeOf(item) : JSonFalse;
}

LPCTSTR CJSon::GetTypeName(int index) const
{
    const cJSON* item = Item(index);
    return item ? TypeName(TypeOf(item)) : "";
}

int CJSon::GetStringArray(CStringArray& strings) const
{
    strings.RemoveAll();
    if (!m_node)
        return 0;
    int count = 0;
    for (const cJSON* item = m_node->child; item; item = item->next, ++count)
        strings.Add(cJSON_IsString(item) ? CString(item->valuestring) : CString());
    return count;
}

int CJSon::GetType() const
{
    return m_node ? TypeOf(m_node) : JSonNull;
}

LPCTSTR CJSon::GetTypeName() const
{
    return TypeName(GetType());
}

BOOL CJSon::IsArray() const { return cJSON_IsArray(m_node) ? TRUE : FALSE; }
BOOL CJSon::IsBool() const { return cJSON_IsBool(m_node) ? TRUE : FALSE; }
BOOL CJSon::IsNumber() const { return cJSON_IsNumber(m_node) ? TRUE : FALSE; }
BOOL CJSon::IsNull() const { return cJSON_IsNull(m_node) ? TRUE : FALSE; }
BOOL CJSon::IsObject() const { return cJSON_IsObject(m_node) ? TRUE : FALSE; }
BOOL CJSon::IsString() const { return cJSON_IsString(m_node) ? TRUE : FALSE; }

BOOL CJSon::SaveFile(LPCTSTR path) const
{
    if (!m_node)
        return FALSE;
    // A settings export holds the server's configuration, enciphered
    // passwords included: a new file is the account's own to read.
    CSecurityDescriptor descriptor;
    char user[256];
    DWORD userLength = sizeof(user);
    if (!GetUserName(user, &userLength) || !descriptor.AddAccessAllowedAceForAccount(user, GENERIC_ALL))
        return FALSE;
    SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), descriptor.GetDescriptor(), FALSE};
    char* text = cJSON_Print(m_node);
    if (!text)
        return FALSE;
    BOOL saved = FALSE;
    {
        FileHandle file(CreateFileA(path, GENERIC_WRITE, 0, &security, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
        if (file.IsOpen()) {
            const DWORD length = (DWORD)std::strlen(text);
            DWORD written = 0;
            // A short write would leave a file that does not parse.
            saved = WriteFile(file.Get(), text, length, &written, NULL) && written == length;
        }
    }
    cJSON_free(text);
    return saved;
}

LPCTSTR CJSon::TypeName(int type)
{
    static const char* const kNames[] = {"JSonFalse",  "JSonTrue",  "JSonNull",  "JSonNumber",
                                         "JSonString", "JSonArray", "JSonObject"};
    return type >= JSonFalse && type <= JSonObject ? kNames[type] : "[JSonUnknown]";
}

void CJSon::DumpCounters(LPCTSTR title)
{
    std::printf("--%s--\n", title ? title : "");
    std::printf("  ObjectAllocated: %u\n", (unsigned)ObjectAllocated);
    std::printf("  ObjectCount    : %d\n", (int)ObjectCount);
}
