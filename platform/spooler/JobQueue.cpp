// The spooler engine's jobs and port workers (internal/JobQueue.h). Where it
// differs from Windows: a job whose spool file could not be written is ended
// at EndDocPrinter with the write's error; a monitor that throws out of an
// entry point leaves its job queued in error and the port's worker going.
#include "platform/spooler/internal/JobQueue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/spooler/WinSpool.h"
#include "platform/spooler/internal/Monitor.h"
#include "platform/spooler/internal/WideText.h"
#include "platform/win32/File.h"
#include "platform/win32/Time.h"
#include "platform/win32/Token.h"
#include "platform/win32/TokenIdentity.h"

namespace {

// The share of a spool file the worker hands to WritePort at once.
const size_t kChunk = 256 * 1024;
// How long the worker of a job still being spooled waits for a whole chunk
// before it prints what there is: a writer that keeps up fills one sooner,
// and each WritePort has a cost of its own in the monitor.
const auto kGather = std::chrono::milliseconds(20);

uint64_t Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (uint64_t)now.dwHighDateTime << 32 | now.dwLowDateTime;
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[i + 1] == 'n' ? '\n' : text[i + 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool ReadShadow(const std::string& path, QvJob* job)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::map<std::string, std::string> fields;
    for (std::string line; std::getline(file, line);) {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = Unescape(line.substr(eq + 1));
    }
    auto number = [&](const char* name) { return std::strtoull(fields[name].c_str(), nullptr, 10); };
    QvJobState& i = job->info;
    i.jobId = (DWORD)number("JobId");
    job->printer = fields["Printer"];
    job->account = fields["Account"];
    job->session = (DWORD)number("Session");
    i.machineName = fields["Machine"];
    i.document = fields["Document"];
    job->outputFile = fields["OutputFile"];
    i.datatype = fields["Datatype"];
    i.status = (DWORD)number("Status");
    i.priority = (DWORD)number("Priority");
    i.totalPages = (DWORD)number("Pages");
    i.size = (DWORD)number("Size");
    uint64_t submitted = number("Submitted");
    i.submitted.dwLowDateTime = (DWORD)submitted;
    i.submitted.dwHighDateTime = (DWORD)(submitted >> 32);
    job->spooled = number("Spooled") != 0;
    return i.jobId != 0 && !job->printer.empty();
}

DWORD FileError(int error)
{
    switch (error) {
    case ENOSPC: case EDQUOT: case EFBIG: return ERROR_DISK_FULL;
    case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
    default: return ERROR_WRITE_FAULT;
    }
}

} // namespace

QvJobQueue::PortWorker::~PortWorker()
{
    // Only a worker that ends its own engine gets here still running.
    if (thread.joinable())
        thread.detach();
}

QvJobQueue::QvJobQueue(Host& host, std::mutex& lock, std::string spoolDir, std::function<void()> workerStarted)
    : m_host(host), m_lock(lock), m_spoolDir(std::move(spoolDir)), m_workerStarted(std::move(workerStarted))
{
}

QvJobQueue::~QvJobQueue() = default;

std::string QvJobQueue::SpoolPath(DWORD id, const char* ext) const
{
    char name[32];
    std::snprintf(name, sizeof(name), "/%05u.%s", id, ext);
    return m_spoolDir + name;
}

// The job's record: one "name=value" line per field.
bool QvJobQueue::WriteShadow(const QvJob& job) const
{
    std::ostringstream out;
    const QvJobState& i = job.info;
    out << "JobId=" << i.jobId << "\nPrinter=" << Escape(job.printer) << "\nAccount=" << Escape(job.account)
        << "\nSession=" << job.session << "\nMachine=" << Escape(i.machineName) << "\nDocument=" << Escape(i.document)
        << "\nOutputFile=" << Escape(job.outputFile) << "\nDatatype=" << Escape(i.datatype)
        << "\nStatus=" << (i.status & (JOB_STATUS_PAUSED | JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE))
        << "\nPriority=" << i.priority << "\nPages=" << i.totalPages << "\nSize=" << i.size
        << "\nSubmitted=" << ((uint64_t)i.submitted.dwHighDateTime << 32 | i.submitted.dwLowDateTime)
        << "\nSpooled=" << (job.spooled ? 1 : 0) << "\n";
    std::string path = SpoolPath(i.jobId, "SHD");
    std::string temporary = path + ".new";
    // The job's record names its user and document: the spooler's alone.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string text = out.str();
    const bool written = ::write(fd, text.data(), text.size()) == (ssize_t)text.size();
    if (::close(fd) != 0 || !written)
        return false;
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

void QvJobQueue::Reload()
{
    DIR* dir = ::opendir(m_spoolDir.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".SHD") == 0)
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        QvJob job;
        std::string path = m_spoolDir + "/" + name;
        if (!ReadShadow(path, &job) || name != SpoolPath(job.info.jobId, "SHD").substr(m_spoolDir.size() + 1)) {
            continue;
        }
        m_nextJob = std::max(m_nextJob, job.info.jobId + 1);
        // A document that was never spooled whole cannot be printed.
        if (!job.spooled) {
            ::unlink(SpoolPath(job.info.jobId, "SPL").c_str());
            ::unlink(path.c_str());
            continue;
        }
        struct stat data;
        if (::stat(SpoolPath(job.info.jobId, "SPL").c_str(), &data) != 0)
            continue;
        job.bytes = (uint64_t)data.st_size;
        m_jobs.emplace(job.info.jobId, std::move(job));
    }
}

