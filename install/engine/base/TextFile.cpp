/*
 * Reads and writes text files line by line in the ANSI code page or UTF-16, giving callers narrow
 * text in both cases. One buffer serves both directions: when reading it holds the chunk being
 * consumed at m_position, when writing it holds bytes not yet sent to the file. Open must succeed
 * before ReadString or WriteString, and Close sends out what is still pending. QuickReadIniString
 * builds on this to fetch a single value from an INI file.
 */
#include "TextFile.h"

#include "DebugLog.h"
#include "IniLine.h"
#include "TextLimits.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/File.h"

namespace {

constexpr size_t kChunk = 65536;
constexpr BYTE kMark[] = {0xFF, 0xFE};
// What an odd byte at the end of a UTF-16 file stands for.
constexpr WCHAR kReplacement = 0xFFFD;

// Works on counted lengths, so the result holds no terminator of its own and zero units inside a
// line survive. Returns an empty text when the conversion fails.
CStdStr Narrow(UINT codePage, const std::u16string& units)
{
    if (units.empty())
        return CStdStr();
    const int bytes = WideCharToMultiByte(codePage, 0, (LPCWSTR)units.data(), (int)units.size(), nullptr, 0,
                                          nullptr, nullptr);
    CStdStr text;
    if (bytes > 0) {
        text.SetLength(bytes);
        WideCharToMultiByte(codePage, 0, (LPCWSTR)units.data(), (int)units.size(), text.data(), bytes, nullptr,
                            nullptr);
    }
    return text;
}

std::u16string Widen(UINT codePage, const CStdStr& text)
{
    if (text.empty())
        return std::u16string();
    const int units = MultiByteToWideChar(codePage, 0, text.data(), text.Length(), nullptr, 0);
    std::u16string wide;
    if (units > 0) {
        wide.resize((size_t)units);
        MultiByteToWideChar(codePage, 0, text.data(), text.Length(), (LPWSTR)wide.data(), units);
    }
    return wide;
}

bool Exists(const CStdStr& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

} // namespace

// The outcome of the last write is lost here; a writer that needs it calls Close itself.
TextFile::~TextFile() { Close(); }

// ENCODING_NONE means the file could not be opened. A file shorter than two bytes, or without the
// UTF-16 mark, counts as ANSI.
int TextFile::DetectEncoding(const CStdStr& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return ENCODING_NONE;
    BYTE start[2] = {};
    DWORD read = 0;
    const BOOL ok = ReadFile(file, start, sizeof(start), &read, NULL);
    CloseHandle(file);
    return ok && read == 2 && start[0] == kMark[0] && start[1] == kMark[1] ? ENCODING_UTF16LE : ENCODING_ANSI;
}

bool TextFile::Open(const CStdStr& path, int mode, int encoding)
{
    if (path.empty())
        return false;
    Close();
    // Detection needs an existing file, so creating a new one requires an explicit encoding, even
    // with MODE_WRITE.
    if (encoding == ENCODING_NONE)
        encoding = DetectEncoding(path);
    if (encoding == ENCODING_NONE)
        return false;
    // A missing file is created through MODE_WRITE so that a UTF-16 file also gets its mark;
    // appending to an existing one adds none.
    if (mode == MODE_APPEND && !Exists(path))
        mode = MODE_WRITE;
    DWORD access = 0, disposition = 0;
    switch (mode) {
    case MODE_READ: access = GENERIC_READ; disposition = OPEN_EXISTING; break;
    case MODE_WRITE: access = GENERIC_WRITE; disposition = CREATE_ALWAYS; break;
    case MODE_APPEND: access = FILE_APPEND_DATA; disposition = OPEN_EXISTING; break;
    default:
        GetDebugLog() << "TextFile::Open: file " << path << ": attempted to open with an unknown mode: " << mode
                      << std::endl;
        return false;
    }
    m_file = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, disposition,
                         FILE_ATTRIBUTE_NORMAL, NULL);
    if (m_file == INVALID_HANDLE_VALUE) {
        GetDebugLog() << "TextFile::Open: open of " << path << " failed." << std::endl;
        return false;
    }
    m_encoding = encoding;
    // The ANSI code page, looked up once for the whole file.
    m_codePage = GetACP();
    m_writing = mode != MODE_READ;
    m_buffer.clear();
    m_position = 0;
    if (encoding == ENCODING_UTF16LE) {
        if (mode == MODE_READ) {
            // Drops the mark without checking it, so a caller that names UTF-16 itself must know
            // the file starts with one.
            BYTE skipped;
            ReadByte(skipped);
            ReadByte(skipped);
        } else if (mode == MODE_WRITE) {
            // The mark waits in the buffer like any other output, so a file closed without a line
            // written still receives it.
            m_buffer.assign(std::begin(kMark), std::end(kMark));
        }
    }
    return true;
}

bool TextFile::Close()
{
    if (m_file == INVALID_HANDLE_VALUE)
        return true;
    // Pending bytes must go out while the handle is still open. A file that is already closed
    // reports success.
    const bool written = !m_writing || WritePending();
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    m_encoding = ENCODING_NONE;
    m_buffer.clear();
    m_position = 0;
    return written;
}

