// Stands in for the version functions of the Windows API: the image of a
// version block, and the reads of it; see WinVer.h.
#include "platform/ui/WinVer.h"

#include <strings.h>

#include <cstring>
#include <mutex>
#include <set>

#include "platform/ui/PeVersion.h"
#include "platform/win32/File.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

namespace {

// Writes the nodes of the image: each a length, a value length, a type (1
// for text), its key in UTF-16 with its terminator, then its value and its
// children, each of them starting on a 4-byte boundary. A node's length
// counts everything but the padding after its end.
class ImageWriter
{
public:
    size_t Begin(const char* key, WORD valueLength, WORD type)
    {
        Align();
        const size_t start = m_out.size();
        Word(0);
        Word(valueLength);
        Word(type);
        for (char16_t unit : QvUtf16(key))
            Word(unit);
        Word(0);
        Align();
        return start;
    }

    void End(size_t start)
    {
        const size_t length = m_out.size() - start;
        if (length > 0xFFFF)
            m_tooLarge = true;
        m_out[start] = BYTE(length);
        m_out[start + 1] = BYTE(length >> 8);
    }

    void Word(WORD value)
    {
        m_out.push_back(BYTE(value));
        m_out.push_back(BYTE(value >> 8));
    }

    void Dword(DWORD value)
    {
        Word(WORD(value));
        Word(WORD(value >> 16));
    }

    void Align()
    {
        while (m_out.size() % 4)
            m_out.push_back(0);
    }

