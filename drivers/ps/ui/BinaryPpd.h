#pragma once
// The binary PPD file beside each PPD: a parse as one contiguous block, with
// every pointer stored as a 32-bit offset from the block's start. PpdCreate
// is how the driver gets a parsed PPD: it loads the binary PPD when it is
// current and whole, otherwise it parses the PPD, packs the parse, writes the
// binary PPD and uses the packed block.
//
// A loaded PPD is a PPDOBJ in its in-process form whose strings, number
// arrays and tables lie in the block read from the file, and whose features,
// options and extension records are built beside it once every offset,
// length, count, terminator, chain and table of the block has been checked.
// In a loaded PPD a feature's default option is an index, and the order
// dependencies and the constraints are the tables below (PpdOrderDeps,
// PpdConstraints).
#include "PpdObj.h"
#include "platform/win32/Types.h"

// The binary PPD's header: the first bytes of the PPDOBJ, with offsets.
enum : DWORD { BPD_HEADER_SIZE = 356, BPD_MIN_SIZE = 381 };

// Index marks of the tables: an option not named, an entry whose names were
// not found, and the range of the "Replaceable" indexes.
enum : WORD { PPD_NO_OPTION = 255, PPD_NOT_FOUND = 0xFFFF, PPD_REPLACEABLE_FIRST = 4096, PPD_REPLACEABLE_LAST = 9103 };

// A table's head; its entries follow it.
struct PPDTABLE
{
    WORD count;
    WORD entrySize;
};

// An order dependency: the feature's index (PPD_NOT_FOUND when its feature
// or its option was not found), the option's (PPD_NO_OPTION when none was
// named), the order (real) and the section bits.
struct ORDERDEPENTRY
{
    WORD feature;
    WORD option;
    PSREAL order;
    WORD section;
    WORD reserved;
};

// A constraint between two selections; the first feature is PPD_NOT_FOUND
// when any of the four names was not found.
struct CONSTRAINTENTRY
{
    WORD feature1;
    WORD option1;
    WORD feature2;
    WORD option2;
};

static_assert(sizeof(PPDTABLE) == 4 && sizeof(ORDERDEPENTRY) == 12 && sizeof(CONSTRAINTENTRY) == 8);

// The parsed PPD as a loaded block, or null (also for a null path); freed by
// PpdDelete alone, as it has no parse arena.
PPDOBJ* PpdCreate(LPCWSTR ppdPath);
void PpdDelete(PPDOBJ* ppd);
// Zeroed memory of a loaded PPD that lives until PpdDelete; null when it runs out.
void* PpdAllocate(PPDOBJ* ppd, DWORD size);

// The tables of a loaded PPD and their entry counts.
const ORDERDEPENTRY* PpdOrderDeps(const PPDOBJ* ppd, WORD* count);
const CONSTRAINTENTRY* PpdConstraints(const PPDOBJ* ppd, WORD* count);

// The binary PPD's name: the PPD's path with what follows its last '.'
// replaced by "BPD" (".BPD" appended when it has none), into 260 characters;
// FALSE when it does not fit.
BOOL GenerateBpdFilename(LPWSTR name, LPCWSTR ppdPath);

// A block of the binary PPD: its bytes, as many as its first u32 says.
struct BPDBLOCK
{
    BYTE* bytes;
    DWORD size;
};
void BpdFree(BPDBLOCK* block);

// The binary PPD when it is current (not older than the PPD, made after the
// PPD's last change), of a plausible size and, in the spooler's process,
// owned by the spooler's account or an administrator; an empty block
// otherwise.
BPDBLOCK GetBinaryPpdData(LPCWSTR ppdPath);
// Writes the block under a temporary name beside the PPD and renames it to
// the binary PPD's name; failures leave the old file as it was.
void SaveBinaryPpdData(LPCWSTR ppdPath, const BPDBLOCK* block);

// Packs a parse into a new block and deletes the parse in every case; an
// empty block when it cannot be packed.
BPDBLOCK PackPpdData(PPDOBJ* ppd);
// Orders the features, document features first, and counts both classes.
void PpdSortUiGroups(PPDOBJ* ppd);
// The default option index of the feature "InstFontSimm", by the ANSI code
// page and the letters of the PPD's default option name.
WORD FontOptDefaults(LPCSTR defaultName);

// Checks every offset, length, count, terminator, chain and table of a block
// and builds the loaded PPD over it, which then owns the block; null (the
// block freed) when anything is out of place.
PPDOBJ* UnpackPpdData(BPDBLOCK* block);
