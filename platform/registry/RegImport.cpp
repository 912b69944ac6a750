// Registry text in the .reg syntax, written into the registry through the
// registry API itself, one call per line.
#include "platform/registry/RegImport.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/win32/LastError.h"

namespace {

struct RootName {
    const char* name;
    HKEY key;
};

const RootName kRoots[] = {
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},   {"HKCU", HKEY_CURRENT_USER},
    {"HKEY_USERS", HKEY_USERS},                 {"HKU", HKEY_USERS},
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {"HKCR", HKEY_CLASSES_ROOT},
};

std::string Trim(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

bool StartsWithNoCase(const std::string& text, size_t pos, const char* prefix)
{
    size_t length = std::strlen(prefix);
    return text.size() - pos >= length && ::strncasecmp(text.c_str() + pos, prefix, length) == 0;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A number of at most maxDigits hex digits, all of text.
bool ParseHexNumber(const std::string& text, size_t maxDigits, ULONGLONG* number)
{
    if (text.empty() || text.size() > maxDigits)
        return false;
    *number = 0;
    for (char c : text) {
        int digit = HexDigit(c);
        if (digit < 0)
            return false;
        *number = (*number << 4) | (ULONGLONG)digit;
    }
    return true;
}

// Deletes a key and everything below it; a key that is not there is no error.
LONG DeleteTree(HKEY parent, const std::string& path)
{
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(parent, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (result == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (result != ERROR_SUCCESS)
        return result;
    std::vector<char> name(256);
    while (true) {
        DWORD cch = (DWORD)name.size();
        result = RegEnumKeyExA(key, 0, name.data(), &cch, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA) {
            name.resize(cch);
            continue;
        }
        if (result == ERROR_SUCCESS)
            result = DeleteTree(key, name.data());
        if (result != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
    if (result != ERROR_NO_MORE_ITEMS)
        return result;
    return RegDeleteKeyA(parent, path.c_str());
}

class CRegImporter
{
public:
    CRegImporter() = default;
    ~CRegImporter() { CloseKey(); }
    CRegImporter(const CRegImporter&) = delete;
    CRegImporter& operator=(const CRegImporter&) = delete;

    BOOL Run(const std::string& text, std::string* error);

private:
    bool Fail(const std::string& message, DWORD code = ERROR_INVALID_DATA);
    bool ApiFail(const char* function, LONG code);
    bool KeyLine(const std::string& line);
    bool ValueLine(const std::string& line);
    bool ParseQuoted(const std::string& text, size_t* pos, std::string* out);
    bool ParseHexBytes(const std::string& text, std::vector<BYTE>* bytes);
    bool ParseData(const std::string& text, DWORD* type, std::vector<BYTE>* bytes);
    void CloseKey();

    HKEY m_key = nullptr;
    int m_line = 0;
    std::string m_error;
    DWORD m_errorCode = ERROR_SUCCESS;
};

void CRegImporter::CloseKey()
{
    if (m_key)
        RegCloseKey(m_key);
    m_key = nullptr;
}

bool CRegImporter::Fail(const std::string& message, DWORD code)
{
    m_error = "line " + std::to_string(m_line) + ": " + message;
    m_errorCode = code;
    return false;
}

bool CRegImporter::ApiFail(const char* function, LONG code)
{
    return Fail(std::string(function) + " failed with error " + std::to_string(code), (DWORD)code);
}

BOOL CRegImporter::Run(const std::string& input, std::string* error)
{
    std::string text = input;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    bool ok = true;
    if (text.compare(0, 2, "\xFF\xFE") == 0) {
        m_line = 1;
        ok = Fail("the text is UTF-16; give it as UTF-8");
    }
    std::istringstream lines(text);
    std::string raw;
    bool first = true;
    while (ok && std::getline(lines, raw)) {
        ++m_line;
        int start = m_line;
        std::string line = Trim(raw);
        // Long hex data goes on over several lines, each but the last ending
        // in a backslash after a comma.
        while (line.size() >= 2 && line.back() == '\\' && (line[line.size() - 2] == ',' || line[line.size() - 2] == ':')
               && std::getline(lines, raw)) {
            ++m_line;
            line.pop_back();
            line += Trim(raw);
        }
        int last = m_line;
        m_line = start;
        bool header = first && (line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00");
        if (!line.empty() && line[0] != ';' && !header)
            ok = line[0] == '[' ? KeyLine(line) : ValueLine(line);
        if (!line.empty())
            first = false;
        m_line = last;
    }
    CloseKey();
    if (ok)
        return TRUE;
    if (error)
        *error = m_error;
    SetLastError(m_errorCode);
    return FALSE;
}

bool CRegImporter::KeyLine(const std::string& line)
{
    CloseKey();
    if (line.back() != ']')
        return Fail("a key line ends with ']'");
    std::string path = line.substr(1, line.size() - 2);
    bool remove = !path.empty() && path[0] == '-';
    if (remove)
        path.erase(0, 1);
    size_t separator = path.find('\\');
    std::string rootName = path.substr(0, separator);
    std::string subKey = separator == std::string::npos ? std::string() : path.substr(separator + 1);
    HKEY root = nullptr;
    for (const RootName& candidate : kRoots)
        if (::strcasecmp(candidate.name, rootName.c_str()) == 0)
            root = candidate.key;
    if (!root)
        return Fail("unknown root key '" + rootName + "'");
    if (remove) {
        if (Trim(subKey).empty())
            return Fail("a root key cannot be deleted");
        if (LONG result = DeleteTree(root, subKey))
            return ApiFail("RegDeleteKey", result);
        return true;
    }
    if (LONG result = RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                      nullptr, &m_key, nullptr))
        return ApiFail("RegCreateKeyEx", result);
    return true;
}

bool CRegImporter::ParseQuoted(const std::string& text, size_t* pos, std::string* out)
{
    out->clear();
    if (*pos >= text.size() || text[*pos] != '"')
        return Fail("expected a quoted string");
    for (size_t i = *pos + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            *pos = i + 1;
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"'))
                return Fail("only \\\\ and \\\" may follow a backslash in a string");
            c = text[++i];
        }
        *out += c;
    }
    return Fail("the string has no closing quote");
}

bool CRegImporter::ParseHexBytes(const std::string& text, std::vector<BYTE>* bytes)
{
    bytes->clear();
    if (Trim(text).empty())
        return true;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        ULONGLONG number = 0;
        const std::string byte = Trim(item);
        if (!ParseHexNumber(byte, 2, &number))
            return Fail("'" + byte + "' is not a hex byte");
        bytes->push_back((BYTE)number);
    }
    if (text.back() == ',')
        return Fail("the hex bytes end with a comma");
    return true;
}

bool CRegImporter::ParseData(const std::string& text, DWORD* type, std::vector<BYTE>* bytes)
{
    auto stringBytes = [bytes](const std::string& value) {
        bytes->assign(value.begin(), value.end());
        bytes->push_back(0);
    };
    auto quotedOnly = [&](size_t pos, DWORD valueType) {
        std::string value;
        if (!ParseQuoted(text, &pos, &value))
            return false;
        if (!Trim(text.substr(pos)).empty())
            return Fail("text after the closing quote");
        *type = valueType;
        stringBytes(value);
        return true;
    };
    if (!text.empty() && text[0] == '"')
        return quotedOnly(0, REG_SZ);
    if (StartsWithNoCase(text, 0, "expand:"))
        return quotedOnly(7, REG_EXPAND_SZ);
    for (auto [prefix, valueType, digits] : {std::tuple{"dword:", (DWORD)REG_DWORD, (size_t)8},
                                             std::tuple{"qword:", (DWORD)REG_QWORD, (size_t)16}}) {
        if (!StartsWithNoCase(text, 0, prefix))
            continue;
        ULONGLONG number = 0;
        std::string digitsText = Trim(text.substr(std::strlen(prefix)));
        if (!ParseHexNumber(digitsText, digits, &number))
            return Fail("'" + digitsText + "' is not a hex number of up to " + std::to_string(digits) + " digits");
        *type = valueType;
        bytes->clear();
        for (size_t i = 0; i < digits / 2; ++i)
            bytes->push_back((BYTE)(number >> (8 * i)));
        return true;
    }
    if (StartsWithNoCase(text, 0, "hex:")) {
        *type = REG_BINARY;
        return ParseHexBytes(text.substr(4), bytes);
    }
    if (StartsWithNoCase(text, 0, "hex(")) {
        size_t close = text.find("):");
        ULONGLONG number = 0;
        if (close == std::string::npos || !ParseHexNumber(text.substr(4, close - 4), 8, &number))
            return Fail("hex( is followed by a hex type and \"):\"");
        *type = (DWORD)number;
        return ParseHexBytes(text.substr(close + 2), bytes);
    }
    if (StartsWithNoCase(text, 0, "multi:")) {
        *type = REG_MULTI_SZ;
        bytes->clear();
        size_t pos = 6;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        while (pos < text.size()) {
            std::string value;
            if (!ParseQuoted(text, &pos, &value))
                return false;
            bytes->insert(bytes->end(), value.begin(), value.end());
            bytes->push_back(0);
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
                ++pos;
            if (pos < text.size() && text[pos] != ',')
                return Fail("strings of multi: are separated by commas");
            if (pos < text.size())
                ++pos;
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
                ++pos;
        }
        // The list ends with an empty string.
        bytes->push_back(0);
        return true;
    }
    return Fail("unknown value data '" + text + "'");
}

bool CRegImporter::ValueLine(const std::string& line)
{
    std::string name;
    size_t pos = 0;
    if (line[0] == '@') {
        pos = 1;
    } else if (line[0] == '"') {
        if (!ParseQuoted(line, &pos, &name))
            return false;
    } else {
        return Fail("expected a key in [brackets], a \"name\" or @");
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return Fail("expected '=' after the value name");
    std::string data = Trim(line.substr(pos + 1));
    if (!m_key)
        return Fail("a value comes before any key");
    if (data == "-") {
        LONG result = RegDeleteValueA(m_key, name.c_str());
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
            return ApiFail("RegDeleteValue", result);
        return true;
    }
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    if (!ParseData(data, &type, &bytes))
        return false;
    if (LONG result = RegSetValueExA(m_key, name.c_str(), 0, type, bytes.data(), (DWORD)bytes.size()))
        return ApiFail("RegSetValueEx", result);
    return true;
}

} // namespace

BOOL QvRegImport(const char* text, std::string* error)
{
    CRegImporter importer;
    return importer.Run(text ? text : "", error);
}

BOOL QvRegImportFile(const char* hostPath, std::string* error)
{
    std::ifstream file(hostPath ? hostPath : "", std::ios::binary);
    if (!file) {
        int err = errno;
        if (error)
            *error = std::string("cannot read ") + (hostPath ? hostPath : "(null)") + ": " + std::strerror(err);
        SetLastError(QvErrnoToWin32(err));
        return FALSE;
    }
    std::ostringstream text;
    text << file.rdbuf();
    CRegImporter importer;
    return importer.Run(text.str(), error);
}
