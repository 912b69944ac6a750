/*
 * Keeps one registry of loggers, appenders and layouts, and fills it from XML configuration texts.
 * Loading picks a file, merges its text over a default, sets up the root and named loggers, and
 * walks each logger's categories upward to attach appenders, which are built on first reference.
 * StartAppenders is a separate call for the registered appenders that start on their own. The
 * registry's lists are worked on under m_lock, which has to be recursive because loading holds it
 * while calling methods that lock again. Helpers with names ending in Locked rely on the caller
 * holding it.
 */
#include "LogFactory.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "logging/BasicLayout.h"
#include "logging/CSVLayout.h"
#include "logging/ConsoleAppender.h"
#include "logging/DailyFileAppender.h"
#include "logging/DailyRollingFileAppender.h"
#include "logging/EditWindowAppender.h"
#include "logging/EventLogAppender.h"
#include "logging/FileAppender.h"
#include "logging/HTMLLayout.h"
#include "logging/LogConfiguration.h"
#include "logging/LoggerUtility.h"
#include "logging/NullLayout.h"
#include "logging/PatternLayout.h"
#include "logging/RollingFileAppender.h"
#include "logging/SimpleLayout.h"
#include "logging/SlowResAppender.h"
#include "logging/UDPConsoleAppender.h"
#include "logging/UDPConsoleColorAppender.h"
#include "logging/Win32DebugAppender.h"
#include "platform/win32/Account.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"
#include "platform/win32/Module.h"
#include "platform/win32/SystemVersion.h"

// The date and time are those at which this source file was compiled, so a rebuild that leaves it
// untouched keeps the old stamp.
CString GetLogLibraryVersion()
{
    CString version;
    version.Format("0.4 %s-%s", __DATE__, __TIME__);
    return version;
}

namespace {

// The address of a constructor cannot be taken, so each class in the table gets a plain function
// of one common signature. The caller receives a new object and decides who deletes it.
template <class T>
CAppenderSkeleton* MakeAppender(LPCTSTR name, int threshold)
{
    return new T(name, threshold);
}

// Pairs a configuration's class name with the function that makes it. A new appender class needs
// only its include and a row in the table below.
struct AppenderClass {
    LPCTSTR className;
    CAppenderSkeleton* (*create)(LPCTSTR name, int threshold);
};

// The classes a configuration may name; the base and the null appender are
// not among them.
const AppenderClass kAppenderClasses[] = {
    {"ConsoleAppender", MakeAppender<CConsoleAppender>},
    {"DailyFileAppender", MakeAppender<CDailyFileAppender>},
    {"DailyRollingFileAppender", MakeAppender<CDailyRollingFileAppender>},
    {"EditWindowAppender", MakeAppender<CEditWindowAppender>},
    {"EventLogAppender", MakeAppender<CEventLogAppender>},
    {"FileAppender", MakeAppender<CFileAppender>},
    {"RollingFileAppender", MakeAppender<CRollingFileAppender>},
    {"SlowResourceAppender", MakeAppender<CSlowResAppender>},
    {"UDPConsoleAppender", MakeAppender<CUDPConsoleAppender>},
    {"UDPConsoleColorAppender", MakeAppender<CUDPConsoleColorAppender>},
    {"Win32DebugAppender", MakeAppender<CWin32DebugAppender>},
};

template <class T>
CLayoutSkeleton* MakeLayout()
{
    return new T;
}

// The layout counterpart of AppenderClass; layouts have neither name nor threshold, so the
// function takes no arguments.
struct LayoutClass {
    LPCTSTR className;
    CLayoutSkeleton* (*create)();
};

const LayoutClass kLayoutClasses[] = {
    {"BasicLayout", MakeLayout<CBasicLayout>},
    {"CSVLayout", MakeLayout<CCSVLayout>},
    {"HTMLLayout", MakeLayout<CHTMLLayout>},
    {"NullLayout", MakeLayout<CNullLayout>},
    {"PatternLayout", MakeLayout<CPatternLayout>},
    {"SimpleLayout", MakeLayout<CSimpleLayout>},
};

// Puts the line break between entries only: "a" then "b" gives "a\nb". An untouched text stays
// empty, which the callers rely on, since they take an empty error text as success.
void AppendLine(CString& text, const CString& line)
{
    if (!text.IsEmpty())
        text += "\n";
    text += line;
}

LPCTSTR LayoutName(const CAppenderSkeleton& appender)
{
    return appender.GetLayout() ? appender.GetLayout()->GetClassName() : "[NoLayout]";
}

// The running program's drive and directory (with its trailing backslash)
// and its base name.
void GetProgramParts(CString& directory, CString& baseName)
{
    TCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileName(NULL, path, MAX_PATH);
    // A return value equal to the buffer size means the path was cut off. A cut path would name
    // the wrong directory, so it is dropped just as on failure.
    if (length == 0 || length >= MAX_PATH)
        path[0] = '\0';
    CString drive, folder, extension;
    CLoggerUtility::SplitPath(path, drive, folder, baseName, extension);
    directory = drive + folder;
}

} // namespace

