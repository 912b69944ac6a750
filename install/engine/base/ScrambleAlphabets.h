#pragma once
// The two scramble alphabets of each credential field of a remote computer.
// They are secrets of the machine: every program that scrambles or reads a
// stored field takes them from one registry key that only administrators
// and the system may read, never from its code.
#include "base/StdStr.h"
#include "platform/registry/WinReg.h"

class ScrambleAlphabets
{
public:
    static constexpr int kFieldCount = 3;
    static constexpr int kAlphabetLength = 50;

    ScrambleAlphabets() = default;
    ScrambleAlphabets(const ScrambleAlphabets&) = delete;
    ScrambleAlphabets& operator=(const ScrambleAlphabets&) = delete;
    ~ScrambleAlphabets() { Clear(); }

    // Reads both tables from the machine's setting; false, with the error
    // kept and no alphabet, when the key is missing, may be read by anyone
    // but administrators and the system, or holds no three alphabets of 50
    // printable characters per table.
    bool Load();
    DWORD GetLastError() const { return m_lastError; }

    // The field's position in the credential field table, letter case
    // ignored; a name not in it takes the first position.
    static int FieldPosition(const CStdStr& fieldName);
    const CStdStr& GetFirst(const CStdStr& fieldName) const { return m_first[FieldPosition(fieldName)]; }
    const CStdStr& GetSecond(const CStdStr& fieldName) const { return m_second[FieldPosition(fieldName)]; }

private:
    bool Fail(const CStdStr& what, DWORD error);
    bool ReadTable(HKEY key, const char* valueName, CStdStr (&table)[kFieldCount]);
    void Clear();

    CStdStr m_first[kFieldCount];
    CStdStr m_second[kFieldCount];
    DWORD m_lastError = ERROR_SUCCESS;
};
