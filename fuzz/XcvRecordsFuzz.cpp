// The records of the monitor's Xcv commands as callers hand them through the
// spooler: each decoder reads only an input of its record's exact size, and
// every text it gives fits the field it came from.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "printconfig/WideText.h"
#include "printconfig/XcvPortRecord.h"

namespace {

bool Fits(const CString& text, size_t chars)
{
    return GetWideLength(text) <= chars;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DWORD length = (DWORD)size;
    TXcvPortValues values;
    const BOOL decoded = DecodeXcvPortConfig(data, length, values);
    QvFuzzExpect(!!decoded == (size == XCV_PORT_CONFIG_SIZE), "only a record of 4276 bytes decodes");
    if (decoded) {
        QvFuzzExpect(Fits(values.PortName, XCV_PORT_NAME_CHARS) && Fits(values.Description, XCV_DESCRIPTION_CHARS) &&
                         Fits(values.RemoteHost, XCV_REMOTE_HOST_CHARS) &&
                         Fits(values.RemotePrinter, XCV_REMOTE_PRINTER_CHARS) &&
                         Fits(values.DynamicIdentifier, XCV_DYNAMIC_IDENTIFIER_CHARS),
                     "texts fit their fields");
        // What the monitor writes back into a record must decode again.
        BYTE encoded[XCV_PORT_CONFIG_SIZE];
        EncodeXcvPortConfig(values, encoded);
        TXcvPortValues again;
        QvFuzzExpect(DecodeXcvPortConfig(encoded, sizeof(encoded), again) && again.PortType == values.PortType &&
                         again.CreateSpoolFile == values.CreateSpoolFile,
                     "an encoded record decodes with its numbers");
    }
    CString name;
    DWORD version = 0;
    const BOOL query = DecodeXcvPortQuery(data, length, name, version);
    QvFuzzExpect(!!query == (size == XCV_PORT_QUERY_SIZE), "only a query of 136 bytes decodes");
    QvFuzzExpect(!query || Fits(name, XCV_PORT_NAME_CHARS), "the query's name fits its field");
    const BOOL deletion = DecodeXcvPortDelete(data, length, name);
    QvFuzzExpect(!!deletion == (size == XCV_PORT_DELETE_SIZE), "only a deletion of 240 bytes decodes");
    QvFuzzExpect(!deletion || Fits(name, XCV_PORT_NAME_CHARS), "the deletion's name fits its field");
    QvFuzzExpect(Fits(DecodeXcvName(data, length), size / 2), "a name has at most one character per two bytes");
    return 0;
}
