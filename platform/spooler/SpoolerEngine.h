#pragma once
// The print spooler's engine as the winspool client API reaches it: plain
// values in and out, the calling account named in every call that has no
// handle, results as Windows error codes. The client API packs records and
// converts text; the engine owns handles, state and every access decision, so
// a transport between two processes can sit between them unchanged.
#include <cstdint>
#include <string>
#include <vector>
#include "platform/win32/Time.h"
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
    // The default DEVMODEW with its private bytes; empty for none. Given
    // empty to SetPrinterInfo at level 2, the printer's stays.
    std::vector<BYTE> devMode;
};

struct QvPortState {
    std::string portName;
    std::string monitorName;
    std::string description;
    DWORD portType = 0;
};

struct QvMonitorState {
    std::string name;
    std::string environment;
    std::string dllName;
};

// A document as StartDocPrinter opens it, with who submits it from where.
struct QvDocState {
    std::string document;
    std::string outputFile;
    std::string datatype;  // empty: the printer's
    std::string machineName;
    DWORD sessionId = 0;
};

struct QvJobState {
    DWORD jobId = 0;
    std::string printerName;
    std::string machineName;
    std::string userName;
    std::string document;
    std::string notifyName;
    std::string datatype;
    std::string printProcessor;
    std::string parameters;
    std::string driverName;
    std::string statusText;
    DWORD status = 0;
    DWORD priority = 0;
    DWORD position = 0;
    DWORD startTime = 0;
    DWORD untilTime = 0;
    DWORD totalPages = 0;
    DWORD size = 0;
    FILETIME submitted = {};  // UTC
    DWORD time = 0;
    DWORD pagesPrinted = 0;
};

// A printer driver of one environment. Installed drivers give their files as
// full paths in the driver directory's version folder; a driver being added
// names its files by full path or by name alone (then found in the driver
// directory).
struct QvDriverState {
    DWORD version = 3;
    std::string name;
    std::string environment;  // empty: the spooler's own
    std::string driverPath;
    std::string dataFile;
    std::string configFile;
    std::string helpFile;
    std::vector<std::string> dependentFiles;
    std::string monitorName;
    std::string defaultDatatype;
    std::vector<std::string> previousNames;
    FILETIME driverDate = {};
    uint64_t driverVersion = 0;
    std::string manufacturer;
    std::string oemUrl;
    std::string hardwareId;
    std::string provider;
};

struct QvPrintProcessorState {
    std::string name;
    std::string environment;  // empty: the spooler's own
    std::string dllName;      // a file of the print processor directory
};

// A form of the forms database: sizes in thousandths of a millimetre, the
// imageable area from the top left corner.
struct QvFormState {
    DWORD flags = 0;  // FORM_USER, FORM_BUILTIN or FORM_PRINTER
    std::string name;
    LONG width = 0;
    LONG height = 0;
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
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
    virtual DWORD ControlPrinter(QvSpoolHandle handle, DWORD command) = 0;

    virtual DWORD AddMonitorInfo(const std::string& account, const QvMonitorState& monitor) = 0;
    virtual DWORD DeleteMonitorInfo(const std::string& account, const std::string& environment,
                                const std::string& name) = 0;
    virtual DWORD EnumMonitorInfo(const std::string& account, std::vector<QvMonitorState>* monitors) = 0;
    // The port entries of the monitor's own table, for monitors that have no
    // user-interface module.
    virtual DWORD AddMonitorPort(const std::string& account, const std::string& monitorName) = 0;
    virtual DWORD ConfigureMonitorPort(const std::string& account, const std::string& portName) = 0;
    virtual DWORD DeleteMonitorPort(const std::string& account, const std::string& portName) = 0;
    virtual DWORD AddMonitorPortEx(const std::string& account, const std::string& portName,
                            const std::string& monitorName) = 0;
    // The monitor's answer of an Xcv handle: *status is the monitor's result.
    virtual DWORD XcvCall(QvSpoolHandle handle, const std::string& command, const std::vector<BYTE>& input,
                          DWORD outputSize, std::vector<BYTE>* output, DWORD* needed, DWORD* status) = 0;

