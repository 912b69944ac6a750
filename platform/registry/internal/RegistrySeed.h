#pragma once
// What a new machine's registry and a new account's hive hold before any
// program writes: the version values and the shell folders a Windows
// installer reads, from the same source as the Windows environment
// (platform/win32/Machine.h, SystemVersion.h). Internal to the platform
// library; called inside the store's write transaction that makes the key.
#include <cstdint>
#include <string>

#include "platform/registry/internal/RegistryStore.h"

// Below HKEY_LOCAL_MACHINE: "Software\Microsoft\Windows NT\CurrentVersion",
// "Software\Microsoft\Windows\CurrentVersion" and its machine "Shell Folders".
LONG QvSeedMachineKeys(CRegistryStore& store, int64_t machineRoot);
// Below the account's HKEY_USERS\<SID>: its "Shell Folders".
LONG QvSeedAccountHive(CRegistryStore& store, int64_t hive, const std::string& account);
