/*
 * Matches the resident fonts a PPD lists against fixed name tables and turns the matches into a
 * directory of resource numbers and character-set masks. FontProc handles one Font entry: it looks
 * the name up by version and links a node into ppd->fonts. CreateFontDir then flattens that list
 * into one block, so it has to run after the entries are parsed. GetPS2Fonts is the other source
 * of the same directory: it fills ppd->fontDir from a module's resource and leaves ppd->fonts
 * alone.
 */
#include "PpdFont.h"
#include "BinaryPpd.h"
#include "HeapObj.h"
#include "PpdLexer.h"
#include "PpdObj.h"

#include "platform/ui/Resource.h"

#include <cstring>

namespace {

const LONG kWordSize = 40;

// One resident font. A name may stand in more than one table with another resource, so table and
// name together identify a row: LetterGothic is 48 in kVersions01 and 137 in kVersion2.
struct FONTROW
{
    LPCSTR name;
    WORD resource;
    DWORD mask;
};

// Names with a version-0 row of mask 0x1 and a version-1 row of the mask given.
const FONTROW kVersions01[] = {
    {"Albertus-Medium", 1, 0x93}, {"Albertus-ExtraBold", 2, 0x93}, {"AntiqueOlive", 3, 0x93},
    {"AntiqueOlive-Italic", 4, 0x93}, {"AntiqueOlive-Bold", 5, 0x93}, {"Arial", 6, 0x93},
    {"Arial-Italic", 7, 0x93}, {"Arial-Bold", 8, 0x93}, {"Arial-BoldItalic", 9, 0x93}, {"CG-Omega", 18, 0x93},
    {"CG-Omega-Italic", 19, 0x93}, {"CG-Omega-Bold", 20, 0x93}, {"CG-Omega-BoldItalic", 21, 0x93},
    {"CG-Times", 22, 0x9F}, {"CG-Times-Italic", 23, 0x9F}, {"CG-Times-Bold", 24, 0x9F},
    {"CG-Times-BoldItalic", 25, 0x9F}, {"Clarendon-Condensed-Bold", 26, 0x93}, {"Coronet", 27, 0x93},
    {"Garamond-Antiqua", 32, 0x93}, {"Garamond-Kursiv", 33, 0x93}, {"Garamond-Halbfett", 34, 0x93},
    {"Garamond-KursivHalbfett", 35, 0x93}, {"LetterGothic", 48, 0x93}, {"LetterGothic-Italic", 49, 0x93},
    {"LetterGothic-Bold", 50, 0x93}, {"Marigold", 51, 0x93}, {"Univers-Medium", 65, 0x9F},
    {"Univers-MediumItalic", 66, 0x9F}, {"Univers-Bold", 67, 0x9F}, {"Univers-BoldItalic", 68, 0x9F},
    {"Univers-Condensed-Medium", 69, 0x93}, {"Univers-Condensed-MediumItalic", 70, 0x93},
    {"Univers-Condensed-Bold", 71, 0x93}, {"Univers-Condensed-BoldItalic", 72, 0x93},
};

const FONTROW kVersion0[] = {
    {"AvantGarde-Book", 10, 1}, {"AvantGarde-BookOblique", 11, 1}, {"AvantGarde-Demi", 12, 1},
    {"AvantGarde-DemiOblique", 13, 1}, {"Bookman-Demi", 14, 1}, {"Bookman-DemiItalic", 15, 1},
    {"Bookman-Light", 16, 1}, {"Bookman-LightItalic", 17, 1}, {"Courier", 28, 1}, {"Courier-Bold", 29, 1},
    {"Courier-BoldOblique", 30, 1}, {"Courier-Oblique", 31, 1}, {"Helvetica", 36, 1},
    {"Helvetica-Black", 37, 1}, {"Helvetica-BlackOblique", 38, 1}, {"Helvetica-Bold", 39, 1},
    {"Helvetica-BoldOblique", 40, 1}, {"Helvetica-Light", 41, 1}, {"Helvetica-LightOblique", 42, 1},
    {"Helvetica-Narrow", 43, 1}, {"Helvetica-Narrow-Bold", 44, 1}, {"Helvetica-Narrow-BoldOblique", 45, 1},
    {"Helvetica-Narrow-Oblique", 46, 1}, {"Helvetica-Oblique", 47, 1}, {"NewCenturySchlbk-Bold", 52, 1},
    {"NewCenturySchlbk-BoldItalic", 53, 1}, {"NewCenturySchlbk-Italic", 54, 1},
    {"NewCenturySchlbk-Roman", 55, 1}, {"Palatino-Bold", 56, 1}, {"Palatino-BoldItalic", 57, 1},
    {"Palatino-Italic", 58, 1}, {"Palatino-Roman", 59, 1}, {"Symbol", 60, 0}, {"Times-Bold", 61, 1},
    {"Times-BoldItalic", 62, 1}, {"Times-Italic", 63, 1}, {"Times-Roman", 64, 1}, {"Wingdings", 73, 0},
    {"ZapfChancery-MediumItalic", 74, 1}, {"ZapfDingbats", 75, 1},
};

// Rows for version 2, with resource numbers that no other table uses: Univers-Bold is 164 here and
// 67 in kVersions01.
const FONTROW kVersion2[] = {
    {"AlbertusMT", 77, 1}, {"AlbertusMT-Italic", 78, 1}, {"AlbertusMT-Light", 79, 1},
    {"AntiqueOlive-Bold", 80, 1}, {"AntiqueOlive-Compact", 81, 1}, {"AntiqueOlive-Italic", 82, 1},
    {"AntiqueOlive-Roman", 83, 1}, {"Apple-Chancery", 84, 1}, {"ArialMT", 85, 1}, {"Arial-BoldMT", 86, 1},
    {"Arial-BoldItalicMT", 87, 1}, {"Arial-ItalicMT", 88, 1}, {"Bodoni", 89, 1}, {"Bodoni-Bold", 90, 1},
    {"Bodoni-BoldItalic", 91, 1}, {"Bodoni-Italic", 92, 1}, {"Bodoni-Poster", 93, 1},
    {"Bodoni-PosterCompressed", 94, 1}, {"Candid", 95, 0}, {"Chicago", 96, 1}, {"Clarendon", 97, 1},
    {"Clarendon-Bold", 98, 1}, {"Clarendon-Light", 99, 1}, {"CooperBlack", 100, 1},
    {"CooperBlack-Italic", 101, 1}, {"Copperplate-ThirtyTwoBC", 102, 1}, {"Copperplate-ThirtyThreeBC", 103, 1},
    {"Coronet-Regular", 104, 1}, {"Eurostile", 105, 1}, {"Eurostile-Bold", 106, 1},
    {"Eurostile-BoldExtendedTwo", 107, 1}, {"Eurostile-ExtendedTwo", 108, 1}, {"Geneva", 109, 1},
    {"GillSans", 110, 1}, {"GillSans-Bold", 111, 1}, {"GillSans-BoldCondensed", 112, 1},
    {"GillSans-BoldItalic", 113, 1}, {"GillSans-Condensed", 114, 1}, {"GillSans-ExtraBold", 115, 1},
    {"GillSans-Italic", 116, 1}, {"GillSans-Light", 117, 1}, {"GillSans-LightItalic", 118, 1},
    {"Goudy", 119, 1}, {"Goudy-Bold", 120, 1}, {"Goudy-BoldItalic", 121, 1}, {"Goudy-ExtraBold", 122, 1},
    {"Goudy-Italic", 123, 1}, {"Helvetica-Condensed", 124, 1}, {"Helvetica-Condensed-Bold", 125, 1},
    {"Helvetica-Condensed-BoldObl", 126, 1}, {"Helvetica-Condensed-Oblique", 127, 1},
    {"HoeflerText-Black", 128, 1}, {"HoeflerText-BlackItalic", 129, 1}, {"HoeflerText-Italic", 130, 1},
    {"HoeflerText-Ornaments", 131, 0}, {"HoeflerText-Regular", 132, 1}, {"JoannaMT", 133, 1},
    {"JoannaMT-Bold", 134, 1}, {"JoannaMT-BoldItalic", 135, 1}, {"JoannaMT-Italic", 136, 1},
    {"LetterGothic", 137, 1}, {"LetterGothic-Bold", 138, 1}, {"LetterGothic-BoldSlanted", 139, 1},
    {"LetterGothic-Slanted", 140, 1}, {"LubalinGraph-Book", 141, 1}, {"LubalinGraph-BookOblique", 142, 1},
    {"LubalinGraph-Demi", 143, 1}, {"LubalinGraph-DemiOblique", 144, 1}, {"Marigold", 145, 1},
    {"Monaco", 146, 1}, {"MonaLisa-Recut", 147, 1}, {"NewYork", 148, 1}, {"Optima", 149, 1},
    {"Optima-Bold", 150, 1}, {"Optima-BoldItalic", 151, 1}, {"Optima-Italic", 152, 1}, {"Oxford", 153, 1},
    {"StempelGaramond-Bold", 154, 1}, {"StempelGaramond-BoldItalic", 155, 1},
    {"StempelGaramond-Italic", 156, 1}, {"StempelGaramond-Roman", 157, 1}, {"Taffy", 158, 1},
    {"TimesNewRomanPSMT", 159, 1}, {"TimesNewRomanPS-BoldMT", 160, 1}, {"TimesNewRomanPS-BoldItalicMT", 161, 1},
    {"TimesNewRomanPS-ItalicMT", 162, 1}, {"Univers", 163, 1}, {"Univers-Bold", 164, 1},
    {"Univers-BoldExt", 165, 1}, {"Univers-BoldExtObl", 166, 1}, {"Univers-BoldOblique", 167, 1},
    {"Univers-Condensed", 168, 1}, {"Univers-CondensedBold", 169, 1},
    {"Univers-CondensedBoldOblique", 170, 1}, {"Univers-CondensedOblique", 171, 1},
    {"Univers-Extended", 172, 1}, {"Univers-ExtendedObl", 173, 1}, {"Univers-Light", 174, 1},
    {"Univers-LightOblique", 175, 1}, {"Univers-Oblique", 176, 1}, {"Wingdings-Regular", 177, 0},
};

// Searched for version 1 after kVersions01 has missed. Each row carries a single mask bit, unlike
// the combined masks of kVersions01.
const FONTROW kVersion1Asian[] = {
    {"HG-MinchoL-90ms-RKSJ-H", 180, 0x80000}, {"HG-GothicB-90ms-RKSJ-H", 181, 0x80000},
    {"HG-MinchoL-90ms-RKSJ-V", 182, 0x80000}, {"HG-GothicB-90ms-RKSJ-V", 183, 0x80000},
    {"HG-MinchoL-83pv-RKSJ-H", 184, 0x80000}, {"HG-GothicB-83pv-RKSJ-H", 185, 0x80000},
    {"HG-MinchoL-90pv-RKSJ-H", 186, 0x80000}, {"HG-GothicB-90pv-RKSJ-H", 187, 0x80000},
    {"HG-MinchoL-90pv-RKSJ-V", 188, 0x80000}, {"HG-GothicB-90pv-RKSJ-V", 189, 0x80000},
    {"MD_BatangChe-nt", 190, 0x100000}, {"MD_DotumChe-nt", 191, 0x100000}, {"MD_GulimChe-nt", 192, 0x100000},
    {"MD_GungseoChe-nt", 193, 0x100000}, {"MD_Batang-nt", 194, 0x100000}, {"MD_Dotum-nt", 195, 0x100000},
    {"MD_Gulim-nt", 196, 0x100000}, {"MD_Gungseo-nt", 197, 0x100000}, {"MD_BatangChe-nt-V", 198, 0x100000},
    {"MD_DotumChe-nt-V", 199, 0x100000}, {"MD_GulimChe-nt-V", 200, 0x100000},
    {"MD_GungseoChe-nt-V", 201, 0x100000}, {"MD_Batang-nt-V", 202, 0x100000}, {"MD_Dotum-nt-V", 203, 0x100000},
    {"MD_Gulim-nt-V", 204, 0x100000}, {"MD_Gungseo-nt-V", 205, 0x100000},
    {"CFangSong-Light-GBK-EUC-H", 210, 0x40000}, {"MSung-Light-GBK-EUC-H", 211, 0x40000},
    {"MHei-Bold-GBK-EUC-H", 212, 0x40000}, {"MKai-Medium-GBK-EUC-H", 213, 0x40000},
    {"CFangSong-Light-GBK-EUC-V", 214, 0x40000}, {"MSung-Light-GBK-EUC-V", 215, 0x40000},
    {"MHei-Bold-GBK-EUC-V", 216, 0x40000}, {"MKai-Medium-GBK-EUC-V", 217, 0x40000},
    {"MingMT-Light-B5pc-H", 220, 0x200000}, {"MingMTP-Light-B5pc-H", 221, 0x200000},
    {"MKai-Medium-B5pc-H", 222, 0x200000}, {"MingMT-Light-B5pc-V", 223, 0x200000},
    {"MingMTP-Light-B5pc-V", 224, 0x200000}, {"MKai-Medium-B5pc-V", 225, 0x200000},
};

// The array bound is deduced from the argument, so a table can grow without a separate count. The
// first matching row is returned as a pointer into the static table.
template <size_t N> const FONTROW* FindRow(const FONTROW (&rows)[N], LPCSTR name)
{
    for (const FONTROW& row : rows) {
        if (EqualWordString(row.name, name))
            return &row;
    }
    return nullptr;
}

// Known encodings are 0 to 8 and the last row holds FONT_ENCODING_OTHER, which is 9. FontProc
// takes a number below that constant as known, so a new encoding means raising the constant too.
const STRINGTABLE kEncodings[] = {{"Standard", 0}, {"Special", 1}, {"ISOLatin1", 2}, {"Expert", 3},
                                  {"ExpertSubset", 4}, {"JIS", 5}, {"RKSJ", 6}, {"EUC", 7}, {"Shift-JIS", 8},
                                  {nullptr, FONT_ENCODING_OTHER}};
const STRINGTABLE kCharSets[] = {{"Standard", 0}, {"OldStandard", 1}, {"Special", 2}, {"ISOLatin1", 3},
                                 {"Expert", 4}, {"ExpertSubset", 5}, {"JIS-83", 6}, {"JIS-78", 7}, {"83pv", 8},
                                 {"Add", 9}, {"Ext", 10}, {"NWP", 11}, {nullptr, FONT_CHARSET_OTHER}};

}

