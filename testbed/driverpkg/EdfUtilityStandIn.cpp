// Stands in for the driver package's EDF utility "KQDRVED.DLL", which
// post-processes a finished PostScript job and writes it to the printer
// through the driver's callbacks. What it does with a job comes from
// kqdrved-script.txt in the machine folder, one item a line:
//   take            the job is taken: its file is written through callback 3
//                   with its DSC pages reversed (the prolog up to the first
//                   "%%Page:", the pages last first, then the trailer from
//                   "%%Trailer"; the comments of the documents it embeds
//                   are theirs), and "edf_add_document_file_w" answers 0
//                   (the mode without a script)
//   start           "edf_add_document_file_w" answers 0x20000000 and the job
//                   is taken when "edf_start_printing" comes, once; a second
//                   start fails (3)
//   reject [code]   the job is refused with the code (default 1): nothing
//                   is written through callback 3
//   no-callbacks    callbacks 2, 4 and 18 are not called
// The last mode named holds. In every mode that gets that far, callback 18
// is asked queries 0 to 3, then callback 4 is called, the job is written
// when taken, and callback 2 is called last.
// The callback table must be the driver's chain, ids 3, 2, 4 and 18 in
// that order, each with a function, the last without a next: anything else
// is a broken chain and the job is refused (2) before any callback. Only
// that chain is read, and only while it is checked; the functions are kept
// from it for the start. A job file that cannot be read is refused (4), a
// write that fails ends the job refused (5), and a call without a context
// or a file name is refused (6).
//
// Each call and each callback result appends one line to
// kqdrved-journal.txt in the machine folder, fields separated by tabs:
//   edf_add_document_file_w <one> <file name, "(null)" without one>
//   edf_start_printing <one>
//   broken chain <what is wrong>
//   unreadable <file name>
//   callback 18 <query> <result> <answer, 4294967295 when not set>
//   callback 4 <result>
//   callback 3 <bytes> <result>     one for each part written
//   callback 2 <result>
//   return <the call's answer as 0x and 8 upper-case hex digits>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "StandInJournal.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "ui/EdfRun.h"

namespace {

enum : DWORD {
    EDF_TAKEN = 0,
    EDF_REJECTED = 1,
    EDF_BROKEN_CHAIN = 2,
    EDF_NOT_STARTABLE = 3,
    EDF_UNREADABLE = 4,
    EDF_WRITE_FAILED = 5,
    EDF_BAD_ARGUMENTS = 6,
};
const DWORD kAnswerNotSet = 0xFFFFFFFF;

enum class TMode { Take, Start, Reject };

struct TScript {
    TMode mode = TMode::Take;
    DWORD rejectCode = EDF_REJECTED;
    bool callbacks = true;
};

// The functions of a checked chain.
struct TCallbacks {
    PFN_SpoolRawData spool = nullptr;
    PFN_EdfNotice notice = nullptr;
    PFN_EdfNotice clearTray = nullptr;
    PFN_DuplexMonitor monitor = nullptr;
};

// A job that waits for its start.
struct TPendingJob {
    TEdfContext* context = nullptr;
    std::u16string fileName;
    TCallbacks callbacks;
    bool callbacksWanted = true;
};

std::mutex g_lock;
std::vector<TPendingJob> g_pending;

void Journal(const std::string& line)
{
    qvjournal::AppendLine("kqdrved-journal.txt", line);
}

DWORD Return(DWORD result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", result);
    Journal(std::string("return\t") + text);
    return result;
}

TScript ReadScript()
{
    TScript script;
    std::ifstream file(QvMachineDir() + "/kqdrved-script.txt");
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind))
            continue;
        if (kind == "take") {
            script.mode = TMode::Take;
        } else if (kind == "start") {
            script.mode = TMode::Start;
        } else if (kind == "reject") {
            script.mode = TMode::Reject;
            unsigned long code = EDF_REJECTED;
            if (words >> code && code != 0)
                script.rejectCode = DWORD(code);
        } else if (kind == "no-callbacks") {
            script.callbacks = false;
        }
    }
    return script;
}

// The driver's chain, its functions taken out; false with what is wrong.
bool CheckChain(const TEdfCallback* table, TCallbacks* callbacks, std::string* wrong)
{
    const DWORD order[] = {EDF_CALLBACK_SPOOL_RAW_DATA, EDF_CALLBACK_MANUAL_DUPLEX_NOTICE,
                           EDF_CALLBACK_CLEAR_OUTPUT_TRAY, EDF_CALLBACK_DUPLEX_MONITOR};
    FARPROC functions[4] = {};
    const TEdfCallback* entry = table;
    for (size_t i = 0; i < 4; ++i) {
        if (!entry) {
            *wrong = "entry " + std::to_string(i) + " missing";
            return false;
        }
        if (entry->id != order[i]) {
            *wrong = "entry " + std::to_string(i) + " has id " + std::to_string(entry->id);
            return false;
        }
        if (!entry->function) {
            *wrong = "entry " + std::to_string(i) + " has no function";
            return false;
        }
        functions[i] = entry->function;
        if (i == 3 && entry->next) {
            *wrong = "the last entry has a next";
            return false;
        }
        entry = entry->next;
    }
    callbacks->spool = reinterpret_cast<PFN_SpoolRawData>(reinterpret_cast<void*>(functions[0]));
    callbacks->notice = reinterpret_cast<PFN_EdfNotice>(reinterpret_cast<void*>(functions[1]));
    callbacks->clearTray = reinterpret_cast<PFN_EdfNotice>(reinterpret_cast<void*>(functions[2]));
    callbacks->monitor = reinterpret_cast<PFN_DuplexMonitor>(reinterpret_cast<void*>(functions[3]));
    return true;
}

