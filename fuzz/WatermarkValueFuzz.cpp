// A stored watermark value as the registry or a printer's data hands it
// over, any bytes read as UTF-16 units: its fields are cut to the record's
// texts and its numbers to their widths, so the parse never writes past the
// record (the sanitizer watches its bounds) and never reads past the value.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ui/WatermarkRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<WCHAR> value(size / sizeof(WCHAR));
    if (!value.empty())
        std::memcpy(value.data(), data, value.size() * sizeof(WCHAR));
    auto record = std::make_unique<WatermarkRecord>();
    if (ParseWatermarkValue(value.data(), DWORD(value.size()), record.get())) {
        // Every text stays terminated within its field.
        if (!std::char_traits<char16_t>::find(record->text, WATERMARK_TEXT_CHARS, 0) ||
            !std::char_traits<char16_t>::find(record->font, WATERMARK_TEXT_CHARS, 0) ||
            !std::char_traits<char16_t>::find(record->name, WATERMARK_NAME_CHARS, 0))
            __builtin_trap();
    }
    return 0;
}
