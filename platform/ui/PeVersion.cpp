/*
 * Finds the version resource in the bytes of a PE file and copies it out, working on file offsets
 * without mapping the image. The headers give the place of the resource directory and of the
 * section table, which Locate then uses to turn addresses in memory (RVAs) into file offsets.
 * Three levels of resource directory lead from the type through a name and a language to a data
 * entry, whose own RVA is located in the same way. Open must succeed before Locate, and
 * m_resources and m_resourceAvailable must be set before Entry.
 */
#include "platform/ui/PeVersion.h"

#include <algorithm>

#include "platform/win32/WinError.h"

namespace {

constexpr DWORD kRtVersion = 16;
// The high bit of an entry's target marks another directory; the remaining bits are its offset
// from the start of the resource directory.
constexpr DWORD kSubdirectory = 0x80000000u;

class CPeImage {
public:
    explicit CPeImage(const std::vector<BYTE>& file) : m_file(file) {}

    bool U16(size_t at, DWORD& value) const
    {
        // The second test catches an offset so large that the addition wraps round. On failure
        // value is left as it was.
        if (at + 2 > m_file.size() || at + 2 < at)
            return false;
        value = DWORD(m_file[at] | m_file[at + 1] << 8);
        return true;
    }
    bool U32(size_t at, DWORD& value) const
    {
        if (at + 4 > m_file.size() || at + 4 < at)
            return false;
        value = DWORD(m_file[at]) | DWORD(m_file[at + 1]) << 8 | DWORD(m_file[at + 2]) << 16
                | DWORD(m_file[at + 3]) << 24;
        return true;
    }

    // Reads the headers: the resource directory's place, and the sections.
    bool Open()
    {
        DWORD lfanew = 0, signature = 0, sections = 0, optionalSize = 0, magic = 0;
        // 64 bytes are the DOS header, whose field at 0x3C gives the place of the PE signature.
        // The optional header starts 24 bytes after that: 4 of signature and 20 of file header.
        if (m_file.size() < 64 || m_file[0] != 'M' || m_file[1] != 'Z' || !U32(0x3C, lfanew)
            || !U32(lfanew, signature) || signature != 0x00004550 || !U16(lfanew + 6, sections)
            || !U16(lfanew + 20, optionalSize) || !U16(lfanew + 24, magic))
            return false;
        const size_t optional = size_t(lfanew) + 24;
        size_t directories = 0;
        DWORD count = 0;
        // The two magics are PE32 and PE32+, whose wider fields put the directories 16 bytes
        // later. The count of directories is the DWORD just before them.
        if (magic == 0x10b && U32(optional + 92, count))
            directories = optional + 96;
        else if (magic == 0x20b && U32(optional + 108, count))
            directories = optional + 112;
        else
            return false;
        // The resource directory is entry 2, and lies inside the optional header.
        if (count < 3 || directories + 3 * 8 > optional + optionalSize)
            return false;
        if (!U32(directories + 16, m_resourceRva) || !U32(directories + 20, m_resourceSize))
            return false;
        m_sectionTable = optional + optionalSize;
        m_sections = sections;
        // A section header takes 40 bytes; the whole table must lie in the file, so Locate can
        // walk it.
        return m_sectionTable + size_t(m_sections) * 40 <= m_file.size();
    }

    bool HasResources() const { return m_resourceRva != 0 && m_resourceSize != 0; }