LONG GetFontEncoding(WORD* value, LPCSTR word)
{
    SearchStringTable(kEncodings, word, value);
    return PPD_OK;
}

LONG GetCharSet(WORD* value, LPCSTR word)
{
    SearchStringTable(kCharSets, word, value);
    return PPD_OK;
}

// The word (001.002) gives 2: digits before the separator are skipped, leading zeros add nothing,
// and reading stops at the first character that is not a digit. The number is cut to 16 bits at
// the end, so 65537 would come out as 1.
LONG GetFontVersion(WORD* value, LPCSTR word)
{
    *value = 0;
    LPCSTR separator = strpbrk(word, ".,");
    if (!separator)
        return PPD_OK;
    DWORD number = 0;
    for (LPCSTR c = separator + 1; *c >= '0' && *c <= '9'; ++c)
        number = number * 10 + (DWORD)(*c - '0');
    *value = (WORD)number;
    return PPD_OK;
}

// Picks the tables by version, then the row by name. CG-Times gives resource 22 with mask 1 at
// version 0 and with mask 0x9F at version 1; at version 2 it has no row and the result is FALSE.
// The outputs are written on success alone, so a caller's defaults survive a miss.
BOOL GetFontRes(DWORD* resource, DWORD* mask, LPCSTR name, WORD version)
{
    const FONTROW* row = nullptr;
    DWORD rowMask = 0;
    switch (version) {
    case 0:
        // A hit here takes mask 1 rather than the row's own mask, which belongs to version 1; rows
        // of kVersion0 carry their version-0 mask themselves.
        if ((row = FindRow(kVersions01, name)))
            rowMask = 1;
        else if ((row = FindRow(kVersion0, name)))
            rowMask = row->mask;
        break;
    case 1:
        if ((row = FindRow(kVersions01, name)) || (row = FindRow(kVersion1Asian, name)))
            rowMask = row->mask;
        break;
    case 2:
        if ((row = FindRow(kVersion2, name)))
            rowMask = row->mask;
        break;
    default:
        break;
    }
    if (!row)
        return FALSE;
    *resource = row->resource;
    *mask = rowMask;
    return TRUE;
}

