#pragma once
// Packs spooler records into a caller's buffer as winspool does: the fixed
// records one after the other from the front, the texts and descriptors they
// point to from the back. A and W records share their layouts, so one packer
// serves both: only the text encoding differs.
#include <cstdint>
#include <string>
#include <vector>
#include "platform/win32/Types.h"

class QvInfoPacker
{
public:
    QvInfoPacker(size_t recordSize, bool wide) : m_recordSize(recordSize), m_wide(wide) {}

    // Starts the next record; the fields below go into it, at their offsets.
    void AddRecord();
    void Text(size_t offset, const std::string& text);
    // Texts one after the other, each ended by a zero, the list by one more.
    void TextList(size_t offset, const std::vector<std::string>& texts);
    // A block that must stay 8-byte aligned, such as a descriptor; the field
    // stays null when it is empty.
    void Block(size_t offset, const std::vector<BYTE>& data);
    void Dword(size_t offset, DWORD value);
    void Qword(size_t offset, uint64_t value);

    DWORD Count() const { return (DWORD)m_records.size(); }
    // The buffer size the records need, for a buffer aligned as malloc aligns.
    DWORD Needed() const;
    // Fills the buffer; false when it is too small.
    bool Write(BYTE* buffer, DWORD size) const;

private:
    struct Pointee {
        size_t record;
        size_t offset;
        std::vector<BYTE> data;
        size_t align;
    };

    size_t m_recordSize;
    bool m_wide;
    std::vector<std::vector<BYTE>> m_records;
    std::vector<Pointee> m_pointees;
};