    // The file offset of an RVA and the bytes of its section after it.
    bool Locate(DWORD rva, size_t& offset, size_t& available) const
    {
        for (DWORD i = 0; i < m_sections; ++i) {
            const size_t at = m_sectionTable + size_t(i) * 40;
            DWORD virtualSize = 0, address = 0, rawSize = 0, rawAt = 0;
            if (!U32(at + 8, virtualSize) || !U32(at + 12, address) || !U32(at + 16, rawSize) || !U32(at + 20, rawAt))
                return false;
            // A section with a virtual size of zero is measured by its raw size instead.
            const unsigned long long span = virtualSize ? virtualSize : rawSize;
            if (rva < address || rva - (unsigned long long)address >= span)
                continue;
            const unsigned long long delta = rva - address;
            // Memory past the raw data has no bytes in the file. With a section at 0x3000 stored
            // at 0x800, RVA 0x3010 gives delta 0x10 and offset 0x810.
            if (delta >= rawSize || rawAt + delta >= m_file.size())
                return false;
            offset = size_t(rawAt + delta);
            available = size_t(std::min<unsigned long long>(rawSize - delta, m_file.size() - offset));
            return true;
        }
        return false;
    }

    // The entry of a resource directory (at an offset into the resource
    // section) whose id is wanted, or its first entry for any id.
    bool Entry(size_t directory, bool any, DWORD id, DWORD& target) const
    {
        DWORD named = 0, ids = 0;
        if (directory + 16 > m_resourceAvailable || !U16(m_resources + directory + 12, named)
            || !U16(m_resources + directory + 14, ids))
            return false;
        // Entries with names come before those with ids, so an id is compared from index named on.
        const size_t entries = size_t(named) + ids;
        for (size_t i = 0; i < entries; ++i) {
            const size_t at = directory + 16 + i * 8;
            if (at + 8 > m_resourceAvailable)
                return false;
            DWORD name = 0;
            // The bounds test above covers these eight bytes, so the results of both reads can be
            // ignored.
            U32(m_resources + at, name);
            if (any || (i >= named && name == id)) {
                U32(m_resources + at + 4, target);
                return true;
            }
        }
        return false;
    }

    DWORD VersionBlock(std::vector<BYTE>& block)
    {
        if (!Open())
            return ERROR_BAD_EXE_FORMAT;
        if (!HasResources())
            return ERROR_RESOURCE_TYPE_NOT_FOUND;
        if (!Locate(m_resourceRva, m_resources, m_resourceAvailable))
            return ERROR_BAD_EXE_FORMAT;
        DWORD type = 0, name = 0, language = 0;
        // Type, name and language: the first two lead to directories, the
        // last to the data entry.
        if (!Entry(0, false, kRtVersion, type))
            return ERROR_RESOURCE_TYPE_NOT_FOUND;
        // The first name and the first language are taken, whatever they are.
        if (!(type & kSubdirectory) || !Entry(type & ~kSubdirectory, true, 0, name) || !(name & kSubdirectory)
            || !Entry(name & ~kSubdirectory, true, 0, language) || (language & kSubdirectory))
            return ERROR_BAD_EXE_FORMAT;
        DWORD dataRva = 0, dataSize = 0;
        if (size_t(language) + 16 > m_resourceAvailable || !U32(m_resources + language, dataRva)
            || !U32(m_resources + language + 4, dataSize))
            return ERROR_BAD_EXE_FORMAT;
        size_t data = 0, available = 0;
        DWORD rootLength = 0;
        // Six bytes are the three WORDs that open a version block; the first of them is the
        // block's own length, which may be less than the data entry's size.
        if (!Locate(dataRva, data, available) || dataSize > available || dataSize < 6 || !U16(data, rootLength)
            || rootLength < 6 || rootLength > dataSize)
            return ERROR_BAD_EXE_FORMAT;
        block.assign(m_file.begin() + (long)data, m_file.begin() + (long)(data + rootLength));
        return ERROR_SUCCESS;
    }

private:
    // A reference: the vector must outlive this object, as it does in QvPeVersionBlock.
    const std::vector<BYTE>& m_file;
    DWORD m_resourceRva = 0;
    DWORD m_resourceSize = 0;
    size_t m_sectionTable = 0;
    DWORD m_sections = 0;
    size_t m_resources = 0;
    size_t m_resourceAvailable = 0;
};

} // namespace

DWORD QvPeVersionBlock(const std::vector<BYTE>& file, std::vector<BYTE>& block)
{
    block.clear();
    return CPeImage(file).VersionBlock(block);
}