void QvJobQueue::Stop()
{
    std::map<std::string, std::unique_ptr<PortWorker>> workers;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
        // A job being printed starts again from its beginning at the next
        // start: its monitor, which may be waiting for a silent printer,
        // sees it restarted and can give up at once.
        for (auto& [id, job] : m_jobs)
            if (job.printing)
                job.info.status |= JOB_STATUS_RESTART;
        m_wake.notify_all();
        workers = std::move(m_workers);
    }
    for (auto& [name, worker] : workers) {
        if (worker->thread.joinable() && worker->thread.get_id() != std::this_thread::get_id())
            worker->thread.join();
        if (worker->handle)
            worker->monitor->ClosePort(worker->handle);
    }
    for (auto& [id, job] : m_jobs)
        if (job.fd >= 0)
            ::close(job.fd);
}

void QvJobQueue::StartQueued()
{
    for (auto& [id, job] : m_jobs)
        if (job.spooled)
            StartWorker(job.printer);
}

DWORD QvJobQueue::Add(QvJob job, DWORD* id)
{
    job.info.jobId = m_nextJob++;
    // The names come from the job's number alone.
    job.fd = ::open(SpoolPath(job.info.jobId, "SPL").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (job.fd < 0)
        return FileError(errno);
    if (!WriteShadow(job)) {
        ::close(job.fd);
        ::unlink(SpoolPath(job.info.jobId, "SPL").c_str());
        return ERROR_DISK_FULL;
    }
    *id = job.info.jobId;
    const std::string printerKey = job.printer;
    m_jobs.emplace(job.info.jobId, std::move(job));
    StartWorker(printerKey);
    return ERROR_SUCCESS;
}

QvJob* QvJobQueue::Find(DWORD id)
{
    auto it = m_jobs.find(id);
    return it == m_jobs.end() ? nullptr : &it->second;
}

DWORD QvJobQueue::Write(DWORD id, const void* data, DWORD size, DWORD* written)
{
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        QvJob* job = Find(id);
        if (!job || job->cancel)
            return ERROR_PRINT_CANCELLED;
        if (job->spoolError)
            return job->spoolError;
        fd = job->fd;
    }
    // The data go straight to the spool file; only one writer has the handle.
    const BYTE* bytes = static_cast<const BYTE*>(data);
    size_t done = 0;
    int error = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        done += (size_t)n;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    QvJob* job = Find(id);
    if (!job)
        return ERROR_PRINT_CANCELLED;
    const uint64_t before = job->bytes;
    job->bytes += done;
    job->info.size = (DWORD)std::min<uint64_t>(job->bytes, 0xFFFFFFFFu);
    *written = (DWORD)done;
    // A worker looks for a job's first data and then waits for whole chunks.
    if (before == 0 || before / kChunk != job->bytes / kChunk || error)
        m_wake.notify_all();
    if (error) {
        job->spoolError = FileError(error);
        job->info.status |= JOB_STATUS_ERROR;
        return job->spoolError;
    }
    return ERROR_SUCCESS;
}

