/*
 * Implements the rendering plug-in's COM object and class factory, and the document-start hook
 * that the core driver calls in place of its own. EnableDriver hands the core a hook table;
 * EnablePDEV then creates a RenderPDev holding a copy of the core's function table, through which
 * RenderStartDocHook finds the real document start. PublishDriverInterface has to supply the core
 * interface before EnablePDEV, since the record copies that pointer, and Command needs it to
 * inject text. Output reaches WritePrinter, which drops it, passes it to the spooler or writes it
 * to a local file. Open files sit in a map keyed by PDEV address, guarded by m_filesLock and
 * matched to a document by the record's document counter.
 */
#include "RenderPlugIn.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "PlugInDevMode.h"
#include "RenderHooks.h"
#include "RenderPDev.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Account.h"
#include "platform/win32/File.h"
#include "platform/win32/Process.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Token.h"
#include "platform/win32/Utf16.h"

namespace {

// Raised and lowered by the constructors and destructors of both classes; RenderModuleCanUnload
// reads it together with the lock count.
std::atomic<LONG> g_liveObjects{0};
std::atomic<LONG> g_locks{0};

constexpr DWORD kCoreDriverVersion = 0x00030100;

// The name of the account the thread acts as, so impersonation shows here. A failed call gives an
// empty string, which WriteFileJob takes as a refusal.
std::string ThreadUserName()
{
    char name[1024] = {};
    DWORD size = sizeof(name);
    return GetUserNameA(name, &size) ? std::string(name) : std::string();
}

// The account the process itself runs as, whatever its thread impersonates.
std::string ProcessUserName()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::string();
    // TokenUser returns a TOKEN_USER with the SID it points to in the same buffer, so the buffer
    // must outlive the account lookup below.
    BYTE buffer[256];
    DWORD size = 0;
    std::string out;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size)) {
        char name[256] = {}, domain[256] = {};
        DWORD nameSize = sizeof(name), domainSize = sizeof(domain);
        SID_NAME_USE use;
        // The lookup wants a domain buffer as well, but only the account name is kept, in the same
        // form GetUserNameA gives. If it fails, the result stays empty.
        if (LookupAccountSidA(nullptr, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, name, &nameSize, domain,
                              &domainSize, &use))
            out = name;
    }
    CloseHandle(token);
    return out;
}

// A file job's output name: an absolute path on a drive of the machine,
// never a UNC, device or stream name, nor a path that climbs out of its folder.
bool IsLocalFileName(const std::string& name)
{
    // The shortest name that passes has four characters, such as "C:\a". A UNC or device name
    // starts with a backslash and fails the letter test.
    if (name.size() < 4 || !std::isalpha(static_cast<unsigned char>(name[0])) || name[1] != ':' ||
        (name[2] != '\\' && name[2] != '/'))
        return false;
    // The search starts after the drive's colon, so "C:\a.txt:s" is refused for its second colon.
    if (name.find(':', 2) != std::string::npos || name.find_first_of("*?\"<>|") != std::string::npos)
        return false;
    // Walks the parts between separators. For "C:\a\..\b", at is 2 and next is 4, giving "a"; then
    // at is 4 and next is 7, giving "..", which refuses the path.
    size_t at = 2;
    while (at < name.size()) {
        const size_t next = name.find_first_of("\\/", at + 1);
        const std::string part = name.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (part == "..")
            return false;
        if (next == std::string::npos)
            break;
        at = next;
    }
    // A trailing separator names a folder, not a file.
    const char last = name.back();
    return last != '\\' && last != '/';
}

}

BOOL RenderModuleCanUnload()
{
    return g_liveObjects.load() == 0 && g_locks.load() == 0;
}

// ---- the plug-in object ----

RenderPlugIn::RenderPlugIn()
{
    ++g_liveObjects;
}

RenderPlugIn::~RenderPlugIn()
{
    // Closes the files of PDEVs that were never disabled; DisablePDEV has already removed the
    // others from the map.
    for (auto& entry : m_files)
        CloseHandle(entry.second.file);
    delete[] m_hooks;
    --g_liveObjects;
}

RenderPlugIn* RenderPlugIn::Create()
{
    // The object starts with a reference count of 1, which belongs to the caller.
    return new (std::nothrow) RenderPlugIn();
}

