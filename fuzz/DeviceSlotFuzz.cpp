// The archive's stored device slot value (operating system, identifier and
// last connection joined by "@@"), as the database gives it back: whatever
// the text, the parts read are the text's first parts in order.
#include <string>

#include "FuzzSupport.h"
#include "archive/ArchiveOwner.h"
#include "logging/LogLevel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A column's text ends at its first zero.
    const std::string text((const char*)data, size);
    const CString value(text.c_str());
    CArchiveOwner::CDevice device;
    device.ParseValue(value);
    const std::string read = std::string(device.DeviceOS) + "@@" + std::string(device.DeviceId);
    if (device.DeviceOS.IsEmpty() && device.DeviceId.IsEmpty() && device.LastConnection.IsEmpty())
        return 0;
    const std::string whole(value);
    QvFuzzExpect(whole.compare(0, read.size(), read) == 0, "the system and the identifier begin the value");
    QvFuzzExpect(std::string(device.DeviceOS).find("@@") == std::string::npos, "a part holds no separator");
    QvFuzzExpect(std::string(device.DeviceId).find("@@") == std::string::npos, "a part holds no separator");
    if (!device.LastConnection.IsEmpty())
        QvFuzzExpect(whole.compare(read.size(), 2 + device.LastConnection.GetLength(),
                                   "@@" + std::string(device.LastConnection)) == 0,
                     "the last connection follows them");
    return 0;
}
