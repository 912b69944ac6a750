// Where the binary PPD lies, when it is current, how it is written, and the
// load that falls back on a parse.
#include <new>
#include <string>
#include <vector>

#include "BinaryPpd.h"
#include "BpdLayout.h"
#include "InteractiveProcess.h"
#include "StrCopy.h"
#include "platform/win32/Account.h"
#include "platform/win32/File.h"
#include "platform/win32/Process.h"
#include "platform/win32/Security.h"
#include "platform/win32/Time.h"
#include "platform/win32/Token.h"
#include "platform/win32/Utf16.h"

namespace {

const size_t kNameChars = 260;
// Larger files are no binary PPD the packer writes.
const ULONGLONG kLargestFile = 0x7FFFFFFF;

// Closes a file handle however the reader leaves.
class CFileHandle
{
public:
    explicit CFileHandle(HANDLE handle) : m_handle(handle) {}
    ~CFileHandle()
    {
        if (Valid())
            CloseHandle(m_handle);
    }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

HANDLE OpenForReading(LPCWSTR path)
{
    return CreateFileA(QvUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool LastWrite(const CFileHandle& file, FILETIME* time)
{
    return file.Valid() && GetFileTime(file.Get(), nullptr, nullptr, time);
}

// The account of this process's own token, whichever a thread impersonates.
bool ProcessAccount(std::vector<BYTE>* user)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD needed = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    user->assign(needed, 0);
    const bool read = needed >= sizeof(TOKEN_USER)
                      && GetTokenInformation(token, TokenUser, user->data(), needed, &needed);
    CloseHandle(token);
    return read;
}

// Whether the open file belongs to this process's account or to an
// administrator. The open file is asked, not its name, so that no other file
// can take the name between the check and the read.
bool OwnedByOwnAccountOrAdministrator(const CFileHandle& file)
{
    DWORD needed = 0;
    GetKernelObjectSecurity(file.Get(), OWNER_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<BYTE> descriptor(needed);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (needed == 0
        || !GetKernelObjectSecurity(file.Get(), OWNER_SECURITY_INFORMATION, descriptor.data(), needed, &needed)
        || !GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner)
        return false;
    if (QvSidIsAdministrator(owner))
        return true;
    std::vector<BYTE> user;
    return ProcessAccount(&user) && EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
}

WCHAR FoldCase(WCHAR c)
{
    // Letters of ASCII and of Latin-1, which PPD file names use.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return (WCHAR)(c + 32);
    return c;
}

bool SameFileName(LPCWSTR first, LPCWSTR second)
{
    first = StripDirPrefixW(first);
    second = StripDirPrefixW(second);
    for (; *first && *second; ++first, ++second)
        if (FoldCase(*first) != FoldCase(*second))
            return false;
    return *first == *second;
}

} // namespace

BOOL GenerateBpdFilename(LPWSTR name, LPCWSTR ppdPath)
{
    if (!name || !ppdPath)
        return FALSE;
    std::u16string path(ppdPath);
    const size_t dot = path.rfind(u'.');
    path = (dot == std::u16string::npos ? path + u"." : path.substr(0, dot + 1)) + u"BPD";
    if (path.size() + 1 > kNameChars)
        return FALSE;
    CopyStringW(name, path.c_str(), kNameChars);
    return TRUE;
}

BPDBLOCK GetBinaryPpdData(LPCWSTR ppdPath)
{
    BPDBLOCK block = {nullptr, 0};
    WCHAR bpdName[kNameChars];
    if (!GenerateBpdFilename(bpdName, ppdPath))
        return block;
    CFileHandle ppd(OpenForReading(ppdPath));
    CFileHandle bpd(OpenForReading(bpdName));
    FILETIME ppdTime, bpdTime;
    LARGE_INTEGER size;
    if (!LastWrite(ppd, &ppdTime) || !LastWrite(bpd, &bpdTime) || CompareFileTime(&bpdTime, &ppdTime) < 0
        || !GetFileSizeEx(bpd.Get(), &size) || size.QuadPart < (LONGLONG)BPD_MIN_SIZE
        || size.QuadPart > (LONGLONG)kLargestFile)
        return block;
    // The spooler answers every user's processes: a binary PPD that another
    // account could have written would steer it for all of them.
    if (InSpooler() && !OwnedByOwnAccountOrAdministrator(bpd))
        return block;
    // Read into memory of its own, so that the checks and the use see the
    // same bytes whatever another process does to the file.
    block.bytes = new (std::nothrow) BYTE[size.QuadPart]();
    block.size = (DWORD)size.QuadPart;
    DWORD read = 0;
    if (!block.bytes || !ReadFile(bpd.Get(), block.bytes, block.size, &read, nullptr) || read != block.size) {
        BpdFree(&block);
        return block;
    }
    // Made from the PPD as it is now: the size it was written with, and no
    // change to the PPD after the parse.
    const FILETIME parsed = {bpd::Get(block.bytes + 348, 4), bpd::Get(block.bytes + 352, 4)};
    const DWORD stated = bpd::Get(block.bytes, 4);
    if (stated != block.size || CompareFileTime(&ppdTime, &parsed) > 0)
        BpdFree(&block);
    return block;
}

void SaveBinaryPpdData(LPCWSTR ppdPath, const BPDBLOCK* block)
{
    WCHAR bpdName[kNameChars];
    if (!block || !block->bytes || !GenerateBpdFilename(bpdName, ppdPath))
        return;
    const std::string name = QvUtf8(bpdName);
    const size_t slash = name.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
    // A reader sees the old file or the whole new one, never a part.
    char temporary[kNameChars];
    if (!GetTempFileNameA(folder.c_str(), "BPD", 0, temporary))
        return;
    bool written = false;
    {
        CFileHandle file(CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                     nullptr));
        DWORD count = 0;
        written = file.Valid() && WriteFile(file.Get(), block->bytes, block->size, &count, nullptr)
                  && count == block->size;
    }
    if (!written || !MoveFileExA(temporary, name.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteFileA(temporary);
}

PPDOBJ* PpdCreate(LPCWSTR ppdPath)
{
    if (!ppdPath)
        return nullptr;
    BPDBLOCK block = GetBinaryPpdData(ppdPath);
    if (block.bytes) {
        // Only the file name is compared, so a PPD moved with its binary
        // PPD keeps it.
        PPDOBJ* loaded = UnpackPpdData(&block);
        if (loaded && SameFileName(loaded->path, ppdPath))
            return loaded;
        PpdDelete(loaded);
    }
    PPDOBJ* parsed = PPDOBJ_Create(ppdPath);
    if (!parsed)
        return nullptr;
    block = PackPpdData(parsed);
    SaveBinaryPpdData(ppdPath, &block);
    return UnpackPpdData(&block);
}
