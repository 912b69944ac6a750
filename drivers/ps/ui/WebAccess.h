#pragma once
// Whether the maker's web services are offered for a printer: its
// manufacturer's settings under the machine's
// "SOFTWARE\Hallvik\Web_Access\<service>", which the service's configuration
// file may switch off.
#include "platform/win32/Types.h"

// True when the service's "IsSupported" is "1" and its configuration file,
// if it has one, does not set WEB_SUPPORT of CONFIGURE to "0". An empty
// name is the service "Hallvik".
BOOL IsEcommSupported(LPCWSTR serviceName);

// Whether a document sheet gets the web page: the printer's "Manufacturer"
// printer data can be read and its web access is supported.
BOOL IsWebPageSupported(HANDLE printer);
