/*
 * Follows a print document through the events of its device context, and adds what the rendering
 * module does not do itself: questions to the user, print to file, a second job made from a job
 * file, a fax cover page. PsDocumentEvent hands each event to one handler. What must last between
 * events sits in a TDocumentState per DC, behind g_lock. The module's own data is read through
 * escapes as a copy, so a change counts only once an escape has sent it back. StartDocPre swaps
 * the output name, StartDocPost restores it and stores the job id, and EndDocPost needs both the
 * job file and that id.
 */
#include "DocumentEvents.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "AccountTracking.h"
#include "CompanionFiles.h"
#include "ConfigSummary.h"
#include "DevModeServices.h"
#include "EdfRun.h"
#include "FaxCoverPage.h"
#include "FaxDialog.h"
#include "FileDialog.h"
#include "InteractiveProcess.h"
#include "ManualDuplex.h"
#include "ModuleInit.h"
#include "Overlays.h"
#include "PrinterBitmap.h"
#include "PpdCache.h"
#include "PrinterEvents.h"
#include "PrinterRecords.h"
#include "PrinterUserKey.h"
#include "SimpleTextStamp.h"
#include "ToolKit.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/File.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Time.h"
#include "platform/win32/Utf16.h"

namespace {

// Strings and dialogs of the language resource module.
enum : UINT { IDS_NO_OVERLAY = 193, IDS_CAPTION = 500, IDS_RENDER_MISMATCH = 1590 };
// The _CANCELLED values are dialog results, compared with what DialogBoxParamW returns; the DLG_
// values are template ids.
enum : int {
    DLG_OUTPUT_FILE = 2900,
    DLG_ACCOUNT_TRACKING = 3095,
    ACCOUNT_TRACKING_CANCELLED = 3092,
    DLG_SUMMARY = 3046,
    SUMMARY_CANCELLED = 3044,
    DLG_FAX = 3066,
    FAX_CANCELLED = 3064,
};

// What the option flags' output destination code tells the events: codes
// with either low bit take no account tracking and no simple texts, those
// with bit 2 go to a file, with bit 3 download the overlay at the end.
enum : DWORD {
    OUTPUT_NO_ACCOUNTING = 0x3,
    OUTPUT_TO_FILE = 0x4,
    OUTPUT_OVERLAY_AT_END = 0x8,
    OUTPUT_FAX = 16,
    // The low ten bits, of which the hold bits are bits 5 to 9. AskJobQuestions offers the summary
    // when all ten are 0 or a hold bit is set: 0x000 and 0x020 qualify, 0x010 (fax alone) does
    // not.
    OPTION_LOW_BITS = 0x3FF,
    OPTION_HOLD_BITS = 0x3E0,
};

const WCHAR kNoSimpleText[] = u"(None)";
const WCHAR kJobFilePrefix[] = u"EDF";
const WCHAR kSummarySwitch[] = u"EnableSummary";
const DWORD kCurrentDirectoryChars = 256;
const DWORD kSenderChars = 40;
const DWORD kMessageChars = 512;
// The fax settings the cover page's DEVMODE takes from the document's.
const size_t kFaxFirst = offsetof(PSDEVMODE, faxRecipient);
// The copy takes everything from faxRecipient up to, but not including, holdUserName. A field put
// between the two in PSDEVMODE is therefore copied to the cover page as well.
const size_t kFaxEnd = offsetof(PSDEVMODE, holdUserName);
// An output name shorter than this is no file the second job can name.
const size_t kMinOutputChars = 5;

// For blocks of the process heap only, which is where ReadBlock, ReadJob and CreateDcPre allocate
// theirs.
struct THeapFree {
    void operator()(void* block) const
    {
        if (block)
            HeapFree(GetProcessHeap(), 0, block);
    }
};
template <class T> using THeapBlock = std::unique_ptr<T, THeapFree>;

// Printer and driver records are given back through FreeRecord, so they must not be held in a
// THeapBlock.
struct TRecordFree {
    void operator()(void* record) const { FreeRecord(record); }
};

struct TUiDataFree {
    void operator()(UiData* uiData) const { FreeUiData(uiData); }
};
using TUiData = std::unique_ptr<UiData, TUiDataFree>;

struct TPpdUnload {
    void operator()(PPDOBJ* ppd) const { UnloadPpdFile(ppd); }
};
using TPpd = std::unique_ptr<PPDOBJ, TPpdUnload>;

// What one document on one DC keeps between its events.
struct TDocumentState {
    // PageStarting adds one at every page and sets the count back to 1 on the first, so three
    // pages count 1, 2, 3. The fax cover page is given this number.
    DWORD pages = 1;
    // The application's record and its own output name, which the driver's
    // name replaced from the document's start until the job exists.
    DOCINFOW* docInfo = nullptr;
    LPCWSTR applicationOutput = nullptr;
    // The output name the driver gave the document, and its job file.
    std::unique_ptr<char16_t[]> outputName;
    // Empty means that there is no job file to delete or to spool.
    std::u16string jobFile;
};

// Guards the two containers below, not the fields of a TDocumentState that StateOf has handed out.
std::mutex g_lock;
// A std::map leaves its elements in place when others are added or erased. StateOf depends on
// this: its reference outlives the lock, which it could not in a container that moves its
// elements.
std::map<HDC, TDocumentState> g_documents;
// The DEVMODEs made at the DCs' creation, until GDI hands each back.
std::set<const void*> g_devModes;

// The DC's state, made at its first use; the reference holds until the DC
// is deleted, which only its own thread does.
TDocumentState& StateOf(HDC dc)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_documents[dc];
}

// The job file of a document that did not reach its end goes with it.
void DropJobFile(TDocumentState& state)
{
    // The name is cleared after the deletion, so a second call does nothing.
    if (!state.jobFile.empty())
        DeleteFileA(QvUtf8(state.jobFile.c_str()).c_str());
    state.jobFile.clear();
}

// The end of a DC's state. EndDocPost takes the job file's name out of the state, so a file is
// still named here only when the document never got that far.
void DropState(HDC dc)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const auto found = g_documents.find(dc);
    // A DC that never started a document or a page has no state, which is no error.
    if (found == g_documents.end())
        return;
    DropJobFile(found->second);
    g_documents.erase(found);
}

void KeepDevMode(const void* devMode)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_devModes.insert(devMode);
}

