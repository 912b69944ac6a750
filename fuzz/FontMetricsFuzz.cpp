// A printer font metrics file as the font download maps it: any bytes of
// any size. The reader takes the fields and a face only from inside the
// file (the sanitizer watches the buffer's bounds, which end where the
// input does), and the face a download shows is always printable ASCII
// without a double quote, at most 128 characters, whether it comes from
// the file or from the registered name.
#include <cstring>
#include <memory>
#include <vector>

#include "ui/FontMetrics.h"

namespace {

void CheckShown(const char* shown)
{
    const size_t length = strnlen(shown, DOWNLOAD_FACE_CHARS + 1);
    if (length > DOWNLOAD_FACE_CHARS || !IsSafeFaceText(shown, DWORD(length)))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so a read past the file's end is seen.
    std::unique_ptr<BYTE[]> file(new BYTE[size ? size : 1]);
    if (size)
        std::memcpy(file.get(), data, size);
    TFontMetrics metrics;
    const BOOL read = ReadFontMetrics(file.get(), DWORD(size), &metrics);
    if (read != (size >= FONT_METRICS_MIN_SIZE))
        __builtin_trap();
    // The input's tail also stands for a registered name of any units.
    std::vector<WCHAR> name(size / sizeof(WCHAR) + 1, 0);
    if (size >= sizeof(WCHAR))
        std::memcpy(name.data(), data, (size / sizeof(WCHAR)) * sizeof(WCHAR));
    char shown[DOWNLOAD_FACE_CHARS + 1] = {};
    DownloadFaceName(read ? &metrics : nullptr, name.data(), shown);
    CheckShown(shown);
    if (read) {
        CheckShown(metrics.face);
        LOGFONTA font;
        FontMetricsLogFont(metrics, shown, &font);
        if (!std::memchr(font.lfFaceName, 0, sizeof(font.lfFaceName)))
            __builtin_trap();
    }
    return 0;
}
