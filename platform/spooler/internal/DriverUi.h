#pragma once
// A printer driver's user-interface module (platform/spooler/WinDdiUi.h) as
// the spooler and its client load it: the configuration file's base name in
// the driver's version folder of the driver directory, by absolute path.
// Each holder loads and frees the module once; a module without the entry
// asked for has none to call.
#include <string>

#include "platform/spooler/SpoolerEngine.h"
#include "platform/win32/Types.h"

class QvDriverUi
{
public:
    QvDriverUi() = default;
    QvDriverUi(const QvDriverUi&) = delete;
    QvDriverUi& operator=(const QvDriverUi&) = delete;
    ~QvDriverUi();

    // The module of the driver, its directory the driver directory of the
    // driver's environment; false with the last error when the driver names
    // no configuration file or it does not load.
    bool Load(const std::string& driverDirectory, const QvDriverState& driver);

    template <typename Entry>
    Entry Get(const char* name) const
    {
        return reinterpret_cast<Entry>(Address(name));
    }

private:
    void* Address(const char* name) const;

    HMODULE m_module = NULL;
};
