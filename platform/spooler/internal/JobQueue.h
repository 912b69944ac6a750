#pragma once
// The jobs of one machine folder's spooler and the port workers that print
// them: each job in its spool files (the data in <id>.SPL, its record in
// <id>.SHD), one worker thread per port that runs the port's jobs in queue
// order through the port's monitor, opening the port once and keeping it
// across jobs, and retrying a job whose StartDocPort failed after the
// printer's transmission retry time. The lock is the engine's: it guards the
// queue together with the handles that name its jobs, and no call into a
// monitor is made with it held.
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/spooler/SpoolerEngine.h"

class QvMonitor;

struct QvJob {
    QvJobState info;
    std::string printer;  // key name
    std::string account;
    std::string outputFile;
    std::vector<BYTE> devMode;  // its printer's default when it started; empty for none
    DWORD session = 0;
    bool spooled = false;
    bool printing = false;
    bool cancel = false;
    bool restart = false;
    bool stopped = false;  // its printing was cut short by the engine's stop
    DWORD spoolError = 0;
    uint64_t bytes = 0;  // spooled so far
    uint64_t retryAt = 0;
    int fd = -1;
};

class QvJobQueue
{
public:
    // What the queue asks of its engine, without the lock held.
    class Host
    {
    public:
        // The printer of that key name as it is now; false when it is gone.
        virtual bool ReadPrinter(const std::string& keyName, QvPrinterState* printer) = 0;
        // The monitor that lists the port now, with the port's exact name.
        virtual std::shared_ptr<QvMonitor> PortMonitor(const std::string& port, std::string* exactName) = 0;
        // The printer's transmission retry time in milliseconds.
        virtual DWORD RetryInterval(const std::string& keyName) = 0;
        // Whether a job of that DEVMODE may print now: a printer that holds
        // mismatched documents asks its driver, which gives the reason when not.
        virtual bool JobPrintable(const std::string& keyName, const std::vector<BYTE>& devMode,
                                  std::string* reason) = 0;

    protected:
        ~Host() = default;
    };

    // workerStarted runs first on each worker's thread.
    QvJobQueue(Host& host, std::mutex& lock, std::string spoolDir, std::function<void()> workerStarted);
    ~QvJobQueue();
    QvJobQueue(const QvJobQueue&) = delete;
    QvJobQueue& operator=(const QvJobQueue&) = delete;

    // Without the lock, before the queue is shared: the jobs that the spool
    // files hold whole; the records of documents never spooled whole go.
    void Reload();
    // Without the lock: ends the workers (each after its current call into the
    // monitor, which sees the job it prints as restarted), closes their ports
    // and the spool files still open.
    void Stop();

    // The rest with the lock held.
    // Each queued job on its port's worker.
    void StartQueued();
    // A new document of the job's printer, spooling from now on; its number
    // in id.
    DWORD Add(QvJob job, DWORD* id);
    QvJob* Find(DWORD id);
    const std::map<DWORD, QvJob>& Jobs() const { return m_jobs; }
    // The document spooled whole: it prints once its port is free.
    DWORD End(DWORD id);
    // A printing job ends at its next write and goes once the monitor's end
    // of the document returns.
    void Cancel(DWORD id);
    void CancelPrinterJobs(const std::string& keyName);
    // The document of a handle ends unfinished.
    void Drop(DWORD id);
    // SetJob's commands, but for the rights. A job held because its driver
    // cannot print it is asked about again once released.
    DWORD Control(DWORD id, DWORD command);
    // Queued jobs follow their printer to its new name.
    void RenamePrinter(const std::string& from, const std::string& to);
    // The printer's status as its queue makes it, and its count of jobs.
    void AddPrinterState(const std::string& keyName, QvPrinterState* printer) const;
    bool UsesMonitor(const std::shared_ptr<QvMonitor>& monitor) const;
    // A worker waiting for a printer or a job looks again.
    void Wake() { m_wake.notify_all(); }

    // Without the lock: the data at the end of the job's spool file, which
    // its worker prints from as they come.
    DWORD Write(DWORD id, const void* data, DWORD size, DWORD* written);

private:
    struct PortWorker {
        ~PortWorker();

        std::string port;
        std::thread thread;
        std::shared_ptr<QvMonitor> monitor;
        HANDLE handle = nullptr;
    };

    std::string SpoolPath(DWORD id, const char* ext) const;
    bool WriteShadow(const QvJob& job) const;
    void StartWorker(const std::string& keyName);
    DWORD NextJob(const std::string& port, uint64_t* wakeAt);
    void RunWorker(PortWorker* worker);
    DWORD PrintJob(PortWorker* worker, DWORD id);
    void Remove(DWORD id);

    Host& m_host;
    std::mutex& m_lock;
    const std::string m_spoolDir;
    const std::function<void()> m_workerStarted;
    std::map<DWORD, QvJob> m_jobs;
    DWORD m_nextJob = 1;
    std::map<std::string, std::unique_ptr<PortWorker>> m_workers;  // by upper-case port name
    bool m_stopping = false;
    std::condition_variable m_wake;
};
