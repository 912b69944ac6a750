/*
 * Implements a string class over the standard string, with the resource loading, formatting,
 * searching and comparing that the installer's code relies on. Text pointers with a value below
 * 65536 are taken as string table ids, and the constructor, AssignText and AppendText load them
 * through LoadString. Positions and counts are ints, mostly clamped to the text, with -1 for "not
 * found". Case is folded in two ways: CompareNoCase and FoldedName fold ASCII letters only, while
 * MakeLower, MakeUpper and the general path of Collate follow the global locale.
 */
#include "StdStr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <vector>

#include "platform/ui/Resource.h"
#include "platform/win32/Module.h"
#include "StringTokenizer.h"

namespace {

// The tries of FormatV, in characters: a text that fits none is cut to the last.
constexpr int kFormatSizes[] = {2048, 6144, 12288, 20480, 30720, 43008};
// A string of a string table: at most 65535 UTF-16 units of up to three bytes each.
constexpr int kMaxStringBytes = 3 * 65535 + 1;

// This is the form MAKEINTRESOURCE gives: 65535 is an id, 65536 an address. Null is neither, so
// callers handle it themselves.
bool IsResourceId(const char* text) { return text && ((ULONG_PTR)text >> 16) == 0; }

// The end counts as inside, so a pointer to the final zero is treated as an empty tail of the
// target.
bool IsInside(const CStdStr& target, const char* text)
{
    return text >= target.data() && text <= target.data() + target.size();
}

// The global locale's character classes, fetched once per call of a member
// rather than once per character.
const std::ctype<char>& GlobalCtype() { return std::use_facet<std::ctype<char>>(std::locale()); }

char ClassicLower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

} // namespace

// Null, or an id that cannot be loaded, leaves the text empty.
CStdStr::CStdStr(const char* text)
{
    if (IsResourceId(text))
        LoadString((UINT)(ULONG_PTR)text);
    else if (text)
        assign(text);
}

CStdStr& CStdStr::operator=(const CStdStr& other)
{
    if (data() != other.data())
        assign(other);
    return *this;
}

CStdStr& CStdStr::operator=(const char* text)
{
    AssignText(*this, text);
    return *this;
}

// When the table block is not found the old text stays; when the loader copies nothing the text is
// cleared.
bool CStdStr::LoadString(UINT id, HMODULE module)
{
    // String ids name the table of the program that loaded the library.
    static const HMODULE mainProgram = GetModuleHandleA(NULL);
    if (!module)
        module = mainProgram;
    // String tables store 16 texts to a block, numbered from 1: id 100 lies in block 100 / 16 + 1
    // = 7, with ids 96 to 111.
    HRSRC block = FindResourceA(module, MAKEINTRESOURCEA(id / 16 + 1), RT_STRING);
    if (!block)
        return false;
    const DWORD blockSize = SizeofResource(module, block);
    // The buffer grows by doubling, which could never enlarge a size of zero.
    if (blockSize == 0)
        return false;
    // The block counts UTF-16 units, and a text in UTF-8 may take more bytes
    // than the block's size: the buffer grows until the loader leaves room.
    GetBuffer((int)blockSize);
    int copied = 0;
    // The loader cuts a long text to Length() - 1 characters, so that result may mean a cut: with
    // 40 bytes, a return of 39 leads to a second try with 80.
    while ((copied = LoadStringA(module, id, data(), Length())) >= Length() - 1 && Length() < kMaxStringBytes)
        GetBuffer(Length() * 2);
    if (copied <= 0) {
        clear();
        return false;
    }
    // Drops the unused rest of the buffer, which still counts towards the length.
    resize(std::strlen(c_str()));
    return true;
}

void CStdStr::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

// The text is built in a separate buffer and assigned at the end, so an argument may point into
// this very string.
void CStdStr::FormatV(const char* format, va_list args)
{
    std::vector<char> buffer;
    for (int size : kFormatSizes) {
        buffer.assign((size_t)size + 1, '\0');
        va_list copy;
        // vsnprintf uses up the list it is given, so each try needs a fresh copy.
        va_copy(copy, args);
        const int needed = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (needed < 0) {
            clear();
            return;
        }
        // The needed length leaves out the final zero, for which the buffer has one extra
        // character. A text of 3000 characters fails at 2048 and fits at 6144.
        if (needed <= size) {
            assign(buffer.data(), (size_t)needed);
            return;
        }
    }
    assign(buffer.data(), (size_t)kFormatSizes[std::size(kFormatSizes) - 1]);
}

CStdStr CStdStr::Left(int count) const
{
    return substr(0, (size_t)std::max(0, std::min(count, Length())));
}

// A count beyond the length gives the whole text, a negative one an empty text: Right(3) of
// "setup.exe" is "exe".
CStdStr CStdStr::Right(int count) const
{
    const int n = std::max(0, std::min(count, Length()));
    return substr(size() - (size_t)n);
}

