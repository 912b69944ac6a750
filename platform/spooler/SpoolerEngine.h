#pragma once
// The print spooler's engine as the winspool client API reaches it: plain
// values in and out, the calling account named in every call that has no
// handle, results as Windows error codes. The client API packs records and
// converts text; the engine owns handles, state and every access decision, so
// a transport between two processes can sit between them unchanged.
#include <cstdint>
#include <string>
#include <vector>
#include "platform/win32/Types.h"

typedef uint64_t QvSpoolHandle;

// One printer, as every information level takes its fields from it.
struct QvPrinterState {
    std::string printerName;
    std::string shareName;
    std::string portName;
    std::string driverName;
    std::string comment;
    std::string location;
    std::string sepFile;
    std::string printProcessor;
    std::string datatype;
    std::string parameters;
    std::vector<BYTE> security;  // self-relative descriptor; empty when not given or not readable
    DWORD attributes = 0;
    DWORD priority = 0;
    DWORD defaultPriority = 0;
    DWORD startTime = 0;
    DWORD untilTime = 0;
    DWORD status = 0;
    DWORD jobs = 0;
    DWORD averagePPM = 0;
};

struct QvPortState {
    std::string portName;
    std::string monitorName;
    std::string description;
    DWORD portType = 0;
};

struct QvPrinterValue {
    DWORD type = 0;
    std::vector<BYTE> data;
};

class QVAPI QvSpoolerEngine
{
public:
    virtual ~QvSpoolerEngine() = default;

    // An empty name opens the print server. Generic rights are mapped to the
    // printer's or the server's; 0 asks for the default access.
    virtual DWORD Open(const std::string& account, const std::string& printerName, ACCESS_MASK desired,
                       QvSpoolHandle* handle) = 0;
    virtual DWORD Close(QvSpoolHandle handle) = 0;
    // The printer of a handle; the level decides the access it needs.
    virtual DWORD GetPrinterInfo(QvSpoolHandle handle, DWORD level, QvPrinterState* printer) = 0;
    // Level 2 replaces the printer's settings (a non-empty descriptor too);
    // level 3 merges the given descriptor into the printer's.
    virtual DWORD SetPrinterInfo(QvSpoolHandle handle, DWORD level, const QvPrinterState& printer) = 0;
    virtual DWORD EnumPrinterInfo(const std::string& account, DWORD flags, std::vector<QvPrinterState>* printers) = 0;
    virtual DWORD Add(const std::string& account, const QvPrinterState& printer, QvSpoolHandle* handle) = 0;
    virtual DWORD Delete(QvSpoolHandle handle) = 0;
    virtual DWORD EnumPortInfo(const std::string& account, std::vector<QvPortState>* ports) = 0;
    // An empty key name means the key of the plain printer data forms.
    virtual DWORD GetData(QvSpoolHandle handle, const std::string& keyName, const std::string& valueName,
                          QvPrinterValue* value) = 0;
    virtual DWORD SetData(QvSpoolHandle handle, const std::string& keyName, const std::string& valueName,
                          const QvPrinterValue& value) = 0;
    virtual DWORD DeleteData(QvSpoolHandle handle, const std::string& keyName,
                             const std::string& valueName) = 0;
    virtual DWORD GetDefault(const std::string& account, std::string* printerName) = 0;
    // An empty name keeps the default or picks the first printer when there is none.
    virtual DWORD SetDefault(const std::string& account, const std::string& printerName) = 0;
};

// The spooler of this process: the engine over the machine's registry, linked
// in-process.
QVAPI QvSpoolerEngine& QvSpooler();
