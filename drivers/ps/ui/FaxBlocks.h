#pragma once
// The fax answers as they are kept: the fax block of a job's PSDEVMODE,
// which the user's printer key keeps as "FaxInfo" for the next fax, and the
// cover page's texts, kept as "CoverPageInfo". Another program may have
// written either value, so a reader takes a block of its exact size only and
// ends every text at its field's end; the fax number that goes into the job
// is checked for characters a fax modem dials.
#include <cstddef>

#include "PsDevMode.h"
#include "platform/win32/Types.h"

enum : size_t { FAX_RECIPIENT_CHARS = 31, FAX_NUMBER_CHARS = 61, FAX_SENDER_CHARS = 21 };
// The cover page's texts: the sender's name, company, department, fax
// number, telephone and e-mail, then the comment.
enum : size_t { COVER_FIELD_COUNT = 6, COVER_FIELD_CHARS = 30, COVER_COMMENT_CHARS = 600 };

// What the cover page shows of its sections.
enum : DWORD { COVER_RECIPIENT = 0x1, COVER_SENDER = 0x2, COVER_COMMENT = 0x4 };

struct TFaxInfo
{
    WCHAR recipient[FAX_RECIPIENT_CHARS];   // 0
    WCHAR number[FAX_NUMBER_CHARS];         // 62
    WCHAR sender[FAX_SENDER_CHARS];         // 184
    WORD option;                            // 226: the position in the fax option list
    DWORD coverPage;                        // 228
    DWORD coverFlags;                       // 232
};
static_assert(sizeof(TFaxInfo) == 236 && offsetof(TFaxInfo, number) == 62 && offsetof(TFaxInfo, sender) == 184 &&
                  offsetof(TFaxInfo, option) == 226 && offsetof(TFaxInfo, coverPage) == 228 &&
                  offsetof(TFaxInfo, coverFlags) == 232,
              "the fax block keeps its stored layout");
// The block's place in the DEVMODE, where the cover page finds its fields.
static_assert(offsetof(PSDEVMODE, faxRecipient) == 1284 && offsetof(PSDEVMODE, faxCoverRequest) == 1284 + 228 &&
                  offsetof(PSDEVMODE, faxCoverSections) == 1284 + 232 &&
                  offsetof(PSDEVMODE, holdUserName) - offsetof(PSDEVMODE, faxRecipient) == sizeof(TFaxInfo),
              "the DEVMODE holds the fax block whole");

struct TCoverPageInfo
{
    WCHAR fields[COVER_FIELD_COUNT][COVER_FIELD_CHARS];
    WCHAR comment[COVER_COMMENT_CHARS];
};
static_assert(sizeof(TCoverPageInfo) == 1560 && offsetof(TCoverPageInfo, comment) == 360,
              "the cover page's texts keep their stored layout");

// The stored bytes as a block when they are exactly one, every text ended
// within its field; FALSE, and the block left alone, for any other size.
BOOL ReadFaxInfoBlock(const BYTE* data, DWORD size, TFaxInfo* info);
BOOL ReadCoverPageBlock(const BYTE* data, DWORD size, TCoverPageInfo* cover);

TFaxInfo GetDevModeFaxBlock(const PSDEVMODE& devMode);
void SetDevModeFaxBlock(PSDEVMODE& devMode, const TFaxInfo& info);

// Whether a fax number may go into the job: up to its first space only the
// digits, A to D, W, "@" and "!#^&*,()-"; what follows a space is the
// user's (a note, a name), but no control character anywhere, as the number
// travels into the job as text.
BOOL IsFaxNumberDiallable(LPCWSTR number);
