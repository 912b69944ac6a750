#pragma once
// The tag lists the driver and the toolkit UI module exchange: tags of a
// 16-bit id, a 16-bit length of the whole tag and the data, the list ended
// by a tag of id 0. Every length counts one byte past the data: 6 for a
// byte, 7 for a 16-bit value, 9 for a 32-bit one, a string's length plus 6.
// The lists the toolkit sends back are another module's memory: the reader
// keeps within the bytes it is given and cuts each text to its field.
#include "Overlays.h"
#include "platform/win32/Types.h"

enum : WORD { TAG_END = 0 };
// The types AddTagToTagList writes.
enum : DWORD { TAG_TYPE_BYTE = 1, TAG_TYPE_WORD = 2, TAG_TYPE_DWORD = 3, TAG_TYPE_LONG = 4, TAG_TYPE_STRING = 5 };
enum : WORD { TAG_HEADER_BYTES = 4, TAGLIST_STEP = 256 };
// No list is longer: its lengths are 16-bit.
enum : DWORD { TAGLIST_MAX_BYTES = 0xFFFF };

// A list being built in a zeroed movable global block, grown in steps of
// 256 zeroed bytes.
struct TAGLISTBUILDER
{
    HGLOBAL block;
    WORD capacity;
    WORD used;
};

// A new builder's block of one step; FALSE when memory runs out.
BOOL InitTagList(TAGLISTBUILDER* builder);
// Room for that many bytes more; FALSE when the list would pass its 16-bit
// capacity or memory runs out.
BOOL AllocTagListSpace(TAGLISTBUILDER* builder, DWORD bytes);
// Appends a tag; data is the value's address (a string's text for
// TAG_TYPE_STRING). FALSE for an unknown type, a string too long for its
// length or a list that cannot grow.
BOOL AddTagToTagList(TAGLISTBUILDER* builder, WORD id, DWORD type, const void* data);
void FreeTagList(TAGLISTBUILDER* builder);

// What the toolkit's feedback carries. The overlays are in the parse's heap.
enum : DWORD { FEEDBACK_PRINTER_BYTES = 260, FEEDBACK_TEXT6_BYTES = 261, FEEDBACK_TEXT_BYTES = 256 };
struct TOOLKITFEEDBACK
{
    WORD command;                            // tag 1
    CHAR printerName[FEEDBACK_PRINTER_BYTES]; // tag 4
    CHAR text6[FEEDBACK_TEXT6_BYTES];        // tag 6
    CHAR text16[FEEDBACK_TEXT_BYTES];        // tag 16
    CHAR text17[FEEDBACK_TEXT_BYTES];        // tag 17
    OVERLAYSTRUCT* overlays;                 // tag 9, one record each, in order
    WORD value11;
    WORD value12;
    WORD value13;
};

// Reads the list's first size bytes into the zeroed record: the walk ends
// at the end tag, at a length below the header's or at a tag that would pass
// the bytes; unknown tags are skipped. FALSE without a list or when memory
// for an overlay runs out.
BOOL ParseTheTags(HANDLE heap, const BYTE* list, DWORD size, TOOLKITFEEDBACK* record);
