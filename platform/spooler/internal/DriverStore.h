#pragma once
// The printer drivers and print processors of the machine: their records in
// the registry stand-in at the Windows key paths, their files in the machine
// folder's driver and print processor directories.
#include <functional>
#include <string>
#include <vector>

#include "platform/spooler/SpoolerEngine.h"
#include "platform/win32/WinError.h"

class QvDriverStore
{
public:
    // The spooler's own environment, which printers take their drivers from.
    static const char* NativeEnvironment();

    // The directory an installer puts a driver's files in before adding it.
    DWORD Directory(const std::string& environment, std::string* path) const;
    DWORD Add(const QvDriverState& driver, DWORD copyFlags) const;
    DWORD Get(const std::string& environment, const std::string& name, QvDriverState* driver) const;
    DWORD Enum(const std::string& environment, std::vector<QvDriverState>* drivers) const;
    // beforeRemoval, when given, is called with the driver once the removal
    // is certain and before its record and files go.
    DWORD Delete(const std::string& environment, const std::string& name, DWORD deleteFlags, DWORD version,
                 const std::function<void(const QvDriverState&)>& beforeRemoval = {}) const;
    // Whether printers can name the driver, or the print processor.
    bool Exists(const std::string& name) const;
    bool ProcessorExists(const std::string& name) const;

    DWORD ProcessorDirectory(const std::string& environment, std::string* path) const;
    DWORD EnumProcessors(const std::string& environment, std::vector<QvPrintProcessorState>* processors) const;
    DWORD EnumDatatypes(const std::string& processorName, std::vector<std::string>* datatypes) const;
    DWORD AddProcessor(const QvPrintProcessorState& processor) const;
    DWORD DeleteProcessor(const std::string& environment, const std::string& name) const;
};
