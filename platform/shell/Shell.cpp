/*
 * Provides shell item lists, which hold either a path or the mark of a virtual folder, and a shell
 * link object that reads and writes link files. SHGetSpecialFolderLocation, ILCreateFromPathA and
 * ParseDisplayName build lists through MakeItemList, and SHGetPathFromIDListA turns them back into
 * paths. The link object keeps its state in a LinkData: Save passes it through EncodeLink and a
 * Writer, Load fills it through DecodeLink and a Reader. The allocator and the desktop folder are
 * process-wide statics with constant reference counts, while a link counts its references and
 * deletes itself.
 */
#include "platform/shell/Shell.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "platform/win32/CodePage.h"
#include "platform/win32/Environment.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"

// Com.cpp repeats this declaration, so a change of signature has to be made in both places.
HRESULT QvCreateShellLink(REFIID iid, void** object);

extern "C" const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_IShellFolder = {0x000214E6, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// ---- text helpers -------------------------------------------------------

std::u16string ToUtf16(const std::string& text)
{
    // A length of 0 is an error to MultiByteToWideChar, so empty text is answered here.
    if (text.empty())
        return std::u16string();
    // The first call measures, the second converts. As the length is passed explicitly, no
    // terminating zero is counted or written.
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), NULL, 0);
    std::u16string out((size_t)length, u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), out.data(), length);
    return out;
}

// The bytes produced are in the CP_ACP code page, the same one ToUtf16 reads, so texts pass both
// ways through one code page.
std::string ToUtf8(const char16_t* text, size_t count)
{
    if (count == 0)
        return std::string();
    int length = WideCharToMultiByte(CP_ACP, 0, text, (int)count, NULL, 0, NULL, NULL);
    std::string out((size_t)length, '\0');
    WideCharToMultiByte(CP_ACP, 0, text, (int)count, out.data(), length, NULL, NULL);
    return out;
}

// The size includes the terminating zero. Longer text is cut and still returns S_OK: "report" into
// 4 bytes gives "rep".
HRESULT CopyOut(const std::string& text, LPSTR buffer, int size)
{
    if (buffer == NULL || size <= 0)
        return E_INVALIDARG;
    size_t count = text.size() < (size_t)size ? text.size() : (size_t)size - 1;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return S_OK;
}

// ---- special folders ----------------------------------------------------

struct SpecialFolder {
    int csidl;
    QvFolderPlace place;   // a NULL variable for a folder without a file-system path
};

// Searched from the top by SHGetSpecialFolderLocation. A path is the value of an environment
// variable with the second text joined below it; an empty second text means the variable's folder
// itself.
const SpecialFolder kFolders[] = {
    {CSIDL_DESKTOP, QvFolders::Desktop},
    {CSIDL_PROGRAMS, QvFolders::Programs},
    {CSIDL_CONTROLS, {NULL, NULL}},
    {CSIDL_PRINTERS, {NULL, NULL}},
    {CSIDL_PERSONAL, {"USERPROFILE", "Documents"}},
    {CSIDL_FAVORITES, {"USERPROFILE", "Favorites"}},
    {CSIDL_STARTUP, {"APPDATA", "Microsoft\\Windows\\Start Menu\\Programs\\Startup"}},
    {CSIDL_RECENT, {"APPDATA", "Microsoft\\Windows\\Recent"}},
    {CSIDL_SENDTO, QvFolders::SendTo},
    {CSIDL_BITBUCKET, {NULL, NULL}},
    {CSIDL_STARTMENU, {"APPDATA", "Microsoft\\Windows\\Start Menu"}},
    {CSIDL_DESKTOPDIRECTORY, QvFolders::Desktop},
    {CSIDL_DRIVES, {NULL, NULL}},
    {CSIDL_NETWORK, {NULL, NULL}},
    {CSIDL_TEMPLATES, {"APPDATA", "Microsoft\\Windows\\Templates"}},
    {CSIDL_COMMON_STARTMENU, {"ProgramData", "Microsoft\\Windows\\Start Menu"}},
    {CSIDL_COMMON_PROGRAMS, QvFolders::CommonPrograms},
    {CSIDL_COMMON_STARTUP, {"ProgramData", "Microsoft\\Windows\\Start Menu\\Programs\\Startup"}},
    {CSIDL_COMMON_DESKTOPDIRECTORY, QvFolders::CommonDesktop},
    {CSIDL_APPDATA, {"APPDATA", ""}},
    {CSIDL_LOCAL_APPDATA, {"LOCALAPPDATA", ""}},
    {CSIDL_COMMON_APPDATA, {"ProgramData", ""}},
    {CSIDL_WINDOWS, QvFolders::Windows},
    {CSIDL_SYSTEM, {"SystemRoot", "System32"}},
    {CSIDL_PROGRAM_FILES, QvFolders::ProgramFiles},
    {CSIDL_PROFILE, {"USERPROFILE", ""}},
    {CSIDL_COMMON_DOCUMENTS, {"PUBLIC", "Documents"}},
};