HRESULT RenderPlugIn::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPrintOemPS2)) {
        *object = static_cast<IPrintOemPS2*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG RenderPlugIn::AddRef()
{
    return ULONG(++m_refs);
}

ULONG RenderPlugIn::Release()
{
    // The decremented value is taken once into a local, so just one thread can see zero and delete
    // the object.
    const LONG count = --m_refs;
    if (count != 0)
        return ULONG(count);
    // Covers a release without a DisableDriver before it; DisableDriver clears the pointer, so the
    // core is not released twice.
    if (m_core)
        m_core->Release();
    delete this;
    return 0;
}

// The needed size is set before the buffer is looked at, so a call with a null buffer works as a
// size query: it fails with ERROR_INSUFFICIENT_BUFFER and reports 4 bytes.
HRESULT RenderPlugIn::GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed)
{
    if (!needed || (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION && mode != OEMGI_GETPUBLISHERINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    *needed = sizeof(DWORD);
    if (mode == OEMGI_GETPUBLISHERINFO) {
        *needed = 8;
        return E_NOTIMPL;
    }
    if (!buffer || size < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_FAIL;
    }
    const DWORD value = mode == OEMGI_GETSIGNATURE ? kPlugInSignature : kPlugInVersion;
    std::memcpy(buffer, &value, sizeof(value));
    return S_OK;
}

HRESULT RenderPlugIn::DevMode(DWORD mode, POEMDMPARAM param)
{
    return PlugInDevModeOperation(mode, param);
}

HRESULT RenderPlugIn::EnableDriver(DWORD, DWORD, PDRVENABLEDATA enableData)
{
    if (!enableData)
        return S_OK;
    // The table is built once and handed out again on later calls. It has to live until
    // DisableDriver, because the core receives a pointer to it, not a copy.
    if (!m_hooks) {
        m_hooks = new (std::nothrow) DRVFN[2];
        if (m_hooks) {
            m_hooks[0] = {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&RenderStartDocHook)};
            m_hooks[1] = {INDEX_DrvEscape, reinterpret_cast<PFN>(&RenderEscapeHook)};
        }
    }
    enableData->pdrvfn = m_hooks;
    // When the allocation failed, the count is 0 beside the null table, so the plug-in loads
    // without hooks and the call still succeeds.
    enableData->c = m_hooks ? 2 : 0;
    enableData->iDriverVersion = kCoreDriverVersion;
    return S_OK;
}

HRESULT RenderPlugIn::DisableDriver()
{
    // Each PDEV record holds this pointer without a reference of its own, so no record may use its
    // core pointer after this release.
    if (m_core) {
        m_core->Release();
        m_core = nullptr;
    }
    delete[] m_hooks;
    m_hooks = nullptr;
    return S_OK;
}

HRESULT RenderPlugIn::EnablePDEV(PDEVOBJ pdevobj, PWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*,
                                 DRVENABLEDATA* enableData, PDEVOEM* devOem)
{
    if (!pdevobj || !devOem || !pdevobj->pOEMDM)
        return E_FAIL;
    RenderPDev* pdev = new (std::nothrow) RenderPDev;
    if (!pdev)
        return E_FAIL;
    // Clears padding and reserved fields too, since the record is handed over byte for byte, and
    // gives the name fields their terminating zeros.
    std::memset(pdev, 0, sizeof(*pdev));
    pdev->size = sizeof(RenderPDev);
    // Without this copy driver.c stays 0, and RenderStartDocHook then refuses every document on
    // the PDEV.
    if (enableData)
        pdev->driver = *enableData;
    // A borrowed pointer: no AddRef is made, and DisablePDEV releases nothing.
    pdev->core = m_core;
    GetLocalTime(&pdev->startTime);
    const std::u16string user = QvUtf16(ThreadUserName().c_str());
    // A name of at most 1023 units leaves the zero from the memset as terminator. A longer one
    // leaves the field empty, and WriteFileJob then refuses file jobs on this PDEV.
    if (user.size() < 1024)
        std::memcpy(pdev->userName, user.data(), user.size() * sizeof(WCHAR));
    *devOem = pdev;
    return S_OK;
}

HRESULT RenderPlugIn::DisablePDEV(PDEVOBJ pdevobj)
{
    RenderPDev* pdev = PDevOf(pdevobj);
    if (pdev) {
        // The file goes before the record: the map is keyed by address, and a later PDEV allocated
        // at the same address would otherwise find the stale entry.
        CloseOutputFile(pdev);
        delete pdev;
        pdevobj->pdevOEM = nullptr;
    }
    return S_OK;
}

// Carries the job's state into the new record. The function table and core pointer are left alone,
// as EnablePDEV has set them for the new PDEV.
HRESULT RenderPlugIn::ResetPDEV(PDEVOBJ oldPdevobj, PDEVOBJ newPdevobj)
{
    RenderPDev* from = PDevOf(oldPdevobj);
    RenderPDev* to = PDevOf(newPdevobj);
    if (!from || !to)
        return E_FAIL;
    std::memcpy(to->docName, from->docName, sizeof(to->docName));
    std::memcpy(to->userName, from->userName, sizeof(to->userName));
    to->jobId = from->jobId;
    to->startTime = from->startTime;
    to->pendingDuplex = from->pendingDuplex;
    to->eraseMode = from->eraseMode;
    to->erasePending = from->erasePending;
    to->eraseAtTrailer = from->eraseAtTrailer;
    to->escapeValue = from->escapeValue;
    to->pageCounter = from->pageCounter;
    to->logicalPage = from->logicalPage;
    // The document goes on in the new PDEV, and so does its output file.
    to->documents = from->documents;
    std::lock_guard<std::mutex> lock(m_filesLock);
    auto found = m_files.find(from);
    if (found != m_files.end()) {
        // Moves the open handle to the new key without closing it. The document numbers still
        // agree, so the next write goes on in the same file, and disabling the old PDEV finds no
        // entry to close.
        m_files[to] = found->second;
        m_files.erase(found);
    }
    return S_OK;
}

HRESULT RenderPlugIn::PublishDriverInterface(IUnknown* driver)
{
    // A second call keeps the first interface, so the one reference taken by QueryInterface
    // matches the one released later.
    if (m_core)
        return S_OK;
    void* core = nullptr;
    if (!driver || FAILED(driver->QueryInterface(IID_IPrintCorePS2, &core)) || !core) {
        m_core = nullptr;
        return E_FAIL;
    }
    m_core = static_cast<IPrintCorePS2*>(core);
    return S_OK;
}

HRESULT RenderPlugIn::Command(PDEVOBJ pdevobj, DWORD index, PVOID, DWORD, DWORD* result)
{
    const HRESULT injected = RenderPlugInInject(pdevobj, index, m_core);
    if (injected == S_OK) {
        if (result)
            *result = 0;
        return S_OK;
    }
    // An injection point the plug-in leaves alone is no failure of the call: the caller sees S_OK
    // and learns of it from the result value.
    if (injected == E_NOTIMPL) {
        if (result)
            *result = ERROR_NOT_SUPPORTED;
        return S_OK;
    }
    if (result)
        *result = GetLastError();
    return E_FAIL;
}

HRESULT RenderPlugIn::WritePrinter(PDEVOBJ pdevobj, PVOID buffer, DWORD size, DWORD* written)
{
    // A call with nothing in it is answered with S_OK before any pointer is used; written is not
    // touched.
    if (!pdevobj && !buffer && size == 0)
        return S_OK;
    if (!pdevobj || !buffer || !written)
        return S_FALSE;
    const auto* part = static_cast<const PlugInDevMode*>(pdevobj->pOEMDM);
    if (!part || !pdevobj->pPublicDM || !pdevobj->hPrinter)
        return S_FALSE;
    *written = 0;
    // Suppressed output counts as success although 0 bytes are reported as written.
    if (part->suppressed)
        return S_OK;
    if (part->jobType == JobFile || part->jobType == JobEpsFile)
        return WriteFileJob(pdevobj, buffer, size, written) ? S_OK : S_FALSE;
    DWORD sent = 0;
    const BOOL ok = ::WritePrinter(pdevobj->hPrinter, buffer, size, &sent);
    *written = sent;
    return ok ? S_OK : S_FALSE;
}

BOOL RenderPlugIn::WriteFileJob(PDEVOBJ pdevobj, const void* buffer, DWORD size, DWORD* written)
{
    RenderPDev* pdev = PDevOf(pdevobj);
    if (!pdev)
        return FALSE;
    // Held to the end of the function, so the lookup, the opening and the write cannot interleave
    // with ResetPDEV moving the entry or DisablePDEV closing it.
    std::lock_guard<std::mutex> lock(m_filesLock);
    auto found = m_files.find(pdev);
    // RenderStartDocHook raises the counter for each document. If the file was opened at 1 and the
    // counter is now 2, the old file is closed here and the name is read afresh below.
    if (found != m_files.end() && found->second.document != pdev->documents) {
        CloseHandle(found->second.file);
        m_files.erase(found);
        found = m_files.end();
    }
    if (found == m_files.end()) {
        const auto* part = static_cast<const PlugInDevMode*>(pdevobj->pOEMDM);
        // The name comes from a DEVMODE that any program sets: it is written
        // only in the printing user's own process, to a plain local file of
        // that user's reach, and never through a link.
        const std::string user = ThreadUserName();
        // Three names must agree, ignoring case: the thread's now, the process's, and the one
        // EnablePDEV recorded. A failed process lookup gives an empty name, which cannot match, so
        // it refuses as well.
        if (user.empty() || strcasecmp(user.c_str(), ProcessUserName().c_str()) != 0 ||
            strcasecmp(user.c_str(), QvUtf8(pdev->userName).c_str()) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        WCHAR name[512];
        // The field may fill all 512 units without a terminator; the last unit of the copy is
        // forced to zero before conversion.
        std::memcpy(name, part->outputFile, sizeof(name));
        name[511] = 0;
        const std::string path = QvUtf8(name);
        if (!IsLocalFileName(path)) {
            SetLastError(ERROR_INVALID_NAME);
            return FALSE;
        }
        // INVALID_FILE_ATTRIBUTES passes, because a file that does not exist yet is the usual
        // case.
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // OPEN_ALWAYS leaves existing contents in place, so a file refused by the checks below has
        // lost nothing.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return FALSE;
        BY_HANDLE_FILE_INFORMATION info = {};
        // A second name of the file would let the job empty a file it was
        // never given; a device or pipe is no file.
        if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || info.nNumberOfLinks != 1 || !SetEndOfFile(file)) {
            CloseHandle(file);
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        found = m_files.emplace(pdev, TOutputFile{file, pdev->documents}).first;
    }
    DWORD done = 0;
    // The handle keeps its position between calls, so successive writes append. A short write is a
    // failure, yet written still reports the bytes that went out.
    const BOOL ok = WriteFile(found->second.file, buffer, size, &done, nullptr) && done == size;
    *written = done;
    return ok;
}

void RenderPlugIn::CloseOutputFile(const RenderPDev* pdev)
{
    std::lock_guard<std::mutex> lock(m_filesLock);
    auto found = m_files.find(pdev);
    if (found != m_files.end()) {
        CloseHandle(found->second.file);
        m_files.erase(found);
    }
}

HRESULT RenderPlugIn::GetPDEVAdjustment(PDEVOBJ, DWORD, PVOID, DWORD, BOOL*)
{
    return E_NOTIMPL;
}

// ---- the document start ----

BOOL RenderStartDocHook(SURFOBJ* surface, LPWSTR docName, DWORD jobId)
{
    PDEVOBJ pdevobj = surface ? static_cast<PDEVOBJ>(surface->dhpdev) : nullptr;
    RenderPDev* pdev = PDevOf(pdevobj);
    // With an empty core table there is no document start to pass the call on to.
    if (!pdev || !pdevobj->pOEMDM || pdev->driver.c < 1)
        return FALSE;
    const auto* part = static_cast<const PlugInDevMode*>(pdevobj->pOEMDM);
    // The PIN goes into the printer's hold command as it is: a job that
    // cannot be held under four digits is not started.
    if (part->jobType == JobConfidential && !IsUsablePin(part->pin)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (docName) {
        size_t length = 0;
        // Stops at 255 units so that the terminator fits the 256-unit field. A null name leaves
        // the previous one in place.
        while (length < 255 && docName[length] != 0)
            ++length;
        std::memcpy(pdev->docName, docName, length * sizeof(WCHAR));
        pdev->docName[length] = 0;
    }
    // Zero means no job id has been taken yet; later documents on this PDEV keep the first id and
    // start time.
    if (pdev->jobId == 0) {
        pdev->jobId = jobId;
        GetLocalTime(&pdev->startTime);
    }
    // Counted before the core's start runs, so output the core writes from inside it already
    // belongs to the new document.
    ++pdev->documents;
    // Looks up the core's own entry by function index in the copied table. If the table has none,
    // the start counts as done.
    for (ULONG i = 0; pdev->driver.pdrvfn && i < pdev->driver.c; ++i)
        if (pdev->driver.pdrvfn[i].iFunc == INDEX_DrvStartDoc && pdev->driver.pdrvfn[i].pfn)
            return reinterpret_cast<PFN_DrvStartDoc>(pdev->driver.pdrvfn[i].pfn)(surface, docName, jobId);
    return TRUE;
}

// ---- the class factory ----

RenderPlugInFactory::RenderPlugInFactory()
{
    ++g_liveObjects;
}

RenderPlugInFactory::~RenderPlugInFactory()
{
    --g_liveObjects;
}

RenderPlugInFactory* RenderPlugInFactory::Create()
{
    return new (std::nothrow) RenderPlugInFactory();
}

HRESULT RenderPlugInFactory::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG RenderPlugInFactory::AddRef()
{
    return ULONG(++m_refs);
}

ULONG RenderPlugInFactory::Release()
{
    const LONG count = --m_refs;
    if (count == 0)
        delete this;
    return ULONG(count);
}

HRESULT RenderPlugInFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (outer) {
        if (object)
            *object = nullptr;
        return CLASS_E_NOAGGREGATION;
    }
    RenderPlugIn* plugIn = RenderPlugIn::Create();
    if (!plugIn)
        return E_OUTOFMEMORY;
    // The new object holds one reference; a successful query makes it 2 and the Release below
    // leaves 1 for the caller. If the query fails, the same Release destroys the object.
    const HRESULT result = plugIn->QueryInterface(iid, object);
    plugIn->Release();
    return result;
}

HRESULT RenderPlugInFactory::LockServer(BOOL lock)
{
    // Locks are only counted, so each TRUE needs its FALSE before the module can unload.
    if (lock)
        ++g_locks;
    else
        --g_locks;
    return S_OK;
}