bool ReadJob(const std::u16string& fileName, std::string* bytes)
{
    HANDLE file = CreateFileA(QvUtf8(fileName.c_str()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool complete = true;
    char block[65536];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, block, sizeof block, &read, nullptr)) {
            complete = false;
            break;
        }
        if (read == 0)
            break;
        bytes->append(block, read);
    }
    CloseHandle(file);
    return complete;
}

// Where the job's own DSC comments start their lines: the documents it
// embeds (pages a program drew as PostScript of their own) have their own
// pages and trailer, which are no parts of the job.
struct TJobComments {
    std::vector<size_t> pages;
    size_t trailer = std::string::npos;
};

TJobComments FindComments(const std::string& job)
{
    TJobComments found;
    int embedded = 0;
    for (size_t line = 0; line < job.size();) {
        size_t end = job.find_first_of("\r\n", line);
        end = end == std::string::npos ? job.size() : end;
        const std::string text = job.substr(line, end - line);
        if (text.rfind("%%BeginDocument", 0) == 0)
            ++embedded;
        else if (text.rfind("%%EndDocument", 0) == 0 && embedded > 0)
            --embedded;
        else if (embedded == 0 && text.rfind("%%Page:", 0) == 0 && found.trailer == std::string::npos)
            found.pages.push_back(line);
        else if (embedded == 0 && text.rfind("%%Trailer", 0) == 0 && found.trailer == std::string::npos)
            found.trailer = line;
        line = end + 1;
    }
    return found;
}

// The job's parts in the order they are written: the prolog, the pages last
// first, the trailer; empty parts left out.
std::vector<std::string> ReversedPages(const std::string& job)
{
    const TJobComments comments = FindComments(job);
    const size_t trailer = comments.trailer == std::string::npos ? job.size() : comments.trailer;
    const size_t prologEnd = comments.pages.empty() ? trailer : comments.pages.front();
    std::vector<std::string> pages;
    for (size_t i = 0; i < comments.pages.size(); ++i) {
        const size_t next = i + 1 < comments.pages.size() ? comments.pages[i + 1] : trailer;
        pages.push_back(job.substr(comments.pages[i], next - comments.pages[i]));
    }
    std::vector<std::string> parts;
    parts.push_back(job.substr(0, prologEnd));
    parts.insert(parts.end(), pages.rbegin(), pages.rend());
    parts.push_back(job.substr(trailer));
    std::vector<std::string> written;
    for (std::string& part : parts) {
        if (!part.empty())
            written.push_back(std::move(part));
    }
    return written;
}

void AskDuplexMonitor(TEdfContext* context, const TCallbacks& callbacks)
{
    for (DWORD query = 0; query < 4; ++query) {
        DWORD answer = kAnswerNotSet;
        const DWORD result = callbacks.monitor(context, query, &answer);
        Journal("callback\t18\t" + std::to_string(query) + "\t" + std::to_string(result) + "\t"
                + std::to_string(answer));
    }
}

// What a job run does once it is to be done: the callbacks around the job's
// parts, or the parts alone.
DWORD RunJob(const TPendingJob& job, bool take)
{
    const TCallbacks& callbacks = job.callbacks;
    if (job.callbacksWanted) {
        AskDuplexMonitor(job.context, callbacks);
        Journal("callback\t4\t" + std::to_string(callbacks.clearTray(job.context)));
    }
    DWORD result = EDF_TAKEN;
    if (take) {
        std::string bytes;
        if (!ReadJob(job.fileName, &bytes)) {
            Journal("unreadable\t" + QvUtf8(job.fileName.c_str()));
            result = EDF_UNREADABLE;
        } else {
            for (const std::string& part : ReversedPages(bytes)) {
                const DWORD written = callbacks.spool(job.context, part.data(), DWORD(part.size()));
                Journal("callback\t3\t" + std::to_string(part.size()) + "\t" + std::to_string(written));
                if (written != 0) {
                    result = EDF_WRITE_FAILED;
                    break;
                }
            }
        }
    }
    if (job.callbacksWanted)
        Journal("callback\t2\t" + std::to_string(callbacks.notice(job.context)));
    return result;
}

} // namespace

extern "C" QVAPI DWORD edf_add_document_file_w(DWORD one, TEdfContext* context, const TEdfCallback* callbacks,
                                               LPCWSTR fileName)
{
    Journal("edf_add_document_file_w\t" + std::to_string(one) + "\t"
            + (fileName ? QvUtf8(fileName) : std::string("(null)")));
    if (!context || !fileName)
        return Return(EDF_BAD_ARGUMENTS);
    TPendingJob job;
    std::string wrong;
    if (!CheckChain(callbacks, &job.callbacks, &wrong)) {
        Journal("broken chain\t" + wrong);
        return Return(EDF_BROKEN_CHAIN);
    }
    job.context = context;
    job.fileName = fileName;
    const TScript script = ReadScript();
    job.callbacksWanted = script.callbacks;
    switch (script.mode) {
    case TMode::Take:
        return Return(RunJob(job, true));
    case TMode::Reject:
        RunJob(job, false);
        return Return(script.rejectCode);
    case TMode::Start:
        break;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_pending.push_back(job);
    return Return(EDF_START_EXPLICITLY);
}

extern "C" QVAPI DWORD edf_start_printing(TEdfContext* context, DWORD one)
{
    Journal("edf_start_printing\t" + std::to_string(one));
    TPendingJob job;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto found = g_pending.begin();
        while (found != g_pending.end() && found->context != context)
            ++found;
        if (!context || found == g_pending.end())
            return Return(EDF_NOT_STARTABLE);
        job = *found;
        g_pending.erase(found);
    }
    return Return(RunJob(job, true));
}