// Tells whether the pointer was still registered and removes it in the same locked step. A second
// call with the same pointer gives false, which keeps CreateDcPost from freeing a block twice.
bool TakeDevMode(const void* devMode)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_devModes.erase(devMode) != 0;
}

void Trace(const std::string& line)
{
    OutputDebugStringA(("HallvikDLL--" + line + "\n").c_str());
}

// A DEVMODE text field up to its terminator or its end.
std::u16string FieldText(const WCHAR* field, size_t chars)
{
    // A field filled to its last character has no terminator, so the count stops at chars: four
    // characters in a field of four give all four.
    size_t length = 0;
    while (length < chars && field[length])
        ++length;
    return std::u16string(field, length);
}

std::u16string LangResString(UINT id)
{
    // Gives an empty string when the text cannot be loaded. A text longer than 511 characters is
    // cut to fit the buffer with its terminator.
    WCHAR text[kMessageChars] = {};
    if (LoadStringW(GetLangResModule(), id, text, int(kMessageChars)) <= 0)
        return std::u16string();
    return text;
}

// A block the module reports, read into a zeroed block of its size.
LPBYTE ReadBlock(HDC dc, int escape, size_t fixedPart, DWORD* size)
{
    // Asks twice: without a buffer the escape returns the size it needs, with one it fills it. The
    // caller owns the block and frees it from the process heap; size is set only on success.
    const int reported = ExtEscape(dc, escape, 0, nullptr, 0, nullptr);
    // The sign is tested before the casts, as a negative result would turn into a huge size. A
    // block smaller than fixedPart is refused because the callers read it as a structure of that
    // size.
    if (reported <= 0 || size_t(reported) < fixedPart || DWORD(reported) > RENDER_BLOCK_MAX_BYTES)
        return nullptr;
    LPBYTE block = static_cast<LPBYTE>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, SIZE_T(reported)));
    if (!block)
        return nullptr;
    if (ExtEscape(dc, escape, 0, nullptr, reported, reinterpret_cast<LPSTR>(block)) <= 0) {
        HeapFree(GetProcessHeap(), 0, block);
        return nullptr;
    }
    *size = DWORD(reported);
    return block;
}

// Whether the offset is 0 or names a string that ends within the block.
bool StringWithin(const BYTE* block, DWORD size, DWORD offset)
{
    if (!offset)
        return true;
    // Below 40 the offset would point into the header itself, and an odd one cannot be the start
    // of a wide string.
    if (offset < sizeof(JOBINFO) || offset >= size || offset % sizeof(WCHAR))
        return false;
    // Only whole characters inside the block are looked at. With a size of 48 and an offset of 44,
    // the characters at 44 and 46 are tested; if neither is null, the string is refused.
    for (DWORD at = offset; at + sizeof(WCHAR) <= size; at += sizeof(WCHAR)) {
        WCHAR unit;
        std::memcpy(&unit, block + at, sizeof unit);
        if (!unit)
            return true;
    }
    return false;
}

// The result points into the block and lives no longer than it. The offset must have passed
// IsJobInfoWhole; 0 gives null, for an absent string.
LPCWSTR JobString(const JOBINFO* jobInfo, DWORD offset)
{
    return offset ? reinterpret_cast<LPCWSTR>(reinterpret_cast<const BYTE*>(jobInfo) + offset) : nullptr;
}

bool StoreJobInfo(HDC dc, const JOBINFO* jobInfo)
{
    // The block's own size field is the length sent, so it must be right before this call.
    return ExtEscape(dc, ESC_SET_JOB_INFO, int(jobInfo->size), reinterpret_cast<LPCSTR>(jobInfo), 0, nullptr) > 0;
}

std::u16string Upper(std::u16string text)
{
    // Only the letters a to z change. Names that differ in the case of other letters do not
    // compare equal.
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return text;
}

std::u16string WithoutLeadingBackslashes(LPCWSTR text)
{
    std::u16string name = text ? text : u"";
    // With nothing but backslashes the search finds no position, and the minimum turns that into
    // the string's length. The result is then empty, where substr would otherwise throw.
    return name.substr(std::min(name.find_first_not_of(u'\\'), name.size()));
}

std::u16string ComputerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof(name);
    // An empty name means that the call failed; ForThisComputer must not take it for a match.
    return GetComputerNameA(name, &size) ? QvUtf16(name) : std::u16string();
}

// A job sent from this computer, or printed through another server, has its
// user at this screen; a job a remote client sent to this server has not.
bool ForThisComputer(LPCWSTR jobMachine, LPCWSTR printerServer)
{
    const std::u16string computer = Upper(ComputerName());
    std::u16string machine = WithoutLeadingBackslashes(jobMachine);
    // When the name is all spaces the search gives npos, and adding 1 makes it 0, so the whole
    // name is erased.
    machine.erase(machine.find_last_not_of(u' ') + 1);
    // On a computer called PC7 a job from \\pc7 matches, as leading backslashes and case are
    // dropped. The test for an empty name keeps a failed lookup from matching a job without a
    // machine name.
    if (!computer.empty() && Upper(machine) == computer)
        return true;
    const std::u16string server = WithoutLeadingBackslashes(printerServer);
    // A printer without a server name is a local one. A job from another machine on it gives
    // false, so no program opens on this screen.
    return !server.empty() && Upper(server) != computer;
}

// Reads the job at level 1: the first call only asks for the size. The record's strings lie in the
// same block, so it must be kept while they are used. JobFileWritten reads the last error after a
// null result, so a call added on a failing way out could change its answer.
THeapBlock<BYTE> ReadJob(HANDLE printer, DWORD jobId)
{
    DWORD needed = 0;
    GetJobW(printer, jobId, 1, nullptr, 0, &needed);
    if (!needed)
        return nullptr;
    THeapBlock<BYTE> job(static_cast<LPBYTE>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, needed)));
    if (!job || !GetJobW(printer, jobId, 1, job.get(), needed, &needed))
        return nullptr;
    return job;
}

// The spooler writes a document's job into its job file only once the
// document has ended, on its own time: the file is complete when the job has
// left the queue or is kept as printed. FALSE when the job failed, was
// deleted, or is not written within the bound (a paused printer).
const DWORD kJobFileWaitMs = 30000;
// The bound allows 3000 polls (30000 / 10). Only the sleeps are counted, so the time the spooler
// calls take comes on top.
const DWORD kJobFilePollMs = 10;