// The one item of a list: its kind, then the path with its zero.
constexpr BYTE kItemPath = 1;
// Marks a folder without a path; SHGetPathFromIDListA refuses lists of this kind.
constexpr BYTE kItemVirtual = 2;

// Lays out a 2-byte size, the kind, the path with its zero, then a 2-byte zero that ends the list.
// "C:\a" gives an item size of 2 + 1 + 4 + 1 = 8 and a block of 10 bytes. The size has to fit a
// USHORT; callers see to that by limiting their input to less than MAX_PATH. The caller owns the
// block.
LPITEMIDLIST MakeItemList(BYTE kind, const std::string& path)
{
    size_t item = sizeof(USHORT) + 1 + path.size() + 1;
    // Must stay malloc, because ILFree and ShellMalloc::Free both release lists with std::free.
    auto* bytes = static_cast<BYTE*>(std::malloc(item + sizeof(USHORT)));
    if (bytes == NULL)
        return NULL;
    USHORT cb = (USHORT)item;
    std::memcpy(bytes, &cb, sizeof cb);
    bytes[sizeof cb] = kind;
    std::memcpy(bytes + sizeof cb + 1, path.c_str(), path.size() + 1);
    std::memset(bytes + item, 0, sizeof(USHORT));
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

// Hands out no memory itself; callers use it to free the item lists they were given.
struct ShellMalloc final : IMalloc {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == NULL)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMalloc)) {
            *object = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *object = NULL;
        return E_NOINTERFACE;
    }
    // One allocator for the process, never destroyed.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE Free(void* block) override { std::free(block); }
};

// Turns display names into item lists. The name has to be the path of something that exists; names
// of virtual folders are not looked up.
struct DesktopFolder final : IShellFolder {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == NULL)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IShellFolder)) {
            *object = static_cast<IShellFolder*>(this);
            return S_OK;
        }
        *object = NULL;
        return E_NOINTERFACE;
    }
    // The object is a static of SHGetDesktopFolder, so counting would serve nothing, and
    // QueryInterface need not call AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND, IBindCtx*, LPOLESTR displayName, ULONG* eaten,
                                               LPITEMIDLIST* list, ULONG* attributes) override
    {
        if (list == NULL)
            return E_INVALIDARG;
        *list = NULL;
        if (attributes)
            *attributes = 0;
        if (displayName == NULL)
            return E_INVALIDARG;
        // The outputs have been cleared by now, so a failure from here on leaves the caller a NULL
        // list. The limit below applies to the converted bytes, not to the UTF-16 length.
        const std::u16string wide(displayName);
        const std::string path = ToUtf8(wide.data(), wide.size());
        if (path.empty() || path.size() >= MAX_PATH)
            return E_INVALIDARG;
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        *list = MakeItemList(kItemPath, path);
        if (*list == NULL)
            return E_OUTOFMEMORY;
        if (eaten)
            *eaten = ULONG(wide.size());
        return S_OK;
    }
};

// ---- the shell link file ------------------------------------------------

constexpr DWORD kHeaderSize = 0x4C;
// These bits tell which optional sections follow the header. EncodeLink never sets
// HasLinkTargetIDList or HasRelativePath; DecodeLink knows them so that it can step over those
// sections in files made elsewhere.
constexpr DWORD HasLinkTargetIDList = 0x00000001;
constexpr DWORD HasLinkInfo = 0x00000002;
constexpr DWORD HasName = 0x00000004;
constexpr DWORD HasRelativePath = 0x00000008;
constexpr DWORD HasWorkingDir = 0x00000010;
constexpr DWORD HasArguments = 0x00000020;
constexpr DWORD HasIconLocation = 0x00000040;
constexpr DWORD IsUnicode = 0x00000080;
// A separate set of bits, kept inside the link info block: the target is on a local volume or on a
// network share.
constexpr DWORD VolumeIDAndLocalBasePath = 0x1;
constexpr DWORD CommonNetworkRelativeLinkAndPathSuffix = 0x2;
// Nine DWORDs, the last two being the offsets of the Unicode texts. A smaller header does not have
// those two.
constexpr DWORD kLinkInfoHeaderSize = 0x24;
// A file larger than this is no shell link of ours to read.
constexpr DWORD kMaxLinkFile = 1u << 20;

