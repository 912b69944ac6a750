#pragma once
// What other parts of the platform ask of the service table without a
// service handle, as they run for every caller.
#include <string>

// Whether the service is in the machine's service table.
bool QvServiceRegistered(const std::string& name);
// Whether the service's program runs now (stop pending included).
bool QvServiceRunning(const std::string& name);
