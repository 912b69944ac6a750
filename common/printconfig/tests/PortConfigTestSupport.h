#pragma once
// Port keys of the product's monitor as a test sets them up and looks at
// them: the registry beside the configuration code, not through it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/Registry.h"
#include "printconfig/PortConfig.h"

namespace {

using PortValue = std::variant<DWORD, std::string>;
using PortValues = std::vector<std::pair<std::string, PortValue>>;

// Creates the port's key (by port name) with the values.
inline void SetPortValues(const char* portName, const PortValues& values)
{
    CRegistry key(HKEY_LOCAL_MACHINE, GetPortKeyPath(portName), NULL, KEY_ALL_ACCESS);
    ASSERT_TRUE(key.Open(TRUE)) << portName;
    for (const auto& [name, value] : values) {
        if (const DWORD* number = std::get_if<DWORD>(&value))
            ASSERT_TRUE(key.SetValue(name.c_str(), *number)) << name;
        else
            ASSERT_TRUE(key.SetValue(name.c_str(), std::get<std::string>(value).c_str())) << name;
    }
}

// The text value, or "<missing>".
inline std::string PortText(const char* portName, const char* name)
{
    CRegistry key(HKEY_LOCAL_MACHINE, GetPortKeyPath(portName), NULL, KEY_READ);
    CString text;
    if (!key.Open(FALSE) || !key.QueryValue(name, text))
        return "<missing>";
    return (LPCTSTR)text;
}

// The number value, or -1 when missing.
inline long long PortNumber(const char* portName, const char* name)
{
    CRegistry key(HKEY_LOCAL_MACHINE, GetPortKeyPath(portName), NULL, KEY_READ);
    DWORD number = 0;
    if (!key.Open(FALSE) || !key.QueryValue(name, number))
        return -1;
    return number;
}

} // namespace
