#pragma once
// What other parts of the platform ask of the service table without a
// service handle, as they run for every caller (not exported).
#include <string>

// Whether the service is in the machine's service table.
bool QvServiceRegistered(const std::string& name);
// Whether the service's program runs now (stop pending included).
bool QvServiceRunning(const std::string& name);
// How many times this process's service calls have added or removed a
// service: a caller that decided by the table looks again when it moved.
unsigned long QvServiceTableChanges();
