/*
 * Packs fixed-size records and the variable-length data they point to into one caller-supplied
 * buffer. Records fill the front, while texts and blocks are laid from the end downwards and their
 * addresses are written into the records. AddRecord comes first, because the setters write into
 * the newest record. Texts and blocks wait in m_pointees until Write places them, and Needed
 * computes the size by the same placement.
 */
#include "platform/spooler/internal/InfoPacker.h"

#include <cstring>

#include "platform/win32/CodePage.h"

namespace {

uintptr_t AlignDown(uintptr_t value, size_t align)
{
    // Works only for an align that is a power of two: 13 with 8 gives 8, and 16 stays 16.
    return value & ~(uintptr_t)(align - 1);
}

} // namespace

void QvInfoPacker::AddRecord()
{
    m_records.emplace_back(m_recordSize, 0);
}

void QvInfoPacker::TextList(size_t offset, const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += text + '\0';
    // An empty list still ends with two zeros, as readers that look for the
    // double zero expect.
    if (texts.empty())
        joined += '\0';
    // Text adds the closing zero, so "a" and "b" become a, 0, b, 0, 0.
    Text(offset, joined);
}

// The text may hold zeros of its own: the list's separators.
void QvInfoPacker::Text(size_t offset, const std::string& text)
{
    std::vector<BYTE> data;
    if (m_wide) {
        // The length is passed explicitly, so units excludes a terminator and the extra element
        // below supplies it. MultiByteToWideChar fails on a zero length, hence the test for empty
        // text.
        int units = text.empty() ? 0 : MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
        std::vector<WCHAR> wide(units + 1, 0);
        if (units > 0)
            MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), wide.data(), units);
        data.resize(wide.size() * sizeof(WCHAR));
        std::memcpy(data.data(), wide.data(), data.size());
    } else {
        data.assign(text.begin(), text.end());
        data.push_back(0);
    }
    // The record is kept by index because its final address is known only in Write.
    m_pointees.push_back({m_records.size() - 1, offset, std::move(data), m_wide ? sizeof(WCHAR) : 1});
}

void QvInfoPacker::Block(size_t offset, const std::vector<BYTE>& data)
{
    // Empty data adds no pointee, so Write leaves that pointer field as it is, zero from
    // AddRecord.
    if (!data.empty())
        m_pointees.push_back({m_records.size() - 1, offset, data, 8});
}

void QvInfoPacker::Dword(size_t offset, DWORD value)
{
    std::memcpy(m_records.back().data() + offset, &value, sizeof(value));
}

void QvInfoPacker::Qword(size_t offset, uint64_t value)
{
    std::memcpy(m_records.back().data() + offset, &value, sizeof(value));
}

DWORD QvInfoPacker::Needed() const
{
    // The same walk as Write, from an 8-aligned end.
    const uintptr_t end = (uintptr_t)1 << 40;
    uintptr_t pos = end;
    for (const Pointee& p : m_pointees)
        pos = AlignDown(pos - p.data.size(), p.align);
    // With 5 bytes at align 1, then 4 at align 2, pos drops to end - 5, then end - 10, which
    // rounds up to 16.
    size_t blocks = ((end - pos) + 7) & ~(size_t)7;
    return (DWORD)(m_records.size() * m_recordSize + blocks);
}

bool QvInfoPacker::Write(BYTE* buffer, DWORD size) const
{
    const uintptr_t begin = (uintptr_t)buffer;
    const uintptr_t recordsEnd = begin + m_records.size() * m_recordSize;
    if (!buffer || size < m_records.size() * m_recordSize)
        return false;
    uintptr_t pos = AlignDown(begin + size, 8);
    std::vector<uintptr_t> addresses;
    for (const Pointee& p : m_pointees) {
        // Compared before subtracting, so pos cannot wrap below zero. Aligning may still move it
        // into the records, hence the second check.
        if (pos < recordsEnd + p.data.size())
            return false;
        pos = AlignDown(pos - p.data.size(), p.align);
        if (pos < recordsEnd)
            return false;
        addresses.push_back(pos);
    }
    // Copying starts only once every address is known to fit, so a refused buffer is left
    // untouched.
    for (size_t i = 0; i < m_records.size(); ++i)
        std::memcpy(buffer + i * m_recordSize, m_records[i].data(), m_recordSize);
    for (size_t i = 0; i < m_pointees.size(); ++i) {
        const Pointee& p = m_pointees[i];
        std::memcpy(reinterpret_cast<void*>(addresses[i]), p.data.data(), p.data.size());
        void* pointer = reinterpret_cast<void*>(addresses[i]);
        // The pointer goes in after the record's own bytes, which would otherwise overwrite it.
        std::memcpy(buffer + p.record * m_recordSize + p.offset, &pointer, sizeof(pointer));
    }
    return true;
}
