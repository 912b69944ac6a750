#pragma once
// Whether the maker's web services are offered for a printer, and the
// settings that say so: its manufacturer's values under the machine's
// "SOFTWARE\Hallvik\Web_Access\<service>", which the service's configuration
// file may switch off.
#include "platform/win32/Types.h"

struct UiData;

enum : DWORD { ECOMM_SUPPORTED = 1, ECOMM_CONFIGURATION_FILE = 2 };
enum : int { ECOMM_FAILED = -1 };
enum : DWORD { ECOMM_PATH_CHARS = 256 };

// The settings record the web page's routines exchange: the configuration
// file's path (512 bytes) and the "IsSupported" text.
struct EcommRegData {
    WCHAR configurationFile[ECOMM_PATH_CHARS];
    WCHAR isSupported[2];
};
static_assert(sizeof(EcommRegData) == 516, "the path's 512 bytes and the 16-bit text");

// Reads the values the flags ask for (ECOMM_SUPPORTED, ECOMM_CONFIGURATION_FILE)
// into the record: a value that cannot be read becomes an empty text. 0, or
// ECOMM_FAILED when "IsSupported" was asked for and unreadable. An empty
// service name is the service "Hallvik".
int GetRegEcomm(DWORD flags, EcommRegData* settings, LPCWSTR serviceName);
// Writes the values the flags ask for into the service's existing key and
// records the key and each value written in the install log, under the
// driver's component for the record's printer. 0, or ECOMM_FAILED when the
// key is missing or a write or the close failed.
int SetRegEcomm(DWORD flags, const EcommRegData* settings, LPCWSTR serviceName, const UiData* uiData);

// True when the service's "IsSupported" is "1" and its configuration file,
// if it has one, does not set WEB_SUPPORT of CONFIGURE to "0".
BOOL IsEcommSupported(LPCWSTR serviceName);

// Whether a document sheet gets the web page: the printer's "Manufacturer"
// printer data can be read and its web access is supported.
BOOL IsWebPageSupported(HANDLE printer);
