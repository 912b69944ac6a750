// Stands in for FormatMessageA: finds the message definition, expands its
// escapes and inserts, and applies the line width of the flags' low byte.
#include "platform/win32/SystemMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/internal/MessageTable.h"
#include "platform/win32/Module.h"

namespace {

// Windows fails an allocated message longer than this.
constexpr size_t kMaxAllocatedMessage = 128 * 1024;

// The id is compared whole, so another English sublanguage such as 0x0809 is refused although its
// primary language is the same.
bool IsEnglish(DWORD languageId)
{
    // Neutral with the neutral, user-default and system-default sublanguages,
    // and US English: the ids an English-only system has texts for.
    return languageId == 0x0000 || languageId == 0x0400 || languageId == 0x0800 || languageId == 0x0409;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One insert sequence, "%n" or "%n!format!", of a message definition.
struct Insert {
    // Runs from 1 to 99, since a "0" right after the percent sign ends the message; it indexes the
    // vector ReadArguments returns.
    int number = 0;
    size_t begin = 0; // index of the '%'
    size_t end = 0;   // index just past the sequence
    // Kept as written, without the size prefix and conversion, which AppendInsert puts back in the
    // form the host's printf expects.
    std::string flags; // printf flags, width and precision
    char conversion = 's';
    // Size of an integer argument: ReadArguments picks the va_arg type by it, AppendInsert the
    // cast that cuts the value to size.
    int bits = 32;
    bool valid = true;

    bool IsString() const { return conversion == 's'; }
};

// Reads the sequence at text[percent], which must be a '%' followed by a digit from 1 to 9. For
// "%12!-8.3I64d!" at index 0 the number is 12, flags "-8.3", bits 64, conversion 'd' and end 13.
Insert ParseInsert(const char* text, size_t percent)
{
    Insert insert;
    insert.begin = percent;
    size_t i = percent + 1;
    insert.number = text[i++] - '0';
    // At most two digits belong to the number: "%123" is insert 12 followed by the plain text "3".
    if (IsDigit(text[i]))
        insert.number = insert.number * 10 + (text[i++] - '0');
    insert.end = i;
    // Without a format the defaults stand, so "%1" means the same as "%1!s!".
    if (text[i] != '!')
        return insert;
    const char* close = std::strchr(text + i + 1, '!');
    if (!close) {
        insert.valid = false;
        return insert;
    }
    std::string spec(text + i + 1, close);
    insert.end = size_t(close - text) + 1;

    size_t p = 0;
    // Flags, width and precision are each optional and taken in printf's order. An asterisk
    // matches none of them, stays at p and so fails the check for a single remaining character
    // below.
    while (p < spec.size() && std::strchr("-+ #0", spec[p]))
        ++p;
    while (p < spec.size() && IsDigit(spec[p]))
        ++p;
    if (p < spec.size() && spec[p] == '.') {
        ++p;
        while (p < spec.size() && IsDigit(spec[p]))
            ++p;
    }
    insert.flags = spec.substr(0, p);
    // Longer prefixes are tried before their own beginnings: were "I" tested first, "I64d" would
    // leave "64d" and be refused, and "lld" would leave "ld".
    if (spec.compare(p, 3, "I64") == 0) {
        insert.bits = 64;
        p += 3;
    } else if (spec.compare(p, 3, "I32") == 0) {
        p += 3;
    } else if (spec.compare(p, 2, "ll") == 0) {
        insert.bits = 64;
        p += 2;
    } else if (spec.compare(p, 1, "I") == 0) {
        // Pointer-sized, and pointers have 64 bits here.
        insert.bits = 64;
        p += 1;
    } else if (spec.compare(p, 1, "l") == 0) {
        // long has 32 bits on Windows, and the callers pass DWORDs for it.
        p += 1;
    } else if (spec.compare(p, 1, "h") == 0) {
        insert.bits = 16;
        p += 1;
    }
    // Exactly one character must remain, and it must be a known conversion. The length is tested
    // first, so spec[p] is read only when it exists; an empty format "%1!!" fails here too.
    if (p + 1 != spec.size() || !std::strchr("diuxXocs", spec[p])) {
        insert.valid = false;
        return insert;
    }
    insert.conversion = spec[p];
    return insert;
}

// The insert sequences of a definition, in order, up to a "%0" that ends it.
std::vector<Insert> FindInserts(const char* text)
{
    std::vector<Insert> inserts;
    size_t i = 0;
    while (text[i]) {
        if (text[i] != '%') {
            ++i;
            continue;
        }
        char next = text[i + 1];
        if (next == '\0' || next == '0')
            break;
        if (IsDigit(next)) {
            inserts.push_back(ParseInsert(text, i));
            if (!inserts.back().valid)
                break;
            i = inserts.back().end;
        } else {
            // Both characters are skipped together, so "%%1" is an escaped percent sign and the
            // digit 1, not insert 1.
            i += 2;
        }
    }
    return inserts;
}

// The value of each insert number, 1 to the highest one used. A va_list can
// only be read in order, and each argument's type follows from the first
// insert that uses its number.
std::vector<uint64_t> ReadArguments(const std::vector<Insert>& inserts, bool isArray, va_list* arguments)
{
    int highest = 0;
    for (const Insert& insert : inserts)
        highest = std::max(highest, insert.number);
    // Slot 0 stays unused, so that an insert number is its own index.
    std::vector<uint64_t> values(size_t(highest) + 1, 0);
    if (isArray) {
        // With an argument array the pointer is no va_list at all but the address of pointer-sized
        // elements, insert 1 in element 0, so no types are needed to find them.
        const DWORD_PTR* array = reinterpret_cast<const DWORD_PTR*>(arguments);
        for (int n = 1; n <= highest; ++n)
            values[size_t(n)] = array[n - 1];
        return values;
    }
    std::vector<const Insert*> first(size_t(highest) + 1, nullptr);
    for (const Insert& insert : inserts)
        if (!first[size_t(insert.number)])
            first[size_t(insert.number)] = &insert;
    // Shorter types reach a variadic function promoted to int, so 16-bit and character inserts are
    // read as int as well. The uint32_t cast stores -5 as 0xFFFFFFFB, and AppendInsert's int32_t
    // cast turns it back into -5.
    for (int n = 1; n <= highest; ++n) {
        // A number no insert uses, such as 2 in "%1 %3", still takes up an argument; it is read as
        // a pointer to reach the next one.
        const Insert* insert = first[size_t(n)];
        if (!insert || insert->IsString())
            values[size_t(n)] = uint64_t(uintptr_t(va_arg(*arguments, const void*)));
        else if (insert->bits == 64)
            values[size_t(n)] = uint64_t(va_arg(*arguments, long long));
        else
            values[size_t(n)] = uint32_t(va_arg(*arguments, int));
    }
    return values;
}

// Value must be the exact type the format's conversion expects, as snprintf cannot check it;
// AppendInsert casts for that reason.
template <typename Value>
void AppendPrintf(std::string& out, const std::string& format, Value value)
{
    int length = std::snprintf(nullptr, 0, format.c_str(), value);
    if (length <= 0)
        return;
    size_t at = out.size();
    // The first snprintf only measures. The extra byte gives the second one room for its NUL and
    // is cut off again below: "%5d" with 42 grows the text by 6, then leaves 5.
    out.resize(at + size_t(length) + 1);
    std::snprintf(&out[at], size_t(length) + 1, format.c_str(), value);
    out.resize(at + size_t(length));
}

// Builds a host format from the flags and the value's size: "08I64X" becomes "%08llX". Sizes of 16
// and 32 bits need no prefix because the cast has already narrowed the value, so 0xFFFF under "hd"
// prints -1.
void AppendInsert(std::string& out, const Insert& insert, uint64_t value)
{
    std::string format = "%" + insert.flags;
    switch (insert.conversion) {
    case 's':
        AppendPrintf(out, format + "s", reinterpret_cast<const char*>(uintptr_t(value)));
        break;
    case 'c':
        AppendPrintf(out, format + "c", int(static_cast<unsigned char>(value)));
        break;
    case 'd':
    case 'i':
        if (insert.bits == 64)
            AppendPrintf(out, format + "lld", static_cast<long long>(value));
        else if (insert.bits == 16)
            AppendPrintf(out, format + "d", int(static_cast<int16_t>(value)));
        else
            AppendPrintf(out, format + "d", int(static_cast<int32_t>(value)));
        break;
    default: // u, x, X, o
        if (insert.bits == 64)
            AppendPrintf(out, format + "ll" + insert.conversion, static_cast<unsigned long long>(value));
        else if (insert.bits == 16)
            AppendPrintf(out, format + insert.conversion, unsigned(static_cast<uint16_t>(value)));
        else
            AppendPrintf(out, format + insert.conversion, unsigned(static_cast<uint32_t>(value)));
        break;
    }
}

// Breaks each line into lines of at most width characters at blanks; a word
// longer than the width keeps a line of its own.
std::string WrapLines(const std::string& text, size_t width)
{
    // With width 6, "aa bbb cc" becomes "aa bbb" and "cc": "bbb" ends exactly at column 6, while
    // "cc" would end at 9 and moves down.
    std::string out;
    size_t column = 0;
    // Blanks wait here until the next word is placed: they are written if it stays on the line and
    // dropped if it moves to a new one.
    std::string blanks;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 2, "\r\n") == 0) {
            out += blanks + "\r\n";
            blanks.clear();
            column = 0;
            i += 2;
        } else if (text[i] == ' ') {
            blanks += ' ';
            ++i;
        } else {
            size_t end = i;
            while (end < text.size() && text[end] != ' ' && text.compare(end, 2, "\r\n") != 0)
                ++end;
            size_t length = end - i;
            // At column 0 no break is made, so an overlong word cannot produce an empty line
            // before it.
            if (column > 0 && column + blanks.size() + length > width) {
                out += "\r\n";
                column = 0;
                blanks.clear();
            }
            out += blanks;
            out.append(text, i, length);
            column += blanks.size() + length;
            blanks.clear();
            i = end;
        }
    }
    return out + blanks;
}