BOOL JobFileWritten(HANDLE printer, DWORD jobId)
{
    for (DWORD waited = 0; waited < kJobFileWaitMs; waited += kJobFilePollMs) {
        const THeapBlock<BYTE> job = ReadJob(printer, jobId);
        // The spooler reports an unknown job id as an invalid parameter. Here that means the job
        // has left the queue and its file is complete; any other error counts as a failure.
        if (!job)
            return GetLastError() == ERROR_INVALID_PARAMETER;
        const DWORD status = reinterpret_cast<const JOB_INFO_1W*>(job.get())->Status;
        // Tested before the deletion bits: a job that is printed and already being removed has
        // been written in full.
        if (status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE))
            return TRUE;
        if (status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED | JOB_STATUS_BLOCKED_DEVQ))
            return FALSE;
        Sleep(kJobFilePollMs);
    }
    return FALSE;
}

// The status window and the toner monitor share all but their last fields.
enum class TProgram { StatusWindow, TonerMonitor };

// Starts one of the two programs for the job's user. It reports nothing back: a missing record, an
// unfit name or another computer's job just means that no program starts, and the document goes
// on.
void LaunchPrinterProgram(HANDLE printer, DWORD jobId, TProgram program)
{
    std::unique_ptr<void, TRecordFree> printerRecord(MyGetPrinter(printer, 2));
    const THeapBlock<BYTE> jobRecord = ReadJob(printer, jobId);
    std::unique_ptr<void, TRecordFree> driverRecord(MyGetPrinterDriver(printer, 2));
    if (!printerRecord || !jobRecord || !driverRecord)
        return;
    // The three pointers lead into the records above, which must stay alive until the command line
    // is built.
    const auto* info = static_cast<const PRINTER_INFO_2W*>(printerRecord.get());
    const auto* job = reinterpret_cast<const JOB_INFO_1W*>(jobRecord.get());
    const auto* driver = static_cast<const DRIVER_INFO_2W*>(driverRecord.get());
    if (!ForThisComputer(job->pMachineName, info->pServerName))
        return;
    // Only the driver's own folder: a program found anywhere else is not the package's.
    const std::u16string driverPath = driver->pDriverPath ? driver->pDriverPath : u"";
    const size_t slash = driverPath.find_last_of(u'\\');
    // A colon at index 1 asks for a path with a drive letter, such as C:\folder\file. A network
    // path, or one without a folder, starts nothing.
    if (slash == std::u16string::npos || driverPath.find(u':') != 1)
        return;
    std::u16string port = info->pPortName ? info->pPortName : u"";
    // A printer may have several ports, separated by commas; only the first is passed, so
    // "LPT1:,LPT2:" gives "LPT1:". Without a comma the whole text stays.
    port = port.substr(0, port.find(u','));
    const std::u16string printerName = info->pPrinterName ? info->pPrinterName : u"";
    const std::u16string document = job->pDocument ? job->pDocument : u"";
    const std::u16string driverName = info->pDriverName ? info->pDriverName : u"";
    // These names end up on a command line. One that UnsafeArgument objects to stops the launch;
    // it is not altered to fit.
    if (port.empty() || printerName.empty() || UnsafeArgument(port.c_str()) || UnsafeArgument(printerName.c_str())
        || UnsafeArgument(document.c_str()) || UnsafeArgument(driverName.c_str()))
        return;
    // For printer P, document D, driver V and port LPT1: the status window gets "P;LPT1:;PP;" and
    // the toner monitor "P;D;V;LPT1:;PP;". Without a document name the latter becomes "P
    // ;V;LPT1:;PP;", with a space in the empty place.
    std::u16string argument = printerName;
    LPCWSTR file = GetFileName_StatusWindowEXE();
    if (program == TProgram::TonerMonitor) {
        file = GetFileName_TonerLvlMonitor();
        argument += (document.empty() ? u" ;" : u";" + document + u";") + driverName;
    }
    argument += u";" + port + u";PP;";
    const std::u16string path = driverPath.substr(0, slash + 1) + file;
    const std::u16string line = PathArgument(path) + u" " + Quoted(argument.c_str());
    LaunchProgram(path.c_str(), line.c_str(), SW_SHOWNORMAL, NORMAL_PRIORITY_CLASS, FALSE);
}

