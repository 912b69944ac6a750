/*
 * Turns a file into Base64 text ready to be written into a mail and keeps it with the file's bare
 * name. The output buffer is sized first and then filled in one pass, so the size calculation and
 * the line layout must change together. A failed load leaves neither names nor content behind.
 */
#include "SmtpAttachment.h"

#include <vector>

#include "foundation/Base64.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

namespace {

const int kGroupsPerLine = 19;   // 76 characters

} // namespace

int CSMTPAttachment::GetEncodedBufferSize(int count)
{
    // 57 bytes are 19 groups: 76 characters, 2 for their line break and 3 for the final CR LF and
    // the zero, 81 in all.
    int groups = (count + 2) / 3;
    return 4 * groups + (8 * groups) / 76 + 3;
}

void CSMTPAttachment::EncodeBase64Lines(const BYTE* bytes, int count, char* out, int& outLength)
{
    int written = 0;
    int groupsInLine = 0;
    for (int i = 0; i < count; i += 3) {
        // The last group may have only one or two bytes and still counts as four characters.
        Base64EncodeGroup(bytes + i, count - i < 3 ? count - i : 3, out + written);
        written += 4;
        if (++groupsInLine == kGroupsPerLine) {
            out[written++] = '\r';
            out[written++] = '\n';
            groupsInLine = 0;
        }
    }
    out[written++] = '\r';
    out[written++] = '\n';
    out[written] = 0;
    outLength = written;
}

BOOL CSMTPAttachment::LoadFile(LPCTSTR path)
{
    m_encoded.reset();
    m_encodedSize = 0;
    m_title.Empty();
    m_fileName.Empty();

    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return FALSE;
    }
    if (size.QuadPart > 0x7FFFFFFF / 2) {
        // The encoded form of a larger file would not fit its signed 32-bit length.
        CloseHandle(file);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::vector<BYTE> bytes((size_t)size.QuadPart);
    DWORD total = 0;
    while (total < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + total, (DWORD)bytes.size() - total, &read, nullptr)) {
            CloseHandle(file);
            return FALSE;
        }
        // The file became shorter after its size was taken; only the bytes read are encoded.
        if (read == 0)
            break;
        total += read;
    }
    CloseHandle(file);

    m_encoded.reset(new char[(size_t)GetEncodedBufferSize((int)total)]);
    EncodeBase64Lines(bytes.data(), (int)total, m_encoded.get(), m_encodedSize);

    CString name(path);
    // Without a separator the cut stays -1, so the whole path is the name.
    int cut = name.ReverseFind('\\');
    if (name.ReverseFind('/') > cut)
        cut = name.ReverseFind('/');
    m_title = name.Mid(cut + 1);
    m_fileName = m_title;
    return TRUE;
}
