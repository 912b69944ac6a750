/*
 * Loads a driver's configuration module and looks up its exports, owning the module until the
 * object is destroyed. Addresses obtained from it are valid only that long. Without a loaded
 * module each lookup gives null.
 */
#include "platform/spooler/internal/DriverUi.h"

#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"
#include "platform/win32/WinError.h"

QvDriverUi::~QvDriverUi()
{
    if (m_module)
        FreeLibrary(m_module);
}

bool QvDriverUi::Load(const std::string& driverDirectory, const QvDriverState& driver)
{
    // The name is data: only its base name counts, in the folder the
    // spooler copied the driver's files to.
    const size_t slash = driver.configFile.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? driver.configFile : driver.configFile.substr(slash + 1);
    // A dot name would lead to a folder instead of a file in it.
    if (name.empty() || name == "." || name == ".." || driverDirectory.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    const std::string path = driverDirectory + "\\" + std::to_string(driver.version) + "\\" + name;
    m_module = LoadLibraryA(path.c_str());
    return m_module != NULL;
}

void* QvDriverUi::Address(const char* name) const
{
    return m_module ? reinterpret_cast<void*>(GetProcAddress(m_module, name)) : nullptr;
}
