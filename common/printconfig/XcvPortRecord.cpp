/*
 * Turns port values, queries and deletions into fixed-size byte records and back. An encoder
 * zeroes a local record, fills its fields and copies it whole to the caller, whose buffer must
 * hold the full record since no length is passed. A record decoder checks pointer and size first,
 * copies the bytes into a local record and then writes its outputs, so a refused input leaves them
 * as they were. Texts pass through GetXcvFieldText and SetXcvFieldText, to which the header's
 * array templates give the field's length.
 */
#include "XcvPortRecord.h"

#include <cstring>
#include <string>

#include "WideText.h"

CString GetXcvFieldText(const WCHAR* field, size_t chars)
{
    return FromWideText(field, chars);
}

void SetXcvFieldText(WCHAR* field, size_t chars, const CString& text)
{
    // Zeroing the whole field first supplies the closing zero and clears what the text does not
    // reach.
    std::memset(field, 0, chars * sizeof(WCHAR));
    // Without this return, chars - 1 below would wrap to the largest size_t.
    if (chars == 0)
        return;
    // One unit is kept back for the zero: a 64-character field takes 63 units, or 62 when a
    // surrogate pair would straddle the cut.
    const std::u16string wide = ToWideText(CutToWideLength(text, chars - 1));
    std::memcpy(field, wide.data(), wide.size() * sizeof(WCHAR));
}

void EncodeXcvPortConfig(const TXcvPortValues& values, TXcvPortConfig& record)
{
    // Also clears Reserved1 and Reserved2, which no assignment below touches.
    std::memset(&record, 0, sizeof(record));
    SetXcvField(record.PortName, values.PortName);
    record.Version = values.Version;
    // Version and Size come from the values, whose defaults are 1 and 4276; the query and deletion
    // encoders write their constants instead.
    record.Size = values.Size;
    SetXcvField(record.Description, values.Description);
    SetXcvField(record.RemoteHost, values.RemoteHost);
    record.PortType = values.PortType;
    record.NoCompression = values.NoCompression;
    record.NetPrinting = values.NetPrinting;
    record.UseLocalPrinterName = values.UseLocalPrinterName;
    record.Archived = values.Archived;
    record.MaxBandwidth = values.MaxBandwidth;
    record.DynamicHosting = values.DynamicHosting;
    SetXcvField(record.RemotePrinter, values.RemotePrinter);
    SetXcvField(record.DynamicIdentifier, values.DynamicIdentifier);
    record.CreateSpoolFile = values.CreateSpoolFile;
}

void EncodeXcvPortConfig(const TXcvPortValues& values, BYTE* data)
{
    TXcvPortConfig record;
    EncodeXcvPortConfig(values, record);
    std::memcpy(data, &record, sizeof(record));
}

BOOL DecodeXcvPortConfig(const BYTE* data, DWORD size, TXcvPortValues& values)
{
    if (!data || size != XCV_PORT_CONFIG_SIZE)
        return FALSE;
    // A caller's buffer need not be aligned for the record.
    TXcvPortConfig record;
    std::memcpy(&record, data, sizeof(record));
    values.PortName = GetXcvField(record.PortName);
    values.Version = record.Version;
    values.Size = record.Size;
    values.Description = GetXcvField(record.Description);
    values.RemoteHost = GetXcvField(record.RemoteHost);
    values.PortType = record.PortType;
    values.NoCompression = record.NoCompression;
    values.NetPrinting = record.NetPrinting;
    values.UseLocalPrinterName = record.UseLocalPrinterName;
    values.Archived = record.Archived;
    values.MaxBandwidth = record.MaxBandwidth;
    values.DynamicHosting = record.DynamicHosting;
    values.RemotePrinter = GetXcvField(record.RemotePrinter);
    values.DynamicIdentifier = GetXcvField(record.DynamicIdentifier);
    values.CreateSpoolFile = record.CreateSpoolFile;
    return TRUE;
}

void EncodeXcvPortQuery(LPCTSTR portName, BYTE* data)
{
    TXcvPortQuery record;
    std::memset(&record, 0, sizeof(record));
    SetXcvField(record.PortName, CString(portName));
    record.Version = XCV_RECORD_VERSION;
    record.Size = XCV_PORT_QUERY_SIZE;
    std::memcpy(data, &record, sizeof(record));
}

BOOL DecodeXcvPortQuery(const BYTE* data, DWORD size, CString& portName, DWORD& version)
{
    if (!data || size != XCV_PORT_QUERY_SIZE)
        return FALSE;
    TXcvPortQuery record;
    std::memcpy(&record, data, sizeof(record));
    portName = GetXcvField(record.PortName);
    version = record.Version;
    return TRUE;
}

void EncodeXcvPortDelete(LPCTSTR portName, BYTE* data)
{
    TXcvPortDelete record;
    // Covers Reserved1 and Reserved2 too, so no stack bytes leave with the record.
    std::memset(&record, 0, sizeof(record));
    SetXcvField(record.PortName, CString(portName));
    record.Version = XCV_RECORD_VERSION;
    record.Size = XCV_PORT_DELETE_SIZE;
    std::memcpy(data, &record, sizeof(record));
}

BOOL DecodeXcvPortDelete(const BYTE* data, DWORD size, CString& portName)
{
    if (!data || size != XCV_PORT_DELETE_SIZE)
        return FALSE;
    TXcvPortDelete record;
    std::memcpy(&record, data, sizeof(record));
    portName = GetXcvField(record.PortName);
    return TRUE;
}

CString DecodeXcvName(const BYTE* data, DWORD size)
{
    if (!data || size < sizeof(WCHAR))
        return CString();
    // Copied: an input of bytes need not be aligned for UTF-16 units.
    std::u16string units(size / sizeof(WCHAR), u'\0');
    // An odd last byte is dropped: 7 bytes make 3 units, and 6 bytes are copied.
    std::memcpy(units.data(), data, units.size() * sizeof(WCHAR));
    return FromWideText(units.data(), units.size());
}
