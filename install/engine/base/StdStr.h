#pragma once
// The installer's text: the standard narrow string in the machine's ANSI code
// page (UTF-8 by default), with the members the installer's code uses for
// formatting, trimming, searching, replacing, case mapping and comparison.
#include <cstdarg>
#include <string>

#include "platform/win32/Types.h"

class CStdStr : public std::string
{
public:
    using std::string::basic_string;

    CStdStr() = default;
    CStdStr(const CStdStr&) = default;
    CStdStr(CStdStr&&) = default;
    CStdStr(const std::string& text) : std::string(text) {}
    CStdStr(std::string&& text) : std::string(std::move(text)) {}
    // A pointer value below 0x10000 is a string-resource id of the main program.
    CStdStr(const char* text);

    CStdStr& operator=(const CStdStr& other);
    CStdStr& operator=(CStdStr&& other) = default;
    CStdStr& operator=(const char* text);

    // String `id` of the string table of `module`, or of the main program.
    bool LoadString(UINT id, HMODULE module = NULL);

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);

    CStdStr Left(int count) const;
    CStdStr Right(int count) const;
    CStdStr Mid(int position, int count) const;
    CStdStr MidToEnd(int position) const { return Mid(position, Length() - position); }
    char* GetPtrAt(int index) { return data() + index; }
    const char* GetPtrAt(int index) const { return data() + index; }
    char* GetBuffer(int minLength);
    char* SetLength(int length);
    int Length() const { return (int)size(); }

    // The last occurrence that begins at or before `start`; -1 searches from the end.
    int Find(const char* text, int start = -1) const;
    int FindFirstNotOf(const char* set, int start, int setLength) const;
    int FindLastNotOf(const char* set, int start, int setLength) const;
    int Replace(const char* oldText, const char* newText);
    int ReplaceChar(char oldChar, char newChar);

    CStdStr& MakeLower();
    CStdStr& MakeUpper();
    CStdStr& TrimLeft();
    CStdStr& TrimRight();
    CStdStr& TrimRight(const char* set);
    CStdStr& Trim() { return TrimRight().TrimLeft(); }

    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    // The folded `b` collated against the folded `a`: the base of CStdStrLess.
    static int Collate(const CStdStr& a, const CStdStr& b);
};

void AssignText(CStdStr& target, const char* text);
void AppendText(CStdStr& target, const char* text);

CStdStr operator+(const CStdStr& a, const CStdStr& b);
CStdStr operator+(const CStdStr& a, const char* b);
CStdStr operator+(const char* a, const CStdStr& b);
CStdStr operator+(const CStdStr& a, char b);

// The key order of every map keyed by CStdStr: letter case ignored, and
// descending, so the keys zeta, Beta and alpha come in that order.
struct CStdStrLess
{
    bool operator()(const CStdStr& a, const CStdStr& b) const { return CStdStr::Collate(a, b) < 0; }
};

// The name with A to Z in lower case: the index key of a name, equal for
// two names exactly when CompareNoCase finds them equal.
std::string FoldedName(const CStdStr& name);

// 1 when the dotted version `a` is the greater, -1 when `b` is, 0 when equal;
// a version with more fields is the greater when the others are equal.
int CompareVersions(const CStdStr& a, const CStdStr& b);

// The text before its first "=" and the text after it; a text without one is
// all name and no value.
void SplitNameValue(const CStdStr& text, CStdStr& name, CStdStr& value);
