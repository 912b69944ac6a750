#include "QuorvaneCommonText.h"

#include "foundation/StringSplitter.h"

namespace CQuorvaneCommon {

void SplitHostPort(LPCTSTR text, LPCTSTR defaultPort, CString& host, CString& port)
{
    CStringSplitter pieces(text ? text : "", ':');
    host = pieces.GetAt(0);
    port = pieces.GetSize() > 1 ? pieces.GetAt(1) : CString(defaultPort);
}

} // namespace CQuorvaneCommon