// The option is the font name and the value holds encoding, version and character set as separate
// words. One cursor reads them, so their order matters and a missing word leaves its preset. A
// font with a known encoding but no resident row is skipped with PPD_OK, so it does not fail the
// entry.
LONG FontProc(PPDOBJ* ppd, PARSEROBJ* entry)
{
    LPCSTR name = entry->option.chars;
    LPCSTR cursor = entry->value.chars;
    CHAR word[kWordSize];
    WORD encoding = FONT_ENCODING_OTHER;
    WORD charSet = 0;
    DWORD resource = 0;
    DWORD mask = 0;
    if (GetWordStr(&cursor, kWordSize, word))
        GetFontEncoding(&encoding, word);
    // An encoding outside the table bypasses the version match: the font is still listed, with
    // resource 0, mask 0 and character set 0.
    if (encoding < FONT_ENCODING_OTHER) {
        WORD version = 0;
        if (GetWordStr(&cursor, kWordSize, word))
            GetFontVersion(&version, word);
        if (!GetFontRes(&resource, &mask, name, version))
            return PPD_OK;
        if (GetWordStr(&cursor, kWordSize, word))
            GetCharSet(&charSet, word);
    }
    // The first entry kept for a name wins. The test comes after the version match, so an earlier
    // entry of the same name that was skipped for its version does not block this one.
    if (LISTOBJ_Find((LISTOBJ*)ppd->fonts, name))
        return PPD_OK;
    FONTNODE* node = (FONTNODE*)HEAPOBJ_Alloc(ppd->heap, sizeof(FONTNODE));
    if (!node)
        return PPD_NO_MEMORY;
    node->encoding = encoding;
    node->charSet = charSet;
    node->resource = resource;
    node->charSetMask = mask;
    if (LONG result = GetStringValue(&node->list.name, &entry->option, ppd->heap, STRING_NAME))
        return result;
    if (entry->xlation.length) {
        if (LONG result = GetStringValue(&node->translation, &entry->xlation, ppd->heap, STRING_HEX))
            return result;
    }
    // Linked in last: a failure above returns before the node can be reached from ppd->fonts, so
    // the list holds complete nodes.
    LISTOBJ_AddNode(&ppd->fonts, node);
    return PPD_OK;
}

