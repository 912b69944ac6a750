#pragma once
// The one logging factory of a program: it owns every logger, the appenders it
// created and every layout, finds or derives the logger of a category, and is
// filled from the XML configuration. Lookups, creation and the list walks take
// the factory's lock; log calls never do.
#include <memory>
#include <mutex>
#include <vector>

#include "logging/AppenderSkeleton.h"
#include "logging/LayoutSkeleton.h"
#include "logging/Logger.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CLogConfiguration;

// "0.4 " and the build stamp, such as "0.4 Aug 11 2020-09:05:03".
CString GetLogLibraryVersion();

// Makes a new appender of one class, as a configuration names it.
typedef CAppenderSkeleton* (*AppenderCreator)(LPCTSTR name, int threshold);

template <class T>
CAppenderSkeleton* CreateAppenderOf(LPCTSTR name, int threshold)
{
    return new T(name, threshold);
}

class CLogFactory
{
public:
    CLogFactory();
    // Stops the appenders, destroys the loggers, closes the appenders once
    // more and destroys those it created, destroys the layouts.
    virtual ~CLogFactory();
    CLogFactory(const CLogFactory&) = delete;
    CLogFactory& operator=(const CLogFactory&) = delete;

    // The program's factory, constructed before the program's own code runs.
    static CLogFactory& Get();

    // The logger of the category: found, else derived from its nearest
    // configured ancestor (or the root) as it stands now. Never fails.
    CLogger& GetLogger(LPCTSTR category);
    // Exact name in any letter case; NULL and an error text when absent.
    CLogger* FindLogger(LPCTSTR name);
    // An existing logger stays as it is.
    CLogger* GetOrCreateLogger(LPCTSTR name, int priority, BOOL additivity);
    // The factory owns the logger from then on.
    CLogger* AddLogger(CLogger* logger);
    // Takes the first logger of that name out of the list. It stays valid for
    // those that hold it until the factory goes.
    BOOL RemoveLogger(LPCTSTR name);
    // Every listed logger whose name begins with the prefix (any letter case);
    // the root logger is not touched.
    void SetPriority(LPCTSTR prefix, int priority);
    int GetLoggerCount();
    // The root logger when the index is outside the list.
    CLogger& GetLoggerAt(int index);
    CLogger& GetRootLogger() { return m_root; }

    // The registered appender of that name whatever its class, else a new
    // appender of the class, owned by the factory; NULL for a class that
    // cannot be created by name.
    CAppenderSkeleton* CreateAppender(LPCTSTR className, LPCTSTR name, int threshold);
    // The registered appender of the same name when there is one; otherwise
    // registers this one (its creator keeps it) and starts it when asked.
    CAppenderSkeleton* AddAppender(CAppenderSkeleton* appender, BOOL open);
    // Unregisters without closing or destroying.
    BOOL RemoveAppender(CAppenderSkeleton* appender);
    CAppenderSkeleton* FindAppender(LPCTSTR name);
    // The fallback appender, which nothing writes through, when absent.
    CAppenderSkeleton& GetAppender(LPCTSTR name);
    int GetAppenderCount();
    CAppenderSkeleton& GetAppenderAt(int index);
    // A new layout of the class each time; NULL for an unknown class.
    CLayoutSkeleton* CreateLayout(LPCTSTR className);
    // Adds an appender class that every factory of the program then creates
    // by name: the libraries above this one offer their appenders so, since
    // this library cannot know them. FALSE, with the error in the program's
    // factory, when the name is already known in any letter case; the class
    // known first stays.
    static BOOL RegisterAppenderClass(LPCTSTR className, AppenderCreator create);

    // Opens every auto-start appender, one line per failure in errorText.
    BOOL StartAppenders(CString& errorText);
    // Closes every appender, one line per failure in errorText.
    BOOL StopAppenders(CString& errorText);

    // Finds the configuration file (the explicit path, then, with search, the
    // program's file in QORLOG_CONFIG_PATH, USERPROFILE, the program's folder
    // and the LogConfigPath registry folder) and applies it over the default
    // text (the library's own when NULL).
    BOOL LoadConfiguration(LPCTSTR programName, LPCTSTR defaultText, CString& errorText, BOOL search,
                           LPCTSTR explicitPath = NULL);
    BOOL LoadConfigurationXml(LPCTSTR programName, LPCTSTR defaultText, CString& errorText, LPCTSTR fileText);
    // Gives the logger the appenders of the category's record and, while the
    // records up the way are additive or absent, those of its ancestors.
    BOOL AttachAppenders(const CLogConfiguration& configuration, CLogger& logger, LPCTSTR category,
                         CString& errorText);

    // The live loggers' descriptions, root first.
    CString DumpConfiguration();
    // The live loggers and appenders in list form.
    CString ListConfiguration();
    // The description of the configuration as it was read.
    CString GetConfigurationText();
    CString GetConfigurationPath();
    CString GetLastErrorText();
    // At most 4999 characters.
    void ReportError(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));

    // The teardown's steps.
    void CloseAppenders();
    void DeleteLoggers();
    void DeleteLayouts();

private:
    CLogger* FindLoggerLocked(LPCTSTR name) const;
    CAppenderSkeleton* FindAppenderLocked(LPCTSTR name) const;
    CAppenderSkeleton* NewAppender(LPCTSTR className, LPCTSTR name, int threshold) const;
    CLayoutSkeleton* NewLayout(LPCTSTR className) const;
    void DumpConfigurationFile(LPCTSTR programName, const CString& description) const;

    std::recursive_mutex m_lock;
    CString m_lastError;
    CString m_configurationPath;
    CString m_configurationText;
    CLogger m_root;
    CAppenderSkeleton m_fallbackAppender;
    std::vector<std::unique_ptr<CLogger>> m_loggers;
    // Removed loggers, kept for the threads that still hold them.
    std::vector<std::unique_ptr<CLogger>> m_removedLoggers;
    std::vector<CAppenderSkeleton*> m_appenders;
    std::vector<std::unique_ptr<CLayoutSkeleton>> m_layouts;
};