// Collects a file image in memory, appending values in the machine's own byte order, which on
// Windows is the little-endian order of the file.
class Writer
{
public:
    void U16(WORD v) { Put(&v, sizeof v); }
    void U32(DWORD v) { Put(&v, sizeof v); }
    void Put(const void* data, size_t size)
    {
        const auto* p = static_cast<const BYTE*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
    }
    // Writes the terminating zero as well, so the offsets computed in WriteLinkInfo add 1 to each
    // text's size.
    void Ansi(const std::string& text) { Put(text.c_str(), text.size() + 1); }
    void Unicode(const std::u16string& text) { Put(text.c_str(), (text.size() + 1) * sizeof(char16_t)); }
    // Overwrites four bytes already written; it does not grow the buffer.
    void PatchU32(size_t at, DWORD v) { std::memcpy(&m_bytes[at], &v, sizeof v); }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<BYTE>& Bytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

// Bounds-checked reads of a file held in memory; any read past the end makes
// the whole parse fail.
class Reader
{
public:
    // Keeps a reference, so the bytes must outlive the reader.
    explicit Reader(const std::vector<BYTE>& bytes) : m_bytes(bytes) {}
    bool Ok() const { return m_ok; }
    size_t Pos() const { return m_pos; }
    // Seeking to the very end is allowed. A position past it is refused and not stored, which
    // keeps m_pos within the size.
    void Seek(size_t pos) { if (pos > m_bytes.size()) m_ok = false; else m_pos = pos; }
    WORD U16() { WORD v = 0; Get(&v, sizeof v); return v; }
    DWORD U32() { DWORD v = 0; Get(&v, sizeof v); return v; }
    // A failed read yields zeros and makes all later reads fail too, so callers can read a run of
    // fields and test Ok once.
    void Get(void* out, size_t size)
    {
        // The subtraction cannot wrap, as m_pos never exceeds the size.
        if (!m_ok || size > m_bytes.size() - m_pos) {
            m_ok = false;
            std::memset(out, 0, size);
            return;
        }
        std::memcpy(out, &m_bytes[m_pos], size);
        m_pos += size;
    }
    // Zero-terminated texts at an offset, within the limit.
    std::string AnsiAt(size_t at, size_t limit)
    {
        // The position does not move. Both at and limit count from the start of the file, not of
        // the block, and a text without a zero before the limit fails the parse.
        std::string out;
        for (size_t i = at;; ++i) {
            if (i >= limit || i >= m_bytes.size()) { m_ok = false; return std::string(); }
            if (m_bytes[i] == 0) return out;
            out += (char)m_bytes[i];
        }
    }
    std::string UnicodeAt(size_t at, size_t limit)
    {
        std::u16string out;
        for (size_t i = at;; i += 2) {
            if (i + 1 >= limit || i + 1 >= m_bytes.size()) { m_ok = false; return std::string(); }
            // The low byte comes first: 0x41, 0x00 is the character 0x0041.
            char16_t c = (char16_t)(m_bytes[i] | (m_bytes[i + 1] << 8));
            if (c == 0) return ToUtf8(out.data(), out.size());
            out += c;
        }
    }
    // A StringData entry: a count of characters, then the characters.
    std::string CountedString(bool unicode)
    {
        // The count is in characters, so Unicode text takes twice as many bytes. Being a WORD, it
        // limits the buffer to 65535 characters even when the file is too short to hold them.
        WORD count = U16();
        if (unicode) {
            std::u16string text(count, u'\0');
            Get(text.data(), count * sizeof(char16_t));
            return ToUtf8(text.data(), text.size());
        }
        std::string text(count, '\0');
        Get(text.data(), count);
        return text;
    }

private:
    const std::vector<BYTE>& m_bytes;
    size_t m_pos = 0;
    bool m_ok = true;
};

// The state of a link between Load and Save. Except for the target, an empty text means its
// section is left out of the file; an empty target drops the link info block.
struct LinkData {
    std::string target;
    std::string description;
    std::string workingDir;
    std::string arguments;
    std::string iconPath;
    int iconIndex = 0;
    int showCmd = SW_SHOWNORMAL;
};

// The target's attributes, times and size as the header records them; all
// zero for a target that does not exist.
struct TargetInfo {
    DWORD attributes = 0;
    FILETIME created{}, accessed{}, written{};
    DWORD size = 0;
};

TargetInfo ReadTargetInfo(const std::string& target)
{
    TargetInfo info;
    // What can be learnt is kept: a folder yields its attributes alone, and so does a file that
    // cannot be opened.
    DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return info;
    info.attributes = attributes;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return info;
    // All sharing is allowed, so a target that others are reading, writing or deleting can still
    // be opened.
    HANDLE file = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return info;
    BY_HANDLE_FILE_INFORMATION data;
    if (GetFileInformationByHandle(file, &data)) {
        info.created = data.ftCreationTime;
        info.accessed = data.ftLastAccessTime;
        info.written = data.ftLastWriteTime;
        // The header has 32 bits for the size, so just the low half is kept.
        info.size = data.nFileSizeLow;
    }
    CloseHandle(file);
    return info;
}

bool IsUncPath(const std::string& path) { return path.size() > 2 && path[0] == '\\' && path[1] == '\\'; }

// The block is built in a Writer of its own because its offsets count from its own start and its
// total size, which comes first, is known only at the end.
void WriteLinkInfo(Writer& out, const std::string& target)
{
    Writer info;
    std::string suffix;
    if (IsUncPath(target)) {
        // \\server\share is the net name, the rest is the common path suffix.
        size_t server = target.find('\\', 2);
        // For "\\srv\docs\a.pdf" server is 5 and share is 10, giving the net name "\\srv\docs" and
        // the suffix "a.pdf". Without a further backslash the whole target is the net name and the
        // suffix is empty.
        size_t share = server == std::string::npos ? std::string::npos : target.find('\\', server + 1);
        std::string netName = share == std::string::npos ? target : target.substr(0, share);
        suffix = share == std::string::npos ? std::string() : target.substr(share + 1);
        DWORD networkOffset = kLinkInfoHeaderSize;
        // In the same example the network part takes 0x14 + 10 + 1 = 31 bytes from offset 36, so
        // the suffix lies at 67 and its Unicode form at 73. The writes below must keep exactly
        // this order and these sizes.
        DWORD networkSize = 0x14 + (DWORD)netName.size() + 1;
        DWORD suffixOffset = networkOffset + networkSize;
        DWORD suffixUnicodeOffset = suffixOffset + (DWORD)suffix.size() + 1;
        info.U32(0);   // size, patched below
        info.U32(kLinkInfoHeaderSize);
        info.U32(CommonNetworkRelativeLinkAndPathSuffix);
        info.U32(0);   // no VolumeID
        info.U32(0);   // no LocalBasePath
        info.U32(networkOffset);
        info.U32(suffixOffset);
        info.U32(0);   // no LocalBasePathUnicode
        info.U32(suffixUnicodeOffset);
        info.U32(networkSize);
        info.U32(0);   // neither device nor provider type is valid
        // Offset of the net name, right after the five DWORDs of this part. A larger value would
        // tell ReadLinkInfo that a Unicode offset follows.
        info.U32(0x14);
        info.U32(0);
        info.U32(0);
        info.Ansi(netName);
        info.Ansi(suffix);
        info.Unicode(ToUtf16(suffix));
    } else {
        // GetDriveTypeA wants a root: "C:\a.pdf" gives "C:\", and a path without a drive letter
        // gives "\".
        std::string root = target.size() >= 2 && target[1] == ':' ? target.substr(0, 2) + "\\" : std::string("\\");
        DWORD volumeOffset = kLinkInfoHeaderSize;
        // Four DWORDs and the single zero of the empty label.
        DWORD volumeSize = 0x11;
        DWORD localOffset = volumeOffset + volumeSize;
        // For "C:\a.pdf", 8 characters long, the path lies at 53, the empty suffix at 62, the
        // Unicode path at 63 and the empty Unicode suffix at 81. The texts below follow in that
        // order.
        DWORD suffixOffset = localOffset + (DWORD)target.size() + 1;
        DWORD localUnicodeOffset = suffixOffset + 1;
        DWORD suffixUnicodeOffset = localUnicodeOffset + (DWORD)(ToUtf16(target).size() + 1) * 2;
        info.U32(0);
        info.U32(kLinkInfoHeaderSize);
        info.U32(VolumeIDAndLocalBasePath);
        info.U32(volumeOffset);
        info.U32(localOffset);
        info.U32(0);   // no CommonNetworkRelativeLink
        info.U32(suffixOffset);
        info.U32(localUnicodeOffset);
        info.U32(suffixUnicodeOffset);
        info.U32(volumeSize);
        info.U32(GetDriveTypeA(root.c_str()));
        info.U32(0);      // serial number
        info.U32(0x10);   // label offset: the empty label that follows
        info.Ansi("");
        info.Ansi(target);
        info.Ansi("");
        info.Unicode(ToUtf16(target));
        info.Unicode(u"");
    }
    // The first field counts the whole block, itself included; ReadLinkInfo uses it to find where
    // the next section starts.
    info.PatchU32(0, (DWORD)info.Size());
    out.Put(info.Bytes().data(), info.Size());
}

// Writes no terminating zero, since the count delimits the text. The count must fit a WORD, which
// Set ensures by passing texts through Fit.
void WriteCounted(Writer& out, const std::string& text)
{
    std::u16string wide = ToUtf16(text);
    out.U16((WORD)wide.size());
    out.Put(wide.data(), wide.size() * sizeof(char16_t));
}

// Texts are cut to what a StringData count can hold.
std::string Fit(const std::string& text)
{
    // The limit is in UTF-16 units, so the text is measured after conversion. Text that fits is
    // returned unchanged.
    std::u16string wide = ToUtf16(text);
    return wide.size() > 0xFFFF ? ToUtf8(wide.data(), 0xFFFF) : text;
}

// Sections are written in the fixed order DecodeLink reads them, each one only if its flag is set.
// The flags are therefore settled before the first byte goes out.
std::vector<BYTE> EncodeLink(const LinkData& link)
{
    DWORD flags = IsUnicode;
    if (!link.target.empty()) flags |= HasLinkInfo;
    if (!link.description.empty()) flags |= HasName;
    if (!link.workingDir.empty()) flags |= HasWorkingDir;
    if (!link.arguments.empty()) flags |= HasArguments;
    if (!link.iconPath.empty()) flags |= HasIconLocation;
    // Looked up anew at each encoding, so the header describes the target as it is when the link
    // is saved.
    TargetInfo target = link.target.empty() ? TargetInfo() : ReadTargetInfo(link.target);

    Writer out;
    out.U32(kHeaderSize);
    out.Put(&CLSID_ShellLink, sizeof CLSID_ShellLink);
    out.U32(flags);
    out.U32(target.attributes);
    out.Put(&target.created, sizeof target.created);
    out.Put(&target.accessed, sizeof target.accessed);
    out.Put(&target.written, sizeof target.written);
    out.U32(target.size);
    out.U32((DWORD)link.iconIndex);
    out.U32((DWORD)link.showCmd);
    // This and the three reserved fields after it bring the header to its 0x4C bytes.
    out.U16(0);   // hot key
    out.U16(0);
    out.U32(0);
    out.U32(0);
    if (flags & HasLinkInfo)
        WriteLinkInfo(out, link.target);
    if (flags & HasName) WriteCounted(out, link.description);
    if (flags & HasWorkingDir) WriteCounted(out, link.workingDir);
    if (flags & HasArguments) WriteCounted(out, link.arguments);
    if (flags & HasIconLocation) WriteCounted(out, link.iconPath);
    out.U32(0);   // terminal block of the extra data
    return out.Bytes();
}

// Puts exactly one backslash between the parts when the base ends in none or in one: "C:\" and "a"
// give "C:\a", "C:\d" and "a" give "C:\d\a". An empty base gives the suffix alone.
std::string JoinSuffix(const std::string& base, const std::string& suffix)
{
    if (suffix.empty())
        return base;
    if (!base.empty() && base.back() != '\\')
        return base + "\\" + suffix;
    return base + suffix;
}

// Returns the target path and leaves the reader at the end of the block. Offsets in the block
// count from start, so each is turned into a file position before use.
std::string ReadLinkInfo(Reader& in)
{
    size_t start = in.Pos();
    DWORD size = in.U32();
    DWORD headerSize = in.U32();
    DWORD flags = in.U32();
    in.U32();   // VolumeIDOffset: the target's path needs no volume
    DWORD localOffset = in.U32();
    DWORD networkOffset = in.U32();
    DWORD suffixOffset = in.U32();
    DWORD localUnicodeOffset = 0;
    DWORD suffixUnicodeOffset = 0;
    // The two Unicode offsets exist only in the longer header; otherwise they stay 0 and the
    // single-byte texts are used.
    if (headerSize >= kLinkInfoHeaderSize) {
        localUnicodeOffset = in.U32();
        suffixUnicodeOffset = in.U32();
    }
    // 0x1C is the seven DWORDs that each block has.
    if (!in.Ok() || size < 0x1C || headerSize < 0x1C)
        return std::string();
    // Keeps texts from running on into the next section. If the stated size passes the end of the
    // file, the Seek at the end marks the parse as failed.
    size_t limit = start + size;
    std::string suffix;
    if (suffixUnicodeOffset != 0)
        suffix = in.UnicodeAt(start + suffixUnicodeOffset, limit);
    else if (suffixOffset != 0)
        suffix = in.AnsiAt(start + suffixOffset, limit);
    std::string target;
    // A block with both flags set is read as local.
    if (flags & VolumeIDAndLocalBasePath) {
        std::string local = localUnicodeOffset != 0 ? in.UnicodeAt(start + localUnicodeOffset, limit)
                                                    : in.AnsiAt(start + localOffset, limit);
        target = JoinSuffix(local, suffix);
    } else if (flags & CommonNetworkRelativeLinkAndPathSuffix) {
        size_t network = start + networkOffset;
        // The network part has offsets of its own, counted from its own start rather than from the
        // block's.
        in.Seek(network);
        in.U32();   // size
        in.U32();   // flags
        DWORD netNameOffset = in.U32();
        in.U32();   // device name offset
        in.U32();   // provider type
        // A net name at 0x14 follows the five DWORDs directly, leaving no room for a Unicode
        // offset.
        DWORD netNameUnicodeOffset = netNameOffset > 0x14 ? in.U32() : 0;
        std::string netName = netNameUnicodeOffset != 0 ? in.UnicodeAt(network + netNameUnicodeOffset, limit)
                                                        : in.AnsiAt(network + netNameOffset, limit);
        target = JoinSuffix(netName, suffix);
    }
    // The texts were read by offset, so the position has to be set explicitly for the sections
    // that follow.
    in.Seek(limit);
    return target;
}

// Reads into a local LinkData and assigns link only on success, so a damaged file leaves the
// caller's data as they were.
bool DecodeLink(const std::vector<BYTE>& bytes, LinkData& link)
{
    Reader in(bytes);
    DWORD headerSize = in.U32();
    CLSID clsid;
    in.Get(&clsid, sizeof clsid);
    if (!in.Ok() || headerSize != kHeaderSize || !IsEqualCLSID(clsid, CLSID_ShellLink))
        return false;
    DWORD flags = in.U32();
    // Skips the target's attributes, times and size, which ReadTargetInfo supplies afresh on
    // saving.
    in.Seek(0x38);   // IconIndex, then ShowCommand
    int iconIndex = (int)in.U32();
    DWORD showCmd = in.U32();
    in.Seek(kHeaderSize);
    LinkData out;
    out.iconIndex = iconIndex;
    // Other show commands are taken as the normal one.
    out.showCmd = showCmd == SW_SHOWMAXIMIZED || showCmd == SW_SHOWMINNOACTIVE ? (int)showCmd : SW_SHOWNORMAL;
    if (flags & HasLinkTargetIDList) {
        // The item list is stepped over by its length; the target is taken from the link info
        // block alone.
        WORD listSize = in.U16();
        in.Seek(in.Pos() + listSize);
    }
    if (flags & HasLinkInfo)
        out.target = ReadLinkInfo(in);
    bool unicode = (flags & IsUnicode) != 0;
    if (flags & HasName) out.description = in.CountedString(unicode);
    // Read and dropped, as the read is what moves the position on to the working directory.
    if (flags & HasRelativePath) in.CountedString(unicode);
    if (flags & HasWorkingDir) out.workingDir = in.CountedString(unicode);
    if (flags & HasArguments) out.arguments = in.CountedString(unicode);
    if (flags & HasIconLocation) out.iconPath = in.CountedString(unicode);
    // One test covers all the reads above, because a failure sticks in the reader.
    if (!in.Ok())
        return false;
    link = out;
    return true;
}

// One object with two interfaces sharing a single reference count. Its texts are changed by the
// setters or replaced as a whole by Load.
class ShellLinkObject final : public IShellLinkA, public IPersistFile
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == NULL)
            return E_POINTER;
        // IUnknown is answered through the IShellLinkA base whichever interface is asked, so
        // callers can compare these pointers to tell whether two interfaces belong to one object.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IShellLinkA))
            *object = static_cast<IShellLinkA*>(this);
        else if (IsEqualIID(iid, IID_IPersistFile))
            *object = static_cast<IPersistFile*>(this);
        else {
            *object = NULL;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because no member may be touched after the delete.
        ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

    HRESULT STDMETHODCALLTYPE GetPath(LPSTR file, int size, WIN32_FIND_DATAA* findData, DWORD) override
    {
        HRESULT result = CopyOut(m_link.target, file, size);
        if (FAILED(result))
            return result;
        // Of the find data only the file name is filled in; attributes, times and size stay zero.
        if (findData != NULL) {
            std::memset(findData, 0, sizeof *findData);
            size_t slash = m_link.target.find_last_of('\\');
            std::string name = slash == std::string::npos ? m_link.target : m_link.target.substr(slash + 1);
            CopyOut(name, findData->cFileName, MAX_PATH);
        }
        // An empty target is no failure: the buffer holds an empty text and the result is S_FALSE.
        return m_link.target.empty() ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR name, int size) override { return CopyOut(m_link.description, name, size); }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR name) override { return Set(m_link.description, name); }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR dir, int size) override { return CopyOut(m_link.workingDir, dir, size); }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR dir) override { return Set(m_link.workingDir, dir); }
    HRESULT STDMETHODCALLTYPE GetArguments(LPSTR args, int size) override { return CopyOut(m_link.arguments, args, size); }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR args) override { return Set(m_link.arguments, args); }
    HRESULT STDMETHODCALLTYPE GetShowCmd(int* showCmd) override
    {
        if (showCmd == NULL)
            return E_POINTER;
        *showCmd = m_link.showCmd;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetShowCmd(int showCmd) override
    {
        // Any value is kept and saved, but DecodeLink turns all except maximised and
        // minimised-without-activation into SW_SHOWNORMAL on loading.
        m_link.showCmd = showCmd;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR iconPath, int size, int* icon) override
    {
        if (icon == NULL)
            return E_POINTER;
        *icon = m_link.iconIndex;
        return CopyOut(m_link.iconPath, iconPath, size);
    }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR iconPath, int icon) override
    {
        m_link.iconIndex = icon;
        return Set(m_link.iconPath, iconPath);
    }
    HRESULT STDMETHODCALLTYPE SetPath(LPCSTR file) override
    {
        if (file == NULL)
            return E_INVALIDARG;
        // An empty path clears the target, and the next Save then writes no link info.
        if (file[0] == '\0') {
            m_link.target.clear();
            return S_OK;
        }
        char full[MAX_PATH];
        // A relative path is resolved against the current directory now, so a later change of
        // directory does not alter the target. A result of MAX_PATH or more is the size needed,
        // not a length, and full then holds no usable path.
        DWORD length = GetFullPathNameA(file, MAX_PATH, full, NULL);
        if (length == 0 || length >= MAX_PATH)
            return E_INVALIDARG;
        m_link.target = full;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, DWORD) override
    {
        if (fileName == NULL)
            return E_INVALIDARG;
        std::string path = ToUtf8(fileName, std::char_traits<char16_t>::length(fileName));
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE)
            return HRESULT_FROM_WIN32(GetLastError());
        DWORD size = GetFileSize(file, NULL);
        std::vector<BYTE> bytes;
        DWORD read = 0;
        // The size is checked before the buffer is made, so a huge file costs no memory.
        bool ok = size != INVALID_FILE_SIZE && size <= kMaxLinkFile;
        if (ok) {
            bytes.resize(size);
            ok = ReadFile(file, bytes.data(), size, &read, NULL) && read == size;
        }
        CloseHandle(file);
        // The file name is remembered only after a successful decode; on failure both the link
        // data and m_file keep their earlier values.
        if (!ok || !DecodeLink(bytes, m_link))
            return E_FAIL;
        m_file = path;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR fileName, BOOL remember) override
    {
        // A NULL name means the file last loaded, or last saved with remember set; with neither
        // there is nothing to write to.
        std::string path = fileName != NULL ? ToUtf8(fileName, std::char_traits<char16_t>::length(fileName)) : m_file;
        if (path.empty())
            return E_INVALIDARG;
        // Encoded before the file is opened, since CREATE_ALWAYS empties an existing one.
        std::vector<BYTE> bytes = EncodeLink(m_link);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE)
            return HRESULT_FROM_WIN32(GetLastError());
        DWORD written = 0;
        BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL) && written == bytes.size();
        // Fetched before CloseHandle, which may change the thread's last error.
        DWORD error = GetLastError();
        CloseHandle(file);
        if (!ok)
            return HRESULT_FROM_WIN32(error);
        if (remember)
            m_file = path;
        return S_OK;
    }

