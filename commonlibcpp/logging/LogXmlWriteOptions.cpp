#include "LogXmlWriteOptions.h"

CLogXmlWriteOptions& CLogXmlWriteOptions::Default()
{
    static thread_local CLogXmlWriteOptions options;
    return options;
}
