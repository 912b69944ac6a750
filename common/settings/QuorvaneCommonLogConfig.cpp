/*
 * Supplies built-in logging configurations as XML texts, one for each kind of program, and looks
 * for a configuration file that can be used in their place. The getters only hand out the texts,
 * while FindLogConfigFile only reads files. Neither side calls the other, so a caller has to try
 * the file and fall back on a default itself. The texts follow the log4j scheme of appenders,
 * categories and a root, in which a logger's dotted name decides which category applies to it.
 */
#include "settings/QuorvaneCommonLogConfig.h"

#include "foundation/EnvironmentUtil.h"
#include "foundation/PathUtil.h"
#include "logging/LogConfiguration.h"
#include "settings/QuorvaneSettings.h"

namespace {

// Opens the XML and its outer element, which QV_LOG_CONFIG_END closes; a text needs both to be
// well formed. Adjacent literals are joined when compiling, so each constant below becomes one
// string.
#define QV_LOG_CONFIG_BEGIN                                                                                            \
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"                                                                  \
    "<logger:configuration replace=\"false\">\r\n"
#define QV_LOG_CONFIG_END "</logger:configuration>\r\n"

// With additivity true, lines of PPBackProcess go to LOGBOX and also up to the file of the
// qorlog.Quorvane category. That category has additivity false, so nothing goes on to the root.
// The root names no appender, so loggers outside qorlog.Quorvane have no output here.
const char kUsrConfig[] = QV_LOG_CONFIG_BEGIN
    "    <appender name=\"LOGBOX\" class=\"EditWindowAppender\">\r\n"
    "        <layout class=\"PatternLayout\">\r\n"
    "            <param name=\"ConversionPattern\" value=\"%d{ABSOLUTE} [%p] %m %n\"/>\r\n"
    "        </layout>\r\n"
    "    </appender>\r\n"
    "    <appender name=\"DefaultAppender\" class=\"RollingFileAppender\">\r\n"
    "        <param name=\"File\" value=\"*[NoFileNameSet]*\"/>\r\n"
    "        <layout class=\"PatternLayout\">\r\n"
    "            <param name=\"ConversionPattern\" value=\"%d [%-5p] %m %n\"/>\r\n"
    "        </layout>\r\n"
    "    </appender>\r\n"
    "    <category name=\"qorlog.Quorvane.QuorvaneUsr.PPBackProcess\" additivity=\"true\">\r\n"
    "        <priority value=\"info\"/>\r\n"
    "        <appender-ref ref=\"LOGBOX\"/>\r\n"
    "    </category>\r\n"
    "    <category name=\"qorlog.Quorvane\" additivity=\"false\">\r\n"
    "        <priority value=\"info\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "    </category>\r\n"
    "    <root>\r\n"
    "        <priority value=\"error\"/>\r\n"
    "    </root>\r\n" QV_LOG_CONFIG_END;

// QuorvaneSendTo writes from Info upwards, and everything else only errors through the root. Both
// use the same appender, so additivity has to be false: otherwise each QuorvaneSendTo line would
// reach it twice.
const char kRollingConfig[] = QV_LOG_CONFIG_BEGIN
    "    <appender name=\"DefaultAppender\" class=\"RollingFileAppender\">\r\n"
    "        <param name=\"File\" value=\"*[NoFileNameSet]*\"/>\r\n"
    "        <layout class=\"PatternLayout\">\r\n"
    "            <param name=\"ConversionPattern\" value=\"%d [%-5p] %m %n\"/>\r\n"
    "        </layout>\r\n"
    "    </appender>\r\n"
    "    <category name=\"qorlog.Quorvane.QuorvaneSendTo\" additivity=\"false\">\r\n"
    "        <priority value=\"Info\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "    </category>\r\n"
    "    <root>\r\n"
    "        <priority value=\"error\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "    </root>\r\n" QV_LOG_CONFIG_END;

// Both categories write to the console from Info upwards, and other loggers reach it only with
// errors. Additivity is false here too, as the root uses the same appender.
const char kMonMngrConfig[] = QV_LOG_CONFIG_BEGIN
    "    <appender name=\"DefaultAppender\" class=\"ConsoleAppender\">\r\n"
    "        <layout class=\"BasicLayout\"/>\r\n"
    "    </appender>\r\n"
    "    <category name=\"qorlog.Quorvane.QuorvaneMonMngr\" additivity=\"false\">\r\n"
    "        <priority value=\"Info\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "    </category>\r\n"
    "    <category name=\"qorlog.Quorvane.MonitorManager\" additivity=\"false\">\r\n"
    "        <priority value=\"Info\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "    </category>\r\n"
    "    <root>\r\n"
    "        <priority value=\"error\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "    </root>\r\n" QV_LOG_CONFIG_END;

// Writes to the console and to a file at once. With additivity false a category gets nothing from
// the root's list, so each one names both appenders again; an appender added to the root alone
// would not receive their lines. IndWtsCtxApiQuorvane is held at Error, while the other two
// categories let Info through.
const char kUtilConfig[] = QV_LOG_CONFIG_BEGIN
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
    "    <category name=\"qorlog.Quorvane.QuorvaneUtil\" additivity=\"false\">\r\n"
    "        <priority value=\"Info\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "        <appender-ref ref=\"FileAppender\"/>\r\n"
    "    </category>\r\n"
    "    <category name=\"qorlog.Quorvane.Common.MonitorUtilities\" additivity=\"false\">\r\n"
    "        <priority value=\"Info\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "        <appender-ref ref=\"FileAppender\"/>\r\n"
    "    </category>\r\n"
    "    <category name=\"qorlog.Quorvane.IndWtsCtxApiQuorvane\" additivity=\"false\">\r\n"
    "        <priority value=\"Error\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "        <appender-ref ref=\"FileAppender\"/>\r\n"
    "    </category>\r\n"
    "    <root>\r\n"
    "        <priority value=\"error\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "        <appender-ref ref=\"FileAppender\"/>\r\n"
    "    </root>\r\n" QV_LOG_CONFIG_END;

// Statistics lies below QuorvaneMon by its name, and additivity false keeps its lines out of the
// monitor's ordinary log. In the CSV pattern the date fills the first column, SpoolDate, and the
// message must bring the other fifteen in the header's order, separated by semicolons. A change to
// the header therefore needs the same change where the statistics are logged. The date pattern has
// only year and month, so its value changes once a month.
const char kMonitorConfig[] = QV_LOG_CONFIG_BEGIN
    "    <appender name=\"DefaultAppender\" class=\"RollingFileAppender\">\r\n"
    "        <layout class=\"PatternLayout\">\r\n"
    "            <param name=\"ConversionPattern\" value=\"%d [%-5p] [%-17c{1}-%8t] %m%n\"/>\r\n"
    "        </layout>\r\n"
    "    </appender>\r\n"
    "    <appender name=\"CSVStatistics\" class=\"DailyFileAppender\">\r\n"
    "        <param name=\"HeaderOnlyOnCreation\" value=\"true\"/>\r\n"
    "        <param name=\"DatePattern\" value=\"'.'yyyy-MM\"/>\r\n"
    "        <layout class=\"CSVLayout\">\r\n"
    "            <param name=\"Header\" value=\"SpoolDate;PortName;PortType;RemoteHost;Printer;UserName;DocumentName;"
    "SpoolSize(B.);CompressedSpoolSize(B.);CompressionRatio;QueueSubmitTime;QueueWaitingDuration(s);SpoolTreatTime;"
    "SpoolDuration(s);TotalDuration(s);Speed(KB/s)\"/>\r\n"
    "            <param name=\"ConversionPattern\" value=\"%d{YY_MM_dd_HH_mm_ss};%m%n\"/>\r\n"
    "        </layout>\r\n"
    "    </appender>\r\n"
    "    <category name=\"qorlog.Quorvane.QuorvaneMon.Statistics\" additivity=\"false\">\r\n"
    "        <priority value=\"Info\"/>\r\n"
    "        <appender-ref ref=\"CSVStatistics\"/>\r\n"
    "    </category>\r\n"
    "    <category name=\"qorlog.Quorvane.QuorvaneMon\" additivity=\"false\">\r\n"
    "        <priority value=\"Info\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "    </category>\r\n"
    "    <category name=\"qorlog.Quorvane.Common.MonitorUtilities\" additivity=\"false\">\r\n"
    "        <priority value=\"Info\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "    </category>\r\n"
    "    <root>\r\n"
    "        <priority value=\"error\"/>\r\n"
    "    </root>\r\n" QV_LOG_CONFIG_END;

#undef QV_LOG_CONFIG_BEGIN
#undef QV_LOG_CONFIG_END

} // namespace

