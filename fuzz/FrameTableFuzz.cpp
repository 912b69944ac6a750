// A printer picture module's frame table: bytes of any size under the custom
// type, as the manual duplex dialog reads them. What the dialog relies on:
// the size query and the copy agree, a buffer too small is left untouched,
// a table is whole records or no frames at all, and no frame is shown for
// less than the shortest time.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/ui/Resource.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "ui/ManualDuplex.h"

namespace {

std::filesystem::path g_folder;

}

// A picture module of the fuzzer's own: an empty module file and a resource
// text naming the table file each input is written to.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    g_folder = std::filesystem::path(QvMachineDir()) / "frame_table_fuzz";
    std::filesystem::create_directories(g_folder);
    std::ofstream(g_folder / "KQBMFZ.dll");
    std::ofstream(g_folder / "KQBMFZ.rc.txt") << "RESOURCE 300 1 \"KQBMFZ-frames1.bin\"\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ofstream(g_folder / "KQBMFZ-frames1.bin", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const std::u16string path = QvUtf16((g_folder / "KQBMFZ.dll").string());
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    QvFuzzExpect(module != nullptr, "the picture module loads");
    if (!module)
        return 0;
    LPCSTR type = MAKEINTRESOURCEA(FRAME_TABLE_TYPE);
    LPCSTR name = MAKEINTRESOURCEA(FRAME_TABLE_PLAYED);
    const DWORD needed = loadFrameSequence(module, type, name, nullptr, 0);
    QvFuzzExpect(needed == size, "the size query gives the table's size");
    if (needed > 0) {
        std::vector<BYTE> shortBuffer(needed, 0xA5);
        SetLastError(ERROR_SUCCESS);
        QvFuzzExpect(loadFrameSequence(module, type, name, shortBuffer.data(), needed - 1) == needed &&
                         GetLastError() == ERROR_INSUFFICIENT_BUFFER,
                     "a buffer too small gives the size and the error");
        for (BYTE b : shortBuffer)
            QvFuzzExpect(b == 0xA5, "a buffer too small is left untouched");
    }
    // The dialog's own block: zero-filled, of the size the query gave.
    std::vector<BYTE> table(needed);
    QvFuzzExpect(loadFrameSequence(module, type, name, table.data(), needed) == needed &&
                     (needed == 0 || std::memcmp(table.data(), data, needed) == 0),
                 "the copy is the table");
    const DWORD count = FrameCount(needed);
    QvFuzzExpect(count * FRAME_RECORD_SIZE == needed || (count == 0 && needed % FRAME_RECORD_SIZE != 0),
                 "a table is whole records or no frames");
    for (DWORD n = 0; n < count; ++n) {
        const TFrame frame = FrameAt(table.data(), n);
        QvFuzzExpect(FrameTime(frame) >= FRAME_MIN_TIME, "no frame is shown for less than the shortest time");
    }
    FreeLibrary(module);
    return 0;
}
