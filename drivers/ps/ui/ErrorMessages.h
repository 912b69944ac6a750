#pragma once
// The one way the driver's pages, dialogs and controls tell the user of an
// error: a driver error number picks the caption, text and box style, and
// the text's placeholders take the values the caller gives. The texts come
// from the language module, not from the caller, so the values are a typed
// list a placeholder can only read within: one the text asks for but the
// caller did not give writes nothing, and a value of another kind than its
// placeholder reads is used up writing nothing, so that the next placeholder
// still meets the next value; the formatting goes on.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>

#include "platform/win32/Types.h"

struct TFormatArg {
    enum class Kind { Number, Text, Bytes };
    Kind kind;
    LONG number;         // %d %l %F %x %X %c
    LPCWSTR text;        // %s; null writes nothing
    const BYTE* bytes;   // %q, with its count
    WORD count;
};
inline TFormatArg FormatNumber(LONG value)
{
    return TFormatArg{TFormatArg::Kind::Number, value, nullptr, nullptr, 0};
}
inline TFormatArg FormatText(LPCWSTR text)
{
    return TFormatArg{TFormatArg::Kind::Text, 0, text, nullptr, 0};
}
inline TFormatArg FormatBytes(const BYTE* bytes, WORD count)
{
    return TFormatArg{TFormatArg::Kind::Bytes, 0, nullptr, bytes, count};
}

// A formatted message: at most 255 characters and a zero.
enum : size_t { FORMAT_RESULT_CHARS = 256 };
// The caption of an error box, with its zero.
enum : size_t { ERROR_CAPTION_CHARS = 24 };

// The box owned by the active window; its result, 0 without a box when its
// buffers cannot be had.
int PSError(int error, std::initializer_list<TFormatArg> args = {});

// Where PSError's three buffers come from: the characters asked for,
// zero-filled, or null when they cannot be had.
using TMessageBuffers = std::function<std::unique_ptr<WCHAR[]>(size_t chars)>;
// PSError with its buffers from there, so that running out of memory can be
// shown without starving the process.
int PSErrorWith(const TMessageBuffers& buffers, int error, std::initializer_list<TFormatArg> args);

// Fills result (FORMAT_RESULT_CHARS characters, zeroed first) from format
// and the values in order.
void BuildFormatMessage(LPWSTR result, LPCWSTR format, const TFormatArg* args, size_t count);
