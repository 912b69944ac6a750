// A second process of the stand-in machine for the registry tests. Reads one
// command a line from stdin and answers each on stdout at once:
//   set <key below HKLM> <name> <text>   -> "ok" or "error <code>"
//   get <key below HKLM> <name>          -> "value <text>" or "error <code>"
//   delete <key below HKLM> <name>       -> "ok" or "error <code>"
//   deletekey <key below HKLM>           -> "ok" or "error <code>"
//   open <key below HKLM> <access, hex>  -> "ok" or "error <code>"
//   names <key below HKLM>               -> "names" and " <subkey>" for each, or "error <code>"
//   reads <key below HKLM> <name> <n>    -> "ok" after n reads of the value, or the first "error <code>"
//   movelater <existing path>            -> "ok" or "error <code>" of a delete at the next restart
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/win32/File.h"

namespace {

std::string Set(const std::string& path, const std::string& name, const std::string& text)
{
    HKEY key = nullptr;
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                  nullptr);
    if (result == ERROR_SUCCESS) {
        result = RegSetValueExA(key, name.c_str(), 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1);
        RegCloseKey(key);
    }
    return result == ERROR_SUCCESS ? "ok" : "error " + std::to_string(result);
}

std::string Get(const std::string& path, const std::string& name)
{
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key);
    std::vector<char> buffer(1024);
    if (result == ERROR_SUCCESS) {
        DWORD size = (DWORD)buffer.size() - 1;
        result = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, (LPBYTE)buffer.data(), &size);
        RegCloseKey(key);
    }
    return result == ERROR_SUCCESS ? std::string("value ") + buffer.data() : "error " + std::to_string(result);
}

std::string Answer(LONG result)
{
    return result == ERROR_SUCCESS ? "ok" : "error " + std::to_string(result);
}

std::string Delete(const std::string& path, const std::string& name)
{
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key);
    if (result == ERROR_SUCCESS) {
        result = RegDeleteValueA(key, name.c_str());
        RegCloseKey(key);
    }
    return Answer(result);
}

std::string Open(const std::string& path, const std::string& access)
{
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, (REGSAM)std::stoul(access, nullptr, 16), &key);
    if (result == ERROR_SUCCESS)
        RegCloseKey(key);
    return Answer(result);
}

std::string Names(const std::string& path)
{
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &key);
    if (result != ERROR_SUCCESS)
        return Answer(result);
    std::string names = "names";
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names += std::string(" ") + name;
    }
    RegCloseKey(key);
    return names;
}

std::string Reads(const std::string& path, const std::string& name, int count)
{
    for (int i = 0; i < count; ++i) {
        std::string answer = Get(path, name);
        if (answer.compare(0, 6, "value ") != 0)
            return answer;
    }
    return "ok";
}

} // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, path, name, text;
        words >> command >> path >> name >> text;
        if (command == "set")
            std::cout << Set(path, name, text) << std::endl;
        else if (command == "get")
            std::cout << Get(path, name) << std::endl;
        else if (command == "delete")
            std::cout << Delete(path, name) << std::endl;
        else if (command == "open")
            std::cout << Open(path, name) << std::endl;
        else if (command == "names")
            std::cout << Names(path) << std::endl;
        else if (command == "reads")
            std::cout << Reads(path, name, std::stoi(text)) << std::endl;
        else if (command == "movelater")
            std::cout << (MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)
                              ? "ok" : "error " + std::to_string(GetLastError())) << std::endl;
        else if (command == "deletekey")
            std::cout << Answer(RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str())) << std::endl;
        else
            std::cout << "error unknown command" << std::endl;
    }
    return 0;
}
