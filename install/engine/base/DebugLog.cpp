#include "DebugLog.h"

#include <ctime>

#include "platform/win32/File.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Security.h"
#include "platform/win32/SystemMessage.h"

namespace {

// The banner's date, also the footer's.
constexpr const char* kBannerTime = "%A, %B %d, %Y %X";

// A new log file is its owner's alone: it may name paths and accounts.
HANDLE OpenForAppending(const char* name)
{
    SECURITY_DESCRIPTOR descriptor;
    ACL dacl;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    InitializeAcl(&dacl, sizeof(dacl), ACL_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, &dacl, FALSE);
    SECURITY_ATTRIBUTES security = {sizeof(security), &descriptor, FALSE};
    // Appending alone puts each line at the end in one write, so the lines of
    // several processes never split one another; a link is not followed.
    return CreateFileA(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &security,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
}

} // namespace

DebugBufLog::~DebugBufLog() { Flush(); }

void DebugBufLog::SetFileName(const char* name) { m_fileName = name ? name : ""; }

DebugBufLog::int_type DebugBufLog::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::eof();
    m_line.push_back(traits_type::to_char_type(c));
    if (c == '\n')
        Flush();
    return c;
}

int DebugBufLog::sync()
{
    Flush();
    return 0;
}

void DebugBufLog::Flush()
{
    if (m_line.empty())
        return;
    if (!m_fileName.empty()) {
        // The log is a text file of the Windows kind.
        CStdStr text(m_line);
        text.Replace("\n", "\r\n");
        HANDLE file = OpenForAppending(m_fileName.c_str());
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, text.data(), (DWORD)text.size(), &written, NULL);
            CloseHandle(file);
        }
    }
    m_line.clear();
}

DebugLog::DebugLog() : std::ostream(&m_buffer) {}

DebugLog::~DebugLog() { m_buffer.Flush(); }

void DebugLog::SetFileName(const CStdStr& name)
{
    m_fileName = name;
    m_buffer.SetFileName(m_fileName.c_str());
}

void DebugLog::WriteHeader(const CStdStr& program, const CStdStr& version, const CStdStr& title,
                           const CStdStr& description)
{
    const CStdStr rule(71, '-');
    *this << "*" << std::endl;
    *this << "/" << rule << "\\" << std::endl;
    *this << "| " << FormatTime(kBannerTime) << std::endl;
    *this << "| " << program << std::endl;
    *this << "| Version: " << version << std::endl;
    *this << "| " << title << std::endl;
    *this << "| " << description << std::endl;
    *this << "\\" << rule << "/" << std::endl;
}

void DebugLog::WriteFooter(const CStdStr& title)
{
    *this << "* Finished " << title << " : " << FormatTime(kBannerTime) << std::endl;
}

CStdStr DebugLog::FormatTime(const char* pattern)
{
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char buffer[256];
    const size_t length = strftime(buffer, sizeof(buffer), pattern, &local);
    return CStdStr(buffer, length);
}

DebugLog& GetDebugLog()
{
    static DebugLog log;
    return log;
}

namespace {
// Made when the library loads, before any component runs; a component's own
// static state that writes while it is made still finds it through the call.
[[maybe_unused]] DebugLog& g_logAtLoad = GetDebugLog();
} // namespace

CStdStr SystemErrorToText(DWORD code)
{
    LPSTR text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        NULL, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPSTR)&text, 0,
                                        NULL);
    CStdStr result;
    if (length > 0 && text)
        result.assign(text, length);
    LocalFree(text);
    if (!result.empty() && result.back() == '\n')
        result.pop_back();
    return result;
}
