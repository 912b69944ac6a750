// A program that links the network library and refers to none of its classes:
// applies the configuration text it is given, logs one line at the root, and
// prints each appender the factory made with its class, then the errors.
#include <cstdio>

#include "logging/LogFactory.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    CLogFactory& factory = CLogFactory::Get();
    CString error;
    factory.LoadConfigurationXml("QvAppenderProbe", argv[1], error, "");
    CString startError;
    factory.StartAppenders(startError);
    factory.GetRootLogger().Info("configured");
    for (int i = 0; i < factory.GetAppenderCount(); ++i) {
        const CAppenderSkeleton& appender = factory.GetAppenderAt(i);
        std::printf("%s %s\n", (LPCTSTR)appender.GetName(), appender.GetClassName());
    }
    std::printf("%s%s\n", (LPCTSTR)error, (LPCTSTR)startError);
    return 0;
}
