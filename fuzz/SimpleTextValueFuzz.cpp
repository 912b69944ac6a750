// A stored simple text value as the registry or a printer's data hands it
// over, any bytes read as UTF-16 units, of any length and unterminated: its
// parse reads only the units it is given and writes only the record (the
// sanitizer watches both), and a record it gives builds back into a form
// that parses to the same record.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ui/SimpleTextStore.h"

namespace {

bool Terminated(const WCHAR* field)
{
    return std::char_traits<char16_t>::find(field, SIMPLETEXT_TEXT_CHARS, 0) != nullptr;
}

std::unique_ptr<SimpleTextRecord> Blank()
{
    auto record = std::make_unique<SimpleTextRecord>();
    std::memset(record.get(), 0, sizeof(*record));
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<WCHAR> value(size / sizeof(WCHAR));
    if (!value.empty())
        std::memcpy(value.data(), data, value.size() * sizeof(WCHAR));
    auto record = Blank();
    if (!ParseSimpleTextInfoStr(value.data(), DWORD(value.size()), record.get()))
        return 0;
    if (!Terminated(record->text) || !Terminated(record->faceName) || !Terminated(record->name))
        __builtin_trap();
    WCHAR form[SIMPLETEXT_VALUE_CHARS];
    if (!BuildSimpleTextInfoStr(form, SIMPLETEXT_VALUE_CHARS, record.get())) {
        // A form is never longer than the value it came from: only a value
        // of a stored value's whole length, with no room for a terminator,
        // may build into one that does not fit.
        size_t length = 0;
        while (length < value.size() && value[length])
            ++length;
        if (length < SIMPLETEXT_VALUE_CHARS)
            __builtin_trap();
        return 0;
    }
    auto again = Blank();
    if (!ParseSimpleTextInfoStr(form, SIMPLETEXT_VALUE_CHARS, again.get()) ||
        std::memcmp(record.get(), again.get(), sizeof(*record)) != 0)
        __builtin_trap();
    return 0;
}
