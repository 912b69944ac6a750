// A watermark text as a user types it or as a job's DEVMODE carries it:
// UTF-16 units of any value, any mode, page, time and output room. What the
// callers rely on: the expansion writes inside the room given, only when
// the whole text and its null fit there, never past 2047 characters, and
// answers a length that counts the null.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "FuzzSupport.h"
#include "inboxui/Watermark.h"
#include "logging/LogLevel.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

namespace {

HMODULE g_strings = nullptr;

}

// The plug-in's resource text beside a file of the module's name, which the
// data-file load needs to find; the module itself is never run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path folder = std::filesystem::path(tmp ? tmp : "/tmp") / "watermark_text_fuzz";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "KQUIPLUG.dll");
    std::filesystem::copy_file(QV_KQUIPLUG_RESOURCE_TEXT, folder / "KQUIPLUG.rc.txt",
                               std::filesystem::copy_options::overwrite_existing);
    const std::u16string path = QvUtf16((folder / "KQUIPLUG.dll").string());
    g_strings = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    QvFuzzExpect(g_strings != nullptr, "the plug-in's strings load");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Mode, output room, page number and time, then the text.
    constexpr size_t kHead = 1 + 2 + 4 + sizeof(SYSTEMTIME);
    if (size < kHead)
        return 0;
    const auto mode = WatermarkExpandMode(data[0] % 3);
    const size_t room = size_t(data[1] | (data[2] << 8)) % (kWatermarkTextLimit + 8);
    int page = 0;
    std::memcpy(&page, data + 3, sizeof(page));
    SYSTEMTIME time;
    std::memcpy(&time, data + 7, sizeof(time));
    std::vector<WCHAR> text((size - kHead) / 2 + 1, 0);
    std::memcpy(text.data(), data + kHead, (size - kHead) / 2 * 2);

    // Exactly the room asked for, so that a write past it is a finding.
    std::vector<WCHAR> out(room);
    const int length = ExpandWatermarkText(g_strings, nullptr, nullptr, text.data(), page, time, mode,
                                           room ? out.data() : nullptr, int(room));
    QvFuzzExpect(length >= 0 && length <= kWatermarkTextLimit, "the length counts at most 2047 and the null");
    if (length > 0 && size_t(length) <= room)
        QvFuzzExpect(out[size_t(length - 1)] == 0, "the expansion ends with its null");
    return 0;
}
