#pragma once
// A parsed XML text as a whole: the top element with the declarations and
// comments around it, and a parse record of its own.
#include "logging/LogXmlNode.h"
#include "logging/LogXmlParseInfo.h"

class CLogXmlDocument : public CLogXmlNode
{
public:
    CLogXmlDocument();

    // The position after the top element and the declarations and comments
    // behind it, or null; uses the document's own record when given none.
    LPCTSTR Load(LPCTSTR text, CLogXmlParseInfo* info = nullptr);
    // The first element child, or null.
    CLogXmlNode* GetRoot() const;
    CLogXmlParseInfo& GetParseInfo() { return m_parseInfo; }

private:
    CLogXmlParseInfo m_parseInfo;
};
