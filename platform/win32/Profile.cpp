// Stands in for the initialization-file functions of the Windows API; see
// Profile.h.
#include "platform/win32/Profile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/win32/CodePage.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"

namespace {

constexpr size_t kMaxLine = 65536;
constexpr size_t kMaxFile = 16 << 20;

// The file's text in UTF-8.
std::string Decode(const std::string& bytes, UINT ansiCodePage)
{
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
        std::u16string units((bytes.size() - 2) / 2, u'\0');
        std::memcpy(units.data(), bytes.data() + 2, units.size() * 2);
        return QvUtf8(units.data(), (int)units.size());
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return bytes.substr(3);
    if (ansiCodePage == CP_UTF8 || bytes.empty())
        return bytes;
    const int units = MultiByteToWideChar(ansiCodePage, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    std::u16string wide((size_t)(units > 0 ? units : 0), u'\0');
    if (units > 0)
        MultiByteToWideChar(ansiCodePage, 0, bytes.data(), (int)bytes.size(), wide.data(), units);
    return QvUtf8(wide.data(), (int)wide.size());
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool Same(const std::string& a, const char* b)
{
    return ::strcasecmp(a.c_str(), b) == 0;
}

// The whole file, or false when it cannot be read.
bool ReadProfileFile(const std::string& hostPath, std::string& bytes)
{
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char chunk[65536];
    for (ssize_t n; bytes.size() < kMaxFile && (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, (size_t)n);
    ::close(fd);
    if (bytes.size() > kMaxFile)
        bytes.resize(kMaxFile);
    return true;
}

std::string HostFile(const char* fileName)
{
    const std::string name = fileName;
    if (name.find_first_of("\\/:") == std::string::npos)
        return QvHostPath(("C:\\Windows\\" + name).c_str());
    return QvHostPath(fileName);
}

// A list of names, each terminated, one more terminator at the end.
std::string List(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        (out += name) += '\0';
    return out;
}

// What a profile call gives: a value or a list of names.
struct Answer {
    std::string text;
    bool list = false;
};

// The answer from parsed sections; section or key null for the lists.
Answer Lookup(const std::vector<QvProfileSection>& sections, const char* section, const char* key,
              const char* defaultValue)
{
    Answer answer;
    if (!section) {
        std::vector<std::string> names;
        for (const QvProfileSection& s : sections)
            names.push_back(s.name);
        return {List(names), true};
    }
    if (!key) {
        std::vector<std::string> names;
        for (const QvProfileSection& s : sections)
            if (Same(s.name, section)) {
                for (const auto& [name, value] : s.keys)
                    names.push_back(name);
                break;
            }
        return {List(names), true};
    }
    if (const std::string* value = QvProfileValue(sections, section, key))
        return {*value, false};
    std::string fallback = defaultValue ? defaultValue : "";
    fallback.erase(fallback.find_last_not_of(' ') + 1);
    return {fallback, false};
}

// Copies an answer of units into a buffer of size units, as the header says.
template <class Text, class Unit>
DWORD Deliver(const Text& text, bool list, Unit* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    if (!list) {
        const size_t copied = std::min<size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), copied * sizeof(Unit));
        buffer[copied] = 0;
        return (DWORD)copied;
    }
    if (text.size() + 1 <= size) {
        std::memcpy(buffer, text.data(), text.size() * sizeof(Unit));
        buffer[text.size()] = 0;
        // An empty list is two terminators where there is room for them.
        if (text.empty() && size > 1)
            buffer[1] = 0;
        return (DWORD)text.size();
    }
    // Cut, with two terminators at the end.
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, text.data(), (size - 2) * sizeof(Unit));
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

Answer PrivateAnswer(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPCSTR fileName)
{
    std::string bytes;
    if (!fileName || !ReadProfileFile(HostFile(fileName), bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return Lookup({}, section, key, defaultValue);
    }
    SetLastError(ERROR_SUCCESS);
    return Lookup(QvParseProfile(bytes, GetACP()), section, key, defaultValue);
}

Answer ProfileAnswer(LPCSTR section, LPCSTR key, LPCSTR defaultValue)
{
    if (section && Same(section, "intl"))
        return Lookup({QvIntlSection()}, section, key, defaultValue);
    return PrivateAnswer(section, key, defaultValue, "win.ini");
}

// The W forms' arguments in UTF-8; null stays null.
struct Narrow {
    explicit Narrow(LPCWSTR wide) : isNull(!wide), text(QvUtf8(wide)) {}
    LPCSTR Get() const { return isNull ? nullptr : text.c_str(); }
    bool isNull;
    std::string text;
};

DWORD DeliverWide(const Answer& answer, LPWSTR buffer, DWORD size)
{
    return Deliver(QvUtf16(answer.text), answer.list, buffer, size);
}

} // namespace

std::vector<QvProfileSection> QvParseProfile(const std::string& bytes, UINT ansiCodePage)
{
    const std::string text = Decode(bytes, ansiCodePage);
    std::vector<QvProfileSection> sections;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trim(text.substr(start, std::min(end - start, kMaxLine)));
        start = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            sections.push_back({Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)), {}});
            continue;
        }
        const size_t equals = line.find('=');
        if (sections.empty() || equals == std::string::npos)
            continue;
        std::string value = Trim(line.substr(equals + 1));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        sections.back().keys.emplace_back(Trim(line.substr(0, equals)), value);
    }
    return sections;
}

const std::string* QvProfileValue(const std::vector<QvProfileSection>& sections, const char* section,
                                  const char* key)
{
    for (const QvProfileSection& s : sections) {
        if (!Same(s.name, section))
            continue;
        for (const auto& [name, value] : s.keys)
            if (Same(name, key))
                return &value;
        return nullptr;
    }
    return nullptr;
}

extern "C" DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                                 DWORD size, LPCSTR fileName)
{
    const Answer answer = PrivateAnswer(section, key, defaultValue, fileName);
    return Deliver(answer.text, answer.list, buffer, size);
}

extern "C" DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                                                 DWORD size, LPCWSTR fileName)
{
    const Narrow s(section), k(key), d(defaultValue), f(fileName);
    return DeliverWide(PrivateAnswer(s.Get(), k.Get(), d.Get(), f.Get()), buffer, size);
}

extern "C" DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size)
{
    const Answer answer = ProfileAnswer(section, key, defaultValue);
    return Deliver(answer.text, answer.list, buffer, size);
}

extern "C" DWORD WINAPI GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                                          DWORD size)
{
    const Narrow s(section), k(key), d(defaultValue);
    return DeliverWide(ProfileAnswer(s.Get(), k.Get(), d.Get()), buffer, size);
}
