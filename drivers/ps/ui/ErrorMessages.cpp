/*
 * Shows a numbered error as a message box. The number selects a caption, a text and a button style
 * from a table; both strings come from the language module's resources, and the text's
 * placeholders are filled from the caller's argument list. The formatter takes arguments strictly
 * in order and checks each one's kind, so a mismatch leaves a gap in the text instead of
 * misreading a value. Output stops at a fixed buffer size that always leaves room for the
 * terminating zero.
 */
#include "ErrorMessages.h"

#include <algorithm>
#include <new>

#include "ModuleInit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"

namespace {

// One row of the table; caption and text are string resource ids, not strings.
struct TErrorEntry {
    SHORT error;
    UINT caption;
    UINT text;
    UINT style;
};

constexpr UINT kWarning = MB_OK | MB_ICONEXCLAMATION;
constexpr UINT kQuestion = MB_YESNO | MB_ICONQUESTION;

// Searched from the top by the first column. Only 443 asks a yes/no question, so only there does
// the box's result tell two answers apart.
constexpr TErrorEntry kErrors[] = {
    {440, 501, 420, kWarning},  {441, 501, 421, kWarning},  {442, 501, 422, kWarning},
    {443, 501, 423, kQuestion}, {444, 501, 424, kWarning},  {445, 501, 425, kWarning},
    {446, 501, 426, kWarning},  {447, 501, 427, kWarning},  {448, 501, 428, kWarning},
    {600, 500, 601, kWarning},  {602, 500, 603, kWarning},  {710, 714, 711, kWarning},
    {712, 714, 713, kWarning},  {809, 714, 810, kWarning},  {811, 714, 812, kWarning},
    {813, 714, 814, kWarning},  {815, 714, 816, kWarning},  {817, 714, 818, kWarning},
    {825, 714, 826, kWarning},  {1580, 714, 1571, kWarning}, {1581, 714, 1572, kWarning},
    {1616, 714, 1617, kWarning},
};
// Used for a number the table lacks; its own error field is not compared.
constexpr TErrorEntry kOtherError = {0, 500, 502, kWarning};

// The texts were written for 16-bit callers: 440 and 440 + 65536 are one error.
const TErrorEntry& FindError(int error)
{
    const SHORT key = SHORT(error);
    for (const TErrorEntry& entry : kErrors)
        if (entry.error == key)
            return entry;
    return kOtherError;
}

// The output and the values still to read; nothing is ever written past the
// last character before the result's zero.
struct TFormatState {
    LPWSTR result;
    size_t written;
    const TFormatArg* args;
    size_t count;
    size_t next;

    void Put(WCHAR c)
    {
        if (written < FORMAT_RESULT_CHARS - 1)
            result[written++] = c;
    }
    // The next value, which is used up whatever its kind; null when the
    // list is spent or the value is not of the kind the placeholder reads.
    const TFormatArg* Take(TFormatArg::Kind kind)
    {
        if (next >= count)
            return nullptr;
        // Advances before the kind is checked, so a mismatched value is skipped and later
        // placeholders still meet their own values.
        const TFormatArg* arg = &args[next++];
        return arg->kind == kind ? arg : nullptr;
    }
};

constexpr int kNoWidth = 32767;

// The width digits after "%"; a run too long for the width stays at its
// largest value rather than overflowing.
int farGetDecimal(LPCWSTR& at)
{
    int width = 0;
    while (*at >= u'0' && *at <= u'9') {
        // Capped at each step, so the product stays far below the int range: at most 32767 * 10 +
        // 9 = 327679.
        width = std::min(kNoWidth, width * 10 + (*at - u'0'));
        ++at;
    }
    return width == 0 ? kNoWidth : width;
}

void UnsignedFormat(TFormatState& state, DWORD value)
{
    // Ten digits hold the largest value, 4294967295.
    WCHAR digits[10];
    int used = 0;
    // Runs at least once, so 0 is written as "0". The digits come out lowest first and are put in
    // reverse.
    do {
        digits[used++] = WCHAR(u'0' + value % 10);
        value /= 10;
    } while (value);
    while (used)
        state.Put(digits[--used]);
}

void LongFormat(TFormatState& state, LONG value)
{
    DWORD magnitude = DWORD(value);
    if (value < 0) {
        state.Put(u'-');
        // Negated as unsigned, since the lowest LONG has no positive counterpart: -2147483648
        // still gives the magnitude 2147483648.
        magnitude = 0u - magnitude;
    }
    UnsignedFormat(state, magnitude);
}

void IntFormat(TFormatState& state)
{
    if (const TFormatArg* arg = state.Take(TFormatArg::Kind::Number))
        LongFormat(state, arg->number);
}

// 16.16 fixed point: the fraction is its raw 16 bits, as the callers pack
// tenths there.
void FixedFormat(TFormatState& state)
{
    const TFormatArg* arg = state.Take(TFormatArg::Kind::Number);
    if (!arg)
        return;
    DWORD value = DWORD(arg->number);
    if (arg->number < 0) {
        state.Put(u'-');
        value = 0u - value;
    }
    // For example 524293, which is 8 * 65536 + 5, is written as "8.5". Negating the whole value
    // first makes -524293 come out as "-8.5".
    UnsignedFormat(state, value >> 16);
    state.Put(u'.');
    UnsignedFormat(state, value & 0xFFFF);
}

// Writes the low 16 bits with leading zeros, four digits at most. A smaller width keeps the lowest
// digits: 0x1A2B gives "1A2B" without a width and "2B" with width 2.
void HexFormat(TFormatState& state, int width, bool upper)
{
    const TFormatArg* arg = state.Take(TFormatArg::Kind::Number);
    if (!arg)
        return;
    const DWORD value = DWORD(arg->number) & 0xFFFF;
    const char* letters = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int digit = std::min(width, 4) - 1; digit >= 0; --digit)
        state.Put(WCHAR(letters[(value >> (4 * digit)) & 0xF]));
}

