#pragma once
// Options and outcome of one parse of the logging configuration's XML reader.
#include "logging/LogXmlEntityTable.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// Error codes of a parse.
enum {
    LOGXML_ERROR_NONE = 0,
    LOGXML_ERROR_NOT_CLOSED = 1,        // "/" in a tag not followed by ">"
    LOGXML_ERROR_TAG = 2,               // tag not closed or not found
    LOGXML_ERROR_NOT_WELL_FORMED = 3,   // end tag of another element
    LOGXML_ERROR_ATTRIBUTE = 4,
    LOGXML_ERROR_TOO_DEEP = 5,          // elements nested deeper than LOGXML_MAX_DEPTH
};

// The reader recurses once per nesting level: deeper input would run the
// stack out instead of failing. No configuration comes near it.
#define LOGXML_MAX_DEPTH 256

class CLogXmlParseInfo
{
public:
    // The record that parses given no record of their own share. It is one
    // per thread, so parses on different threads never mix their errors; it
    // is never reset between parses, so its first error stays.
    static CLogXmlParseInfo& Default();

    // Records an error unless one was recorded already: the first one wins.
    void RecordError(LPCTSTR position, int code, const CString& text);

    bool trimValues = false;
    bool decodeEntities = true;
    const CLogXmlEntityTable* entityTable = &CLogXmlEntityTable::Default();
    TCHAR escapeChar = '\\';
    bool forceParse = false;

    bool errorFlag = false;
    LPCTSTR errorPosition = nullptr;
    int errorCode = LOGXML_ERROR_NONE;
    CString errorText;
};