// The root is a member and not an entry of m_loggers, so it exists before any configuration is
// loaded and is neither counted, found by name nor removed with the others.
CLogFactory::CLogFactory() : m_root("Root", LogLevelInfo, TRUE)
{
}

// The order matters: loggers were handed appender pointers and appenders were handed layout
// pointers, so each user goes before what it points to. CloseAppenders calls Stop a second time on
// every appender, so Stop has to put up with being repeated.
CLogFactory::~CLogFactory()
{
    CString ignored;
    StopAppenders(ignored);
    DeleteLoggers();
    CloseAppenders();
    DeleteLayouts();
}

CLogFactory& CLogFactory::Get()
{
    // Constructed on the first call, whichever static object makes it. A static object that calls
    // Get() in its constructor finishes after the factory does, and is therefore destroyed before
    // it.
    static CLogFactory factory;
    return factory;
}

namespace {
// Made while the program's static objects are, before its own code runs.
[[maybe_unused]] CLogFactory& g_programFactory = CLogFactory::Get();
} // namespace

// The caller must hold m_lock. The root is not searched, and with two loggers of one name the
// earlier entry wins.
CLogger* CLogFactory::FindLoggerLocked(LPCTSTR name) const
{
    for (const auto& logger : m_loggers)
        if (logger->IsNamed(name))
            return logger.get();
    return nullptr;
}

// Returns the logger of that name or makes one from its nearest registered ancestor. The loop
// shortens the name with GetParentCategory until a logger matches or nothing is left, in which
// case the root is the model. The reference outlives growth of the list, because the list holds
// pointers and the loggers themselves do not move.
CLogger& CLogFactory::GetLogger(LPCTSTR category)
{
    const CString requested(category);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CString name = requested;
    for (;;) {
        if (CLogger* match = FindLoggerLocked(name)) {
            // On the first pass the match is the requested logger itself. On later passes it is an
            // ancestor, which only serves as the model for a new logger under the full requested
            // name.
            if (name.CompareNoCase(requested) == 0)
                return *match;
            m_loggers.push_back(std::make_unique<CLogger>(requested, *match));
            return *m_loggers.back();
        }
        name = GetParentCategory(name);
        if (name.IsEmpty()) {
            m_loggers.push_back(std::make_unique<CLogger>(requested, m_root));
            return *m_loggers.back();
        }
    }
}

// Unlike GetLogger this creates nothing: an unknown name gives null and leaves a message for
// GetLastErrorText.
CLogger* CLogFactory::FindLogger(LPCTSTR name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CLogger* logger = FindLoggerLocked(name);
    if (!logger)
        ReportError("Logger '%s' not found in factory", name ? name : "");
    return logger;
}

// The priority and additivity count only for a logger made here; one already registered is
// returned with its own settings unchanged. The result is not null.
CLogger* CLogFactory::GetOrCreateLogger(LPCTSTR name, int priority, BOOL additivity)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (CLogger* logger = FindLoggerLocked(name))
        return logger;
    ReportError("Logger '%s' not found in factory", name ? name : "");
    m_loggers.push_back(std::make_unique<CLogger>(name, priority, additivity));
    return m_loggers.back().get();
}

// Takes ownership, so the logger must come from new and the caller must not delete it. It must not
// be null, since searches dereference every entry. Names are not checked for duplicates, and a
// later one of the same name stays hidden behind the first.
CLogger* CLogFactory::AddLogger(CLogger* logger)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_loggers.emplace_back(logger);
    return logger;
}