CStdStr CStdStr::Mid(int position, int count) const
{
    position = std::max(position, 0);
    count = std::max(count, 0);
    // substr throws for a position past the end; a position equal to the length is allowed and
    // gives an empty text.
    if (position > Length())
        return CStdStr();
    return substr((size_t)position, (size_t)count);
}

// Only ever grows, filling with zeros that count as text: a caller who writes less must set the
// length afterwards. The pointer holds until the string next changes its storage.
char* CStdStr::GetBuffer(int minLength)
{
    if (minLength > Length())
        resize((size_t)minLength, '\0');
    return data();
}

char* CStdStr::SetLength(int length)
{
    resize((size_t)std::max(length, 0), '\0');
    return data();
}

// Gives the last match that begins at or before start. A negative start becomes a huge position
// and covers the whole text: for "." in "a.b.c", start 2 gives 1 and start -1 gives 3.
int CStdStr::Find(const char* text, int start) const
{
    const CStdStr wanted(text);
    const size_t found = rfind(wanted, (size_t)(unsigned)start);
    return found == npos ? -1 : (int)found;
}

// Only the first setLength characters of the set count, so it needs no final zero; with none of
// them, the character at start is the answer.
int CStdStr::FindFirstNotOf(const char* set, int start, int setLength) const
{
    if (start < 0 || start >= Length())
        return -1;
    const size_t found = find_first_not_of(set, (size_t)start, (size_t)std::max(setLength, 0));
    return found == npos ? -1 : (int)found;
}

int CStdStr::FindLastNotOf(const char* set, int start, int setLength) const
{
    // A negative start searches backwards from the end.
    const size_t from = start < 0 ? npos : (size_t)start;
    const size_t found = find_last_not_of(set, from, (size_t)std::max(setLength, 0));
    return found == npos ? -1 : (int)found;
}

int CStdStr::Replace(const char* oldText, const char* newText)
{
    // An empty text would match at every position, so it replaces nothing.
    if (!oldText || !*oldText)
        return 0;
    const size_t oldLength = std::strlen(oldText);
    // Copied before the first change, so the new text may lie inside this string. Null deletes the
    // matches.
    const std::string replacement = newText ? newText : "";
    int count = 0;
    for (size_t at = find(oldText, 0, oldLength); at != npos; at = find(oldText, at, oldLength)) {
        replace(at, oldLength, replacement);
        // The search goes on behind the inserted text, so a replacement that contains the old text
        // cannot loop: "a" to "aa" turns "aba" into "aabaa" and returns 2.
        at += replacement.size();
        ++count;
    }
    return count;
}

int CStdStr::ReplaceChar(char oldChar, char newChar)
{
    int count = 0;
    for (char& c : *this)
        if (c == oldChar) {
            c = newChar;
            ++count;
        }
    return count;
}

CStdStr& CStdStr::MakeLower()
{
    if (!empty())
        GlobalCtype().tolower(data(), data() + size());
    return *this;
}

CStdStr& CStdStr::MakeUpper()
{
    if (!empty())
        GlobalCtype().toupper(data(), data() + size());
    return *this;
}

CStdStr& CStdStr::TrimLeft()
{
    const std::ctype<char>& ctype = GlobalCtype();
    size_t first = 0;
    while (first < size() && ctype.is(std::ctype_base::space, (*this)[first]))
        ++first;
    erase(0, first);
    return *this;
}

CStdStr& CStdStr::TrimRight()
{
    const std::ctype<char>& ctype = GlobalCtype();
    size_t end = size();
    while (end > 0 && ctype.is(std::ctype_base::space, (*this)[end - 1]))
        --end;
    resize(end);
    return *this;
}

CStdStr& CStdStr::TrimRight(const char* set)
{
    // A null set removes nothing. When every character belongs to the set, the search finds none
    // to keep and the text becomes empty.
    const size_t last = find_last_not_of(set ? set : "");
    resize(last == npos ? 0 : last + 1);
    return *this;
}

// Compares unsigned bytes over the shorter length, then lets the longer text be the greater: "ab"
// is below "abc". Only the sign of the result has a meaning.
int CStdStr::Compare(const char* text) const
{
    const char* other = text ? text : "";
    const size_t otherLength = std::strlen(other);
    const int bytes = std::memcmp(data(), other, std::min(size(), otherLength));
    if (bytes != 0)
        return bytes;
    return size() < otherLength ? -1 : (size() > otherLength ? 1 : 0);
}

int CStdStr::CompareNoCase(const char* text) const
{
    const char* mine = c_str();
    const char* other = text ? text : "";
    for (;; ++mine, ++other) {
        // Bytes count as signed, so those above 0x7F come before ASCII, unlike in Compare: 0xE4 is
        // -28 and sorts before 'a', 97.
        const int a = (signed char)ClassicLower(*mine);
        const int b = (signed char)ClassicLower(*other);
        if (a != b || *mine == '\0')
            return a - b;
    }
}