// The print-to-file output, made now so that a name it cannot have fails
// the document at once; only a regular file of the user's is taken.
bool CreateOutputFile(const std::u16string& name)
{
    // CREATE_ALWAYS empties a file that is already there. The reparse flag opens a link itself and
    // not its target, so that the attributes read below show that it is a link.
    HANDLE file = CreateFileA(QvUtf8(name.c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION attributes = {};
    // The file type rules out names that open a device or a pipe, the attributes rule out folders
    // and links.
    const bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &attributes)
                         && !(attributes.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    // The handle is closed at once. Only the empty file stays, for the job to write by name.
    CloseHandle(file);
    return regular;
}

// A name without a drive or a folder is one of the program's current folder.
std::u16string AbsoluteOutputName(const std::u16string& name)
{
    // A name with a colon or a backslash is left as it is. "a.prn" in C:\work becomes
    // C:\work\a.prn.
    if (name.find_first_of(u":\\") != std::u16string::npos)
        return name;
    char folder[kCurrentDirectoryChars + 1] = {};
    const DWORD length = GetCurrentDirectoryA(sizeof(folder), folder);
    // On success the length leaves out the terminator; for a longer folder the call returns the
    // size it would need. Both 0 and a too large value give an empty name, which StartDocPre
    // treats as a failure.
    if (!length || length > kCurrentDirectoryChars)
        return std::u16string();
    return QvUtf16(folder) + u"\\" + name;
}

// Gives the name an address of its own that the application's record can point to between two
// events. Null when memory is short.
std::unique_ptr<char16_t[]> CopyName(const std::u16string& name)
{
    std::unique_ptr<char16_t[]> copy(new (std::nothrow) char16_t[name.size() + 1]);
    if (copy)
        std::memcpy(copy.get(), name.c_str(), (name.size() + 1) * sizeof(char16_t));
    return copy;
}

// Decides where GDI is to send the document: to the job file when it needs a second pass, to the
// user's file when printing to one, else wherever the application said. In the first two cases
// lpszOutput is replaced until StartDocPost.
int StartDocPre(HANDLE printer, HDC dc, ULONG inputSize, PVOID input)
{
    // The input is a pointer to the DOCINFOW pointer, hence the second dereference.
    DOCINFOW* docInfo = inputSize >= sizeof(DOCINFOW*) && input ? *static_cast<DOCINFOW**>(input) : nullptr;
    if (!docInfo)
        return DOCUMENTEVENT_FAILURE;
    TDocumentState& state = StateOf(dc);
    state.outputName.reset();
    // A DC can print several documents in turn. What an earlier one left behind must go before
    // this one fills the same state.
    DropJobFile(state);
    state.docInfo = docInfo;
    state.applicationOutput = docInfo->lpszOutput;
    const THeapBlock<DOCUMENTDATA> documentData(GetDEVDATA(dc));
    // Without the module's data there is nothing to decide by, so the document starts unchanged.
    if (!documentData)
        return DOCUMENTEVENT_SUCCESS;
    const TPpd ppd(LoadPpdFile(printer, TRUE));
    if (!ppd)
        return DOCUMENTEVENT_FAILURE;
    PSDEVMODE& devMode = documentData->devMode;
    const bool toFile = (devMode.optionFlags & OUTPUT_TO_FILE) != 0;
    std::u16string printFile;
    if (toFile) {
        // A name already in the DEVMODE is used without asking. The dialog is given the DEVMODE of
        // this copy, so the name is read from the copy afterwards; a cancel fails the document.
        if (!devMode.outputTo[0] && !PsPromptOutputFileName(documentData.get()))
            return DOCUMENTEVENT_FAILURE;
        printFile = FieldText(devMode.outputTo, std::size(devMode.outputTo));
        // Nowhere to print is no document.
        if (printFile.empty() || !CreateOutputFile(printFile))
            return DOCUMENTEVENT_FAILURE;
    }
    const bool postProcessed = IsEDFNeeded(documentData.get(), ppd.get());
    if (postProcessed) {
        WCHAR jobFile[MAX_PATH] = {};
        if (!CreateUniqueFileName(kJobFilePrefix, jobFile, MAX_PATH))
            return DOCUMENTEVENT_FAILURE;
        state.jobFile = jobFile;
    }
    if (!toFile && !postProcessed)
        return DOCUMENTEVENT_SUCCESS;
    // This must come before lpszOutput is replaced below, since SetJobInfo records the name found
    // there as the application's.
    SetJobInfo(documentData.get(), dc, docInfo, postProcessed ? state.jobFile.c_str() : nullptr);
    // The job file comes first even when printing to a file: the user's file name then travels in
    // the job information, and EndDocPost gives it to the second job.
    const std::u16string output = postProcessed ? state.jobFile : AbsoluteOutputName(printFile);
    state.outputName = output.empty() ? nullptr : CopyName(output);
    if (!state.outputName) {
        DropJobFile(state);
        return DOCUMENTEVENT_FAILURE;
    }
    // The record now points into the state, so outputName must not be changed or freed before
    // StartDocPost puts the application's name back.
    docInfo->lpszOutput = state.outputName.get();
    return DOCUMENTEVENT_SUCCESS;
}

int StartDocPost(HANDLE printer, HDC dc, ULONG inputSize, PVOID input)
{
    if (inputSize < sizeof(LONG) || !input)
        return DOCUMENTEVENT_FAILURE;
    // The spooler's id for the new job, which the job information has held as 0 until now.
    const DWORD jobId = DWORD(*static_cast<LONG*>(input));
    TDocumentState& state = StateOf(dc);
    const THeapBlock<JOBINFO> jobInfo(GetJOBINFO(dc));
    if (jobInfo) {
        // Either offset shows that StartDocPre replaced the output name, so the application's own
        // pointer goes back into its record.
        if (jobInfo->printFileOffset || jobInfo->jobFileOffset) {
            if (state.docInfo)
                state.docInfo->lpszOutput = state.applicationOutput;
            // A bare pointer to the state's buffer, which keeps ownership; the buffer stays until
            // EndDocPost.
            jobInfo->outputName = state.outputName.get();
        } else {
            jobInfo->outputName = nullptr;
        }
        // JobFileWritten later waits for this job, so the block must be sent back with the id.
        jobInfo->jobId = jobId;
        StoreJobInfo(dc, jobInfo.get());
    }
    // The application's record lives no longer than its StartDoc.
    state.docInfo = nullptr;
    state.applicationOutput = nullptr;
    // Both programs look up the job by its id, so they can start only now that it exists.
    LaunchStatusWindow(printer, jobId);
    LaunchTonerMonitor(printer, jobId);
    return DOCUMENTEVENT_SUCCESS;
}

// A job-time dialog of the language resource module over the UiData.
INT_PTR JobDialog(int id, HWND owner, DLGPROC procedure, UiData* uiData)
{
    // The dialogs work on the UiData itself, so their changes are there when this returns. A
    // dialog that cannot be shown returns 0 or -1, which equals none of the cancel codes: the job
    // goes on.
    return DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(id), owner, procedure,
                           reinterpret_cast<LPARAM>(uiData));
}

DWORD SummarySwitch(HANDLE printer)
{
    DWORD size = 0;
    THeapBlock<BYTE> value(GetPtrObjUserRegKeyValue(printer, HKEY_CURRENT_USER, nullptr, &size, kSummarySwitch));
    DWORD on = 0;
    // A value that is missing or shorter than 4 bytes leaves the switch at 0, which means no
    // summary.
    if (value && size >= sizeof(on))
        std::memcpy(&on, value.get(), sizeof(on));
    return on;
}

// The questions asked once per job, before its first page; whether the
// user cancelled the job.
bool AskJobQuestions(HANDLE printer, UiData* uiData)
{
    const HWND owner = GetForegroundWindow();
    const DWORD options = uiData->devMode.optionFlags;
    // The dialog needs both account tracking in the DEVMODE and a destination with bits 0 and 1
    // clear. A cancel here ends the questions.
    if (uiData->devMode.acctTrack && !(options & OUTPUT_NO_ACCOUNTING))
        if (JobDialog(DLG_ACCOUNT_TRACKING, owner, fnAcctTrackDlg, uiData) == ACCOUNT_TRACKING_CANCELLED)
            return true;
    const bool summaryKind = (options & OPTION_LOW_BITS) == 0 || (options & OPTION_HOLD_BITS) != 0;
    // Once the summary is shown its answer is final and the fax dialog is not reached. With the
    // switch off, a fax job goes on to its own question.
    if (summaryKind && SummarySwitch(printer))
        return JobDialog(DLG_SUMMARY, owner, fnConfigDlg, uiData) == SUMMARY_CANCELLED;
    if (options & OUTPUT_FAX)
        return JobDialog(DLG_FAX, owner, fnFaxDlg, uiData) == FAX_CANCELLED;
    return false;
}

void WriteSender(PSDEVMODE& devMode)
{
    // Room for 40 characters and the terminator. A longer user name makes the call fail and leaves
    // the field empty.
    char name[kSenderChars + 1] = {};
    DWORD size = sizeof(name);
    if (!GetUserNameA(name, &size))
        name[0] = 0;
    // The whole field is cleared first, so a shorter name leaves no tail of an older one. Up to
    // kSenderChars bytes follow, so neither sender field may be smaller than that.
    std::memset(devMode.senderUser, 0, sizeof(devMode.senderUser));
    std::memcpy(devMode.senderUser, name, strnlen(name, kSenderChars));
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    size = sizeof(computer);
    if (!GetComputerNameA(computer, &size))
        computer[0] = 0;
    std::memset(devMode.senderComputer, 0, sizeof(devMode.senderComputer));
    std::memcpy(devMode.senderComputer, computer, strnlen(computer, kSenderChars));
}

// Checks both text names in the UiData and carries the result into the document's DEVMODE.
// PageStarting passes the latter to SimpleTextSetup, so the two must agree.
void CheckSimpleTexts(UiData* uiData, PSDEVMODE& documentDevMode)
{
    struct TText {
        WCHAR* name;
        WCHAR* documentName;
        DWORD selector;
    };
    PSDEVMODE& devMode = uiData->devMode;
    const TText texts[] = {
        {devMode.watermarkFirst, documentDevMode.watermarkFirst, devMode.watermarkFirstShared},
        {devMode.watermarkOthers, documentDevMode.watermarkOthers, devMode.watermarkOthersShared},
    };
    for (const TText& text : texts) {
        if (FieldText(text.name, std::size(devMode.watermarkFirst)) == kNoSimpleText)
            continue;
        CheckSimpleTextSetting(uiData, text.selector, text.name);
        // Copied after the check, so that a name it changed arrives as well. The size of
        // watermarkFirst serves for both texts, which must therefore stay equally large.
        std::memcpy(text.documentName, text.name, sizeof(devMode.watermarkFirst));
    }
}

bool SendDevMode(HDC dc, const PSDEVMODE& devMode)
{
    return ExtEscape(dc, ESC_SET_DEVMODE, int(sizeof(PSDEVMODE)), reinterpret_cast<LPCSTR>(&devMode), 0, nullptr) > 0;
}

// On the first page this asks the user and sends the completed DEVMODE to the module; later pages
// only count and, where asked for, set up the simple texts again.
int PageStarting(HANDLE printer, HDC dc)
{
    TDocumentState& state = StateOf(dc);
    ++state.pages;
    const THeapBlock<DOCUMENTDATA> documentData(GetDEVDATA(dc));
    if (!documentData)
        return DOCUMENTEVENT_SUCCESS;
    PSDEVMODE& devMode = documentData->devMode;
    // The module's own page state decides, not the count in the state, which needs this answer to
    // be set back to 1.
    const bool firstPage = documentData->pageState == 0;
    bool cancelled = false;
    if (firstPage) {
        const TUiData uiData(FillUiData(printer, &devMode.dm));
        if (uiData) {
            state.pages = 1;
            // A mark left from an earlier job must not cancel this one.
            uiData->devMode.optionFlags2 &= ~DWORD(PSDM2_CANCELLED);
            cancelled = AskJobQuestions(printer, uiData.get());
            // The module learns of the cancel through this bit in the DEVMODE; the event itself
            // still returns success.
            if (cancelled)
                uiData->devMode.optionFlags2 |= PSDM2_CANCELLED;
            WriteSender(uiData->devMode);
            const std::string noOverlay = QvUtf8(LangResString(IDS_NO_OVERLAY).c_str());
            // The overlay list is read from the registry only when at least one of the two fields
            // names an overlay.
            if (noOverlay != uiData->devMode.overlayFirst || noOverlay != uiData->devMode.overlaySecond)
                CheckOverlaySetting(uiData.get());
            CheckSimpleTexts(uiData.get(), devMode);
            // Sent after all the changes above, as the module sees nothing of the UiData before
            // this call.
            SendDevMode(dc, uiData->devMode);
        }
    }
    const DWORD options = devMode.optionFlags;
    const bool everyPage = (devMode.optionFlags2 & PSDM2_TEXTS_EVERY_PAGE) != 0;
    // The texts are left out after a cancel, when the module's flag bars them, and for
    // destinations with bit 0 or 1 set.
    if (!cancelled && (firstPage || everyPage) && !(documentData->flags & DOCDATA_NO_SIMPLE_TEXT)
        && !(options & OUTPUT_NO_ACCOUNTING))
        SimpleTextSetup(&devMode, documentData->pageValues, printer, dc);
    if (everyPage) {
        const TUiData uiData(FillUiData(printer, &devMode.dm));
        if (uiData) {
            uiData->devMode.optionFlags2 &= ~DWORD(PSDM2_TEXTS_EVERY_PAGE);
            SendDevMode(dc, uiData->devMode);
        }
    }
    return DOCUMENTEVENT_SUCCESS;
}

// Adds a cover page while the document is still open, and only for a fax job that asks for one.
int EndDocPre(HANDLE printer, HDC dc)
{
    const THeapBlock<DOCUMENTDATA> documentData(GetDEVDATA(dc));
    if (!documentData)
        return DOCUMENTEVENT_SUCCESS;
    PSDEVMODE& devMode = documentData->devMode;
    // The masked code must equal the fax value exactly; AskJobQuestions tests only whether the fax
    // bit is set.
    if ((devMode.optionFlags & PSDM_OUTPUT_MASK) != OUTPUT_FAX || !devMode.faxCoverRequest)
        return DOCUMENTEVENT_SUCCESS;
    const TUiData uiData(FillUiData(printer, &devMode.dm));
    const TPpd ppd(LoadPpdFile(printer, TRUE));
    if (!uiData || !ppd)
        return DOCUMENTEVENT_FAILURE;
    PSDEVMODE cover = {};
    // The cover starts from the printer's defaults, so the document's layout does not shape it;
    // only the fax fields are taken over.
    SetDefaultDevMode(&cover, uiData->printerName, ppd.get(), IsMetricCountry(FALSE));
    std::memcpy(reinterpret_cast<BYTE*>(&cover) + kFaxFirst, reinterpret_cast<const BYTE*>(&devMode) + kFaxFirst,
                kFaxEnd - kFaxFirst);
    cover.optionFlags2 |= PSDM2_FAX_COVER;
    // A DC can be reset only between pages, so both resets stand outside StartPage and EndPage.
    ResetDCW(dc, &cover.dm);
    uiData->devMode = cover;
    StartPage(dc);
    ComposeFaxCoverPage(dc, uiData.get(), StateOf(dc).pages);
    EndPage(dc);
    // Puts the document's own settings back on the DC for the rest of its life.
    ResetDCW(dc, &devMode.dm);
    return DOCUMENTEVENT_SUCCESS;
}

// The manual-duplex prompt after the job file was spooled: the module's
// dialog for a notice, the report's otherwise.
void PromptManualDuplex(HANDLE printer, HDC dc, const PPDOBJ* ppd, DWORD state)
{
    int dialog = DLG_MANUAL_DUPLEX_REPORT;
    if (state == MANUAL_DUPLEX_NOTICE_SENT) {
        const THeapBlock<DOCUMENTDATA> documentData(GetDEVDATA(dc));
        // A block that names no dialog (0) leaves the notice's own.
        dialog = documentData && documentData->duplexDialogId ? int(documentData->duplexDialogId) : DLG_MANUAL_DUPLEX;
    }
    // The picture module lies beside this module, as the language module
    // does, whose own file name a data file's handle does not give.
    WCHAR bitmapName[MAX_PATH] = {};
    WCHAR bitmapPath[MAX_PATH] = {};
    // The picture is optional: when the name or the path cannot be had, the dialog is given a null
    // path.
    const BOOL named = GetBitmapDllName(printer, ppd, bitmapName, MAX_PATH) && bitmapName[0] &&
                       GetCompanionPath(bitmapName, bitmapPath, MAX_PATH);
    showManualDuplexDlg(GetForegroundWindow(), GetLangResModule(), dialog, named ? bitmapPath : nullptr);
}

// Once GDI has finished writing the job file, this sends it to the printer as a second job,
// deletes it and tells the module that the job information is used up.
int EndDocPost(HANDLE printer, HDC dc)
{
    TDocumentState& state = StateOf(dc);
    const THeapBlock<JOBINFO> jobInfo(GetJOBINFO(dc));
    // Moved into a local and not freed at once: the module's job information still holds this
    // pointer, until the empty ESC_SET_JOB_INFO below.
    const std::unique_ptr<char16_t[]> outputName = std::move(state.outputName);
    std::u16string jobFile;
    // Takes the name out of the state, so that neither DropState nor the next StartDocPre touches
    // this file.
    jobFile.swap(state.jobFile);
    int result = DOCUMENTEVENT_SUCCESS;
    // Only the job file this DC's document made is spooled and deleted.
    if (jobInfo && jobInfo->jobFileOffset && !jobFile.empty()) {
        const TPpd ppd(LoadPpdFile(printer, TRUE));
        // The spooler may still be writing when this event comes; starting the second job earlier
        // could print half a document.
        if (!ppd || !JobFileWritten(printer, jobInfo->jobId)) {
            result = DOCUMENTEVENT_FAILURE;
        } else {
            LPCWSTR printFile = JobString(jobInfo.get(), jobInfo->printFileOffset);
            LPCWSTR output = JobString(jobInfo.get(), jobInfo->outputOffset);
            // The file the user chose comes first, then the application's output if it has at
            // least five characters: "ab.ps" is taken, "a.ps" is not. With neither, the second job
            // goes to the printer.
            if (!printFile && output && std::char_traits<char16_t>::length(output) >= kMinOutputChars)
                printFile = output;
            DOC_INFO_1W doc = {};
            doc.pDocName = const_cast<LPWSTR>(JobString(jobInfo.get(), jobInfo->docNameOffset));
            doc.pOutputFile = const_cast<LPWSTR>(printFile);
            // RunLocalEDF reports back through this record: the state tells whether a prompt is
            // due, the error whether all was spooled. The texts stay null for a printer without
            // manual duplex.
            TManualDuplexRecord duplex = {MANUAL_DUPLEX_NONE, nullptr, nullptr, ERROR_SUCCESS};
            if (ppd->manualDuplex) {
                duplex.clearTrayText = ppd->duplexFront;
                duplex.noticeText = ppd->duplexBack;
            }
            bool printed = false;
            if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc))) {
                StartPagePrinter(printer);
                RunLocalEDF(printer, GetOwnModule(), jobFile.c_str(), &duplex);
                EndPagePrinter(printer);
                // A job the printer got only part of is dropped, not printed short.
                printed = duplex.spoolError == ERROR_SUCCESS;
                // Ending the job releases it for printing, aborting removes what was spooled so
                // far.
                if (printed)
                    EndDocPrinter(printer);
                else
                    AbortPrinter(printer);
            }
            // Deleted before the prompt, which may stay open as long as the user likes.
            DeleteFileA(QvUtf8(jobFile.c_str()).c_str());
            if (!printed)
                result = DOCUMENTEVENT_FAILURE;
            else if (duplex.state != MANUAL_DUPLEX_NONE)
                PromptManualDuplex(printer, dc, ppd.get(), duplex.state);
        }
    } else if (!jobFile.empty()) {
        // Without job information naming it, the file cannot be spooled, so it is only removed.
        DeleteFileA(QvUtf8(jobFile.c_str()).c_str());
    }
    // An empty input tells the module that its job information was consumed. The copy held here
    // stays valid until the return.
    ExtEscape(dc, ESC_SET_JOB_INFO, 0, nullptr, 0, nullptr);
    const THeapBlock<DOCUMENTDATA> documentData(GetDEVDATA(dc));
    if (documentData && (documentData->devMode.optionFlags & OUTPUT_OVERLAY_AT_END))
        PsOneStepDloadOverlay(documentData.get());
    return result;
}

