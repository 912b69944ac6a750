// The commands that show a module's logging configuration and run the small
// checks of the hidden command Test.
#include "UtilCommands.h"

#include "foundation/PathUtil.h"
#include "logging/LogConfiguration.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/shell/Shell.h"
#include "settings/QuorvaneCommonLogConfig.h"
#include "settings/QuorvaneSettings.h"

namespace {

// The opening and closing parts are macros because only string literals are joined to the literals
// next to them at compile time. Both are undefined again once the text below is built.
#define QV_LOG_CONFIG_BEGIN                                                                                            \
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"                                                                  \
    "<logger:configuration replace=\"false\">\r\n"
#define QV_LOG_CONFIG_END "</logger:configuration>\r\n"

// The product's administration console, a program outside this system.
const char kAdminConsoleConfig[] = QV_LOG_CONFIG_BEGIN
    "    <appender name=\"DefaultAppender\" class=\"RollingFileAppender\">\r\n"
    "        <param name=\"File\" value=\"%TEMP%\\\\QuorvaneAdmLogDir\\\\QuorvaneAdm.log\"/>\r\n"
    "        <layout class=\"PatternLayout\">\r\n"
    "            <param name=\"ConversionPattern\" value=\"%d [%-5p] %m %n\"/>\r\n"
    "        </layout>\r\n"
    "    </appender>\r\n"
    "    <category name=\"qorlog.Quorvane.Common.MonitorUtilities\" additivity=\"false\">\r\n"
    "        <priority value=\"Info\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "    </category>\r\n"
    "    <category name=\"qorlog.Quorvane\" additivity=\"false\">\r\n"
    "        <priority value=\"info\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "    </category>\r\n"
    "    <root>\r\n"
    "        <priority value=\"error\"/>\r\n"
    "    </root>\r\n" QV_LOG_CONFIG_END;

#undef QV_LOG_CONFIG_BEGIN
#undef QV_LOG_CONFIG_END

// A module and the way to its built-in configuration. The text comes through a function, so it is
// fetched only for the modules that are displayed.
struct TModuleLogConf {
    // Compared without case with the command's argument, and also handed on as the module name
    // when the configuration is loaded and when the path of the additional file is built.
    LPCTSTR name;
    CString (*configuration)();
};

// Gives the constant text the signature of the CQuorvaneCommon getters, so that it fits the table
// below.
CString AdminConsoleConfig()
{
    return kAdminConsoleConfig;
}

// Both the "All" loop and the single lookup in DisplayLogConf walk this table, so a new row is
// reachable either way.
const TModuleLogConf kModules[] = {
    {"QuorvaneMon", CQuorvaneCommon::GetMonitorDefaultLogConfig},
    {"QuorvaneUsr", CQuorvaneCommon::GetUsrDefaultLogConfig},
    {"QuorvaneAdm", AdminConsoleConfig},
};

// Loads the module's XML, with the additional file's text if there is one, into a temporary
// factory and logs the configuration that the factory reports back. What is shown is therefore the
// loaded result, while showXml adds the source texts before it.
void DisplayModuleLogConf(LPCTSTR module, const CString& xml, BOOL showXml, BOOL addFile)
{
    CLogger& log = UtilLog();
    QV_LOG(log, LogLevelInfo, "%s", (LPCTSTR)CString('-', 60));
    QV_LOG(log, LogLevelInfo, "Displaying logging config for '%s'...", module);
    if (showXml)
        log.Log(LogLevelInfo, xml);
    // Stays empty when no file is asked for or found; LoadConfigurationXml is called the same way
    // in either case.
    CString fileText;
    if (addFile) {
        const CString path = MakeFilePath(CQuorvaneCommon::RegGetHKLMQuorvaneInstallDir(), module, "qorlog.xml");
        if (ReadFileToString(path, fileText)) {
            log.Info("Additonal configuration file found in Quorvane install directory, appending...");
            if (showXml)
                log.Log(LogLevelInfo, fileText);
        } else {
            // Whatever a failed read left in the string must not be loaded as configuration. A
            // missing file is no error here: the built-in text is still displayed alone.
            fileText.Empty();
        }
    }
    // A factory of its own, so that the utility's logging stays as it is.
    CLogFactory factory;
    CString errorText;
    // The configuration text goes in as an argument of "%s", never as the format itself, since
    // layouts such as "%d [%-5p] %m %n" hold percent signs.
    if (factory.LoadConfigurationXml(module, xml, errorText, fileText))
        QV_LOG(log, LogLevelInfo, "%s", (LPCTSTR)factory.GetConfigurationText());
    else
        QV_LOG(log, LogLevelError, "Unable to load '%s' configuration (%s)", module, (LPCTSTR)errorText);
}

} // namespace

// Declares the options, lets BeginCommand parse them, then displays one row of kModules or all of
// them.
int DisplayLogConf(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter("ModuleName", "Quorvane Module name (All for all modules)");
    AddVerboseOption(parser);
    parser.AddOption("xml", "display also XML stream", FALSE, TRUE);
    parser.AddOption("addxmlfile", "search for an additional configuration file in Quorvane Server install directory",
                     FALSE, TRUE);
    int result = 0;
    // FALSE means that the command ends here, with its exit code already in result.
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;

    const CString module = parser.GetParameterValue("ModuleName");
    const BOOL showXml = parser.GetOption(parser.FindOption("xml")).m_set;
    const BOOL addFile = parser.GetOption(parser.FindOption("addxmlfile")).m_set;
    // Tested before the table, so "All" in any case is never looked up as a module name.
    if (module.CompareNoCase("All") == 0) {
        QV_LOG(UtilLog(), LogLevelDebug, "Displaying all modules logging configuration...");
        for (const TModuleLogConf& entry : kModules)
            DisplayModuleLogConf(entry.name, entry.configuration(), showXml, addFile);
        return 0;
    }
    for (const TModuleLogConf& entry : kModules) {
        if (module.CompareNoCase(entry.name) == 0) {
            DisplayModuleLogConf(entry.name, entry.configuration(), showXml, addFile);
            return 0;
        }
    }
    QV_LOG(UtilLog(), LogLevelError, "Unable to display logging configuration for module '%s'", (LPCTSTR)module);
    return 0;
}

// Runs the one check named by the option; without the option it does nothing and returns 0.
int Test(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddOption("SubCommand", "Sub command to execute", TRUE, FALSE, "sc");
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;

    const int index = parser.FindOption("SubCommand");
    if (!parser.GetOption(index).m_set)
        return 0;
    const CString subCommand = parser.GetOptionValue("SubCommand");
    // The shell function answers for the running process: an administrator whose console is not
    // elevated gets "No".
    if (subCommand.CompareNoCase("IsUserAnAdmin") == 0)
        QV_LOG(UtilLog(), LogLevelInfo, "User is admin : %s", IsUserAnAdmin() ? "Yes" : "No");
    else
        QV_LOG(UtilLog(), LogLevelError, "Unknown sub command '%s'.", (LPCTSTR)subCommand);
    return 0;
}