DWORD QvJobQueue::End(DWORD id)
{
    QvJob& job = m_jobs.at(id);
    int rc = ::close(job.fd);
    job.fd = -1;
    if (rc != 0 && !job.spoolError)
        job.spoolError = FileError(errno);
    if (job.spoolError || job.cancel) {
        // What reached the spool file is not the whole document; a worker
        // printing it ends it and takes it away.
        DWORD result = job.spoolError ? job.spoolError : ERROR_SUCCESS;
        Drop(id);
        return result;
    }
    job.spooled = true;
    job.info.status &= ~JOB_STATUS_SPOOLING;
    m_wake.notify_all();
    if (!WriteShadow(job)) {
        Remove(id);
        return ERROR_DISK_FULL;
    }
    StartWorker(job.printer);
    return ERROR_SUCCESS;
}

void QvJobQueue::Cancel(DWORD id)
{
    QvJob* job = Find(id);
    if (!job)
        return;
    job->cancel = true;
    job->info.status |= JOB_STATUS_DELETING;
    // A document still being spooled goes at its EndDocPrinter.
    if (!job->printing && job->fd < 0)
        Remove(id);
    m_wake.notify_all();
}

void QvJobQueue::CancelPrinterJobs(const std::string& keyName)
{
    std::vector<DWORD> ids;
    for (auto& [id, job] : m_jobs)
        if (QvSameText(job.printer, keyName))
            ids.push_back(id);
    for (DWORD id : ids)
        Cancel(id);
}

void QvJobQueue::Drop(DWORD id)
{
    QvJob* job = Find(id);
    if (!job)
        return;
    if (job->fd >= 0)
        ::close(job->fd);
    job->fd = -1;
    job->cancel = true;
    job->info.status |= JOB_STATUS_DELETING;
    if (!job->printing)
        Remove(id);
    m_wake.notify_all();
}

void QvJobQueue::Remove(DWORD id)
{
    auto it = m_jobs.find(id);
    if (it == m_jobs.end())
        return;
    if (it->second.fd >= 0)
        ::close(it->second.fd);
    ::unlink(SpoolPath(id, "SPL").c_str());
    ::unlink(SpoolPath(id, "SHD").c_str());
    m_jobs.erase(it);
    m_wake.notify_all();
}