// Builds the DEVMODE the new DC is to use and lends it to GDI; CreateDcPost gets the pointer back
// and frees it.
int CreateDcPre(HANDLE printer, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output)
{
    if (inputSize < sizeof(DOCEVENT_CREATEDCPRE) || !input)
        return DOCUMENTEVENT_UNSUPPORTED;
    if (outputSize < sizeof(PDEVMODEW) || !output)
        return DOCUMENTEVENT_FAILURE;
    const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(input);
    // Taken from the process heap because CreateDcPost frees it there, in a later event.
    THeapBlock<PSDEVMODE> devMode(
        static_cast<PSDEVMODE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PSDEVMODE))));
    // A failed allocation or a missing device name leaves the PPD null, which ends in the one
    // failure return below.
    const TPpd ppd(devMode && pre->pszDevice ? LoadPpdFile(printer, TRUE) : nullptr);
    PRINTERDATA* printerData = nullptr;
    const BOOL built = ppd && ExtDeviceModeNT(printer, pre->pszDevice, pre->pdm, devMode.get(), &printerData,
                                              ppd.get(), DM_MODIFY | DM_COPY);
    // Freed whether or not the build succeeded, since it may have been allocated before a later
    // step failed.
    if (printerData)
        HeapFree(GetProcessHeap(), 0, printerData);
    if (!built)
        return DOCUMENTEVENT_FAILURE;
    // Registered while the smart pointer still owns the block: should the insertion throw, the
    // block is freed and GDI never sees it.
    KeepDevMode(devMode.get());
    *static_cast<PDEVMODEW*>(output) = &devMode.release()->dm;
    return DOCUMENTEVENT_SUCCESS;
}

