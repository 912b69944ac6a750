#pragma once
// The entries of one section of an INI-syntax text file, in file order. The
// file is read once, at construction, or once for several sections with
// ReadSections, and the entries are kept: a reader that went back to the
// file for every entry would read it as many times as it has lines.
//
// A section starts at the line that is exactly "[<name>]" in any case and
// ends at the next line that starts with "[" (its own header again too, so
// only the first header of a name counts). Inside it a line that starts with
// ";" is a comment, a line that holds "=" is an entry (key before the first
// "=", value after it, neither trimmed) and any other line is passed over.
// Lines are read in pieces of at most 499 bytes, as the utility's text files
// are, so a longer line reads as several.
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CIniFileSection
{
public:
    // Longer keys are cut to this many characters.
    static constexpr int kMaxKeyLength = 255;

    explicit CIniFileSection(LPCTSTR sectionName);
    // Reads the section from the file at once.
    CIniFileSection(LPCTSTR path, LPCTSTR sectionName);

    // Fills every section from one pass over the file. A file that does not
    // open leaves them all empty and is no failure; FALSE, with the reason,
    // when the file opened but could not be read to its end (the sections
    // keep what came before).
    static BOOL ReadSections(LPCTSTR path, std::initializer_list<CIniFileSection*> sections, CString& errorText);

    const CString& GetName() const { return m_name; }
    // 0 when the file did not open or has no such section.
    int GetCount() const { return (int)m_entries.size(); }
    // FALSE when there is no entry of that index (counted from 0).
    BOOL GetEntry(int index, CString& key, CString& value) const;

private:
    enum class TState { Looking, Inside, Ended };
    // One line of the file as this section's reader sees it.
    void Take(const CString& line);

    CString m_name;
    CString m_header;
    TState m_state = TState::Looking;
    std::vector<std::pair<CString, CString>> m_entries;
};