private:
    // Private, so that code outside the class cannot delete a link and has to go through Release.
    ~ShellLinkObject() = default;

    static HRESULT Set(std::string& field, LPCSTR text)
    {
        if (text == NULL)
            return E_INVALIDARG;
        field = Fit(text);
        return S_OK;
    }

    // Starts at 1 for the creator; QvCreateShellLink gives that reference up.
    std::atomic<ULONG> m_refs{1};
    LinkData m_link;
    std::string m_file;
};

}

// The new link holds one reference, QueryInterface adds the caller's, and Release drops the first.
// On success the caller has the sole reference; for an interface the link lacks, the Release
// destroys it.
HRESULT QvCreateShellLink(REFIID iid, void** object)
{
    auto* link = new ShellLinkObject();
    HRESULT result = static_cast<IShellLinkA*>(link)->QueryInterface(iid, object);
    static_cast<IShellLinkA*>(link)->Release();
    return result;
}

extern "C" HRESULT WINAPI SHGetMalloc(LPMALLOC* malloc)
{
    // A function static, so the pointer given out stays good for the rest of the program and
    // callers may keep it.
    static ShellMalloc s_malloc;
    if (malloc == NULL)
        return E_INVALIDARG;
    *malloc = &s_malloc;
    return S_OK;
}