DWORD QvJobQueue::Control(DWORD id, DWORD command)
{
    QvJob& job = m_jobs.at(id);
    switch (command) {
    case JOB_CONTROL_PAUSE:
        job.info.status |= JOB_STATUS_PAUSED;
        break;
    case JOB_CONTROL_RESUME:
        job.info.status &= ~JOB_STATUS_PAUSED;
        break;
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_DELETE:
        Cancel(id);
        return ERROR_SUCCESS;
    case JOB_CONTROL_RESTART:
        if (job.printing) {
            job.restart = true;
            job.info.status |= JOB_STATUS_RESTART;
        } else {
            job.info.status &= ~(JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE | JOB_STATUS_ERROR);
            job.retryAt = 0;
        }
        break;
    case JOB_CONTROL_SENT_TO_PRINTER:
        job.info.status |= JOB_STATUS_PRINTED;
        break;
    case JOB_CONTROL_LAST_PAGE_EJECTED:
        job.info.status |= JOB_STATUS_COMPLETE;
        break;
    case JOB_CONTROL_RELEASE:
        job.info.status &= ~JOB_STATUS_BLOCKED_DEVQ;
        job.info.statusText.clear();
        break;
    case JOB_CONTROL_RETAIN:
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    if (job.spooled)
        WriteShadow(job);
    m_wake.notify_all();
    return ERROR_SUCCESS;
}

void QvJobQueue::RenamePrinter(const std::string& from, const std::string& to)
{
    for (auto& [id, job] : m_jobs)
        if (QvSameText(job.printer, from)) {
            job.printer = to;
            if (job.spooled)
                WriteShadow(job);
        }
}

void QvJobQueue::AddPrinterState(const std::string& keyName, QvPrinterState* printer) const
{
    printer->jobs = 0;
    for (const auto& [id, job] : m_jobs) {
        if (!QvSameText(job.printer, keyName))
            continue;
        ++printer->jobs;
        if (job.printing)
            printer->status |= PRINTER_STATUS_PRINTING;
        if (job.info.status & JOB_STATUS_ERROR)
            printer->status |= PRINTER_STATUS_ERROR;
    }
}

bool QvJobQueue::UsesMonitor(const std::shared_ptr<QvMonitor>& monitor) const
{
    for (const auto& [key, worker] : m_workers)
        if (worker->monitor == monitor)
            return true;
    return false;
}

// With the lock held: the worker of the printer's port, started when it has none.
void QvJobQueue::StartWorker(const std::string& keyName)
{
    QvPrinterState printer;
    if (m_stopping || !m_host.ReadPrinter(keyName, &printer))
        return;
    const std::string key = QvUpperText(printer.portName);
    if (m_workers.count(key)) {
        m_wake.notify_all();
        return;
    }
    auto worker = std::make_unique<PortWorker>();
    worker->port = printer.portName;
    PortWorker* raw = worker.get();
    m_workers.emplace(key, std::move(worker));
    raw->thread = std::thread([this, raw] {
        m_workerStarted();
        RunWorker(raw);
    });
}

// The next job for the port, in queue order; 0 when none is ready. Each
// printer is read once, however many of its jobs wait.
DWORD QvJobQueue::NextJob(const std::string& port, uint64_t* wakeAt)
{
    const uint64_t now = Now();
    std::map<std::string, std::optional<QvPrinterState>> printers;  // by upper-case key name
    for (auto& [id, job] : m_jobs) {
        if (job.printing || job.cancel || job.spoolError
            || (job.info.status & (JOB_STATUS_PAUSED | JOB_STATUS_PRINTED | JOB_STATUS_BLOCKED_DEVQ)))
            continue;
        // A job being spooled prints from its first data on, unless the
        // printer waits for whole jobs.
        if (!job.spooled && (job.fd < 0 || job.bytes == 0))
            continue;
        auto [read, added] = printers.try_emplace(QvUpperText(job.printer));
        if (added) {
            QvPrinterState state;
            if (m_host.ReadPrinter(job.printer, &state))
                read->second = std::move(state);
        }
        if (!read->second)
            continue;
        const QvPrinterState& printer = *read->second;
        if (!QvSameText(printer.portName, port) || (printer.status & PRINTER_STATUS_PAUSED)
            || (!job.spooled && (printer.attributes & PRINTER_ATTRIBUTE_QUEUED)))
            continue;
        if (job.retryAt > now) {
            *wakeAt = *wakeAt ? std::min(*wakeAt, job.retryAt) : job.retryAt;
            continue;
        }
        return id;
    }
    return 0;
}

void QvJobQueue::RunWorker(PortWorker* worker)
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stopping) {
        uint64_t wakeAt = 0;
        DWORD id = NextJob(worker->port, &wakeAt);
        if (id == 0) {
            // The retry time is on the system clock, which a test may move,
            // so it is looked at again every little while.
            m_wake.wait_for(lock, std::chrono::milliseconds(wakeAt ? 20 : 200));
            continue;
        }
        QvJob& job = m_jobs.at(id);
        job.printing = true;
        job.info.status = (job.info.status | JOB_STATUS_PRINTING) & ~(JOB_STATUS_ERROR | JOB_STATUS_RESTART);
        const std::string printer = job.printer;
        const std::vector<BYTE> devMode = job.devMode;
        lock.unlock();
        // The driver may call the spooler back: it is asked with no lock held.
        std::string reason;
        const bool printable = m_host.JobPrintable(printer, devMode, &reason);
        DWORD rc = ERROR_SUCCESS;
        if (printable) {
            try {
                rc = PrintJob(worker, id);
            } catch (...) {
                rc = ERROR_GEN_FAILURE;
            }
        }
        lock.lock();
        auto it = m_jobs.find(id);
        if (it == m_jobs.end())
            continue;
        QvJob& done = it->second;
        done.printing = false;
        done.info.status &= ~JOB_STATUS_PRINTING;
        if (!printable && !done.cancel) {
            done.info.status |= JOB_STATUS_BLOCKED_DEVQ;
            done.info.statusText = reason;
        } else if (done.cancel) {
            // A document still open goes when its writer ends it.
            if (done.fd < 0)
                Remove(id);
        } else if (done.stopped) {
            // The engine stopped mid-job: the job stays queued, to print
            // again from its beginning at the next start.
            done.stopped = false;
        } else if (done.restart) {
            done.restart = false;
            done.info.status &= ~(JOB_STATUS_RESTART | JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE);
            done.info.pagesPrinted = 0;
        } else if (rc != ERROR_SUCCESS || !done.spooled) {
            // A job that ended on the port before it was spooled whole
            // starts again from its beginning.
            done.info.status |= JOB_STATUS_ERROR;
            done.retryAt = Now() + (uint64_t)m_host.RetryInterval(done.printer) * 10000;
        } else {
            QvPrinterState printer;
            if (m_host.ReadPrinter(done.printer, &printer) && (printer.attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS)) {
                done.info.status |= JOB_STATUS_PRINTED;
                WriteShadow(done);
            } else {
                Remove(id);
            }
        }
        m_wake.notify_all();
    }
}