    virtual DWORD StartDoc(QvSpoolHandle handle, const QvDocState& doc, DWORD* jobId) = 0;
    virtual DWORD StartPage(QvSpoolHandle handle) = 0;
    virtual DWORD EndPage(QvSpoolHandle handle) = 0;
    virtual DWORD Write(QvSpoolHandle handle, const void* data, DWORD size, DWORD* written) = 0;
    virtual DWORD EndDoc(QvSpoolHandle handle) = 0;
    virtual DWORD Abort(QvSpoolHandle handle) = 0;
    virtual DWORD GetJobInfo(QvSpoolHandle handle, DWORD jobId, QvJobState* job) = 0;
    // The jobs from the given queue position on, at most count of them.
    virtual DWORD EnumJobInfo(QvSpoolHandle handle, DWORD first, DWORD count, std::vector<QvJobState>* jobs) = 0;
    virtual DWORD SetJobControl(QvSpoolHandle handle, DWORD jobId, DWORD command) = 0;

    // Drivers. An empty environment is the spooler's own. The copy flags are
    // AddPrinterDriverEx's APD_* flags; the delete flags DeletePrinterDriverEx's
    // DPD_* flags, with the version the caller names when DPD_DELETE_SPECIFIC_VERSION
    // is among them.
    virtual DWORD GetDriverDirectory(const std::string& account, const std::string& environment,
                                     std::string* path) = 0;
    virtual DWORD AddDriverInfo(const std::string& account, const QvDriverState& driver, DWORD copyFlags) = 0;
    // The driver of a printer handle's printer, in the given environment.
    virtual DWORD GetDriverInfo(QvSpoolHandle handle, const std::string& environment, QvDriverState* driver) = 0;
    virtual DWORD EnumDriverInfo(const std::string& account, const std::string& environment,
                                 std::vector<QvDriverState>* drivers) = 0;
    virtual DWORD DeleteDriverInfo(const std::string& account, const std::string& environment,
                                   const std::string& name, DWORD deleteFlags, DWORD version) = 0;

    // Print processors and the data types they take.
    virtual DWORD GetProcessorDirectory(const std::string& account, const std::string& environment,
                                        std::string* path) = 0;
    virtual DWORD EnumPrintProcessorInfo(const std::string& account, const std::string& environment,
                                         std::vector<QvPrintProcessorState>* processors) = 0;
    virtual DWORD EnumDatatypeInfo(const std::string& account, const std::string& processorName,
                                   std::vector<std::string>* datatypes) = 0;
    virtual DWORD AddPrintProcessorInfo(const std::string& account, const QvPrintProcessorState& processor) = 0;
    virtual DWORD DeletePrintProcessorInfo(const std::string& account, const std::string& environment,
                                           const std::string& name) = 0;

    // The forms database, reached through a printer or server handle; adding
    // and deleting need the right to administer the server.
    virtual DWORD EnumFormInfo(QvSpoolHandle handle, std::vector<QvFormState>* forms) = 0;
    virtual DWORD GetFormInfo(QvSpoolHandle handle, const std::string& name, QvFormState* form) = 0;
    virtual DWORD AddFormInfo(QvSpoolHandle handle, const QvFormState& form) = 0;
    virtual DWORD DeleteFormInfo(QvSpoolHandle handle, const std::string& name) = 0;

    virtual DWORD GetDefault(const std::string& account, std::string* printerName) = 0;
    // An empty name keeps the default or picks the first printer when there is none.
    virtual DWORD SetDefault(const std::string& account, const std::string& printerName) = 0;
};

// The spooler of this process: the spooler's host process when the machine's
// service table has the "Spooler" service (RemoteSpooler.cpp), else the engine
// over the machine's registry, linked in-process.
QVAPI QvSpoolerEngine& QvSpooler();

// Stops the engine of this process as a restart of the spooler's host process
// would (the workers end, the monitors are shut down and unloaded), so that
// the next call starts it again from the registry and the spool files. For
// tests; programs never call it.
QVAPI void QvRestartSpooler();
