// The print daemon's program entry.
#include <cstdio>

#include "DaemonVersion.h"
#include "PrintDaemon.h"
#include "logging/LogFactory.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/MonitorUtilities.h"

namespace {

// The category and the root name the same two appenders, so additivity is off: a message logged to
// the category would otherwise reach the root's appenders as well and be written twice. The file
// appender has AutoStart false and a placeholder for its file name.
const char kDefaultLogConfiguration[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
    "<logger:configuration replace=\"false\">\r\n"
    "    <appender name=\"DefaultAppender\" class=\"ConsoleAppender\">\r\n"
    "        <layout class=\"BasicLayout\"/>\r\n"
    "    </appender>\r\n"
    "    <appender name=\"FileAppender\" class=\"FileAppender\">\r\n"
    "        <param name=\"File\" value=\"*[NoFileNameSet]*\"/>\r\n"
    "        <param name=\"AutoStart\" value=\"false\"/>\r\n"
    "        <param name=\"Append\" value=\"false\"/>\r\n"
    "        <layout class=\"PatternLayout\">\r\n"
    "            <param name=\"ConversionPattern\" value=\"%d [%-5p] %m %n\"/>\r\n"
    "        </layout>\r\n"
    "    </appender>\r\n"
    "    <category name=\"qorlog.quorvane.quorvaned\" additivity=\"false\">\r\n"
    "        <priority value=\"Info\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "        <appender-ref ref=\"FileAppender\"/>\r\n"
    "    </category>\r\n"
    "    <root>\r\n"
    "        <priority value=\"info\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "        <appender-ref ref=\"FileAppender\"/>\r\n"
    "    </root>\r\n"
    "</logger:configuration>\r\n";

} // namespace

// Logging comes up before anything else, and a failure there returns 1 while Winsock is still
// unstarted, so those two exits owe no WSACleanup.
int main(int argc, char** argv)
{
    CString errorText;
    if (!CLogFactory::Get().LoadConfiguration("QuorvaneD", kDefaultLogConfiguration, errorText, TRUE)) {
        std::printf("Error: unable to load logging factory : %s\n", (LPCTSTR)errorText);
        return 1;
    }
    if (!CLogFactory::Get().StartAppenders(errorText)) {
        std::printf("Error: unable to start logging factory: %s\n", (LPCTSTR)errorText);
        return 1;
    }
    WSADATA wsaData;
    WSAStartup(MAKEWORD(1, 1), &wsaData);
    NoteDaemonStartTime();
    LoadNewSystemCalls();
    {
        // The inner block ends the daemon's life before WSACleanup, so its destructor still runs
        // with Winsock started.
        CPrintDaemon daemon(0);
        daemon.Run(argc, argv);
        // The daemon's destructor runs after this call, so it must not depend on what
        // LoadNewSystemCalls set up.
        FreeNewSystemCalls();
    }
    WSACleanup();
    return 0;
}