extern "C" HRESULT WINAPI SHGetDesktopFolder(IShellFolder** folder)
{
    static DesktopFolder s_desktop;
    if (folder == NULL)
        return E_INVALIDARG;
    *folder = &s_desktop;
    return S_OK;
}

// Looks the folder up in kFolders and builds its list; a number not in the table gives
// E_INVALIDARG. Whether the folder exists on disk is not checked.
extern "C" HRESULT WINAPI SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* list)
{
    if (list == NULL)
        return E_INVALIDARG;
    *list = NULL;
    for (const SpecialFolder& entry : kFolders) {
        if (entry.csidl != folder)
            continue;
        if (entry.place.variable == NULL) {
            *list = MakeItemList(kItemVirtual, std::string());
            return *list != NULL ? S_OK : E_OUTOFMEMORY;
        }
        char base[MAX_PATH];
        DWORD length = GetEnvironmentVariableA(entry.place.variable, base, MAX_PATH);
        // 0 means the variable is not set or is empty; MAX_PATH or more means the value did not
        // fit and base is not to be used.
        if (length == 0 || length >= MAX_PATH)
            return E_FAIL;
        std::string path = JoinSuffix(base, entry.place.below);
        *list = MakeItemList(kItemPath, path);
        return *list != NULL ? S_OK : E_OUTOFMEMORY;
    }
    return E_INVALIDARG;
}

extern "C" LPITEMIDLIST WINAPI ILCreateFromPathA(LPCSTR path)
{
    // Only the length is checked here, so a list can be made for a path that does not exist,
    // unlike in ParseDisplayName.
    if (path == NULL || std::strlen(path) >= MAX_PATH)
        return NULL;
    return MakeItemList(kItemPath, path);
}

extern "C" void WINAPI ILFree(LPITEMIDLIST list)
{
    std::free(list);
}

// Reads the layout MakeItemList writes, looking at the first item alone. The caller's buffer must
// hold MAX_PATH characters, and it is set to an empty text before any failure but that of a NULL
// buffer.
extern "C" BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path)
{
    if (path == NULL)
        return FALSE;
    path[0] = '\0';
    // The smallest path item is 4 bytes: the size, the kind and the zero of an empty path. Lists
    // of virtual folders stop here as well.
    if (list == NULL || list->mkid.cb < sizeof(USHORT) + 2 || list->mkid.abID[0] != kItemPath)
        return FALSE;
    const char* text = reinterpret_cast<const char*>(&list->mkid.abID[1]);
    size_t length = std::strlen(text);
    if (length >= MAX_PATH)
        return FALSE;
    std::memcpy(path, text, length + 1);
    return TRUE;
}
