// The record of the core's per-page escape as any holder of the printer DC
// may send it: its bytes and those of the DEVMODE it points to chosen by
// the input, then the watermark drawn for it on a memory DC. What the
// callers rely on: a record is taken only with its 108 bytes, its DEVMODE
// and a page box and scale that the placement's arithmetic can hold.
#include <algorithm>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "inboxui/Watermark.h"
#include "inboxui/WatermarkEscapeRecord.h"
#include "logging/LogLevel.h"
#include "platform/gdi/WinGdi.h"
#include "platform/win32/Utf16.h"

// fontconfig keeps the patterns of the fonts pango looks up on its
// font-loading thread, where the leak checker cannot see them held.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Position and angle of the watermark, the record's stated size, the
    // record, then the DEVMODE it points to (none when the input ends first).
    constexpr size_t kHead = 4;
    constexpr size_t kRecord = 112;
    if (size < kHead + kRecord)
        return 0;
    // The record has exactly the bytes its sender states, so that a read past
    // them is a finding; its DEVMODE the public part's room.
    const size_t stated = data[2] % (kRecord + 1);
    std::vector<BYTE> record(data + kHead, data + kHead + stated);
    std::vector<BYTE> dm(sizeof(DEVMODEW), 0);
    std::memcpy(dm.data(), data + kHead + kRecord, std::min(dm.size(), size - kHead - kRecord));
    void* pointer = (data[3] & 0x10) ? nullptr : dm.data();
    if (record.size() >= 48 + sizeof(pointer))
        std::memcpy(record.data() + 48, &pointer, sizeof(pointer));

    TWatermarkEscapeRecord read;
    if (!ReadWatermarkEscapeRecord(record.data(), stated, &read))
        return 0;
    QvFuzzExpect(stated >= kWatermarkEscapeRecordSize, "a record is read only with its 108 bytes");

    PlugInDevMode part;
    SetPlugInDevModeDefaults(&part);
    PlugInWatermark& mark = part.watermark1;
    const std::u16string text = u"FUZZ";
    std::memcpy(mark.text, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    mark.position = data[0] % 9;
    mark.angle = double(int(data[1]) - 128) * 180.0 / 128.0;
    mark.unit = data[3] & 1;
    mark.effects = (data[3] >> 1) & 7;
    // The device's own height: cairo and fontconfig keep every new size they
    // meet in caches of their own.
    mark.fontSize = 0;
    HDC dc = CreateCompatibleDC(nullptr);
    const SYSTEMTIME start{};
    DrawWatermarkOnPage(nullptr, dc, nullptr, part, read.dm, mark, read.page, start, &read.pageBox);
    DeleteDC(dc);
    return 0;
}
