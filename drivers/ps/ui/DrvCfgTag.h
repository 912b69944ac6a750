#pragma once
// Driver configuration data: a block of nested tags, each a 32-bit ID and a
// 32-bit length (counting its 8 header bytes, little-endian, no padding)
// followed by either a value or child tags. A block is one root tag of ID 1.
// The builder keeps a stack of open tags, each in a growing buffer of its
// own; a finished tag is appended to its parent. The parser walks a block
// level by level and checks every tag against its parent before it reads
// it, so no malformed block makes it read outside.
#include "platform/win32/Types.h"

#define DRVCFG_MAX_LEVELS 20
#define DRVCFG_ROOT_ID 1
// The ID of each element of a setting that carries a list.
#define DRVCFG_RECORD_ID 0x10000
#define DRVCFG_HEADER_SIZE 8
#define DRVCFG_ROOT_STEP 5120
#define DRVCFG_TAG_STEP 255

// PerformCreateTagFlagsRoutines: append the innermost tag to its parent, then close it.
#define DRVCFG_ADD_TO_PARENT 0x1
#define DRVCFG_CLOSE 0x2
#define DRVCFG_ADD_AND_CLOSE (DRVCFG_ADD_TO_PARENT | DRVCFG_CLOSE)

// Tag list entry flags.
#define TAGLIST_VALUE 0x00000001
#define TAGLIST_TEXT 0x00000004
#define TAGLIST_TEXT_8BIT 0x20000000
#define TAGLIST_UNICODE 0x80000000
// ParseStringSubTag: the destination is UTF-16.
#define TAGPARSE_UNICODE 0x80000000

// ParseStringSubTag results.
#define TAGPARSE_TEXT_WHOLE 0
#define TAGPARSE_NO_TEXT 1
#define TAGPARSE_TEXT_CUT 2

// One level of the builder: the tag being built (header and data), kept and
// reused after the level is closed.
struct TAGITEMCNTRL
{
    BYTE* buffer;    // global memory, fixed
    DWORD used;      // equals the tag's length field while open
    DWORD capacity;
    DWORD growth;    // given when the level is opened
};

struct TAGCREATECNTRL
{
    WORD levels;
    TAGITEMCNTRL item[DRVCFG_MAX_LEVELS];
};

// One level of the parser: the tag open at that level and its last child opened.
struct TAGPARSEITEM
{
    const BYTE* tag;
    const BYTE* lastChild;
};

struct TAGPARSECNTRL
{
    const BYTE* block;   // not owned
    DWORD size;
    WORD levels;
    TAGPARSEITEM item[DRVCFG_MAX_LEVELS];
};

struct TAGINFO
{
    DWORD id;
    const BYTE* data;   // none when the tag has no data bytes
    DWORD size;         // length - 8
};

// The builders' input: a chain of entries ended by a presence byte of 0.
// Value entries that follow each other are siblings; a container entry holds
// every entry after it.
#pragma pack(push, 1)
struct TAGLISTENTRY
{
    BYTE present;
    DWORD id;
    DWORD flags;
    const void* value;
    DWORD length;
    DWORD codePage;
};
#pragma pack(pop)

struct CFGDATACREATECNTRL;
struct CFGDATAPARSECNTRL;

TAGCREATECNTRL* TagCreate_InitCntrl();
int TagCreate_Create(TAGCREATECNTRL* control, DWORD id, DWORD growth);
int TagCreate_AddData(TAGCREATECNTRL* control, DWORD length, const void* source);
int TagCreate_AddTagToParentTag(TAGCREATECNTRL* control);
void TagCreate_Close(TAGCREATECNTRL* control);
BYTE* TagCreate_GetMemPointer(const TAGCREATECNTRL* control);
DWORD TagCreate_GetSize(const TAGCREATECNTRL* control);
void TagCreate_FreeCntrlAll(TAGCREATECNTRL* control);
// Leaves level 1's buffer, the finished root, to the caller (GlobalFree).
void TagCreate_FreeCntrlPtr(TAGCREATECNTRL* control);
void TagCreate_FreeItemCntrlAll(TAGITEMCNTRL* slot);
int AllocTagItemSpace(TAGITEMCNTRL* slot, DWORD request);
// Applies DRVCFG_ADD_TO_PARENT and DRVCFG_CLOSE to the innermost open tag;
// whether it was added to its parent.
int TagCreate_Finish(TAGCREATECNTRL* control, DWORD flags);
// A child of the innermost open tag holding one 32-bit value; whether it
// was added (a child whose value failed is left out).
int TagCreate_AddValueTag(TAGCREATECNTRL* control, DWORD id, DWORD value);

void PerformCreateTagFlagsRoutines(CFGDATACREATECNTRL* config, DWORD flags);
int TagCreate_CreateWholeTagFromList(CFGDATACREATECNTRL* config, const TAGLISTENTRY* list, DWORD flags);
// Writes the ID-1 container of a string subtag into the innermost open tag.
int CreateStringSubTag(const void* text, DWORD entryFlags, DWORD codePage, CFGDATACREATECNTRL* config, DWORD flags);

TAGPARSECNTRL* TagParse_InitCntrl(const BYTE* block, DWORD size);
int TagParse_Open(TAGPARSECNTRL* control, TAGINFO* info);
void TagParse_Close(TAGPARSECNTRL* control);
void TagParse_FreeCntrlAll(TAGPARSECNTRL* control);
int TagParse_GetTagInfoFromItemCntrl(const TAGPARSEITEM* slot, TAGINFO* info);
// While the ID-1 container of a string subtag is the open tag; size in bytes.
int ParseStringSubTag(TAGPARSECNTRL* control, void* destination, DWORD size, DWORD* length, DWORD flags);
DWORD TagParse_Le32(const BYTE* at);
// Number n (from 0) of a value tag's 32-bit fields; FALSE when the tag
// holds fewer.
BOOL TagParse_GetValue(const TAGINFO& tag, DWORD* value, DWORD n = 0);

// Calls each with every child of the open tag in block order, the child
// open meanwhile.
template <class F> void TagParse_ForEachChild(TAGPARSECNTRL* control, F&& each)
{
    TAGINFO child;
    while (TagParse_Open(control, &child)) {
        each(child);
        TagParse_Close(control);
    }
}
