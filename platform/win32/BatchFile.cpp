// Stands in for the command interpreter as far as batch files of restart work
// need it; see BatchFile.h for the lines it knows. Where it differs from cmd:
// nothing is echoed, no variable or argument is expanded, and any line it does
// not know ends the run instead of being tried as a program.
#include "platform/win32/BatchFile.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>

#include "platform/win32/File.h"

namespace {

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace((unsigned char)text[begin]))
        ++begin;
    while (end > begin && std::isspace((unsigned char)text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

// Takes the keyword (case-blind) and the blanks after it from the front of
// rest; false when rest does not start with it.
bool TakeWord(std::string& rest, const char* word)
{
    const size_t n = std::strlen(word);
    if (rest.size() <= n || ::strncasecmp(rest.c_str(), word, n) != 0 || !std::isspace((unsigned char)rest[n]))
        return false;
    rest = Trim(rest.substr(n));
    return true;
}

// Takes one double-quoted name, which holds no quote, from the front of rest.
bool TakeQuoted(std::string& rest, std::string& name)
{
    if (rest.size() < 3 || rest[0] != '"')
        return false;
    const size_t close = rest.find('"', 1);
    if (close == std::string::npos || close == 1)
        return false;
    name = rest.substr(1, close - 1);
    rest = Trim(rest.substr(close + 1));
    return true;
}

std::string LabelOf(const std::string& line)
{
    std::string name = Trim(line.substr(1));
    size_t blank = 0;
    while (blank < name.size() && !std::isspace((unsigned char)name[blank]))
        ++blank;
    return Lower(name.substr(0, blank));
}

DWORD Stop(std::vector<std::string>& log, const std::string& windowsPath, size_t lineNumber, const std::string& why)
{
    log.push_back(windowsPath + "(" + std::to_string(lineNumber) + "): " + why);
    return 1;
}

} // namespace

bool QvIsHostScript(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    char first = '\0';
    return in.get(first) && first == '#';
}

DWORD QvRunBatchFile(const std::string& windowsPath, std::vector<std::string>& log)
{
    // The whole file is read first: a batch may delete itself on its last line.
    std::vector<std::string> lines;
    {
        HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return Stop(log, windowsPath, 0, "cannot be read, error " + std::to_string(GetLastError()));
        std::string text;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        CloseHandle(file);
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(Trim(text.substr(at, end - at)));
            at = end + 1;
        }
    }
    std::map<std::string, size_t> labels;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].empty() && lines[i][0] == ':')
            labels.emplace(LabelOf(lines[i]), i);

    DWORD steps = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (++steps > kQvBatchStepLimit)
            return Stop(log, windowsPath, i + 1, "more than " + std::to_string(kQvBatchStepLimit) + " steps");
        const std::string& line = lines[i];
        if (line.empty() || line[0] == ':')
            continue;
        std::string rest = line;
        std::string name;
        if (TakeWord(rest, "del") && TakeQuoted(rest, name) && rest.empty()) {
            DeleteFileA(name.c_str());
            continue;
        }
        rest = line;
        if (TakeWord(rest, "rmdir") && TakeQuoted(rest, name) && rest.empty()) {
            RemoveDirectoryA(name.c_str());
            continue;
        }
        rest = line;
        if (TakeWord(rest, "if") && TakeWord(rest, "exist") && TakeQuoted(rest, name) && TakeWord(rest, "goto")) {
            const std::string label = Lower(rest);
            if (label.empty() || label.find_first_of(" \t") != std::string::npos)
                return Stop(log, windowsPath, i + 1, "not a line this interpreter runs: " + line);
            if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES)
                continue;
            auto target = labels.find(label);
            if (target == labels.end())
                return Stop(log, windowsPath, i + 1, "no label " + rest);
            i = target->second;
            continue;
        }
        return Stop(log, windowsPath, i + 1, "not a line this interpreter runs: " + line);
    }
    return 0;
}
