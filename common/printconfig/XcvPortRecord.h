#pragma once
// The binary records of the monitor's Xcv commands: the port configuration
// record of "AddPort", "GetConfig" and "SetConfig", the request of
// "GetConfig" and the record form of "DeletePort". They cross from the
// programs through the spooler into the monitor as little-endian bytes with
// UTF-16 texts, each ended by a zero character inside its field; the
// programs hold their contents as plain fields. A record from a caller is
// decoded only when its size is the record's exact size.
#include <bit>
#include <cstddef>

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

static_assert(std::endian::native == std::endian::little, "the records are copied as they lie in memory");

// Field sizes in characters, each zero included.
constexpr size_t XCV_PORT_NAME_CHARS = 64;
constexpr size_t XCV_DESCRIPTION_CHARS = 1024;
constexpr size_t XCV_REMOTE_HOST_CHARS = 132;
constexpr size_t XCV_REMOTE_PRINTER_CHARS = 512;
constexpr size_t XCV_DYNAMIC_IDENTIFIER_CHARS = 128;

// The version the records carry and "GetConfig" and "SetConfig" require.
constexpr DWORD XCV_RECORD_VERSION = 1;

struct TXcvPortConfig {
    WCHAR PortName[XCV_PORT_NAME_CHARS];
    DWORD Version;
    DWORD Size;
    DWORD Reserved1;
    WCHAR Description[XCV_DESCRIPTION_CHARS];
    WCHAR RemoteHost[XCV_REMOTE_HOST_CHARS];
    DWORD PortType;
    DWORD NoCompression;
    DWORD NetPrinting;
    DWORD UseLocalPrinterName;
    DWORD Archived;
    DWORD MaxBandwidth;
    DWORD DynamicHosting;
    WCHAR RemotePrinter[XCV_REMOTE_PRINTER_CHARS];
    WCHAR DynamicIdentifier[XCV_DYNAMIC_IDENTIFIER_CHARS];
    DWORD CreateSpoolFile;
    BYTE Reserved2[512];
};

struct TXcvPortQuery {
    WCHAR PortName[XCV_PORT_NAME_CHARS];
    DWORD Version;
    DWORD Size;
};

struct TXcvPortDelete {
    WCHAR PortName[XCV_PORT_NAME_CHARS];
    BYTE Reserved1[100];
    DWORD Version;
    DWORD Reserved2;
    DWORD Size;
};

static_assert(sizeof(TXcvPortConfig) == 4276 && offsetof(TXcvPortConfig, Version) == 128 &&
                  offsetof(TXcvPortConfig, Size) == 132 && offsetof(TXcvPortConfig, Description) == 140 &&
                  offsetof(TXcvPortConfig, RemoteHost) == 2188 && offsetof(TXcvPortConfig, PortType) == 2452 &&
                  offsetof(TXcvPortConfig, NoCompression) == 2456 && offsetof(TXcvPortConfig, NetPrinting) == 2460 &&
                  offsetof(TXcvPortConfig, UseLocalPrinterName) == 2464 &&
                  offsetof(TXcvPortConfig, Archived) == 2468 && offsetof(TXcvPortConfig, MaxBandwidth) == 2472 &&
                  offsetof(TXcvPortConfig, DynamicHosting) == 2476 &&
                  offsetof(TXcvPortConfig, RemotePrinter) == 2480 &&
                  offsetof(TXcvPortConfig, DynamicIdentifier) == 3504 &&
                  offsetof(TXcvPortConfig, CreateSpoolFile) == 3760 && offsetof(TXcvPortConfig, Reserved2) == 3764,
              "the port configuration record's layout");
static_assert(sizeof(TXcvPortQuery) == 136 && offsetof(TXcvPortQuery, Version) == 128 &&
                  offsetof(TXcvPortQuery, Size) == 132,
              "the port query's layout");
static_assert(sizeof(TXcvPortDelete) == 240 && offsetof(TXcvPortDelete, Version) == 228 &&
                  offsetof(TXcvPortDelete, Reserved2) == 232 && offsetof(TXcvPortDelete, Size) == 236,
              "the port deletion record's layout");

constexpr DWORD XCV_PORT_CONFIG_SIZE = sizeof(TXcvPortConfig);
constexpr DWORD XCV_PORT_QUERY_SIZE = sizeof(TXcvPortQuery);
constexpr DWORD XCV_PORT_DELETE_SIZE = sizeof(TXcvPortDelete);

// What a port configuration record carries. Texts longer than their field
// are cut to it when encoded.
struct TXcvPortValues {
    CString PortName;
    DWORD Version = XCV_RECORD_VERSION;
    DWORD Size = XCV_PORT_CONFIG_SIZE;
    CString Description;
    CString RemoteHost;
    DWORD PortType = 0;
    DWORD NoCompression = 0;
    DWORD NetPrinting = 0;
    DWORD UseLocalPrinterName = 0;
    DWORD Archived = 0;
    DWORD MaxBandwidth = 0;
    DWORD DynamicHosting = 0;
    CString RemotePrinter;
    CString DynamicIdentifier;
    DWORD CreateSpoolFile = 0;
};

// Every byte not set by a field is zero.
void EncodeXcvPortConfig(const TXcvPortValues& values, TXcvPortConfig& record);
void EncodeXcvPortConfig(const TXcvPortValues& values, BYTE* data);
// FALSE, with nothing read, unless size is XCV_PORT_CONFIG_SIZE.
BOOL DecodeXcvPortConfig(const BYTE* data, DWORD size, TXcvPortValues& values);

// A query of the port with Version 1 and Size 136.
void EncodeXcvPortQuery(LPCTSTR portName, BYTE* data);
// FALSE, with nothing read, unless size is XCV_PORT_QUERY_SIZE.
BOOL DecodeXcvPortQuery(const BYTE* data, DWORD size, CString& portName, DWORD& version);

// The deletion of the port with Version 1 and Size 240.
void EncodeXcvPortDelete(LPCTSTR portName, BYTE* data);
// FALSE, with nothing read, unless size is XCV_PORT_DELETE_SIZE.
BOOL DecodeXcvPortDelete(const BYTE* data, DWORD size, CString& portName);

// A name given as a command's whole input: the UTF-16 text up to its zero
// character or the end of the input, whichever comes first.
CString DecodeXcvName(const BYTE* data, DWORD size);

// The text of a record's field, up to its zero character or the field's end.
CString GetXcvFieldText(const WCHAR* field, size_t chars);
// The text cut to the field's size less its zero; the rest of the field zero.
void SetXcvFieldText(WCHAR* field, size_t chars, const CString& text);

template <size_t N>
CString GetXcvField(const WCHAR (&field)[N])
{
    return GetXcvFieldText(field, N);
}

template <size_t N>
void SetXcvField(WCHAR (&field)[N], const CString& text)
{
    SetXcvFieldText(field, N, text);
}