// Replaces the whole buffer, so it may be called only once every byte in it is consumed. False
// means end of file or a failed read; m_readFailed tells the two apart.
bool TextFile::Fill()
{
    m_buffer.resize(kChunk);
    DWORD read = 0;
    if (!ReadFile(m_file, m_buffer.data(), (DWORD)kChunk, &read, NULL)) {
        m_readFailed = true;
        read = 0;
    }
    m_buffer.resize(read);
    m_position = 0;
    return read > 0;
}

bool TextFile::ReadByte(BYTE& byte)
{
    if (m_position >= m_buffer.size() && !Fill())
        return false;
    byte = m_buffer[m_position++];
    return true;
}

bool TextFile::ReadString(CStdStr& line)
{
    line.clear();
    m_lineTooLong = false;
    if (m_file == INVALID_HANDLE_VALUE || m_writing)
        return false;
    if (m_encoding != ENCODING_ANSI && m_encoding != ENCODING_UTF16LE) {
        GetDebugLog() << "TextFile::ReadString: unsupported encoding type!" << std::endl;
        return false;
    }
    // Counts bytes in an ANSI file and UTF-16 units in the other kind, and a carriage return
    // counts too. The rest of an overlong line is read and dropped, so the next call starts at the
    // next line.
    const size_t limit = GetTextLimits().maxLineLength;
    bool ended = false;
    if (m_encoding == ENCODING_ANSI) {
        BYTE byte;
        while (ReadByte(byte)) {
            if (byte == '\n') {
                ended = true;
                break;
            }
            if (line.size() < limit)
                line.push_back((char)byte);
            else
                m_lineTooLong = true;
        }
    } else {
        std::u16string units;
        BYTE low, high;
        while (ReadByte(low)) {
            const WCHAR unit = ReadByte(high) ? (WCHAR)(low | (high << 8)) : kReplacement;
            // The test needs the whole unit: U+010A is stored as 0A 01, and its first byte alone
            // would look like a line end.
            if (unit == u'\n') {
                ended = true;
                break;
            }
            if (units.size() < limit)
                units.push_back(unit);
            else
                m_lineTooLong = true;
        }
        // Converted only once the line is complete, so both halves of a surrogate pair reach the
        // conversion together.
        line = Narrow(m_codePage, units);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!line.empty() || m_lineTooLong)
        return true;
    // An empty line counts only when more of the file follows it.
    return ended && (m_position < m_buffer.size() || Fill());
}

bool TextFile::WriteString(const CStdStr& text)
{
    if (m_file == INVALID_HANDLE_VALUE || !m_writing)
        return false;
    if (m_encoding != ENCODING_ANSI && m_encoding != ENCODING_UTF16LE) {
        GetDebugLog() << "TextFile::WriteString: unsupported encoding type!" << std::endl;
        return false;
    }
    if (text.empty())
        return false;
    CStdStr lines(text);
    // Callers pass bare "\n" line ends; a text already holding "\r\n" would come out with a
    // doubled carriage return. No line end is added to a text that lacks one.
    lines.Replace("\n", "\r\n");
    if (m_encoding == ENCODING_ANSI) {
        m_buffer.insert(m_buffer.end(), lines.begin(), lines.end());
    } else {
        for (char16_t unit : Widen(m_codePage, lines)) {
            // Low byte first, matching the mark FF FE and the order ReadString expects.
            m_buffer.push_back((BYTE)(unit & 0xFF));
            m_buffer.push_back((BYTE)(unit >> 8));
        }
    }
    // Below 65536 pending bytes nothing reaches the file yet, so true means accepted, and a later
    // write failure shows only in a later call or in Close.
    return m_buffer.size() < kChunk || WritePending();
}

bool TextFile::WritePending()
{
    DWORD written = 0;
    const bool ok = m_buffer.empty() ||
                    (WriteFile(m_file, m_buffer.data(), (DWORD)m_buffer.size(), &written, NULL) &&
                     written == m_buffer.size());
    // Cleared on failure too, so a failed block is not tried again. A write of fewer bytes than
    // asked counts as failure.
    m_buffer.clear();
    return ok;
}

bool QuickReadIniString(const CStdStr& file, const CStdStr& section, const CStdStr& key, CStdStr& value)
{
    if (file.empty() || section.empty() || key.empty())
        return false;
    // Value is cleared only after the argument check: an empty argument leaves it untouched, while
    // a missing file or key leaves it empty.
    value.clear();
    TextFile text;
    if (!text.Open(file, TextFile::MODE_READ, TextFile::ENCODING_NONE)) {
        GetDebugLog() << "QuickReadIniString: cannot open " << file << std::endl;
        return false;
    }
    CStdStr line, current, name, found;
    while (text.ReadString(line)) {
        // An overlong line is skipped whole, since its cut text could pass for a different value.
        // If it was a section header, the previous section stays current.
        if (text.LineTooLong())
            continue;
        line.Trim();
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            // Trimmed as the INI reader trims it, so both find the same section.
            current = line.substr(1, line.size() - 2);
            current.Trim();
            continue;
        }
        // The current section starts empty and the wanted one is not, so lines before the first
        // header never match. A section that appears twice is searched in both places, and the
        // first matching key wins.
        if (current.CompareNoCase(section.c_str()) != 0 || !SplitIniLine(line, name, found))
            continue;
        if (name.CompareNoCase(key.c_str()) == 0) {
            value = found;
            return true;
        }
    }
    return false;
}
