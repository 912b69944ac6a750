#pragma once
// Line-oriented text files in the ANSI code page or in UTF-16 little-endian
// with the mark FF FE: lines end in line feed in the file, with a carriage
// return before it removed when reading and "\n" written as "\r\n".
#include <vector>

#include "StdStr.h"
#include "platform/win32/Types.h"

class TextFile
{
public:
    enum
    {
        ENCODING_NONE = 0,
        ENCODING_ANSI = 1,
        ENCODING_UTF16LE = 2,
    };
    enum
    {
        MODE_READ = 0,
        MODE_WRITE = 1,
        MODE_APPEND = 2,
    };

    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // ENCODING_NONE when the file cannot be read, UTF-16 for a file that starts with FF FE.
    static int DetectEncoding(const CStdStr& path);
    // Encoding 0 takes the file's own; a new file needs an explicit one.
    bool Open(const CStdStr& path, int mode, int encoding);
    // False when what was still to be written did not reach the file.
    bool Close();
    int GetEncoding() const { return m_encoding; }

    // False once nothing is left. A line longer than the setting (TextLimits)
    // comes cut at the bound, and LineTooLong says so until the next read.
    bool ReadString(CStdStr& line);
    bool LineTooLong() const { return m_lineTooLong; }
    // Whether a read of the file failed: ReadString then ends as at the end.
    bool ReadFailed() const { return m_readFailed; }
    bool WriteString(const CStdStr& text);

private:
    bool Fill();
    bool ReadByte(BYTE& byte);
    bool WritePending();

    HANDLE m_file = INVALID_HANDLE_VALUE;
    int m_encoding = ENCODING_NONE;
    UINT m_codePage = 0;
    bool m_writing = false;
    bool m_lineTooLong = false;
    bool m_readFailed = false;
    std::vector<BYTE> m_buffer;
    size_t m_position = 0;
};

// One value of an INI file in one pass over its lines, without building the file.
bool QuickReadIniString(const CStdStr& file, const CStdStr& section, const CStdStr& key, CStdStr& value);