int CreateDcPost(HANDLE printer, HDC dc, ULONG inputSize, PVOID input)
{
    if (inputSize < sizeof(PDEVMODEW) || !input)
        return DOCUMENTEVENT_FAILURE;
    // Freed once, and only when it is the one made for this DC.
    PDEVMODEW devMode = *static_cast<PDEVMODEW*>(input);
    // Done before the version check, so the block is freed on the failing way out too.
    if (devMode && TakeDevMode(devMode))
        HeapFree(GetProcessHeap(), 0, devMode);
    DWORD escape = ESC_RENDER_VERSION, version = 0;
    // Support for the escape is asked first. A module that does not know it leaves the version at
    // 0 and counts as too old, like one at or below the limit.
    const bool current =
        ExtEscape(dc, QUERYESCSUPPORT, sizeof(escape), reinterpret_cast<LPCSTR>(&escape), 0, nullptr) > 0
        && ExtEscape(dc, ESC_RENDER_VERSION, 0, nullptr, sizeof(version), reinterpret_cast<LPSTR>(&version)) > 0
        && version > RENDER_VERSION_TOO_OLD;
    if (current)
        return DOCUMENTEVENT_SUCCESS;
    InstallErrorTrap(printer);
    // GDI fails the DC it is still making.
    return DOCUMENTEVENT_FAILURE;
}

} // namespace

