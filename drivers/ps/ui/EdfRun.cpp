#include "EdfRun.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "CompanionFiles.h"
#include "HlvSpooler.h"
#include "ModuleInit.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

namespace {

const WCHAR kEdfNameValue[] = u"EDF_NAME";
const char kFallbackHeader[] = "%!PS-Adobe-3.0\n";
// The printer data value's bound, in bytes with its terminator.
enum : DWORD { EDF_NAME_BYTES = 520 };
// The fallback copies in 64 KiB blocks: through the spooler each write
// costs as much as a block's bytes, and 4096-byte blocks take more than
// three times as long for a large job.
enum : DWORD { COPY_BLOCK_BYTES = 65536 };
enum : size_t { CALLBACK_COUNT = 4 };

// Entries and callbacks change type through a data pointer: the table's
// and the module's function types are not the functions' own.
template <class TTo, class TFrom> TTo FunctionAs(TFrom function)
{
    return reinterpret_cast<TTo>(reinterpret_cast<void*>(function));
}

size_t TextLength(LPCWSTR text)
{
    return std::char_traits<char16_t>::length(text);
}

// A name the printer's data may give the utility: a file of the driver's
// directory and nothing else, so that no one who may set printer data
// makes the driver load a module of their choosing.
bool IsPlainFileName(const std::u16string& name)
{
    if (name.empty() || name == u"." || name.find(u"..") != std::u16string::npos)
        return false;
    for (char16_t c : name)
        if (c < u' ' || c == u'\\' || c == u'/' || c == u':')
            return false;
    return true;
}

// The printer's "EDF_NAME", empty when it is not there or not a text.
std::u16string ConfiguredName(HANDLE printer)
{
    WCHAR value[EDF_NAME_BYTES / sizeof(WCHAR) + 1] = {};
    DWORD type = 0;
    DWORD needed = 0;
    if (HlvGetPrinterData(printer, kEdfNameValue, &type, reinterpret_cast<LPBYTE>(value), EDF_NAME_BYTES, &needed)
            != ERROR_SUCCESS
        || type != REG_SZ)
        return std::u16string();
    return std::u16string(value);
}

bool FitsPath(size_t directoryChars, size_t nameChars)
{
    return directoryChars + nameChars + 1 < EDF_PATH_CHARS;
}

void CopyPath(const std::u16string& path, LPWSTR buffer)
{
    std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
}

// The directory of the module's file, up to and including its last
// backslash; empty when the module has no such file name.
std::u16string ModuleDirectory(HMODULE module)
{
    WCHAR own[EDF_PATH_CHARS];
    const DWORD length = GetModuleFileNameW(module, own, EDF_PATH_CHARS);
    if (length == 0 || length >= EDF_PATH_CHARS)
        return std::u16string();
    std::u16string directory(own, length);
    const size_t slash = directory.rfind(u'\\');
    directory.resize(slash == std::u16string::npos ? 0 : slash + 1);
    return directory;
}

// Writes the text, which may be absent; the write's result.
DWORD SpoolText(TEdfContext* context, LPCSTR text)
{
    if (!text)
        return ERROR_SUCCESS;
    return SpoolRawData(context, text, DWORD(std::strlen(text)));
}

// The job unchanged behind a PostScript header. A file that cannot be read
// to its end leaves the job short, which fails it as a failed write does.
void CopyJobFile(TEdfContext* context)
{
    HANDLE file = CreateFileA(QvUtf8(context->fileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[COPY_BLOCK_BYTES]);
    if (block && SpoolRawData(context, kFallbackHeader, DWORD(sizeof(kFallbackHeader) - 1)) == ERROR_SUCCESS) {
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(file, block.get(), COPY_BLOCK_BYTES, &read, nullptr)) {
                const DWORD error = GetLastError();
                context->writeError = error ? error : DWORD(ERROR_READ_FAULT);
                break;
            }
            if (read == 0 || SpoolRawData(context, block.get(), read) != ERROR_SUCCESS)
                break;
        }
    }
    CloseHandle(file);
}

} // namespace

int IsEDFInstalled(const PSDEVMODE*, HANDLE)
{
    WCHAR path[EDF_PATH_CHARS];
    if (!GetCompanionPath(GetFileName_EDFUtilDLL(), path, EDF_PATH_CHARS))
        return 0;
    // Found the way its load would find it, and mapped as data only: none of
    // its code runs for the question.
    HMODULE found = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!found)
        return 0;
    FreeLibrary(found);
    return 1;
}

BOOL GetEDFPath(LPCWSTR directory, HANDLE printer, LPWSTR path)
{
    if (!directory || !path)
        return FALSE;
    const size_t directoryChars = TextLength(directory);
    // Only a full directory: a bare name would be searched for.
    if (directoryChars == 0 || directory[directoryChars - 1] != u'\\')
        return FALSE;
    std::u16string name = ConfiguredName(printer);
    if (!IsPlainFileName(name) || !FitsPath(directoryChars, name.size()))
        name = GetFileName_EDFUtilDLL();
    if (!FitsPath(directoryChars, name.size()))
        return FALSE;
    CopyPath(directory + name, path);
    return TRUE;
}

