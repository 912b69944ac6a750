#pragma once
// The socket wrapper's one logger, shared by its source files: made by the
// first CSock of the process, so that what runs before logs nothing.
#include "logging/LogIf.h"

CLogger* GetSockLogger();