// The one entry for the events. CreateDcPre gets no DC, as none exists yet; an event without a
// handler is answered as unsupported, not as failed.
int PsDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                    PVOID output)
{
    switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
        return CreateDcPre(printer, inputSize, input, outputSize, output);
    case DOCUMENTEVENT_CREATEDCPOST:
        return CreateDcPost(printer, dc, inputSize, input);
    case DOCUMENTEVENT_STARTDOCPRE:
        return StartDocPre(printer, dc, inputSize, input);
    case DOCUMENTEVENT_STARTDOCPOST:
        return StartDocPost(printer, dc, inputSize, input);
    case DOCUMENTEVENT_STARTPAGE:
        return PageStarting(printer, dc);
    case DOCUMENTEVENT_ENDDOCPRE:
        return EndDocPre(printer, dc);
    case DOCUMENTEVENT_ENDDOCPOST:
        return EndDocPost(printer, dc);
    case DOCUMENTEVENT_DELETEDC:
        DropState(dc);
        return DOCUMENTEVENT_SUCCESS;
    default:
        return DOCUMENTEVENT_UNSUPPORTED;
    }
}

// The dialog writes the chosen name into the caller's DEVMODE copy, not into the module's. A
// cancel becomes 0, so callers need only test for zero.
INT_PTR PsPromptOutputFileName(DOCUMENTDATA* documentData)
{
    if (!documentData)
        return 0;
    const INT_PTR result = DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(DLG_OUTPUT_FILE),
                                           GetForegroundWindow(), fnFileDlg,
                                           reinterpret_cast<LPARAM>(&documentData->devMode));
    return result == IDCANCEL ? 0 : result;
}

// The caller owns the block and frees it from the process heap. It is a copy: changing it does
// nothing to the module's data.
DOCUMENTDATA* GetDEVDATA(HDC dc)
{
    DWORD size = 0;
    return reinterpret_cast<DOCUMENTDATA*>(ReadBlock(dc, ESC_DOCUMENT_DATA, sizeof(DOCUMENTDATA), &size));
}

// As with GetDEVDATA the caller frees the block. Its offsets have been checked, so JobString can
// follow them.
JOBINFO* GetJOBINFO(HDC dc)
{
    DWORD size = 0;
    THeapBlock<BYTE> block(ReadBlock(dc, ESC_GET_JOB_INFO, sizeof(JOBINFO), &size));
    if (!block || !IsJobInfoWhole(block.get(), size))
        return nullptr;
    return reinterpret_cast<JOBINFO*>(block.release());
}

BOOL IsJobInfoWhole(const BYTE* block, DWORD size)
{
    if (!block || size < sizeof(JOBINFO))
        return FALSE;
    JOBINFO header;
    // The header is copied out because a byte block promises no alignment for its pointers.
    std::memcpy(&header, block, sizeof(header));
    if (header.size < sizeof(JOBINFO) || header.size > size)
        return FALSE;
    // The strings are checked against the size the header states, which may be less than the
    // buffer.
    for (DWORD offset : {header.docNameOffset, header.outputOffset, header.printFileOffset, header.jobFileOffset})
        if (!StringWithin(block, header.size, offset))
            return FALSE;
    return TRUE;
}