// The job through the port's monitor, with no lock held: the monitor may ask
// the engine about the job from inside its entry points.
DWORD QvJobQueue::PrintJob(PortWorker* worker, DWORD id)
{
    QvDocState doc;
    std::string printerName, account;
    DWORD session = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const QvJob& job = m_jobs.at(id);
        doc.document = job.info.document;
        doc.outputFile = job.outputFile;
        doc.datatype = job.info.datatype;
        printerName = job.printer;
        account = job.account;
        session = job.session;
    }
    if (!worker->handle) {
        std::string exact;
        std::shared_ptr<QvMonitor> monitor = m_host.PortMonitor(worker->port, &exact);
        if (!monitor)
            return ERROR_UNKNOWN_PORT;
        HANDLE port = nullptr;
        if (DWORD rc = monitor->OpenPort(exact, &port); rc != ERROR_SUCCESS)
            return rc;
        worker->monitor = monitor;
        worker->handle = port;
    }
    QvMonitor& monitor = *worker->monitor;
    int fd = ::open(SpoolPath(id, "SPL").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ERROR_SPOOL_FILE_NOT_FOUND;
    // The document entry points run as the job's owner in the owner's session.
    HANDLE token = QvCreateToken(account, session);
    ImpersonateLoggedOnUser(token);
    DWORD rc = monitor.StartDocPort(worker->handle, printerName, id, doc);
    if (rc != ERROR_SUCCESS) {
        RevertToSelf();
        CloseHandle(token);
        ::close(fd);
        return rc;
    }
    std::vector<BYTE> buffer(kChunk);
    uint64_t sent = 0;
    bool stop = false;
    while (!stop) {
        size_t want = 0;
        {
            // A job still being spooled is printed as far as it is written,
            // a chunk at a time while its writer keeps up.
            std::unique_lock<std::mutex> lock(m_lock);
            QvJob& job = m_jobs.at(id);
            const auto due = std::chrono::steady_clock::now() + kGather;
            while (!job.spooled && !job.cancel && !job.restart && !m_stopping) {
                const uint64_t ready = job.bytes - sent;
                if (ready >= buffer.size() || (ready > 0 && std::chrono::steady_clock::now() >= due))
                    break;
                if (ready > 0)
                    m_wake.wait_until(lock, due);
                else
                    m_wake.wait_for(lock, std::chrono::milliseconds(50));
            }
            job.stopped = m_stopping && !job.cancel;
            if (job.cancel || job.restart || m_stopping || sent == job.bytes)
                break;
            want = (size_t)std::min<uint64_t>(buffer.size(), job.bytes - sent);
        }
        ssize_t n = ::read(fd, buffer.data(), want);
        if (n <= 0)
            break;
        sent += (uint64_t)n;
        size_t offset = 0;
        while (offset < (size_t)n) {
            {
                std::unique_lock<std::mutex> lock(m_lock);
                QvJob& job = m_jobs.at(id);
                while ((job.info.status & JOB_STATUS_PAUSED) && !job.cancel && !job.restart && !m_stopping)
                    m_wake.wait_for(lock, std::chrono::milliseconds(50));
                if (job.cancel || job.restart || m_stopping) {
                    job.stopped = m_stopping && !job.cancel;
                    stop = true;
                    break;
                }
            }
            DWORD written = 0;
            DWORD writeRc = monitor.WritePort(worker->handle, buffer.data() + offset, (DWORD)(n - offset), &written);
            if (writeRc != ERROR_SUCCESS || written == 0) {
                // The port took nothing: offer the same data again after a
                // short wait that a cancel or a stop cuts short.
                std::unique_lock<std::mutex> lock(m_lock);
                QvJob& job = m_jobs.at(id);
                if (writeRc != ERROR_SUCCESS)
                    job.info.status |= JOB_STATUS_ERROR;
                m_wake.wait_for(lock, std::chrono::milliseconds(writeRc != ERROR_SUCCESS ? 100 : 5));
                continue;
            }
            offset += written;
            std::lock_guard<std::mutex> lock(m_lock);
            m_jobs.at(id).info.status &= ~JOB_STATUS_ERROR;
        }
    }
    ::close(fd);
    rc = monitor.EndDocPort(worker->handle);
    RevertToSelf();
    CloseHandle(token);
    return rc;
}
