// Stands in for the driver package's toolkit utility module "KQDRVTD.DLL":
// its web exports answer from the script kqdrvtd-script.txt in the machine
// folder instead of the maker's configuration files, and each call appends
// one line to kqdrvtd-journal.txt there, which the tests read back, fields
// separated by tabs:
//   PtIniOpen2 <configuration file> <mode>
//   PtWebGetURL <family code> <request kind> <language code> <buffer size> <configuration>
//   PtWebGetCGIURL <family code> <throughput> <request kind> <language code> <buffer size> <configuration>
//   PtIniClose <configuration>
// The script has one item a line, fields separated by tabs:
//   open <handle>               what PtIniOpen2 answers (default 0: none)
//   url <status> <address>      what PtWebGetURL answers (default 1 and nothing)
//   cgi <status> <address>      what PtWebGetCGIURL answers (default 1 and nothing)
//   fill <n>                    the address fills the whole buffer with n characters
//                               and no terminator
// An address is copied cut to the caller's buffer, terminated.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "StandInJournal.h"
#include "platform/win32/Machine.h"
#include "ui/WebLinks.h"

namespace {

void Journal(const std::string& line)
{
    qvjournal::AppendLine("kqdrvtd-journal.txt", line);
}

std::map<std::string, std::vector<std::string>> Script()
{
    std::map<std::string, std::vector<std::string>> items;
    std::ifstream file(QvMachineDir() + "/kqdrvtd-script.txt");
    for (std::string line; std::getline(file, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (!fields.empty())
            items[fields[0]] = std::vector<std::string>(fields.begin() + 1, fields.end());
    }
    return items;
}

WORD Answer(const char* kind, LPSTR buffer, int size)
{
    const auto script = Script();
    const auto item = script.find(kind);
    if (item == script.end() || item->second.empty())
        return 1;
    if (buffer && size > 0) {
        const auto fill = script.find("fill");
        if (fill != script.end() && !fill->second.empty()) {
            std::memset(buffer, 'x', size_t(size));
        } else {
            const std::string address = item->second.size() > 1 ? item->second[1] : std::string();
            const size_t length = std::min(address.size(), size_t(size - 1));
            std::memcpy(buffer, address.data(), length);
            buffer[length] = '\0';
        }
    }
    return WORD(std::stoul(item->second[0]));
}

} // namespace

extern "C" QVAPI DWORD_PTR WINAPI PtIniOpen2(LPCSTR configurationFile, int mode)
{
    Journal("PtIniOpen2\t" + std::string(configurationFile ? configurationFile : "(null)") + "\t"
            + std::to_string(mode));
    const auto script = Script();
    const auto item = script.find("open");
    return item == script.end() || item->second.empty() ? 0 : DWORD_PTR(std::stoul(item->second[0]));
}

extern "C" QVAPI WORD WINAPI PtWebGetURL(WORD familyCode, WORD requestKind, WORD languageCode, LPSTR buffer, int size,
                                         DWORD_PTR configuration)
{
    Journal("PtWebGetURL\t" + std::to_string(familyCode) + "\t" + std::to_string(requestKind) + "\t"
            + std::to_string(languageCode) + "\t" + std::to_string(size) + "\t" + std::to_string(configuration));
    return Answer("url", buffer, size);
}

extern "C" QVAPI WORD WINAPI PtWebGetCGIURL(WORD familyCode, LONG throughput, WORD requestKind, WORD languageCode,
                                            LPSTR buffer, int size, DWORD_PTR configuration)
{
    Journal("PtWebGetCGIURL\t" + std::to_string(familyCode) + "\t" + std::to_string(throughput) + "\t"
            + std::to_string(requestKind) + "\t" + std::to_string(languageCode) + "\t" + std::to_string(size) + "\t"
            + std::to_string(configuration));
    return Answer("cgi", buffer, size);
}

extern "C" QVAPI void WINAPI PtIniClose(DWORD_PTR configuration)
{
    Journal("PtIniClose\t" + std::to_string(configuration));
}
