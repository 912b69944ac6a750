#include "logging/HTMLLayout.h"

#include "logging/LoggerUtility.h"

namespace {

const char kDefaultTitle[] = "QorLog logging report";

// The style sheet, rule by rule, each rule's declarations in order.
struct StyleDeclaration {
    LPCTSTR selector;
    LPCTSTR property;
    LPCTSTR value;
};

const StyleDeclaration kStyle[] = {
    {"body,table,td,div", "font-family", "Verdana, Arial, sans-serif"},
    {"body,table,td,div", "font-size", "10pt"},
    {"body,table,td,div", "background-color", "#ece9d8"},
    {"a:link", "color", "#4040C0"},
    {"a:link", "text-decoration", "underline"},
    {"a:visited", "color", "#4040C0"},
    {"a:visited", "text-decoration", "underline"},
    {"a:hover", "color", "#C0C000"},
    {"a:hover", "text-decoration", "underline"},
    {"table", "border-collapse", "collapse"},
    {"table", "border-color", "#C0C0C0"},
    {"table", "border", "solid 1 px"},
    {"th", "font-size", "12pt"},
    {"th", "color", "#3232a0"},
    {"th", "background-color", "#f2f3f4"},
    {"th", "border", "solid 1px"},
    {"th", "padding", "2 px"},
    {"th", "margin-left", "4 px"},
    {"th", "margin-top", "2 px"},
    {"th", "margin-bottom", "2 px"},
    {"td", "border", "solid 1px"},
    {"td", "padding", "2 px"},
    {"td", "margin-left", "4 px"},
    {"td", "margin-top", "2 px"},
    {"td", "margin-bottom", "2 px"},
};

LPCTSTR LevelColour(int level)
{
    switch (level) {
    case LogLevelFatal: return "Magenta";
    case LogLevelError: return "Red";
    case LogLevelWarn: return "Yellow";
    case LogLevelDebug: return "Green";
    default: return "Black";
    }
}

// Messages and categories carry texts from peers and users; unescaped they
// could close the table or inject markup into the report.
CString Escape(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        TCHAR c = text[i];
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

} // namespace

LPCTSTR CHTMLLayout::GetClassName() const
{
    return "HTMLLayout";
}

BOOL CHTMLLayout::SetParam(LPCTSTR name, LPCTSTR value)
{
    if (CString(name).CompareNoCase("Title") == 0) {
        m_title = value;
        return TRUE;
    }
    return FALSE;
}

CString CHTMLLayout::GetParam(LPCTSTR name) const
{
    if (CString(name).CompareNoCase("Title") == 0)
        return m_title;
    return CString();
}

BOOL CHTMLLayout::GetHeader(CString& text, LPCTSTR appenderClass, LPCTSTR appenderName)
{
    CString title = m_title;
    if (m_title == kDefaultTitle)
        title.Format("HTML layout %s:%s log messages report", appenderClass, appenderName);
    text.Format("<html><head><title>%s</title>", (LPCTSTR)title);
    text += "<style type=\"text/css\">";
    LPCTSTR selector = NULL;
    for (const StyleDeclaration& declaration : kStyle) {
        if (!selector || CString(selector) != declaration.selector) {
            if (selector)
                text += " }\n";
            selector = declaration.selector;
            text += selector;
            text += " {";
        }
        text.AppendFormat("%s:%s; ", declaration.property, declaration.value);
    }
    text += " }\n";
    text += "</style></head><body topmargin=6 leftmargin=6 ><hr size=2 noshade>Appender ";
    text.AppendFormat("%s:%s - Log session start time ", appenderClass, appenderName);
    text += CLoggerUtility::FormatCurrentTime(NULL);
    text += "<br><br>E:means Ellapsed time<br><br>"
            "<table cellspacing=0 cellpadding=4 border=1 bordercolor=#224466 width=\"100%\">"
            "<tr><th>E</th><th>Date</th><th>Logger</th><th>Level</th><th>Message</th></tr>\n";
    return TRUE;
}

BOOL CHTMLLayout::GetFooter(CString& text, LPCTSTR appenderClass, LPCTSTR appenderName)
{
    text.Format("</table><br>Appender %s:%s - Log session end time ", appenderClass, appenderName);
    text += CLoggerUtility::FormatCurrentTime(NULL);
    text += "<hr size=2 noshade></body></html>\n";
    return TRUE;
}

BOOL CHTMLLayout::Format(const CLoggingEvent& event, CString& text)
{
    text.Format("<tr><td>%lu</td><td>", (unsigned long)(DWORD)event.m_elapsed);
    text += CLoggerUtility::FormatCurrentTime(NULL);
    text += "</td><td>";
    text += Escape(event.m_category);
    text.AppendFormat("</td><td><font color=\"%s\">%s</font></td><td>", LevelColour(event.m_level),
                      GetPriorityName(event.m_level));
    text += Escape(event.m_message);
    text += "</td>\n";
    return TRUE;
}