CString CQuorvaneCommon::GetUsrDefaultLogConfig()
{
    // The constant is turned into a CString for the caller, who can change that text without
    // touching the built-in one.
    return kUsrConfig;
}

CString CQuorvaneCommon::GetDefaultRollingLogConfig()
{
    return kRollingConfig;
}

CString CQuorvaneCommon::GetMonMngrDefaultLogConfig()
{
    return kMonMngrConfig;
}

CString CQuorvaneCommon::GetUtilDefaultLogConfig()
{
    return kUtilConfig;
}

CString CQuorvaneCommon::GetMonitorDefaultLogConfig()
{
    return kMonitorConfig;
}

// Looks in the user's profile first and then in the install directory, so a user's own file takes
// the place of the installed one. The first file that can be read is used alone; the two are not
// merged.
BOOL CQuorvaneCommon::FindLogConfigFile(LPCTSTR programName, CString& configText)
{
    // Built once without a folder, so that both places are searched for the same file name.
    const CString fileName = MakeFilePath("", programName, "qorlog.xml");
    if (ReadFileToString(MakeFilePath(GetEnvironmentValue("USERPROFILE"), fileName), configText))
        return TRUE;
    // FALSE from here means that neither place gave a readable file. No default text is filled in,
    // so the caller must check the result before using configText.
    return ReadFileToString(MakeFilePath(RegGetHKLMQuorvaneInstallDir(), fileName), configText);
}
