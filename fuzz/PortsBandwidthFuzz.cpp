// The ports bandwidth table as an administrator writes it in the setting:
// every entry read has a name, the text written from the table reads back
// as the same entries, and a lookup never fails in another way than "none".
#include <string>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "printconfig/PortsBandwidth.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, size);
    CQuorvaneCommon::CPortsBandwidth table;
    QvFuzzExpect(table.Parse(text.c_str()) == (text.c_str()[0] != 0), "only an empty text fails to parse");
    CString written;
    table.Format(written);
    CQuorvaneCommon::CPortsBandwidth again;
    again.Parse(written);
    QvFuzzExpect(again.GetSize() == table.GetSize(), "the written table holds every entry read");
    for (INT_PTR i = 0; i < again.GetSize() && i < table.GetSize(); ++i) {
        QvFuzzExpect(again[i].m_name == table[i].m_name, "names read back");
        QvFuzzExpect(again[i].m_address == table[i].m_address, "addresses read back");
        QvFuzzExpect(again[i].m_maxBandwidth == table[i].m_maxBandwidth, "bandwidths read back");
    }
    DWORD bandwidth = 0;
    CString description;
    if (!table.Find(0x0A000001u, bandwidth, description))
        QvFuzzExpect(bandwidth == 0 && description == "[None]", "no match gives no limit");
    return 0;
}
