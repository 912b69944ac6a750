#include "IniFileSection.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/mfc/File.h"

namespace {

// A piece of a line is at most this many bytes less one.
const size_t kLineBufferSize = 500;
// The file is read in blocks this large.
const UINT kBlockSize = 65536;
const TCHAR kSeparator = '=';

// The lines of a file as CFileText::Gets gives them into a buffer of
// kLineBufferSize bytes, from blocks read ahead instead of one read and one
// seek per line: a piece of at most kLineBufferSize - 1 bytes that ends at
// its first NUL, cut after its first line feed (a carriage return before it
// dropped) and otherwise taken whole.
class CLineReader
{
public:
    explicit CLineReader(CFile& file) : m_file(file) {}

    // FALSE at the end of the file; a read error throws as CFile::Read does.
    BOOL Next(CString& line)
    {
        const size_t pieceSize = kLineBufferSize - 1;
        while (m_data.size() - m_at < pieceSize && !m_ended) {
            m_data.erase(0, m_at);
            m_at = 0;
            const size_t held = m_data.size();
            m_data.resize(held + kBlockSize);
            const UINT read = m_file.Read(&m_data[held], kBlockSize);
            m_data.resize(held + read);
            m_ended = read == 0;
        }
        const size_t available = std::min(pieceSize, m_data.size() - m_at);
        if (available == 0)
            return FALSE;
        const char* piece = m_data.data() + m_at;
        const char* nul = static_cast<const char*>(std::memchr(piece, '\0', available));
        const size_t text = nul ? (size_t)(nul - piece) : available;
        const char* lf = static_cast<const char*>(std::memchr(piece, '\n', text));
        if (!lf) {
            line = CString(piece, (int)text);
            m_at += available;
            return TRUE;
        }
        size_t length = (size_t)(lf - piece);
        m_at += length + 1;
        if (length > 0 && piece[length - 1] == '\r')
            --length;
        line = CString(piece, (int)length);
        return TRUE;
    }

private:
    CFile& m_file;
    std::string m_data;
    size_t m_at = 0;
    BOOL m_ended = FALSE;
};

} // namespace

CIniFileSection::CIniFileSection(LPCTSTR sectionName) : m_name(sectionName)
{
    m_header.Format("[%s]", (LPCTSTR)m_name);
}

CIniFileSection::CIniFileSection(LPCTSTR path, LPCTSTR sectionName) : CIniFileSection(sectionName)
{
    CString errorText;
    ReadSections(path, {this}, errorText);
}

BOOL CIniFileSection::ReadSections(LPCTSTR path, std::initializer_list<CIniFileSection*> sections,
                                   CString& errorText)
{
    for (CIniFileSection* section : sections) {
        section->m_state = TState::Looking;
        section->m_entries.clear();
    }
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return TRUE;
    CLineReader reader(file);
    CString line;
    try {
        while (reader.Next(line)) {
            for (CIniFileSection* section : sections)
                section->Take(line);
        }
    } catch (CFileException* error) {
        TCHAR reason[512] = "";
        error->GetErrorMessage(reason, sizeof reason);
        error->Delete();
        errorText.Format("Unable to read file '%s' (%s)", path, reason);
        return FALSE;
    }
    return TRUE;
}

void CIniFileSection::Take(const CString& line)
{
    switch (m_state) {
    case TState::Looking:
        if (line.CompareNoCase(m_header) == 0)
            m_state = TState::Inside;
        return;
    case TState::Ended:
        return;
    case TState::Inside:
        break;
    }
    if (line.Left(1) == "[") {
        m_state = TState::Ended;
        return;
    }
    if (line.Left(1) == ";")
        return;
    const int separator = line.Find(kSeparator);
    if (separator < 0)
        return;
    m_entries.emplace_back(line.Left(separator < kMaxKeyLength ? separator : kMaxKeyLength),
                           line.Mid(separator + 1));
}

BOOL CIniFileSection::GetEntry(int index, CString& key, CString& value) const
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    key = m_entries[(size_t)index].first;
    value = m_entries[(size_t)index].second;
    return TRUE;
}
