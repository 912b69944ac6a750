// The server configuration's export and import of a 250 KB configuration
// through the print service stand-in on loopback, against jq reading and
// printing the same file in the same run: milliseconds per operation and the
// ratios. The import leaves the printers out, so that every round sets the
// same configuration again.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "network/Sock.h"
#include "platform/win32/Machine.h"
#include "testing/ChildProcess.h"
#include "util/ConfigExportImport.h"
#include "util/UtilCommon.h"

namespace {

const size_t kConfigBytes = 250 * 1024;
const int kRounds = 20;

// A configuration of that many bytes once printed: the service's members,
// then ports and printers as an export carries them.
std::string MakeImportFile(size_t bytes)
{
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "exportVersion", 1);
    cJSON_AddStringToObject(root, "exportFrom", "BENCH");
    cJSON_AddStringToObject(root, "exportDate", "2024/03/01 08:30:00");
    cJSON* config = cJSON_AddObjectToObject(root, "serverConfig");
    cJSON_AddStringToObject(cJSON_AddObjectToObject(config, "serverVersion"), "version", "4.7.1");
    cJSON_AddFalseToObject(config, "QuorvaneThinInstalled");
    cJSON_AddFalseToObject(config, "QuorvaneSInstalled");
    cJSON* portsPrinters = cJSON_AddObjectToObject(config, "portsPrinters");
    cJSON* ports = cJSON_AddArrayToObject(portsPrinters, "ports");
    cJSON* printers = cJSON_AddArrayToObject(portsPrinters, "printers");
    std::string text;
    for (int n = 0;; ++n) {
        char* printed = cJSON_Print(root);
        text = printed;
        cJSON_free(printed);
        if (text.size() >= bytes)
            break;
        const std::string name = "QuorvanePort" + std::to_string(n) + ":";
        cJSON* port = cJSON_CreateObject();
        cJSON_AddStringToObject(port, "name", name.c_str());
        cJSON_AddNumberToObject(port, "PortType", 6);
        cJSON_AddStringToObject(port, "Description", "Printer of the remote site");
        cJSON_AddStringToObject(port, "RemoteHost", "10.1.2.3");
        cJSON_AddStringToObject(port, "RemotePrinter", ("\\\\PRINTSRV\\Queue" + std::to_string(n)).c_str());
        cJSON_AddNumberToObject(port, "MaxBandwidth", 2048);
        cJSON_AddItemToArray(ports, port);
        cJSON* printer = cJSON_CreateObject();
        cJSON_AddStringToObject(printer, "name", ("Printer " + std::to_string(n)).c_str());
        cJSON_AddStringToObject(printer, "portName", name.c_str());
        cJSON_AddStringToObject(printer, "DriverName", "Hallvik R880 PS3(Quorvane-FR)");
        cJSON_AddStringToObject(printer, "Comment", "Floor 3, next to the lifts");
        cJSON_AddItemToArray(printers, printer);
    }
    cJSON_Delete(root);
    return text;
}

double MillisecondsPerRound(const std::function<bool()>& round, const CString& message)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        if (!round()) {
            std::fprintf(stderr, "round %d failed: %s\n", i, (LPCTSTR)message);
            std::exit(1);
        }
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRounds;
}

} // namespace

int main()
{
    char folder[] = "/tmp/qvbench-config-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    ::mkdir((dir + "/machine").c_str(), 0700);
    ::mkdir((dir + "/service").c_str(), 0700);
    CSock::StartupWinsock();
    // The results are the figures, not the utility's texts.
    UtilLog().SetPriority(300);

    ChildProcess service({QV_PRINTSERVICE_PATH, "--dir", dir + "/service"});
    const std::vector<std::string> port = service.WaitFor(R"(port (\d+))");
    if (port.size() != 2) {
        std::fprintf(stderr, "the print service stand-in did not start: %s\n", service.Output().c_str());
        return 1;
    }
    const std::string host = "127.0.0.1:" + port[1];
    const std::string importFile = dir + "/import.json";
    const std::string exportFile = dir + "/export.json";
    {
        const std::string text = MakeImportFile(kConfigBytes);
        FILE* file = std::fopen(importFile.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    const std::string importPath = QvWindowsPath(importFile);
    const std::string exportPath = QvWindowsPath(exportFile);

    CString message;
    const double import = MillisecondsPerRound(
        [&] { return ImportServerConfig(host.c_str(), importPath.c_str(), TRUE, message) == TRUE; }, message);
    const double exported = MillisecondsPerRound(
        [&] { return ExportServerConfig(host.c_str(), exportPath.c_str(), FALSE, kAllPrinters, message) == TRUE; }, message);
    const double jq = MillisecondsPerRound([&] {
        ChildProcess reader({"/usr/bin/jq", ".", exportFile});
        reader.CloseInput();
        return reader.WaitExit(60) == 0;
    }, message);

    std::printf("configuration: import file %ju bytes, export file %ju bytes, %d rounds each\n",
                (uintmax_t)std::filesystem::file_size(importFile), (uintmax_t)std::filesystem::file_size(exportFile),
                kRounds);
    std::printf("import (read, check, setServerConfig): %8.2f ms   ratio to jq: %.2f\n", import, import / jq);
    std::printf("export (getServerConfig, write):       %8.2f ms   ratio to jq: %.2f\n", exported, exported / jq);
    std::printf("jq . on the export file:                %8.2f ms\n", jq);
    service.CloseInput();
    service.WaitExit(20);
    std::filesystem::remove_all(dir);
    return 0;
}
