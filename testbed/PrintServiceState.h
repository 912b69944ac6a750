#pragma once
// What the print service stand-in keeps between requests and connections:
// the ports and printers it manages, the archive, the PDF prints, the
// registry values and the server configuration. Every request that reads or
// changes it holds the lock; every change is written to <dir>/state.json.
#include <cjson/cJSON.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

struct TServicePort {
    std::string name;
    int type = 0;
    std::string description;
    std::string remoteHost;
    std::string remotePrinter;
    std::string dynamicIdentifier;
    bool netPrinting = false;
    bool useLocalPrinterName = false;
    bool noCompression = false;
    bool archived = false;
    bool dynamicHosting = false;
    bool createSpoolFile = false;
    int maxBandwidth = 0;
};

struct TServicePrinter {
    std::string name;
    std::string port;
    std::string driver;
    std::string comment;
    std::string location;
    std::string localPrinterName;
    std::string remoteHost;
    bool directPrinting = false;
    bool directNetUSB = false;
    // Of the user printers made by request 60; empty for the others.
    std::string user;
    std::string client;
    unsigned session = 0;
    // The name the user's side knows the printer by, which names its
    // parameters file.
    std::string userPrinterName;
    // The parameters file the printer was made from, and its size.
    std::string restoredFile;
    long long restoredSize = -1;
    std::vector<std::string> users, subnets, adOUs, workstations;
};

struct TArchiveRecord {
    int oid = 0;
    std::string sid, owner, server, printer, document, originalFileName, archiveFileName;
    unsigned archiveFileSize = 0;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    unsigned notifyUser = 0;
    unsigned pageCount = 1;
};

struct TPdfPrint {
    std::string file;
    std::string printer;
    unsigned copies = 0;
    std::string user;
    long long size = 0;
};

struct TRegistryValue {
    int type = 0;
    std::string value;
};

// Windows compares these names without regard to case.
struct TCaseBlindLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

bool SameCaseBlind(const std::string& a, const std::string& b);

struct TServiceState {
    std::mutex lock;
    std::string dir;
    std::vector<TServicePort> ports;
    std::vector<TServicePrinter> printers;
    std::vector<TArchiveRecord> archive;
    std::vector<TPdfPrint> pdfPrints;
    std::map<std::string, TRegistryValue, TCaseBlindLess> registry;
    cJSON* serverConfig = nullptr;
    unsigned nextUserPort = 1;
    unsigned nextArchiveName = 1;
    int nextOid = 1;

    TServicePort* FindPort(const std::string& name);
    TServicePrinter* FindPrinter(const std::string& name);
    bool PortInUse(const std::string& name) const;
    // Writes state.json through a temporary file, so a reader never sees
    // half of it. The caller holds the lock.
    void Save() const;
};

TServiceState& ServiceState();

// The JSON records of state.json, also the content of saved parameters files.
cJSON* PortRecord(const TServicePort& port);
cJSON* PrinterRecord(const TServicePrinter& printer);
cJSON* ArchiveRecord(const TArchiveRecord& record);
