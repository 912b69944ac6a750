#include "LogXmlParseInfo.h"

CLogXmlParseInfo& CLogXmlParseInfo::Default()
{
    static thread_local CLogXmlParseInfo info;
    return info;
}

void CLogXmlParseInfo::RecordError(LPCTSTR position, int code, const CString& text)
{
    if (errorFlag)
        return;
    errorFlag = true;
    errorPosition = position;
    errorCode = code;
    errorText = text;
}