// Lays out the header and up to four strings as one block and sends it. The job id stays 0 until
// StartDocPost fills it in.
BOOL SetJobInfo(const DOCUMENTDATA* documentData, HDC dc, const DOCINFOW* docInfo, LPCWSTR jobFileName)
{
    if (!documentData || !docInfo)
        return FALSE;
    const PSDEVMODE& devMode = documentData->devMode;
    std::u16string printFile;
    if (devMode.optionFlags & OUTPUT_TO_FILE)
        printFile = FieldText(devMode.outputTo, std::size(devMode.outputTo));
    // The order here fixes which offset is which when the header is filled below. A null text is
    // skipped and keeps offset 0.
    const LPCWSTR texts[] = {docInfo->lpszDocName, docInfo->lpszOutput, printFile.empty() ? nullptr : printFile.c_str(),
                             jobFileName};
    // The first 40 bytes are held free for the header. A document name "Letter" then takes 14
    // bytes (7 characters with the terminator) at 40, and the next string starts at 54.
    std::vector<BYTE> block(sizeof(JOBINFO));
    DWORD offsets[std::size(texts)] = {};
    for (size_t i = 0; i < std::size(texts); ++i) {
        if (!texts[i])
            continue;
        const size_t bytes = (std::char_traits<char16_t>::length(texts[i]) + 1) * sizeof(WCHAR);
        // The limit is the one ReadBlock applies, so a block that is stored can also be read back.
        if (block.size() + bytes > RENDER_BLOCK_MAX_BYTES)
            return FALSE;
        offsets[i] = DWORD(block.size());
        const BYTE* text = reinterpret_cast<const BYTE*>(texts[i]);
        // Growing the vector can move its bytes, which is why offsets are kept and not pointers,
        // and why the header is written last.
        block.insert(block.end(), text, text + bytes);
    }
    JOBINFO header = {};
    header.size = DWORD(block.size());
    header.docInfo = const_cast<DOCINFOW*>(docInfo);
    header.outputName = const_cast<LPWSTR>(docInfo->lpszOutput);
    header.docNameOffset = offsets[0];
    header.outputOffset = offsets[1];
    header.printFileOffset = offsets[2];
    header.jobFileOffset = offsets[3];
    std::memcpy(block.data(), &header, sizeof(header));
    return StoreJobInfo(dc, reinterpret_cast<const JOBINFO*>(block.data()));
}

BOOL IsEDFNeeded(const DOCUMENTDATA* documentData, const PPDOBJ* ppd)
{
    if (!documentData)
        return FALSE;
    const PSDEVMODE& devMode = documentData->devMode;
    // The document needs the detour through a job file for more than one page per sheet, for last
    // page first, and for duplex on a printer where the user turns the paper. Without a PPD the
    // last case cannot apply.
    return devMode.pageLayout > 1 || devMode.lastPageFirst
           || (devMode.dm.dmDuplex != DMDUP_SIMPLEX && ppd && ppd->manualDuplex);
}

// Makes the file and not only a name: the caller has to delete it. The size counts characters,
// terminator included.
BOOL CreateUniqueFileName(LPCWSTR prefix, LPWSTR buffer, DWORD size)
{
    // The user's own folder only: a folder every user writes in lets another
    // put a link where the job's file is to be.
    char folder[MAX_PATH] = {};
    const DWORD length = GetTempPathA(sizeof(folder), folder);
    // When the buffer is too small the call returns the size it needs, so a length at or above the
    // buffer's means that no path was written.
    if (!length || length >= sizeof(folder) || !buffer)
        return FALSE;
    char name[MAX_PATH] = {};
    // With 0 as the number the system picks a free name and creates the empty file, which keeps
    // the name reserved.
    if (!GetTempFileNameA(folder, QvUtf8(prefix ? prefix : u"").c_str(), 0, name))
        return FALSE;
    const std::u16string wide = QvUtf16(name);
    if (wide.size() + 1 > size) {
        // The file already exists here and the caller will never learn its name, so it is removed
        // before failing.
        DeleteFileA(name);
        return FALSE;
    }
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

void InstallErrorTrap(HANDLE printer)
{
    std::unique_ptr<void, TRecordFree> record(MyGetPrinter(printer, 2));
    const auto* info = static_cast<const PRINTER_INFO_2W*>(record.get());
    const std::u16string name = info && info->pPrinterName ? info->pPrinterName : u"";
    std::u16string message = LangResString(IDS_RENDER_MISMATCH);
    // The format comes from a resource module: it is never given to a formatter.
    const size_t at = message.find(u"%s");
    // Only the first "%s" is replaced. Without one the message stays as it is, and a printer that
    // cannot be read gives an empty name.
    if (at != std::u16string::npos)
        message.replace(at, 2, name);
    // No one sees a box raised in a service's process; it would only hold the job.
    if (!IsInteractiveProcess()) {
        Trace("InstallErrorTrap(), " + QvUtf8(message.c_str()));
        return;
    }
    MessageBoxW(nullptr, message.c_str(), LangResString(IDS_CAPTION).c_str(), MB_OK);
}

// Sets an overlay name back to the "no overlay" text when the registry's list no longer has it, so
// that a job does not ask for a missing overlay.
void CheckOverlaySetting(UiData* uiData)
{
    if (!uiData)
        return;
    const std::string noOverlay = QvUtf8(LangResString(IDS_NO_OVERLAY).c_str());
    OVERLAYSTRUCT* list = CreateOverlayListFromReg(uiData->printer, uiData->heap);
    for (CHAR* name : {uiData->devMode.overlayFirst, uiData->devMode.overlaySecond}) {
        // The length is bounded by the field's size, as a name that fills it has no terminator.
        const std::string current(name, strnlen(name, OVERLAY_NAME_BYTES));
        bool kept = current == noOverlay;
        for (const OVERLAYSTRUCT* overlay = list; overlay && !kept; overlay = overlay->next)
            kept = current == std::string(overlay->name, strnlen(overlay->name, OVERLAY_NAME_BYTES));
        if (kept)
            continue;
        std::memset(name, 0, OVERLAY_NAME_BYTES);
        // One byte less than the field is copied over the zeros, so the name always ends in a
        // null.
        std::strncpy(name, noOverlay.c_str(), OVERLAY_NAME_BYTES - 1);
    }
    // The list goes back to the UiData's heap, the one it was created from.
    FreeOverlayList(uiData->heap, list);
}

void LaunchStatusWindow(HANDLE printer, DWORD jobId)
{
    LaunchPrinterProgram(printer, jobId, TProgram::StatusWindow);
}

void LaunchTonerMonitor(HANDLE printer, DWORD jobId)
{
    LaunchPrinterProgram(printer, jobId, TProgram::TonerMonitor);
}