int RunLocalEDF(HANDLE printer, HMODULE module, LPCWSTR spoolFile, TManualDuplexRecord* record)
{
    TEdfContext context = {};
    context.fileName = spoolFile;
    context.record = record;
    if (LoadEDF(&context, module, printer)) {
        RunEDF(&context);
        UnloadEDF(&context);
    }
    if (record)
        record->spoolError = context.writeError;
    return 0;
}

BOOL LoadEDF(TEdfContext* context, HMODULE module, HANDLE printer)
{
    if (!context)
        return FALSE;
    context->driverModule = module;
    context->printer = printer;
    const std::u16string directory = ModuleDirectory(module);
    WCHAR path[EDF_PATH_CHARS];
    if (!GetEDFPath(directory.c_str(), printer, path))
        return FALSE;
    context->module = LoadLibraryW(path);
    // The package's own utility beside the driver, never one found elsewhere.
    const std::u16string fallback = directory + GetFileName_EDFUtilDLL();
    if (!context->module && fallback != path && FitsPath(directory.size(), TextLength(GetFileName_EDFUtilDLL())))
        context->module = LoadLibraryW(fallback.c_str());
    if (!context->module)
        return FALSE;
    context->startPrinting = FunctionAs<PFN_edf_start_printing>(GetProcAddress(context->module,
                                                                               "edf_start_printing"));
    context->addDocumentFile = FunctionAs<PFN_edf_add_document_file_w>(GetProcAddress(context->module,
                                                                                     "edf_add_document_file_w"));
    if (context->startPrinting && context->addDocumentFile)
        return TRUE;
    UnloadEDF(context);
    return FALSE;
}

BOOL RunEDF(TEdfContext* context)
{
    if (!context || !context->addDocumentFile || !context->startPrinting || !context->fileName)
        return FALSE;
    std::unique_ptr<TEdfCallback[]> table(new (std::nothrow) TEdfCallback[CALLBACK_COUNT]);
    if (!table)
        return FALSE;
    const TEdfCallback chain[CALLBACK_COUNT] = {
        {EDF_CALLBACK_SPOOL_RAW_DATA, FunctionAs<FARPROC>(&SpoolRawData), &table[1]},
        {EDF_CALLBACK_MANUAL_DUPLEX_NOTICE, FunctionAs<FARPROC>(&ManualDuplexNotice), &table[2]},
        {EDF_CALLBACK_CLEAR_OUTPUT_TRAY, FunctionAs<FARPROC>(&ClearOutputTray), &table[3]},
        {EDF_CALLBACK_DUPLEX_MONITOR, FunctionAs<FARPROC>(&DuplexMonitor), nullptr},
    };
    std::copy(chain, chain + CALLBACK_COUNT, table.get());
    DWORD result = context->addDocumentFile(1, context, table.get(), context->fileName);
    if (result == EDF_START_EXPLICITLY)
        result = context->startPrinting(context, 1);
    if (result != 0)
        CopyJobFile(context);
    return result == 0;
}

void UnloadEDF(TEdfContext* context)
{
    if (!context)
        return;
    context->startPrinting = nullptr;
    context->addDocumentFile = nullptr;
    context->printer = nullptr;
    if (context->module)
        FreeLibrary(context->module);
    context->module = nullptr;
}

DWORD SpoolRawData(TEdfContext* context, LPCVOID bytes, DWORD count)
{
    if (!context || (!bytes && count))
        return ERROR_INVALID_PARAMETER;
    if (context->writeError != ERROR_SUCCESS)
        return context->writeError;
    const BYTE* next = static_cast<const BYTE*>(bytes);
    while (count) {
        DWORD written = 0;
        const BOOL wrote = WritePrinter(context->printer, const_cast<BYTE*>(next), count, &written);
        if (!wrote || written == 0 || written > count) {
            const DWORD error = wrote ? DWORD(ERROR_WRITE_FAULT) : GetLastError();
            context->writeError = error ? error : DWORD(ERROR_WRITE_FAULT);
            return context->writeError;
        }
        next += written;
        count -= written;
    }
    return ERROR_SUCCESS;
}

DWORD ClearOutputTray(TEdfContext* context)
{
    if (!context)
        return ERROR_INVALID_PARAMETER;
    return context->record ? SpoolText(context, context->record->clearTrayText) : DWORD(ERROR_SUCCESS);
}

DWORD ManualDuplexNotice(TEdfContext* context)
{
    if (!context)
        return ERROR_INVALID_PARAMETER;
    TManualDuplexRecord* record = context->record;
    if (!record || !record->noticeText)
        return ERROR_SUCCESS;
    const DWORD result = SpoolText(context, record->noticeText);
    record->state = MANUAL_DUPLEX_NOTICE_SENT;
    return result;
}

DWORD DuplexMonitor(TEdfContext* context, DWORD query, LPDWORD answer)
{
    if (!context || !answer)
        return ERROR_INVALID_PARAMETER;
    switch (query) {
    case 0:
    case 2:
        *answer = 2;
        break;
    case 1:
        *answer = 1;
        if (context->record)
            context->record->state = MANUAL_DUPLEX_STATE_ASKED;
        break;
    default:
        *answer = 0;
        break;
    }
    return ERROR_SUCCESS;
}
