#pragma once
#include <memory>

#include "platform/mfc/String.h"

// One file prepared for sending: its names and its content in Base64 lines.
class CSMTPAttachment
{
public:
    CSMTPAttachment() = default;
    CSMTPAttachment(const CSMTPAttachment&) = delete;
    CSMTPAttachment& operator=(const CSMTPAttachment&) = delete;

    // Reads and encodes the whole file; FALSE with the thread's last error when
    // it cannot be read. The previous content is gone either way.
    BOOL LoadFile(LPCTSTR path);

    // Base64 of the bytes in lines of 76 characters, each ended by CR LF, and a
    // final CR LF; out holds GetEncodedBufferSize(count) characters.
    static void EncodeBase64Lines(const BYTE* bytes, int count, char* out, int& outLength);
    static int GetEncodedBufferSize(int count);

    const CString& GetTitle() const { return m_title; }
    const CString& GetFileName() const { return m_fileName; }
    const char* GetEncodedBuffer() const { return m_encoded.get(); }
    int GetEncodedSize() const { return m_encodedSize; }

private:
    CString m_title;        // written after "name="
    CString m_fileName;     // written after "filename="
    std::unique_ptr<char[]> m_encoded;
    int m_encodedSize = 0;
};