BOOL CLogFactory::RemoveLogger(LPCTSTR name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto it = m_loggers.begin(); it != m_loggers.end(); ++it) {
        if ((*it)->IsNamed(name)) {
            // Callers may still hold a reference from GetLogger, so the logger is parked until
            // DeleteLoggers and not destroyed. It can no longer be found, and asking for its name
            // again makes a new one.
            m_removedLoggers.push_back(std::move(*it));
            m_loggers.erase(it);
            return TRUE;
        }
    }
    ReportError("Logger '%s' not found in factory", name ? name : "");
    return FALSE;
}

// Compares only the first characters, ignoring case: "net" matches "Net" and also "Network". A
// null or empty prefix has length 0 and so matches every registered logger. The root is not in the
// list and keeps its level.
void CLogFactory::SetPriority(LPCTSTR prefix, int priority)
{
    const size_t length = prefix ? std::strlen(prefix) : 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const auto& logger : m_loggers)
        if (strncasecmp(logger->GetName(), prefix ? prefix : "", length) == 0)
            logger->SetPriority(priority);
}

int CLogFactory::GetLoggerCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return (int)m_loggers.size();
}

// An index out of range gives the root, not an error: with two loggers, -1 and 2 both do. Indexes
// shift when a logger is removed, and the lock is released between calls, so a loop over
// GetLoggerCount is no snapshot.
CLogger& CLogFactory::GetLoggerAt(int index)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return index >= 0 && index < (int)m_loggers.size() ? *m_loggers[(size_t)index] : m_root;
}

CAppenderSkeleton* CLogFactory::FindAppenderLocked(LPCTSTR name) const
{
    for (CAppenderSkeleton* appender : m_appenders)
        if (appender->IsNamed(name))
            return appender;
    return nullptr;
}

// Only constructs: the result is neither registered nor marked as owned, which is left to
// CreateAppender. Class names match without regard to case, and an unlisted one gives null.
CAppenderSkeleton* CLogFactory::NewAppender(LPCTSTR className, LPCTSTR name, int threshold) const
{
    for (const AppenderClass& kind : kAppenderClasses)
        if (CString(kind.className).CompareNoCase(className) == 0)
            return kind.create(name, threshold);
    return nullptr;
}

// Names are the key: when the name is taken, the existing appender is returned whatever its class
// and threshold, and the arguments are ignored. Null means the class is not in the table.
CAppenderSkeleton* CLogFactory::CreateAppender(LPCTSTR className, LPCTSTR name, int threshold)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (CAppenderSkeleton* existing = FindAppenderLocked(name))
        return existing;
    CAppenderSkeleton* appender = NewAppender(className, name, threshold);
    if (!appender) {
        ReportError("Appender class '%s' not supported", className ? className : "");
        return nullptr;
    }
    // Marks the appender as the factory's to delete; CloseAppenders frees only those marked so.
    appender->SetOwned(TRUE);
    m_appenders.push_back(appender);
    return appender;
}

// Registers an appender made by the caller, which must not be null. If the name is taken, the
// existing one is returned and the argument is neither registered nor started, so the caller has
// to compare the two pointers. Ownership is not changed here, and a failure to start is not
// reported.
CAppenderSkeleton* CLogFactory::AddAppender(CAppenderSkeleton* appender, BOOL open)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (CAppenderSkeleton* existing = FindAppenderLocked(appender->GetName()))
        return existing;
    m_appenders.push_back(appender);
    if (open) {
        CString ignored;
        appender->Start(ignored);
    }
    return appender;
}

// Matches by pointer, not by name. The appender is only taken off the list: it is not stopped or
// deleted here, loggers are not told, and CloseAppenders will no longer reach it.
BOOL CLogFactory::RemoveAppender(CAppenderSkeleton* appender)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto it = m_appenders.begin(); it != m_appenders.end(); ++it) {
        if (*it == appender) {
            m_appenders.erase(it);
            return TRUE;
        }
    }
    ReportError("Appender '%s' not found in factory", appender ? (LPCTSTR)appender->GetName() : "");
    return FALSE;
}

CAppenderSkeleton* CLogFactory::FindAppender(LPCTSTR name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return FindAppenderLocked(name);
}