    std::vector<BYTE> Take() { return m_tooLarge ? std::vector<BYTE>() : std::move(m_out); }

private:
    std::vector<BYTE> m_out;
    bool m_tooLarge = false;
};

WORD Read16(const BYTE* at)
{
    return WORD(at[0] | at[1] << 8);
}

size_t AlignUp(size_t offset)
{
    return (offset + 3) & ~size_t(3);
}

// One node of an image, its parts as offsets into the image.
struct Node {
    size_t start = 0;
    size_t end = 0;           // start + length
    WORD valueLength = 0;
    WORD type = 0;
    std::string key;
    size_t value = 0;
    size_t children = 0;      // where the first child may start
};

// Reads the node at start, checked against the bounds of its parent.
bool ReadNode(const BYTE* image, size_t start, size_t limit, Node& node)
{
    if (start + 6 > limit)
        return false;
    node.start = start;
    node.end = start + Read16(image + start);
    node.valueLength = Read16(image + start + 2);
    node.type = Read16(image + start + 4);
    if (node.end > limit || node.end < start + 6)
        return false;
    size_t at = start + 6;
    std::u16string key;
    for (;; at += 2) {
        if (at + 2 > node.end)
            return false;
        const WORD unit = Read16(image + at);
        if (!unit)
            break;
        key += char16_t(unit);
    }
    node.key = QvUtf8(key.data(), int(key.size()));
    node.value = AlignUp(at + 2);
    const size_t valueBytes = node.type == 1 ? size_t(node.valueLength) * 2 : node.valueLength;
    if (node.value + valueBytes > node.end)
        return false;
    node.children = AlignUp(node.value + valueBytes);
    return true;
}

// The node a path of keys names, from the root.
bool FindNode(const BYTE* image, const std::string& path, Node& node)
{
    if (!ReadNode(image, 0, Read16(image), node))
        return false;
    size_t at = 0;
    while (at < path.size()) {
        if (path[at] == '\\') {
            ++at;
            continue;
        }
        const size_t cut = path.find('\\', at);
        const std::string key = path.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
        at = cut == std::string::npos ? path.size() : cut;
        bool found = false;
        for (size_t child = node.children; child < node.end;) {
            Node next;
            if (!ReadNode(image, child, node.end, next))
                return false;
            if (::strcasecmp(next.key.c_str(), key.c_str()) == 0) {
                node = next;
                found = true;
                break;
            }
            child = AlignUp(next.end);
        }
        if (!found)
            return false;
    }
    return true;
}

// The A form's texts in UTF-8, each kept once for the process's life: the
// block may be a resource's own bytes, which nothing may write to, so the
// narrow copies cannot live in it.
const char* NarrowText(const std::string& text)
{
    static std::mutex lock;
    static std::set<std::string>* texts = new std::set<std::string>;
    std::lock_guard<std::mutex> guard(lock);
    return texts->insert(text).first->c_str();
}

// Install media carry Windows files: a file that opens as it is named and
// starts with the DOS mark is read as a PE file.
constexpr DWORD kMaxPeBytes = 256u << 20;

bool ReadPeFile(LPCSTR fileName, std::vector<BYTE>& bytes)
{
    HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BYTE mark[2] = {};
    DWORD got = 0;
    const DWORD size = GetFileSize(file, nullptr);
    bool pe = ReadFile(file, mark, 2, &got, nullptr) && got == 2 && mark[0] == 'M' && mark[1] == 'Z'
              && size != INVALID_FILE_SIZE && size <= kMaxPeBytes;
    if (pe) {
        bytes.resize(size);
        pe = SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && ReadFile(file, bytes.data(), size, &got, nullptr)
             && got == size;
    }
    CloseHandle(file);
    return pe;
}

// The version image of a file: a PE file's version resource, else the
// version block of the file found as a data file.
DWORD VersionImage(LPCSTR fileName, std::vector<BYTE>& image)
{
    std::vector<BYTE> pe;
    if (fileName && *fileName && ReadPeFile(fileName, pe))
        return QvPeVersionBlock(pe, image);
    HMODULE module = fileName && *fileName ? LoadLibraryExA(fileName, nullptr, LOAD_LIBRARY_AS_DATAFILE) : nullptr;
    if (!module)
        return ERROR_FILE_NOT_FOUND;
    std::shared_ptr<const QvResources> resources = QvModuleResources(module);
    FreeLibrary(module);
    if (resources)
        for (const auto& [key, data] : resources->data)
            if (key.first == 16 && !data.bytes.empty()) {
                image = data.bytes;
                return ERROR_SUCCESS;
            }
    return ERROR_RESOURCE_TYPE_NOT_FOUND;
}

// The value of a path: its address and length, wide or narrow.
BOOL QueryValue(LPCVOID block, const std::string& path, bool narrow, LPVOID* buffer, PUINT length)
{
    if (!block || !buffer || !length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* image = (BYTE*)block;
    Node node;
    if (!FindNode(image, path, node)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    if (node.type != 1 || !narrow) {
        *buffer = image + node.value;
        *length = node.valueLength;
        return TRUE;
    }
    std::u16string text;
    for (size_t i = 0; i < node.valueLength; ++i) {
        const WORD unit = Read16(image + node.value + 2 * i);
        if (!unit)
            break;
        text += char16_t(unit);
    }
    const std::string bytes = QvUtf8(text.data(), int(text.size()));
    *buffer = const_cast<char*>(NarrowText(bytes));
    *length = UINT(bytes.size() + 1);
    return TRUE;
}

} // namespace

std::vector<BYTE> QvVersionImage(const QvVersionResource& version)
{
    ImageWriter out;
    const size_t root = out.Begin("VS_VERSION_INFO", sizeof(VS_FIXEDFILEINFO), 0);
    for (DWORD value : {DWORD(VS_FFI_SIGNATURE), DWORD(VS_FFI_STRUCVERSION), version.fileVersion[0],
                        version.fileVersion[1], version.productVersion[0], version.productVersion[1],
                        version.fileFlagsMask, version.fileFlags, version.fileOs, version.fileType,
                        version.fileSubtype, DWORD(0), DWORD(0)})
        out.Dword(value);
    if (!version.tables.empty()) {
        const size_t info = out.Begin("StringFileInfo", 0, 1);
        for (const QvVersionTable& table : version.tables) {
            const size_t tableStart = out.Begin(table.key.c_str(), 0, 1);
            for (const auto& [name, value] : table.strings) {
                const std::u16string text = QvUtf16(value);
                if (text.size() >= 0xFFFF)
                    return {};
                const size_t string = out.Begin(name.c_str(), WORD(text.size() + 1), 1);
                for (char16_t unit : text)
                    out.Word(unit);
                out.Word(0);
                out.End(string);
            }
            out.End(tableStart);
        }
        out.End(info);
    }
    if (!version.translations.empty()) {
        const size_t info = out.Begin("VarFileInfo", 0, 1);
        if (version.translations.size() * 4 > 0xFFFF)
            return {};
        const size_t var = out.Begin("Translation", WORD(version.translations.size() * 4), 0);
        for (DWORD translation : version.translations)
            out.Dword(translation);
        out.End(var);
        out.End(info);
    }
    out.End(root);
    return out.Take();
}

extern "C" DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle)
{
    if (handle)
        *handle = 0;
    std::vector<BYTE> image;
    if (DWORD error = VersionImage(fileName, image)) {
        SetLastError(error);
        return 0;
    }
    return DWORD(image.size());
}

extern "C" DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle)
{
    return GetFileVersionInfoSizeA(QvUtf8(fileName).c_str(), handle);
}

extern "C" BOOL WINAPI GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD size, LPVOID data)
{
    std::vector<BYTE> image;
    if (DWORD error = VersionImage(fileName, image)) {
        SetLastError(error);
        return FALSE;
    }
    if (!data || size < image.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, image.data(), image.size());
    return TRUE;
}

extern "C" BOOL WINAPI GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD size, LPVOID data)
{
    return GetFileVersionInfoA(QvUtf8(fileName).c_str(), handle, size, data);
}

extern "C" BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length)
{
    return QueryValue(block, subBlock ? subBlock : "", true, buffer, length);
}

extern "C" BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length)
{
    return QueryValue(block, QvUtf8(subBlock), false, buffer, length);
}
