#include "platform/spooler/internal/DriverStore.h"

const char* QvDriverStore::NativeEnvironment() { return "Windows x64"; }
DWORD QvDriverStore::Directory(const std::string&, std::string*) const { return ERROR_CALL_NOT_IMPLEMENTED; }
DWORD QvDriverStore::Add(const QvDriverState&, DWORD) const { return ERROR_CALL_NOT_IMPLEMENTED; }
DWORD QvDriverStore::Get(const std::string&, const std::string&, QvDriverState*) const { return ERROR_CALL_NOT_IMPLEMENTED; }
DWORD QvDriverStore::Enum(const std::string&, std::vector<QvDriverState>*) const { return ERROR_CALL_NOT_IMPLEMENTED; }
DWORD QvDriverStore::Delete(const std::string&, const std::string&, DWORD, DWORD) const { return ERROR_CALL_NOT_IMPLEMENTED; }
bool QvDriverStore::Exists(const std::string&) const { return false; }
DWORD QvDriverStore::ProcessorDirectory(const std::string&, std::string*) const { return ERROR_CALL_NOT_IMPLEMENTED; }
DWORD QvDriverStore::EnumProcessors(const std::string&, std::vector<QvPrintProcessorState>*) const { return ERROR_CALL_NOT_IMPLEMENTED; }
DWORD QvDriverStore::EnumDatatypes(const std::string&, std::vector<std::string>*) const { return ERROR_CALL_NOT_IMPLEMENTED; }
DWORD QvDriverStore::AddProcessor(const QvPrintProcessorState&) const { return ERROR_CALL_NOT_IMPLEMENTED; }
DWORD QvDriverStore::DeleteProcessor(const std::string&, const std::string&) const { return ERROR_CALL_NOT_IMPLEMENTED; }