// Header and entries share one block: three fonts give one FONTDIR followed directly by three
// entries in list order. An empty list still gets a directory, with count 0 and a null entries
// pointer. FALSE means the allocation failed and ppd->fontDir was left as it was.
BOOL CreateFontDir(PPDOBJ* ppd)
{
    const DWORD count = LISTOBJ_Count((const LISTOBJ*)ppd->fonts);
    // A parse keeps the list in its arena; a loaded PPD has none.
    const DWORD bytes = (DWORD)(sizeof(FONTDIR) + count * sizeof(FONTDIRENTRY));
    FONTDIR* dir = (FONTDIR*)(ppd->heap ? HEAPOBJ_Alloc(ppd->heap, bytes) : PpdAllocate(ppd, bytes));
    if (!dir)
        return FALSE;
    dir->count = count;
    dir->entries = count ? (FONTDIRENTRY*)(dir + 1) : nullptr;
    DWORD i = 0;
    for (const FONTNODE* font = ppd->fonts; font; font = (const FONTNODE*)font->list.next, ++i)
        dir->entries[i] = FONTDIRENTRY{font->resource, font->charSetMask};
    ppd->fontDir = dir;
    return TRUE;
}

// A missing resource, a short one or a failed allocation returns with ppd->fontDir and
// nonLatin1Support unchanged. On success the new directory replaces one already set.
void GetPS2Fonts(HMODULE module, PPDOBJ* ppd)
{
    static const DWORD kHeader = 8;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const BYTE* data = loaded ? (const BYTE*)LockResource(loaded) : nullptr;
    const DWORD size = found ? SizeofResource(module, found) : 0;
    // The size test also guards the subtraction below: with fewer than 8 bytes the unsigned
    // difference would wrap to a huge number.
    if (!data || size < kHeader)
        return;
    DWORD count = 0;
    memcpy(&count, data, sizeof(count));
    // The count is the resource's word; the entries are what it really holds.
    const DWORD held = (size - kHeader) / sizeof(FONTDIRENTRY);
    // A resource with room for two entries but a count of 5 yields 2; the division has already
    // dropped a partial entry at the end.
    if (count > held)
        count = held;
    // A parse keeps the list in its arena; a loaded PPD has none.
    const DWORD bytes = (DWORD)(sizeof(FONTDIR) + count * sizeof(FONTDIRENTRY));
    FONTDIR* dir = (FONTDIR*)(ppd->heap ? HEAPOBJ_Alloc(ppd->heap, bytes) : PpdAllocate(ppd, bytes));
    if (!dir)
        return;
    dir->count = count;
    dir->entries = count ? (FONTDIRENTRY*)(dir + 1) : nullptr;
    if (count)
        memcpy(dir->entries, data + kHeader, count * sizeof(FONTDIRENTRY));
    ppd->fontDir = dir;
    ppd->nonLatin1Support = 1;
}