// The operands are taken in reverse: a negative result means that b sorts before a. Collate("a",
// "B") folds to 'b' against 'a' and returns 1. Both paths below keep this direction.
int CStdStr::Collate(const CStdStr& a, const CStdStr& b)
{
    // Every map of the installer orders its keys through here, so the usual
    // classic locale compares the folded bytes in place: there its collation
    // is the byte order and its folding the ASCII one.
    const std::locale global;
    if (global == std::locale::classic()) {
        const unsigned char* x = (const unsigned char*)b.data();
        const unsigned char* y = (const unsigned char*)a.data();
        for (const unsigned char* end = x + std::min(a.size(), b.size()); x != end; ++x, ++y) {
            if (*x == *y)
                continue;
            const unsigned char lowerX = (*x >= 'A' && *x <= 'Z') ? *x + ('a' - 'A') : *x;
            const unsigned char lowerY = (*y >= 'A' && *y <= 'Z') ? *y + ('a' - 'A') : *y;
            if (lowerX != lowerY)
                return lowerX < lowerY ? -1 : 1;
        }
        // The common part is equal, so the shorter text sorts first, still with b as the left
        // side.
        return b.size() < a.size() ? -1 : (b.size() > a.size() ? 1 : 0);
    }
    CStdStr foldedA(a), foldedB(b);
    foldedA.MakeLower();
    foldedB.MakeLower();
    const auto& collate = std::use_facet<std::collate<char>>(global);
    return collate.compare(foldedB.data(), foldedB.data() + foldedB.size(), foldedA.data(),
                           foldedA.data() + foldedA.size());
}

// A pointer into the target keeps the text from there on by erasing what precedes it: one to the
// fourth character of "C:\Temp" leaves "Temp". Null empties the target.
void AssignText(CStdStr& target, const char* text)
{
    // A string id is loaded as the constructor loads it, never read as an address.
    if (IsResourceId(text))
        target = CStdStr(text);
    else if (!text)
        target.clear();
    else if (IsInside(target, text))
        target.erase(0, (size_t)(text - target.data()));
    else
        target.assign(text);
}

// Null adds nothing, and a string id adds the text it names.
void AppendText(CStdStr& target, const char* text)
{
    if (!text)
        return;
    if (IsResourceId(text) || IsInside(target, text)) {
        // Growing the target may move the characters the text points at.
        const CStdStr copy(text);
        target.append(copy);
    } else {
        target.append(text);
    }
}

CStdStr operator+(const CStdStr& a, const CStdStr& b)
{
    CStdStr result(a);
    result.append(b);
    return result;
}

CStdStr operator+(const CStdStr& a, const char* b)
{
    CStdStr result(a);
    if (b)
        result.append(b);
    return result;
}

// The left text goes through the constructor, so a string id there is loaded.
CStdStr operator+(const char* a, const CStdStr& b)
{
    CStdStr result(a ? a : "");
    result.append(b);
    return result;
}

CStdStr operator+(const CStdStr& a, char b)
{
    CStdStr result(a);
    result.push_back(b);
    return result;
}

// Folds as CompareNoCase does and also ends at the first zero byte, so names equal there give the
// same result here.
std::string FoldedName(const CStdStr& name)
{
    std::string folded(name.c_str());
    for (char& c : folded)
        c = ClassicLower(c);
    return folded;
}

// Fields compare as numbers, so "1.10" is above "1.9". A field more makes the greater version even
// when it is zero: "1.2" is below "1.2.0". A field without leading digits reads as 0.
int CompareVersions(const CStdStr& a, const CStdStr& b)
{
    StringTokenizer fieldsA(a, '.', 0), fieldsB(b, '.', 0);
    CStdStr fieldA, fieldB;
    while (fieldsA.NextToken(fieldA)) {
        if (!fieldsB.NextToken(fieldB))
            return 1;
        const long valueA = std::strtol(fieldA.c_str(), nullptr, 10);
        const long valueB = std::strtol(fieldB.c_str(), nullptr, 10);
        if (valueA != valueB)
            return valueA > valueB ? 1 : -1;
    }
    return fieldsB.NextToken(fieldB) ? -1 : 0;
}

// Splits at the first equals sign: "A=b=c" gives "A" and "b=c". Without one the whole text is the
// name and the value is empty. Nothing is trimmed, and name must not be the same object as text,
// which is read again after name is written.
void SplitNameValue(const CStdStr& text, CStdStr& name, CStdStr& value)
{
    const size_t equals = text.find('=');
    name = text.substr(0, equals);
    value = equals == CStdStr::npos ? CStdStr() : CStdStr(text.substr(equals + 1));
}
