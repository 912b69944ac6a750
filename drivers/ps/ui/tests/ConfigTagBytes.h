#pragma once
// Configuration data in tests: tags built by hand, and blocks read back from
// the published layout alone (an ID and a length of 32 bits, little-endian,
// the length counting the 8 header bytes), by the independent walker script
// or with a tag shown on one line: 4 data bytes as id=value; a string subtag
// as id="text"@codepage; data that divides exactly into tags as
// id(children); other data as id=[32-bit values] or id=<n bytes>; no data as
// the ID alone.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/win32/Types.h"
#include "testing/HostTempDir.h"

struct TDumpTag
{
    DWORD id;
    const BYTE* data;
    size_t size;
};

inline DWORD DumpLe32(const BYTE* at)
{
    return (DWORD)at[0] | (DWORD)at[1] << 8 | (DWORD)at[2] << 16 | (DWORD)at[3] << 24;
}

// The tags the bytes divide into exactly; false when they do not.
inline bool DumpSplit(const BYTE* data, size_t size, std::vector<TDumpTag>* tags)
{
    for (size_t at = 0; at < size;) {
        if (size - at < 8)
            return false;
        const DWORD length = DumpLe32(data + at + 4);
        if (length < 8 || length > size - at)
            return false;
        tags->push_back({DumpLe32(data + at), data + at + 8, length - 8});
        at += length;
    }
    return true;
}

inline std::string DumpTag(const TDumpTag& tag)
{
    std::string out = std::to_string(tag.id);
    if (tag.size == 0)
        return out;
    if (tag.size == 4)
        return out + "=" + std::to_string((LONG)DumpLe32(tag.data));
    std::vector<TDumpTag> children, parts;
    if (DumpSplit(tag.data, tag.size, &children)) {
        if (children.size() == 1 && children[0].id == 1 && DumpSplit(children[0].data, children[0].size, &parts) &&
            parts.size() == 2 && parts[0].id == 1 && parts[0].size > 0 && parts[0].data[parts[0].size - 1] == 0 &&
            parts[1].id == 2 && parts[1].size == 4)
            return out + "=\"" + std::string((const char*)parts[0].data, parts[0].size - 1) + "\"@" +
                   std::to_string(DumpLe32(parts[1].data));
        out += "(";
        for (size_t i = 0; i < children.size(); ++i)
            out += (i ? " " : "") + DumpTag(children[i]);
        return out + ")";
    }
    if (tag.size % 4 != 0)
        return out + "=<" + std::to_string(tag.size) + " bytes>";
    out += "=[";
    for (size_t at = 0; at < tag.size; at += 4)
        out += (at ? " " : "") + std::to_string(DumpLe32(tag.data + at));
    return out + "]";
}

// The root's children (only those of one ID when given), blank-separated;
// "not a block" when the bytes are not one tag.
inline std::string DumpBlock(const BYTE* block, size_t size, DWORD only = 0)
{
    std::vector<TDumpTag> root, children;
    if (!block || !DumpSplit(block, size, &root) || root.size() != 1 ||
        !DumpSplit(root[0].data, root[0].size, &children))
        return "not a block";
    std::string out;
    for (const TDumpTag& child : children)
        if (only == 0 || child.id == only)
            out += (out.empty() ? "" : " ") + DumpTag(child);
    return out;
}

typedef std::vector<BYTE> TTagBytes;

inline void PutLe32(TTagBytes* out, DWORD value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(BYTE(value >> shift));
}

// The value's 4 bytes.
inline TTagBytes Le32(DWORD value)
{
    TTagBytes out;
    PutLe32(&out, value);
    return out;
}

// The parts one after another.
inline TTagBytes Cat(std::initializer_list<TTagBytes> parts)
{
    TTagBytes out;
    for (const TTagBytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A tag of these data bytes.
inline TTagBytes Tag(DWORD id, const TTagBytes& data)
{
    return Cat({Le32(id), Le32(DWORD(8 + data.size())), data});
}

// A container of these children.
inline TTagBytes Container(DWORD id, std::initializer_list<TTagBytes> children)
{
    return Tag(id, Cat(children));
}

// A 32-bit value tag.
inline TTagBytes Value(DWORD id, DWORD value)
{
    return Tag(id, Le32(value));
}

// A string subtag: the 8-bit text with its terminator and the code page it
// records.
inline TTagBytes Text(DWORD id, const std::string& text, DWORD codePage = 1252)
{
    TTagBytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return Container(id, {Container(1, {Tag(1, bytes), Value(2, codePage)})});
}

// An element of a setting that carries a list: ID 0x10000.
inline TTagBytes Element(std::initializer_list<TTagBytes> children)
{
    return Container(0x10000, children);
}

// A block of one root, ID 1, holding these setting tags.
inline TTagBytes Block(std::initializer_list<TTagBytes> tags)
{
    return Container(1, tags);
}

// The block as the independent walker script reads it, one tag a line; the
// script's exit status in status when asked.
inline std::string ScriptWalk(const TTagBytes& block, int* status = nullptr)
{
    HostTempDir folder;
    const std::string path = folder.File("block.bin");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return "no file";
    const size_t written = std::fwrite(block.data(), 1, block.size(), file);
    std::fclose(file);
    if (written != block.size())
        return "not written";
    FILE* walker = ::popen(("/usr/bin/python3 " QV_DRVCFG_WALKER " '" + path + "'").c_str(), "r");
    if (!walker)
        return "no walker";
    std::string walked;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), walker)) > 0;)
        walked.append(buffer, n);
    const int exited = ::pclose(walker);
    if (status)
        *status = exited;
    return walked;
}
