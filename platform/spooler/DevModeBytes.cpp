/*
 * Converts DEVMODE records between their wide and narrow layouts, as plain bytes. The two differ
 * only in the width of the device name and the form name, so the fields between and after the
 * names are copied as they are and just move. The driver's private bytes behind the public part
 * are carried over unchanged, and the size field is rewritten to match the new layout.
 */
#include "platform/spooler/internal/DevModeBytes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/internal/WideText.h"

namespace {

// The layouts' landmarks: a name's length in characters, where the fields
// between the two names start, where the form name starts and how long the
// public part is, wide and narrow.
const size_t kNameLength = 32;
// A wide name takes 64 bytes and a narrow one 32. The middle is 38 bytes in both layouts (102 - 64
// and 70 - 32), and so is the tail with 54 (220 - 102 - 64 and 156 - 70 - 32).
const size_t kWideMiddle = 64, kWideForm = 102, kWideSize = 220;
const size_t kNarrowMiddle = 32, kNarrowForm = 70, kNarrowSize = 156;
const size_t kNarrowSizeOffset = 36, kNarrowExtraOffset = 38;
// Every version has the fields up to dmFields.
const size_t kWideLeast = QV_DEVMODEW_EXTRA_OFFSET + 6, kNarrowLeast = kNarrowExtraOffset + 6;

// Copies the bytes out, since a caller's record may lie at any address.
WORD Word(const BYTE* bytes, size_t offset)
{
    WORD value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

void PutWord(BYTE* bytes, size_t offset, WORD value)
{
    std::memcpy(bytes + offset, &value, sizeof value);
}

// A name that fills all 32 characters has no terminator, so the length is bounded.
std::string NarrowName(const BYTE* name)
{
    const char* text = reinterpret_cast<const char*>(name);
    return std::string(text, strnlen(text, kNameLength));
}

// Copies at most 31 characters and writes no terminator: the target must be zeroed beforehand.
void PutWideName(BYTE* to, const std::string& name)
{
    const std::u16string wide = QvWide(name);
    std::memcpy(to, wide.data(), std::min(wide.size(), kNameLength - 1) * sizeof(WCHAR));
}

void PutNarrowName(BYTE* to, const BYTE* wideName)
{
    WCHAR name[kNameLength] = {};
    std::memcpy(name, wideName, sizeof name);
    const std::string text = QvNarrow(name, kNameLength);
    std::memcpy(to, text.data(), std::min(text.size(), kNameLength - 1));
}

}

// Returns a wide copy, or nothing for a null record or one too short to reach dmFields. The
// caller's memory must really hold the two sizes the record states, as that many bytes are read.
std::vector<BYTE> QvDevModeOfCaller(const void* devMode, bool wide)
{
    if (!devMode)
        return {};
    const BYTE* bytes = static_cast<const BYTE*>(devMode);
    const size_t size = Word(bytes, wide ? QV_DEVMODEW_SIZE_OFFSET : kNarrowSizeOffset);
    const size_t extra = Word(bytes, wide ? QV_DEVMODEW_EXTRA_OFFSET : kNarrowExtraOffset);
    if (size < (wide ? kWideLeast : kNarrowLeast))
        return {};
    if (wide)
        return std::vector<BYTE>(bytes, bytes + size + extra);
    // The narrow public part, padded to its whole length, widened.
    BYTE narrow[kNarrowSize] = {};
    std::memcpy(narrow, bytes, std::min(size, kNarrowSize));
    BYTE result[kWideSize] = {};
    PutWideName(result, NarrowName(narrow));
    std::memcpy(result + kWideMiddle, narrow + kNarrowMiddle, kNarrowForm - kNarrowMiddle);
    PutWideName(result + kWideForm, NarrowName(narrow + kNarrowForm));
    std::memcpy(result + kWideForm + 2 * kNameLength, narrow + kNarrowForm + kNameLength,
                kNarrowSize - kNarrowForm - kNameLength);
    // An older, shorter public part stays as short, by the names' growth.
    const size_t grown = size <= kNarrowForm ? kNameLength : 2 * kNameLength;
    // A record of 70 bytes ends before the form name and grows by one name to 102. A full one of
    // 156 grows by two to 220, which is also the limit for longer ones.
    const size_t wideSize = std::min(size + grown, kWideSize);
    // The middle block brought the narrow size along, so it is replaced.
    PutWord(result, QV_DEVMODEW_SIZE_OFFSET, WORD(wideSize));
    std::vector<BYTE> widened(result, result + wideSize);
    // The private bytes start at the stated size, even where the public part was cut to the known
    // layout.
    widened.insert(widened.end(), bytes + size, bytes + size + extra);
    return widened;
}

std::vector<BYTE> QvNarrowDevMode(const std::vector<BYTE>& wide)
{
    if (wide.size() < kWideLeast)
        return {};
    // Limited to the bytes present, so the copy below and the private part's start stay inside the
    // vector.
    const size_t size = std::min<size_t>(Word(wide.data(), QV_DEVMODEW_SIZE_OFFSET), wide.size());
    BYTE padded[kWideSize] = {};
    std::memcpy(padded, wide.data(), std::min(size, kWideSize));
    BYTE result[kNarrowSize] = {};
    PutNarrowName(result, padded);
    std::memcpy(result + kNarrowMiddle, padded + kWideMiddle, kNarrowForm - kNarrowMiddle);
    PutNarrowName(result + kNarrowForm, padded + kWideForm);
    std::memcpy(result + kNarrowForm + kNameLength, padded + kWideForm + 2 * kNameLength,
                kNarrowSize - kNarrowForm - kNameLength);
    const size_t shrunk = size <= kWideForm ? kNameLength : 2 * kNameLength;
    // The reverse of the widening: 220 becomes 156 and 102 becomes 70. The subtraction is unsigned
    // and would wrap for a size not above the names' shrinkage, so such a record gets the least
    // size, 44.
    const size_t narrowSize = size > shrunk ? std::min(size - shrunk, kNarrowSize) : kNarrowLeast;
    PutWord(result, kNarrowSizeOffset, WORD(narrowSize));
    std::vector<BYTE> narrowed(result, result + narrowSize);
    narrowed.insert(narrowed.end(), wide.begin() + size, wide.end());
    return narrowed;
}