// The formatted text of a definition, or false when an insert cannot be
// formatted.
bool Expand(const char* text, DWORD flags, va_list* arguments, std::string& out)
{
    // This flag spares only the numbered sequences; "%n", "%t" and the other escapes are still
    // expanded.
    const bool ignoreInserts = flags & FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD width = flags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
    std::vector<Insert> inserts = FindInserts(text);
    std::vector<uint64_t> values;
    if (!ignoreInserts && !inserts.empty()) {
        if (!arguments)
            return false;
        // Every insert is checked before an argument is read, because the type of each one must be
        // known to step through the va_list.
        for (const Insert& insert : inserts)
            if (!insert.valid)
                return false;
        values = ReadArguments(inserts, flags & FORMAT_MESSAGE_ARGUMENT_ARRAY, arguments);
    }

    size_t nextInsert = 0;
    size_t i = 0;
    while (text[i]) {
        char c = text[i];
        if (c == '%') {
            char next = text[i + 1];
            if (next == '\0' || next == '0')
                break;
            if (IsDigit(next)) {
                const Insert& insert = inserts[nextInsert++];
                if (ignoreInserts)
                    out.append(text + insert.begin, insert.end - insert.begin);
                else
                    AppendInsert(out, insert, values[size_t(insert.number)]);
                i = insert.end;
                continue;
            }
            // Other characters stand for themselves, which is how "%%" gives a percent sign and
            // "%." a full stop.
            if (next == 'n')
                out += "\r\n";
            else if (next == 'r')
                out += '\r';
            else if (next == 't')
                out += '\t';
            else
                out += next;
            i += 2;
            continue;
        }
        if ((c == '\r' || c == '\n') && width != 0) {
            // A regular line break of the definition: only hard ones (%n)
            // survive a width.
            out += ' ';
            // A CR LF pair is one break and becomes one blank, not two.
            i += (c == '\r' && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        out += c;
        ++i;
    }
    // The mask value 255 itself sets no limit: soft breaks were joined above, but the lines are
    // left as long as they are.
    if (width != 0 && width != FORMAT_MESSAGE_MAX_WIDTH_MASK)
        out = WrapLines(out, width);
    return true;
}

DWORD Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

} // namespace

// The table must be sorted by ascending id, as the search is binary. With ids 2, 5 and 87, looking
// for 6 lands on 87 and gives null; an empty table gives null as well.
const char* QvFindMessage(const QvMessageEntry* table, size_t count, DWORD id)
{
    const QvMessageEntry* end = table + count;
    const QvMessageEntry* entry =
        std::lower_bound(table, end, id, [](const QvMessageEntry& e, DWORD value) { return e.id < value; });
    return (entry != end && entry->id == id) ? entry->text : nullptr;
}

extern "C" DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                                       DWORD size, va_list* arguments)
{
    const bool allocate = flags & FORMAT_MESSAGE_ALLOCATE_BUFFER;
    if (!buffer)
        return Fail(ERROR_INVALID_PARAMETER);
    // Cleared before the other checks, so that after a later failure the caller holds a null
    // pointer rather than an uninitialised one.
    if (allocate)
        *reinterpret_cast<LPSTR*>(buffer) = nullptr;

    const char* definition = nullptr;
    if (flags & FORMAT_MESSAGE_FROM_STRING) {
        if ((flags & (FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM)) || !source)
            return Fail(ERROR_INVALID_PARAMETER);
        definition = static_cast<const char*>(source);
    } else {
        if (!(flags & (FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM)))
            return Fail(ERROR_INVALID_PARAMETER);
        // The language is checked before the lookup, so an unknown id in another language reports
        // the language error.
        if (!IsEnglish(languageId))
            return Fail(ERROR_RESOURCE_LANG_NOT_FOUND);
        // The module's table comes first; the system's is asked only if that gave nothing and its
        // flag is set too.
        if ((flags & FORMAT_MESSAGE_FROM_HMODULE)
            && QvIsBuiltinModule(static_cast<HMODULE>(const_cast<void*>(source)), "wininet.dll"))
            definition = QvWinInetMessageText(messageId);
        if (!definition && (flags & FORMAT_MESSAGE_FROM_SYSTEM))
            definition = QvSystemMessageText(messageId);
        if (!definition)
            return Fail(ERROR_MR_MID_NOT_FOUND);
    }

    std::string text;
    if (!Expand(definition, flags, arguments, text))
        return Fail(ERROR_INVALID_PARAMETER);

    if (allocate) {
        if (text.size() > kMaxAllocatedMessage)
            return Fail(ERROR_MORE_DATA);
        // When allocating, size is a minimum for the block and not a limit on the text.
        size_t bytes = std::max<size_t>(text.size() + 1, size);
        LPSTR block = static_cast<LPSTR>(LocalAlloc(LMEM_FIXED, bytes));
        if (!block)
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        // Copied by length because a "c" insert with value 0 puts a NUL inside the text.
        std::memcpy(block, text.c_str(), text.size() + 1);
        *reinterpret_cast<LPSTR*>(buffer) = block;
    } else {
        // size counts the NUL: a text of 10 characters needs 11. On failure the caller's buffer is
        // left untouched.
        if (text.size() + 1 > size)
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    }
    // The length leaves out the NUL.
    return DWORD(text.size());
}
