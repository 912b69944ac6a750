#pragma once
// Options of the logging configuration's XML writer.
#include "logging/LogXmlEntityTable.h"
#include "platform/win32/Types.h"

class CLogXmlWriteOptions
{
public:
    // The record the text-content operation renders children with; one per
    // thread, since the writer raises and lowers its indent level.
    static CLogXmlWriteOptions& Default();

    bool newLines = true;
    bool encodeEntities = true;
    TCHAR quote = '"';
    const CLogXmlEntityTable* entityTable = &CLogXmlEntityTable::Default();
    TCHAR indentText[128] = "\t";
    int indentLevel = 0;
};
