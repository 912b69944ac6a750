// The logging configuration's XML reader on one text, as a configuration file
// gives it: parsed with the default options and with every option turned the
// other way, then walked and written back as the configuration code does.
#include <string>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "logging/LogXmlDocument.h"

namespace {

// Touches every name, value and attribute of the subtree.
size_t Walk(const CLogXmlNode& node)
{
    size_t length = (size_t)node.GetName().GetLength() + (size_t)node.GetValue().GetLength();
    for (int i = 0; CLogXmlAttr* attr = node.GetAttrAt(i); ++i) {
        length += (size_t)attr->GetName().GetLength() + (size_t)attr->GetValue().GetLength();
        node.GetAttrValue(attr->GetName());
    }
    for (int i = 0; i < node.GetChildCount(); ++i)
        length += Walk(*node.GetChildAt(i));
    return length;
}

void Parse(const std::string& text, bool otherOptions)
{
    CLogXmlDocument document;
    CLogXmlParseInfo& info = document.GetParseInfo();
    if (otherOptions) {
        info.trimValues = true;
        info.decodeEntities = false;
        info.forceParse = true;
        info.escapeChar = 0;
    }
    document.Load(text.c_str(), &info);
    Walk(document);
    if (CLogXmlNode* root = document.GetRoot())
        root->FindDescendant("appender");
    document.GetXml(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A text ends at its first zero, as a file read into a string does.
    const std::string text((const char*)data, size);
    Parse(text, false);
    Parse(text, true);
    return 0;
}