// For callers that want no null check: an unknown name yields the shared fallback appender, and no
// error is recorded. FindAppender is the one that tells whether the name exists.
CAppenderSkeleton& CLogFactory::GetAppender(LPCTSTR name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CAppenderSkeleton* appender = FindAppenderLocked(name);
    return appender ? *appender : m_fallbackAppender;
}

int CLogFactory::GetAppenderCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return (int)m_appenders.size();
}

CAppenderSkeleton& CLogFactory::GetAppenderAt(int index)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return index >= 0 && index < (int)m_appenders.size() ? *m_appenders[(size_t)index] : m_fallbackAppender;
}

CLayoutSkeleton* CLogFactory::NewLayout(LPCTSTR className) const
{
    for (const LayoutClass& kind : kLayoutClasses)
        if (CString(kind.className).CompareNoCase(className) == 0)
            return kind.create();
    return nullptr;
}

// Layouts have no names, so every successful call makes a new one, and two appenders with the same
// layout class can have different parameters. The factory owns the result until DeleteLayouts.
CLayoutSkeleton* CLogFactory::CreateLayout(LPCTSTR className)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CLayoutSkeleton* layout = NewLayout(className);
    if (!layout) {
        ReportError("Layout class '%s' not supported", className ? className : "");
        return nullptr;
    }
    m_layouts.emplace_back(layout);
    return layout;
}

// One failure does not stop the others: each adds a line to errorText, and TRUE means there was
// none. Appenders that do not start on their own are skipped and do not count as failures.
BOOL CLogFactory::StartAppenders(CString& errorText)
{
    errorText.Empty();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (CAppenderSkeleton* appender : m_appenders) {
        if (!appender->IsAutoStart())
            continue;
        CString error;
        if (!appender->Start(error)) {
            CString line;
            line.Format("Unable to start appender '%s' (%s)", (LPCTSTR)appender->GetName(), (LPCTSTR)error);
            AppendLine(errorText, line);
        }
    }
    return errorText.IsEmpty();
}

BOOL CLogFactory::StopAppenders(CString& errorText)
{
    errorText.Empty();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // There is no auto-start test here, because AddAppender can also have started appenders that
    // StartAppenders would skip.
    for (CAppenderSkeleton* appender : m_appenders) {
        CString error;
        if (!appender->Stop(error)) {
            CString line;
            line.Format("Unable to stop appender '%s' (%s)", (LPCTSTR)appender->GetName(), (LPCTSTR)error);
            AppendLine(errorText, line);
        }
    }
    return errorText.IsEmpty();
}

// Stops every appender but deletes only the owned ones; the others remain their maker's. Loggers
// still holding pointers to deleted appenders must not log afterwards, which is why the destructor
// deletes the loggers first.
void CLogFactory::CloseAppenders()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (CAppenderSkeleton* appender : m_appenders) {
        CString ignored;
        appender->Stop(ignored);
        if (appender->IsOwned())
            delete appender;
    }
    m_appenders.clear();
}

// Ends the life of every logger handed out, including those parked by RemoveLogger. The root is a
// member and stays usable.
void CLogFactory::DeleteLoggers()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_loggers.clear();
    m_removedLoggers.clear();
}

// Appenders keep no claim on their layouts, so any that still use one must be gone before this
// runs.
void CLogFactory::DeleteLayouts()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_layouts.clear();
}

CString CLogFactory::DumpConfiguration()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CString text = m_root.GetDescription();
    for (const auto& logger : m_loggers)
        text += logger->GetDescription();
    return text;
}

// Lists the registry as it is now, whereas GetConfigurationText returns the text kept from the
// last load. The root is left out of both the list and the count; DumpConfiguration includes it.
CString CLogFactory::ListConfiguration()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CString text;
    text.Format("Loggers(%u):\r\n-----------\r\n", (unsigned)m_loggers.size());
    for (const auto& logger : m_loggers) {
        text.AppendFormat("Logger: %s, threshold:%s, additivity:%s\r\n", (LPCTSTR)logger->GetName(),
                          logger->GetPriorityText(), logger->GetAdditivity() ? "yes" : "no");
        for (int i = 0; i < logger->GetAppenderCount(); ++i)
            text.AppendFormat("      appender-ref: %s\r\n", logger->GetAppenderName(i));
    }
    text.AppendFormat("Appenders(%u):\r\n-------------\r\n", (unsigned)m_appenders.size());
    for (const CAppenderSkeleton* appender : m_appenders)
        text.AppendFormat("Appender name: %s, class:%s, threshold:%s, layout:%s\r\n", (LPCTSTR)appender->GetName(),
                          appender->GetClassName(), GetPriorityName(appender->GetThreshold()), LayoutName(*appender));
    return text;
}

