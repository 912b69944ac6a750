// Stands in for the driver package's bidirectional module "KQDRVBJ.DLL": its
// export "GetDrvNPAData" answers a printer-characteristics request from the
// scripted printer profile kqdrvbj-profile.txt in the machine folder instead
// of asking the printer, and "FreeDrvNPAData" frees the answer. Each request
// appends one line to kqdrvbj-journal.txt in the machine folder, which the
// tests read back:
//   GetDrvNPAData <printer> <port> <request>
//   FreeDrvNPAData
// fields separated by tabs. The profile has one item a line, fields
// separated by tabs:
//   model <text>              the printer's model (request 1)
//   tray <name> <media code>  an input tray and the media in it (request 8)
//   flash <0|1>, disk <0|1>   the download devices (request 4)
//   claim-trays <n>           the answer counts n trays, whatever it holds
// Without a profile the printer does not answer (1). Every section asked
// for is answered, those the profile says nothing of with zeros.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/Machine.h"
#include "ui/PrinterChars.h"

namespace {

void Journal(const std::string& line)
{
    std::ofstream journal(QvMachineDir() + "/kqdrvbj-journal.txt", std::ios::app);
    journal << line << '\n';
}

std::string Text(const char* text)
{
    return text ? text : "(null)";
}

template <size_t N> void CopyText(CHAR (&field)[N], const std::string& text)
{
    std::strncpy(field, text.c_str(), N - 1);
    field[N - 1] = '\0';
}

std::vector<std::vector<std::string>> Profile(bool* found)
{
    std::ifstream file(QvMachineDir() + "/kqdrvbj-profile.txt");
    *found = bool(file);
    std::vector<std::vector<std::string>> items;
    for (std::string line; std::getline(file, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (!fields.empty())
            items.push_back(fields);
    }
    return items;
}

} // namespace

extern "C" QVAPI DWORD GetDrvNPAData(LPCSTR printerName, LPCSTR portName, DWORD request, LPVOID* answer)
{
    Journal("GetDrvNPAData\t" + Text(printerName) + "\t" + Text(portName) + "\t" + std::to_string(request));
    if (!answer)
        return 1;
    *answer = nullptr;
    bool found = false;
    const auto items = Profile(&found);
    if (!found)
        return 1;
    NPADATA header = {};
    std::vector<NPATRAY> trays;
    bool claimed = false;
    DWORD claim = 0;
    for (const auto& item : items) {
        const std::string& kind = item[0];
        const std::string value = item.size() > 1 ? item[1] : std::string();
        if (kind == "model") {
            CopyText(header.model, value);
        } else if (kind == "flash") {
            header.flash = DWORD(std::atoi(value.c_str()));
        } else if (kind == "disk") {
            header.disk = DWORD(std::atoi(value.c_str()));
        } else if (kind == "tray") {
            NPATRAY tray = {};
            CopyText(tray.name, value);
            tray.mediaCode = WORD(item.size() > 2 ? std::atoi(item[2].c_str()) : 0);
            trays.push_back(tray);
        } else if (kind == "claim-trays") {
            claimed = true;
            claim = DWORD(std::strtoul(value.c_str(), nullptr, 10));
        }
    }
    // One block: the record, then its trays.
    const size_t trayBytes = trays.size() * sizeof(NPATRAY);
    auto* data = static_cast<NPADATA*>(std::calloc(1, sizeof(NPADATA) + trayBytes));
    if (!data)
        return 1;
    *data = header;
    data->size = sizeof(NPADATA);
    data->answered = request;
    if (request & NPA_REQUEST_INPUT_TRAYS) {
        data->trayRecordSize = sizeof(NPATRAY);
        data->trayBytes = DWORD(trayBytes);
        data->trayCount = claimed ? claim : DWORD(trays.size());
        data->trays = trays.empty() ? nullptr : reinterpret_cast<NPATRAY*>(data + 1);
        if (!trays.empty())
            std::memcpy(data->trays, trays.data(), trayBytes);
    }
    if (!(request & NPA_REQUEST_DOWNLOAD_DEVICES))
        data->flash = data->disk = 0;
    if (!(request & NPA_REQUEST_MODEL))
        data->model[0] = '\0';
    *answer = data;
    return 0;
}

extern "C" QVAPI void FreeDrvNPAData(LPVOID answer)
{
    Journal("FreeDrvNPAData");
    std::free(answer);
}
