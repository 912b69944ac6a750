// Reads icon and cursor files (platform/ui/IconImage.h): the directory of
// images, each a BITMAPINFOHEADER of twice the image's height, its colour
// table, the colour rows bottom-up and the AND mask rows, each row padded to
// four bytes.
#include "platform/ui/IconImage.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/ui/internal/PlainFile.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"

namespace {

// Larger files are no icons of a dialog or a tree.
constexpr off_t kMaxIconFile = 1 << 20;

// Little-endian, without a bounds check: the caller must know that at + 1 lies inside the bytes.
DWORD Read16(const std::vector<BYTE>& bytes, size_t at)
{
    return DWORD(bytes[at]) | (DWORD(bytes[at + 1]) << 8);
}

DWORD Read32(const std::vector<BYTE>& bytes, size_t at)
{
    return Read16(bytes, at) | (Read16(bytes, at + 2) << 16);
}

struct TEntry {
    int width;
    int height;
    size_t offset;
    size_t size;
};

// Relies on QvDecodeIconFile having checked that the entry lies inside the bytes; what the image's
// own header claims is checked here before a pixel is read.
bool DecodeImage(const std::vector<BYTE>& bytes, const TEntry& entry, TIconPixels& out, std::string& error)
{
    const size_t at = entry.offset;
    if (entry.size >= 8 && bytes[at] == 0x89 && bytes[at + 1] == 'P')
        return (error = "an image stored as PNG is not read", false);
    if (entry.size < 40 || Read32(bytes, at) < 40)
        return (error = "the image has no bitmap header", false);
    const size_t headerSize = Read32(bytes, at);
    const LONG width = LONG(Read32(bytes, at + 4));
    const LONG doubled = LONG(Read32(bytes, at + 8));
    const DWORD bits = Read16(bytes, at + 14);
    const DWORD compression = Read32(bytes, at + 16);
    DWORD colours = Read32(bytes, at + 32);
    // The size fields are unsigned in Read32 and signed here, so a huge value turns negative and
    // is refused. The limit of 256 also keeps the size sums below small.
    if (width <= 0 || width > 256 || doubled <= 0 || doubled % 2 || doubled / 2 > 256 || compression != 0)
        return (error = "the image's size or compression is not one of an icon", false);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return (error = "the image has " + std::to_string(bits) + " bits a pixel", false);
    const LONG height = doubled / 2;
    // A count of 0 means the full table, and one too large for the depth is cut to it: 4 bits a
    // pixel give at most 16 colours.
    if (bits <= 8 && (colours == 0 || colours > (1u << bits)))
        colours = 1u << bits;
    if (bits > 8)
        colours = 0;
    const size_t table = at + headerSize;
    // Rows are rounded up to whole 32-bit units: 17 pixels of 4 bits are 68 bits, so 3 units or 12
    // bytes, and their mask row takes 4 bytes.
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    const size_t maskStride = ((size_t(width) + 31) / 32) * 4;
    const size_t pixels = table + size_t(colours) * 4;
    const size_t mask = pixels + stride * size_t(height);
    // A 16 by 16 image of 4 bits with a 40-byte header needs 40 + 64 + 128 + 64 = 296 bytes. This
    // one check covers the reads of table, rows and mask in the loops below.
    if (headerSize > entry.size || mask + maskStride * size_t(height) > at + entry.size)
        return (error = "the image is cut short", false);
    out.width = int(width);
    out.height = int(height);
    out.argb.assign(size_t(width) * size_t(height), 0);
    bool anyAlpha = false;
    for (LONG y = 0; y < height; ++y) {
        // The file's last row is the image's top one, so y = 0 reads row height - 1, for the
        // colours and the mask alike.
        const size_t row = pixels + size_t(height - 1 - y) * stride;
        const size_t maskRow = mask + size_t(height - 1 - y) * maskStride;
        for (LONG x = 0; x < width; ++x) {
            DWORD colour = 0;
            if (bits == 32) {
                colour = Read32(bytes, row + size_t(x) * 4);
                // Noted before the mask is applied, so alpha under a masked pixel also counts as
                // the image having alpha.
                anyAlpha = anyAlpha || (colour >> 24) != 0;
            } else if (bits == 24) {
                const size_t p = row + size_t(x) * 3;
                colour = DWORD(bytes[p]) | (DWORD(bytes[p + 1]) << 8) | (DWORD(bytes[p + 2]) << 16);
            } else {
                const size_t bit = size_t(x) * bits;
                // The leftmost pixel sits in the highest bits: at 4 bits a pixel, x = 2 reads byte
                // 1 shifted by 4 and x = 3 the same byte shifted by 0.
                const DWORD index = (bytes[row + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A pixel may name an index past a short table; it becomes black instead of
                // reading the bytes that follow. The table's fourth byte is no alpha and is cut
                // off.
                colour = index < colours ? Read32(bytes, table + size_t(index) * 4) & 0xFFFFFF : 0;
            }
            const bool masked = (bytes[maskRow + size_t(x) / 8] >> (7 - x % 8)) & 1;
            if (bits != 32)
                colour = masked ? 0 : (colour | 0xFF000000u);
            else if (masked)
                colour &= 0x00FFFFFFu;
            out.argb[size_t(y) * size_t(width) + size_t(x)] = colour;
        }
    }
    // A 32-bit image without alpha is an older one: its mask alone says
    // what shows.
    if (bits == 32 && !anyAlpha)
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x) {
                const size_t maskRow = mask + size_t(height - 1 - y) * maskStride;
                const bool masked = (bytes[maskRow + size_t(x) / 8] >> (7 - x % 8)) & 1;
                DWORD& colour = out.argb[size_t(y) * size_t(width) + size_t(x)];
                colour = masked ? 0 : (colour | 0xFF000000u);
            }
    return true;
}

// The nearest pixel of the image for each of the size asked.
TIconPixels Scaled(const TIconPixels& image, int width, int height)
{
    if ((width == image.width && height == image.height) || width <= 0 || height <= 0)
        return image;
    // Integer division picks the source pixel: from 32 to 16 wide, x = 5 reads column 10. As x
    // stays below width, the result stays below the image's width.
    TIconPixels scaled{width, height, std::vector<DWORD>(size_t(width) * size_t(height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            scaled.argb[size_t(y) * size_t(width) + size_t(x)] =
                image.argb[size_t(y * image.height / height) * size_t(image.width) + size_t(x * image.width / width)];
    return scaled;
}

// The file of a plain name in the module's folder, or the file a program
// named itself; no link is followed out of the folder.
bool ReadIconFile(const QvImageInfo& info, std::vector<BYTE>& bytes)
{
    // With a folder the name must be a plain one, so a separator, a drive colon or ".." cannot
    // lead elsewhere. Without a folder the path is used as it stands.
    if (!info.folder.empty() && (info.file.empty() || info.file == ".." ||
                                 info.file.find_first_of("\\/:") != std::string::npos))
        return false;
    const std::string path = QvHostPath((info.folder.empty() ? info.file : info.folder + "\\" + info.file).c_str());
    return QvReadPlainFile(path, kMaxIconFile, bytes) == QvPlainFileRead::Read;
}

// The key holds the size asked for, so one icon drawn at two sizes has two entries. The lock
// guards the map; nothing here removes an entry.
struct TIconCache {
    std::mutex lock;
    std::map<std::tuple<HICON, int, int>, std::shared_ptr<const TIconPixels>> pixels;
};

TIconCache& Cache()
{
    // Never deleted, so it can still be used while other static objects are being destroyed at
    // exit.
    static TIconCache* cache = new TIconCache;
    return *cache;
}

} // namespace

bool QvDecodeIconFile(const std::vector<BYTE>& bytes, int width, int height, TIconPixels& out, std::string& error)
{
    // Emptied first and filled only at the end, so a failed call leaves an image of 0 by 0.
    out = TIconPixels();
    // The directory: reserved 0, type 1 (icon) or 2 (cursor), the count.
    if (bytes.size() < 6 || Read16(bytes, 0) != 0 || (Read16(bytes, 2) != 1 && Read16(bytes, 2) != 2))
        return (error = "no icon or cursor file", false);
    const size_t count = Read16(bytes, 4);
    if (count == 0 || 6 + count * 16 > bytes.size())
        return (error = "the directory is empty or cut short", false);
    std::vector<TEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 6 + i * 16;
        // The directory keeps each side in one byte, where 0 stands for 256.
        const TEntry entry{bytes[at] ? bytes[at] : 256, bytes[at + 1] ? bytes[at + 1] : 256, Read32(bytes, at + 12),
                           Read32(bytes, at + 8)};
        // The offset is tested before the subtraction, which therefore cannot wrap round.
        if (entry.offset < 6 + count * 16 || entry.offset > bytes.size() || entry.size > bytes.size() - entry.offset)
            return (error = "image " + std::to_string(i) + " lies outside the file", false);
        entries.push_back(entry);
    }
    const TEntry* chosen = &entries[0];
    for (const TEntry& entry : entries) {
        const bool exact = entry.width == width && entry.height == height;
        const bool chosenExact = chosen->width == width && chosen->height == height;
        // Asked for 32 by 32 among 16, 32 and 48, the exact 32 stays once found; asked for 24, the
        // choice moves on to 48. Among equal sizes the first in the directory wins, whatever its
        // colour depth.
        if ((exact && !chosenExact) || (!chosenExact && entry.width * entry.height > chosen->width * chosen->height))
            chosen = &entry;
    }
    TIconPixels image;
    if (!DecodeImage(bytes, *chosen, image, error))
        return false;
    // A side of 0 takes the size in the image's own header, not the one in the directory.
    out = Scaled(image, width ? width : image.width, height ? height : image.height);
    return true;
}

BOOL QvGetIconPixels(HICON icon, int width, int height, TIconPixels* out)
{
    QvImageInfo info;
    if (!out || !QvGetImageInfo(icon, &info) || info.type == IMAGE_BITMAP) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Resolved before the key is made, so that asking for 0 and for the icon's own size share one
    // entry.
    width = width ? width : info.width;
    height = height ? height : info.height;
    TIconCache& cache = Cache();
    const auto key = std::make_tuple(icon, width, height);
    {
        // Held for the lookup alone, so reading and decoding a file does not hold up other
        // threads.
        std::lock_guard<std::mutex> guard(cache.lock);
        auto found = cache.pixels.find(key);
        if (found != cache.pixels.end()) {
            *out = *found->second;
            return TRUE;
        }
    }
    std::vector<BYTE> bytes;
    // Failures are not kept, so a later call tries the file again.
    if (!ReadIconFile(info, bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    auto decoded = std::make_shared<TIconPixels>();
    std::string error;
    if (!QvDecodeIconFile(bytes, width, height, *decoded, error)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // Another thread may have stored the same key meanwhile; emplace then keeps the earlier
    // pixels, and those are copied out.
    std::lock_guard<std::mutex> guard(cache.lock);
    *out = *cache.pixels.emplace(key, decoded).first->second;
    return TRUE;
}