void CharFormat(TFormatState& state)
{
    // Only the low byte counts: 321 is 256 + 65 and gives "A".
    if (const TFormatArg* arg = state.Take(TFormatArg::Kind::Number))
        state.Put(WCHAR(BYTE(arg->number)));
}

// A null text uses up its argument and writes nothing.
void StrFormat(TFormatState& state)
{
    const TFormatArg* arg = state.Take(TFormatArg::Kind::Text);
    if (!arg || !arg->text)
        return;
    for (LPCWSTR at = arg->text; *at && state.written < FORMAT_RESULT_CHARS - 1; ++at)
        state.Put(*at);
}

// A PostScript string literal of the bytes.
void QuoteFormat(TFormatState& state)
{
    const TFormatArg* arg = state.Take(TFormatArg::Kind::Bytes);
    if (!arg)
        return;
    state.Put(u'(');
    // Null bytes give an empty literal, "()". The test of written only ends the loop early; Put
    // already refuses characters beyond the limit.
    for (WORD i = 0; arg->bytes && i < arg->count && state.written < FORMAT_RESULT_CHARS - 1; ++i) {
        const BYTE b = arg->bytes[i];
        if (b == '(' || b == ')' || b == '\\') {
            state.Put(u'\\');
            state.Put(WCHAR(b));
        } else if (b < 32 || b >= 127) {
            state.Put(u'\\');
            // Three octal digits, always all of them, so that a digit following in the text is not
            // read as part of the escape: 233 becomes \351.
            state.Put(WCHAR(u'0' + (b >> 6)));
            state.Put(WCHAR(u'0' + ((b >> 3) & 7)));
            state.Put(WCHAR(u'0' + (b & 7)));
        } else {
            state.Put(WCHAR(b));
        }
    }
    state.Put(u')');
}

} // namespace

// The result must have room for FORMAT_RESULT_CHARS characters, whatever the text's length.
// Clearing all of it up front supplies the terminating zero, since Put never writes the last
// character.
void BuildFormatMessage(LPWSTR result, LPCWSTR format, const TFormatArg* args, size_t count)
{
    if (!result)
        return;
    std::fill(result, result + FORMAT_RESULT_CHARS, WCHAR(0));
    if (!format)
        return;
    TFormatState state{result, 0, args, args ? count : 0, 0};
    for (LPCWSTR at = format; *at; ++at) {
        if (*at == u'\n') {
            state.Put(u'\r');
            state.Put(u'\n');
            continue;
        }
        // Dropped because every line feed brings its own carriage return; a text already holding
        // both would otherwise get two.
        if (*at == u'\r')
            continue;
        if (*at != u'%') {
            state.Put(*at);
            continue;
        }
        ++at;
        const int width = farGetDecimal(at);
        switch (*at) {
        case u'd': IntFormat(state); break;
        case u'l':
            IntFormat(state);
            // "%ld" is one placeholder; a text ending in "%l" stops at its zero.
            if (at[1])
                ++at;
            break;
        case u'F': FixedFormat(state); break;
        case u'x': HexFormat(state, width, false); break;
        case u'X': HexFormat(state, width, true); break;
        case u'c': CharFormat(state); break;
        case u's': StrFormat(state); break;
        case u'q': QuoteFormat(state); break;
        case u'%': state.Put(u'%'); break;
        // An unknown letter ends the message with what has been written so far. A text ending in
        // "%" also comes here, and returning keeps the loop from stepping past its zero.
        default: return;
        }
    }
}

// The caller supplies the allocator, which must hand out zeroed buffers. The result is the button
// pressed, or 0 when a buffer could not be had and no box was shown.
int PSErrorWith(const TMessageBuffers& buffers, int error, std::initializer_list<TFormatArg> args)
{
    const std::unique_ptr<WCHAR[]> caption = buffers(ERROR_CAPTION_CHARS);
    if (!caption)
        return 0;
    const std::unique_ptr<WCHAR[]> text = buffers(FORMAT_RESULT_CHARS);
    if (!text)
        return 0;
    const std::unique_ptr<WCHAR[]> result = buffers(FORMAT_RESULT_CHARS);
    if (!result)
        return 0;
    const TErrorEntry& entry = FindError(error);
    // A missing string leaves its buffer as it came: empty.
    LoadStringW(GetLangResModule(), entry.caption, caption.get(), int(ERROR_CAPTION_CHARS));
    LoadStringW(GetLangResModule(), entry.text, text.get(), int(FORMAT_RESULT_CHARS));
    BuildFormatMessage(result.get(), text.get(), args.begin(), args.size());
    return MessageBoxW(GetActiveWindow(), result.get(), caption.get(), entry.style);
}

int PSError(int error, std::initializer_list<TFormatArg> args)
{
    // The empty parentheses zero the buffer, which a caption or text missing from the resources
    // relies on; nothrow turns a failed allocation into the null that PSErrorWith tests.
    return PSErrorWith([](size_t chars) { return std::unique_ptr<WCHAR[]>(new (std::nothrow) WCHAR[chars]()); },
                       error, args);
}