CString CLogFactory::GetConfigurationText()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_configurationText;
}

CString CLogFactory::GetConfigurationPath()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_configurationPath;
}

CString CLogFactory::GetLastErrorText()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_lastError;
}

// Keeps only the latest message, cut to 4999 characters plus the terminator. CString arguments
// must be cast to LPCTSTR, as the compiler does not convert arguments passed through the ellipsis.
void CLogFactory::ReportError(LPCTSTR format, ...)
{
    TCHAR buffer[5000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_lastError = buffer;
}

// Finds the file text, then leaves the rest to LoadConfigurationXml. A readable explicitPath wins
// outright. Otherwise, and only with search set, candidate places are tried in order. Finding no
// file is not an error: the default text is then applied alone.
BOOL CLogFactory::LoadConfiguration(LPCTSTR programName, LPCTSTR defaultText, CString& errorText, BOOL search,
                                    LPCTSTR explicitPath)
{
    CString text;
    CString foundPath;
    if (explicitPath && *explicitPath && ReadFileToString(explicitPath, text)) {
        foundPath = explicitPath;
    } else if (search) {
        CString programDirectory, programBase;
        GetProgramParts(programDirectory, programBase);
        CString fileName;
        if (explicitPath && *explicitPath) {
            // An explicit path that could not be read still supplies the file name: "D:\x\my.xml"
            // makes the search look for "my.xml" in each candidate place.
            CString drive, directory, baseName, extension;
            CLoggerUtility::SplitPath(explicitPath, drive, directory, baseName, extension);
            fileName = CLoggerUtility::MakePath("", "", baseName, extension);
        } else {
            fileName = programBase + ".qorlog.xml";
        }

        std::vector<CString> candidates;
        const CString configPath = CLoggerUtility::GetEnvironmentText("QORLOG_CONFIG_PATH");
        // Setting this variable also moves the program's directory ahead of the user profile;
        // without it the profile comes first. The program directory brings its own trailing
        // backslash, so none is added to it.
        if (!configPath.IsEmpty()) {
            candidates.push_back(configPath + "\\" + fileName);
            candidates.push_back(programDirectory + fileName);
        }
        // An unset profile would otherwise name a file at the host's root.
        const CString profile = CLoggerUtility::GetEnvironmentText("USERPROFILE");
        if (!profile.IsEmpty())
            candidates.push_back(profile + "\\" + fileName);
        candidates.push_back(programDirectory + fileName);
        const CString registryPath = GetLogConfigPathFromRegistry();
        if (!registryPath.IsEmpty())
            candidates.push_back(registryPath + "\\" + fileName);

        for (const CString& candidate : candidates) {
            // The first file that opens ends the search, even an empty one. An empty file thus
            // hides the later candidates, and the default text applies alone.
            if (ReadFileToString(candidate, text)) {
                foundPath = candidate;
                break;
            }
        }
    }
    // Without any text the path of an earlier load is kept, so GetConfigurationPath names the last
    // file that gave some.
    if (!text.IsEmpty()) {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_configurationPath = foundPath;
    }
    return LoadConfigurationXml(programName, defaultText, errorText, text);
}

// Loads the default text first and the file text over it, then applies the merged records. A
// default that does not load ends the call with nothing applied. Later problems are collected in
// errorText while the work goes on, so FALSE can also mean a configuration applied in part.
BOOL CLogFactory::LoadConfigurationXml(LPCTSTR programName, LPCTSTR defaultText, CString& errorText,
                                       LPCTSTR fileText)
{
    errorText.Empty();
    CLogConfiguration configuration;
    if (!configuration.Load(defaultText ? defaultText : kDefaultLogConfiguration)) {
        errorText.Format("unable to load configuration [XMLStream1] (%s)", (LPCTSTR)configuration.GetErrorText());
        return FALSE;
    }
    if (fileText && *fileText && !configuration.Load(fileText)) {
        CString line;
        line.Format("unable to load configuration [XMLStream2] (%s)", (LPCTSTR)configuration.GetErrorText());
        AppendLine(errorText, line);
    }

    // Held until the end, so no other thread can change the registry through the factory halfway
    // through, or replace m_lastError before AttachAppenders has quoted it.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_configurationText = configuration.Describe();
    DumpConfigurationFile(programName ? programName : "", m_configurationText);
    m_lastError.Empty();

    for (int i = 0; i < configuration.GetLoggerCount(); ++i) {
        const CLoggerConfiguration& record = *configuration.GetLoggerAt(i);
        CString error;
        BOOL attached;
        // The root is not in m_loggers, so its record must be caught here; GetOrCreateLogger would
        // make a second, ordinary logger of that name.
        if (record.m_name.CompareNoCase("Root") == 0) {
            m_root.SetPriority(record.m_priority);
            m_root.SetAdditivity(record.m_additivity);
            attached = AttachAppenders(configuration, m_root, record.m_name, error);
        } else {
            CLogger* logger = GetOrCreateLogger(record.m_name, record.m_priority, record.m_additivity);
            attached = AttachAppenders(configuration, *logger, record.m_name, error);
        }
        if (!attached)
            AppendLine(errorText, error);
    }
    return errorText.IsEmpty();
}

// Attaches to logger the appenders its category refers to, then calls itself for the parent
// category with the same logger. Suppose top-level category "Net" refers to F and "Root" to C: the
// logger gets F, then C, and the walk ends at "Root". With additivity off for "Net" it gets F
// alone.
BOOL CLogFactory::AttachAppenders(const CLogConfiguration& configuration, CLogger& logger, LPCTSTR category,
                                  CString& errorText)
{
    errorText.Empty();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const CLoggerConfiguration* record = configuration.FindLogger(category);
    if (record) {
        for (const CString& reference : record->m_appenderRefs) {
            // An appender that several loggers refer to is built once. Later references attach it
            // as it stands, without applying its parameters or layout again.
            if (CAppenderSkeleton* registered = FindAppenderLocked(reference)) {
                logger.AddAppender(registered);
                continue;
            }
            CString line;
            const CAppenderConfiguration* settings = configuration.FindAppender(reference);
            if (!settings) {
                line.Format("Unable to find '%s' appender configuration", (LPCTSTR)reference);
                AppendLine(errorText, line);
                continue;
            }
            CAppenderSkeleton* appender = CreateAppender(settings->m_class, settings->m_name, settings->m_threshold);
            if (!appender) {
                line.Format("Unable to add appender '%s' in factory (%s).", (LPCTSTR)settings->m_name,
                            (LPCTSTR)m_lastError);
                AppendLine(errorText, line);
                continue;
            }
            for (const CNodeParam& param : settings->m_params) {
                // An unknown parameter is reported but does not keep the appender from being
                // attached; the same goes for layout parameters below.
                if (!appender->SetParam(param.m_name, param.m_value)) {
                    line.Format("Unrecognized param '%s' for appender [class:%s]:%s.", (LPCTSTR)param.m_name,
                                appender->GetClassName(), (LPCTSTR)appender->GetName());
                    AppendLine(errorText, line);
                }
            }
            if (settings->m_layoutClass.IsEmpty()) {
                if (appender->RequiresLayout()) {
                    line.Format("Unable to find a layout for appender '%s'", (LPCTSTR)appender->GetName());
                    AppendLine(errorText, line);
                    continue;
                }
                logger.AddAppender(appender);
                continue;
            }
            CLayoutSkeleton* layout = CreateLayout(settings->m_layoutClass);
            if (!layout) {
                line.Format("Unable to add layout '%s' for appender '%s' in factory (%s).",
                            (LPCTSTR)settings->m_layoutClass, (LPCTSTR)appender->GetName(), (LPCTSTR)m_lastError);
                AppendLine(errorText, line);
                continue;
            }
            for (const CNodeParam& param : settings->m_layoutParams) {
                if (!layout->SetParam(param.m_name, param.m_value)) {
                    line.Format("Unrecognized param '%s' for layout '%s'.", (LPCTSTR)param.m_name,
                                layout->GetClassName());
                    AppendLine(errorText, line);
                }
            }
            // The layout is set up and handed over before the appender joins the logger, so no
            // event reaches it through this logger without one.
            appender->SetLayout(layout);
            logger.AddAppender(appender);
        }
    }

    // A category without a record counts as additive, so a gap in the configured hierarchy does
    // not cut a logger off from the appenders higher up.
    const BOOL additivity = record ? record->m_additivity : TRUE;
    if (CString(category).CompareNoCase("Root") != 0 && additivity) {
        CString parent = GetParentCategory(category);
        if (parent.IsEmpty())
            parent = "Root";
        CString parentError;
        if (!AttachAppenders(configuration, logger, parent, parentError))
            AppendLine(errorText, parentError);
    }
    return errorText.IsEmpty();
}

namespace {

// Security attributes whose DACL lets in the current account alone.
class CPrivateFileSecurity
{
public:
    // FALSE when the account cannot be named: the file is then not written.
    BOOL Build()
    {
        // The steps are chained, since each needs the one before: the account name gives the SID,
        // the SID goes into the access list, and the descriptor points to that list. Any failure
        // returns FALSE with the attributes not set.
        char user[256];
        DWORD userLength = sizeof(user);
        char domain[256];
        DWORD sidLength = sizeof(m_sid), domainLength = sizeof(domain);
        SID_NAME_USE use;
        if (!GetUserName(user, &userLength) ||
            !LookupAccountName(NULL, user, (PSID)m_sid, &sidLength, domain, &domainLength, &use) ||
            !InitializeAcl((PACL)m_acl, sizeof(m_acl), ACL_REVISION) ||
            !AddAccessAllowedAce((PACL)m_acl, ACL_REVISION, GENERIC_ALL, (PSID)m_sid) ||
            !InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&m_descriptor, TRUE, (PACL)m_acl, FALSE))
            return FALSE;
        m_attributes.nLength = sizeof(m_attributes);
        m_attributes.lpSecurityDescriptor = &m_descriptor;
        m_attributes.bInheritHandle = FALSE;
        return TRUE;
    }
    // Valid only after Build returned TRUE. The attributes point to the descriptor and that to the
    // access list, all inside this object, so it must not be copied and must outlive the
    // CreateFile call.
    LPSECURITY_ATTRIBUTES Get() { return &m_attributes; }

private:
    alignas(DWORD) BYTE m_sid[SECURITY_MAX_SID_SIZE];
    // Room for a header and one entry with the longest possible SID. ACCESS_ALLOWED_ACE already
    // counts the first DWORD of the SID, so this is 4 bytes more than needed.
    alignas(DWORD) BYTE m_acl[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
    SECURITY_DESCRIPTOR m_descriptor;
    SECURITY_ATTRIBUTES m_attributes;
};

} // namespace

// Writes the dump only when TEMP is set and QORLOG_DUMP_CONFIG is exactly "1". It reports nothing
// to the caller, so a missing dump does not make loading fail.
void CLogFactory::DumpConfigurationFile(LPCTSTR programName, const CString& description) const
{
    const CString temp = CLoggerUtility::GetEnvironmentText("TEMP");
    if (temp.IsEmpty())
        return;
    TCHAR flag[21] = {};
    const DWORD length = GetEnvironmentVariable("QORLOG_DUMP_CONFIG", flag, sizeof(flag));
    // Zero means unset or empty, and a length that does not fit the buffer means the value was not
    // stored, so both are ruled out before the comparison.
    if (length == 0 || length >= sizeof(flag) || std::strcmp(flag, "1") != 0)
        return;

    // The name stays a file name in the temporary folder.
    CString name(programName);
    // For example, "bin\app:1" becomes "bin_app_1".
    name.Replace('\\', '_');
    name.Replace('/', '_');
    name.Replace(':', '_');
    CString path;
    path.Format("%s\\QorLogConfigDump_%s.log", (LPCTSTR)temp, (LPCTSTR)name);

    // Others can write into the temporary folder: never write through a link
    // or a file they left under that name. Remove it, then create anew and
    // exclusively; when someone slips in between, there is no dump.
    // The dump names every file and host the program logs to: it is the
    // account's own to read.
    CPrivateFileSecurity security;
    if (!security.Build())
        return;
    DeleteFile(path);
    HANDLE file =
        CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, security.Get(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    CString text;
    text.Format("QorLog configuration for '%s'\r\n\r\n", programName);
    text += description;
    DWORD written = 0;
    WriteFile(file, (LPCTSTR)text, (DWORD)text.GetLength(), &written, NULL);
    CloseHandle(file);
}
