#pragma once
// How CreateProcess hands a Windows command line to a host program, for the
// other parts of the platform that start programs their own way (not
// exported).
#include <string>

// An argument as the host program gets it: drive paths become host paths.
std::string QvHostArgument(const std::string& arg);
// The host file of a program name or path, as CreateProcess looks for it;
// empty when there is none.
std::string QvFindHostProgram(const std::string& name);
