#include "LogConfiguration.h"

#include <cstring>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/win32/File.h"

const TCHAR kDefaultLogConfiguration[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
    "<logger:configuration replace=\"false\">\r\n"
    "    <appender name=\"DefaultAppender\" class=\"ConsoleAppender\">\r\n"
    "        <param name=\"Threshold\" value=\"info\"/>\r\n"
    "        <layout class=\"BasicLayout\"/>\r\n"
    "    </appender>\r\n"
    "    <root>\r\n"
    "        <priority value=\"all\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "    </root>\r\n"
    "</logger:configuration>\r\n";

namespace {

bool EqualsNoCase(LPCTSTR text, LPCTSTR other)
{
    return text && CString(text).CompareNoCase(other) == 0;
}

// The level of the node's first "priority" child, when it names one.
int ReadPriority(const CLogXmlNode& node, int defaultLevel)
{
    const CLogXmlNode* priority = node.GetChild("priority");
    LPCTSTR value = priority ? priority->GetAttrValue("value") : nullptr;
    const int level = value ? ParsePriority(value) : LogLevelUndefined;
    return level == LogLevelUndefined ? defaultLevel : level;
}

void ReadParams(const CLogXmlNode& node, std::vector<CNodeParam>& params)
{
    for (const CLogXmlNode* param : node.GetChildren("param")) {
        LPCTSTR name = param->GetAttrValue("name");
        LPCTSTR value = param->GetAttrValue("value");
        if (name && value)
            params.push_back(CNodeParam{name, value});
    }
}

void AddReference(std::vector<CString>& references, const CString& reference)
{
    for (const CString& existing : references)
        if (existing.CompareNoCase(reference) == 0)
            return;
    references.push_back(reference);
}

} // namespace

BOOL CLogConfiguration::Load(LPCTSTR text)
{
    // A record of its own for each text, so its message is the first error of
    // this text and not one left from an earlier parse.
    CLogXmlParseInfo info;
    if (!m_root.Load(text, &info)) {
        m_errorText.Format("Load XML file stream:%s", (LPCTSTR)info.errorText);
        return FALSE;
    }
    if (EqualsNoCase(m_root.GetAttrValue("active"), "false"))
        return TRUE;
    if (EqualsNoCase(m_root.GetAttrValue("replace"), "true")) {
        m_loggers.clear();
        m_appenders.clear();
    }

    const std::vector<CLogXmlNode*> roots = m_root.GetChildren("root");
    if (roots.empty()) {
        m_errorText = "unable to find root configuration in XML stream";
        return FALSE;
    }
    if (roots.size() > 1) {
        m_errorText = "more than one root configuration defined in XML stream";
        return FALSE;
    }
    ReadLogger(*roots[0], "root", FALSE);
    for (const CLogXmlNode* category : m_root.GetChildren("category")) {
        LPCTSTR name = category->GetAttrValue("name");
        if (name)
            ReadLogger(*category, name, !EqualsNoCase(category->GetAttrValue("additivity"), "false"));
    }
    for (const CLogXmlNode* appender : m_root.GetChildren("appender"))
        ReadAppender(*appender);
    return TRUE;
}

void CLogConfiguration::ReadLogger(const CLogXmlNode& node, LPCTSTR name, BOOL additivity)
{
    CLoggerConfiguration record;
    record.m_name = name;
    record.m_priority = ReadPriority(node, LogLevelInfo);
    record.m_additivity = additivity;
    for (const CLogXmlNode* reference : node.GetChildren("appender-ref"))
        if (LPCTSTR ref = reference->GetAttrValue("ref"))
            AddReference(record.m_appenderRefs, ref);
    MergeLogger(record);
}

void CLogConfiguration::ReadAppender(const CLogXmlNode& node)
{
    CAppenderConfiguration record;
    record.m_name = node.GetAttrValue("name");
    record.m_class = node.GetAttrValue("class");
    record.m_threshold = ReadPriority(node, LogLevelNotSet);
    if (const CLogXmlNode* layout = node.GetChild("layout")) {
        record.m_layoutClass = layout->GetAttrValue("class");
        ReadParams(*layout, record.m_layoutParams);
    }
    ReadParams(node, record.m_params);
    MergeAppender(record);
}

void CLogConfiguration::MergeLogger(const CLoggerConfiguration& record)
{
    for (CLoggerConfiguration& existing : m_loggers) {
        if (existing.m_name.CompareNoCase(record.m_name) == 0) {
            existing.m_name = record.m_name;
            existing.m_priority = record.m_priority;
            existing.m_additivity = record.m_additivity;
            for (const CString& reference : record.m_appenderRefs)
                AddReference(existing.m_appenderRefs, reference);
            return;
        }
    }
    m_loggers.push_back(record);
}

void CLogConfiguration::MergeAppender(const CAppenderConfiguration& record)
{
    for (CAppenderConfiguration& existing : m_appenders) {
        if (existing.m_name.CompareNoCase(record.m_name) == 0) {
            existing.m_name = record.m_name;
            existing.m_class = record.m_class;
            existing.m_threshold = record.m_threshold;
            existing.m_layoutClass = record.m_layoutClass;
            // Appended, so later values are applied after earlier ones.
            existing.m_layoutParams.insert(existing.m_layoutParams.end(), record.m_layoutParams.begin(),
                                           record.m_layoutParams.end());
            existing.m_params.insert(existing.m_params.end(), record.m_params.begin(), record.m_params.end());
            return;
        }
    }
    m_appenders.push_back(record);
}

const CLoggerConfiguration* CLogConfiguration::FindLogger(LPCTSTR name) const
{
    for (const CLoggerConfiguration& record : m_loggers)
        if (record.m_name.CompareNoCase(name) == 0)
            return &record;
    return nullptr;
}

const CAppenderConfiguration* CLogConfiguration::FindAppender(LPCTSTR name) const
{
    for (const CAppenderConfiguration& record : m_appenders)
        if (record.m_name.CompareNoCase(name) == 0)
            return &record;
    return nullptr;
}

const CLoggerConfiguration* CLogConfiguration::GetLoggerAt(int index) const
{
    return index >= 0 && index < (int)m_loggers.size() ? &m_loggers[(size_t)index] : nullptr;
}

CString CLogConfiguration::Describe() const
{
    CString text;
    text.Format("Loggers(%u):\r\n-----------\r\n", (unsigned)m_loggers.size());
    for (const CLoggerConfiguration& record : m_loggers) {
        text.AppendFormat("Logger: %s, threshold:%s, additivity:%s\r\n", (LPCTSTR)record.m_name,
                          GetPriorityName(record.m_priority), record.m_additivity ? "yes" : "no");
        for (const CString& reference : record.m_appenderRefs)
            text.AppendFormat("      appender-ref: %s\r\n", (LPCTSTR)reference);
    }
    text.AppendFormat("Appenders(%u):\r\n-------------\r\n", (unsigned)m_appenders.size());
    for (const CAppenderConfiguration& record : m_appenders) {
        text.AppendFormat("Appender name: %s, class:%s, threshold:%s, layout:%s\r\n", (LPCTSTR)record.m_name,
                          (LPCTSTR)record.m_class, GetPriorityName(record.m_threshold),
                          record.m_layoutClass.IsEmpty() ? "[NoLayout]" : (LPCTSTR)record.m_layoutClass);
        for (const CNodeParam& param : record.m_params)
            text.AppendFormat("   appender-param: %-20s value:%s\r\n", (LPCTSTR)param.m_name, (LPCTSTR)param.m_value);
        for (const CNodeParam& param : record.m_layoutParams)
            text.AppendFormat("   layout-param  : %-20s value:%s\r\n", (LPCTSTR)param.m_name, (LPCTSTR)param.m_value);
    }
    return text;
}

BOOL ReadFileToString(LPCTSTR path, CString& text)
{
    text.Empty();
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    const DWORD chunkSize = 65536;
    std::vector<char> chunk(chunkSize);
    DWORD read = 0;
    while (ReadFile(file, chunk.data(), chunkSize, &read, NULL) && read > 0) {
        // A zero byte ends the text of its chunk.
        text += CString(chunk.data(), (int)strnlen(chunk.data(), read));
    }
    CloseHandle(file);
    return TRUE;
}

CString GetLogConfigPathFromRegistry()
{
    HKEY key = NULL;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\com\\QorLog", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return CString();
    char buffer[MAX_PATH] = {};
    DWORD size = sizeof(buffer);
    DWORD type = REG_NONE;
    const LONG result = RegQueryValueEx(key, "LogConfigPath", NULL, &type, (LPBYTE)buffer, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return CString();
    return CString(buffer, (int)strnlen(buffer, size));
}

namespace {

const TCHAR kUdpConsoleAppender[] = "LFDefaultUDPConsoleAppender";
const TCHAR kConsoleAppender[] = "LFDefaultConsoleAppender";

void AppendLine(CString& text, int level, LPCTSTR line)
{
    for (int i = 0; i < level; ++i)
        text += "    ";
    text += line;
    text += "\r\n";
}

void AppendConsoleLayout(CString& text)
{
    AppendLine(text, 2, "<layout class=\"PatternLayout\">");
    AppendLine(text, 3, "<param name=ConversionPattern value=\"%d [%-5p][%-12c{1}] %m %n\"/>");
    AppendLine(text, 2, "</layout>");
}

void AppendReferences(CString& text, BOOL console)
{
    CString line;
    line.Format("<appender-ref ref=\"%s\"/>", kUdpConsoleAppender);
    AppendLine(text, 2, line);
    if (console) {
        line.Format("<appender-ref ref=\"%s\"/>", kConsoleAppender);
        AppendLine(text, 2, line);
    }
}

} // namespace

CString BuildConsoleConfiguration(int rootPriority, LPCTSTR categories, int categoryPriority, BOOL console)
{
    CString text;
    CString line;
    AppendLine(text, 0, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    AppendLine(text, 0, "");
    AppendLine(text, 0, "<logger:configuration replace=\"false\">");
    AppendLine(text, 0, "");

    line.Format("<appender name=\"%s\" class=\"UDPConsoleColorAppender\">", kUdpConsoleAppender);
    AppendLine(text, 1, line);
    AppendLine(text, 2, "<param name=\"Hosts\" value=\"localhost\"/>");
    AppendLine(text, 2, "<param name=\"Port\" value=\"4899\"/>");
    AppendConsoleLayout(text);
    AppendLine(text, 1, "</appender>");
    AppendLine(text, 0, "");

    if (console) {
        line.Format("<appender name=\"%s\" class=\"ConsoleAppender\">", kConsoleAppender);
        AppendLine(text, 1, line);
        AppendConsoleLayout(text);
        AppendLine(text, 1, "</appender>");
        AppendLine(text, 0, "");
    }

    const CString list(categories);
    if (!list.IsEmpty()) {
        int position = 0;
        for (;;) {
            const int comma = list.Find(',', position);
            CString item = comma < 0 ? list.Mid(position) : list.Mid(position, comma - position);
            item.Trim();
            if (!item.IsEmpty()) {
                const int colon = item.Find(':');
                CString name = colon < 0 ? item : item.Left(colon);
                CString level = colon < 0 ? CString() : item.Mid(colon + 1);
                name.Trim();
                level.Trim();
                line.Format("<category name=\"%s\" additivity=\"false\">", (LPCTSTR)name);
                AppendLine(text, 1, line);
                line.Format("<priority value=\"%s\"/>",
                            level.IsEmpty() ? GetPriorityName(categoryPriority) : (LPCTSTR)level);
                AppendLine(text, 2, line);
                AppendReferences(text, console);
                AppendLine(text, 1, "</category>");
            }
            if (comma < 0)
                break;
            position = comma + 1;
        }
        AppendLine(text, 0, "");
    }

    AppendLine(text, 1, "<root>");
    line.Format("<priority value=\"%s\"/>", GetPriorityName(rootPriority));
    AppendLine(text, 2, line);
    AppendReferences(text, console);
    AppendLine(text, 1, "</root>");
    AppendLine(text, 0, "");
    AppendLine(text, 0, "</logger:configuration>");
    return text;
}
