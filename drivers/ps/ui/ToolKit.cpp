/*
 * Exchanges overlay requests with a separate toolkit module through tag lists. On the way out,
 * CallToolKit loads the module, has CreateTagList build the list for one kind of request and
 * passes it to the module's entry point. On the way in, PsToolKitFeedBack parses a list it is
 * handed and changes or checks the overlays stored for the printer named there.
 * PsOneStepDloadOverlay runs the outward path for a document and afterwards deletes its output
 * file if IsJobOverlayFile accepts it.
 */
#include "ToolKit.h"

#include <cstring>
#include <string>
#include <vector>

#include "CompanionFiles.h"
#include "ModuleInit.h"
#include "OptionInstalled.h"
#include "OutputAccessors.h"
#include "Overlays.h"
#include "PrinterChars.h"
#include "PrinterRecords.h"
#include "SheetServices.h"
#include "SheetStrings.h"
#include "StrCopy.h"
#include "TagList.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/Security.h"
#include "platform/win32/Token.h"
#include "platform/win32/Utf16.h"

namespace {

enum : UINT { IDS_TOOLKIT_CAPTION = 500, IDS_TOOLKIT_MISSING = 510, IDS_TOOLKIT_ENTRY_MISSING = 511 };
enum : DWORD { OUTPUT_NAME_CHARS = sizeof(PSDEVMODE::outputTo) / sizeof(WCHAR) };

// The DEVMODE's print-to-file name, which fills its field without a
// terminator when it is 40 characters long.
void OutputName(const PSDEVMODE* devMode, WCHAR (&name)[OUTPUT_NAME_CHARS + 1])
{
    std::memcpy(name, devMode->outputTo, sizeof(devMode->outputTo));
    name[OUTPUT_NAME_CHARS] = 0;
}

// Which tags each kind's list carries besides the printer name, the driver's
// path and the port (tags 4, 5 and 6).
struct TKindTags
{
    WORD kind;
    WORD tag1;
    WORD tag2;
    bool tag3;         // 1
    bool fileName;     // tag 7: the DEVMODE's print-to-file name
    bool overlays;     // tag 9, one per stored overlay
    bool devices;      // tags 11 to 13
    WORD tag11;
};
// KindTags searches this table, and a kind without a row gets no list. A new kind that makes do
// with these tags needs a row here and no further code in AddKindTags.
const TKindTags kKinds[] = {
    {TOOLKIT_DOWNLOAD_JOB_OVERLAY, 3, 3, true, true, false, true, 0},
    {TOOLKIT_DOWNLOAD_OVERLAY, 3, 3, true, false, false, true, 0},
    {TOOLKIT_UPDATE_OVERLAY_LIST, 4, 3, false, false, true, false, 0},
    {TOOLKIT_KIND_4, 1, 3, true, false, false, true, 1},
};

const TKindTags* KindTags(WORD kind)
{
    for (const TKindTags& tags : kKinds) {
        if (tags.kind == kind)
            return &tags;
    }
    return nullptr;
}

std::string PrinterNameOf(HANDLE printer)
{
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(printer, 2));
    const std::string name = info ? AnsiString(info->pPrinterName) : std::string();
    FreeRecord(info);
    return name;
}

// The driver module's folder in ANSI, without its last backslash.
std::string OwnDirectory()
{
    WCHAR own[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(GetOwnModule(), own, MAX_PATH);
    // A length of MAX_PATH means the path was cut, so it is treated like a failure.
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    const std::string path = AnsiString(own);
    const size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool AddWord(TAGLISTBUILDER* builder, WORD id, WORD value)
{
    return AddTagToTagList(builder, id, TAG_TYPE_WORD, &value);
}

bool AddText(TAGLISTBUILDER* builder, WORD id, const std::string& text)
{
    return AddTagToTagList(builder, id, TAG_TYPE_STRING, text.c_str());
}

bool AddOverlayNames(TAGLISTBUILDER* builder, HANDLE printer)
{
    // The overlay records live in a heap of their own, which can go as soon as the names are
    // copied into the tag list.
    HANDLE heap = HeapCreate(0, 0, 0);
    if (!heap)
        return false;
    OVERLAYSTRUCT* list = CreateOverlayListFromReg(printer, heap);
    bool added = true;
    for (const OVERLAYSTRUCT* overlay = list; overlay && added; overlay = overlay->next)
        added = AddTagToTagList(builder, 9, TAG_TYPE_STRING, overlay->name);
    FreeOverlayList(heap, list);
    HeapDestroy(heap);
    return added;
}

bool AddKindTags(TAGLISTBUILDER* builder, const TKindTags& tags, const PPDOBJ* ppd, const UiData* uiData,
                 LPCSTR port)
{
    const std::string directory = OwnDirectory();
    const std::string driverPath = directory + "\\" + GetFileName_DrvUIHandlerDLL_A();
    // Tags are appended from left to right and the first failure skips the rest. The partial list
    // is left to CreateTagList, which frees it.
    if (!AddWord(builder, 1, tags.tag1) || !AddWord(builder, 2, tags.tag2) || (tags.tag3 && !AddWord(builder, 3, 1))
        || !AddText(builder, 4, PrinterNameOf(uiData->printer)) || !AddText(builder, 5, driverPath)
        || !AddText(builder, 6, port ? port : ""))
        return false;
    if (tags.fileName) {
        WCHAR named[OUTPUT_NAME_CHARS + 1];
        OutputName(&uiData->devMode, named);
        if (!AddText(builder, 7, AnsiString(named)))
            return false;
    }
    if (tags.overlays && !AddOverlayNames(builder, uiData->printer))
        return false;
    if (tags.devices) {
        const DWORD devices = GetDownloadDevices(ppd, uiData, port);
        if (!AddWord(builder, 11, tags.tag11) || !AddWord(builder, 12, (devices & DOWNLOAD_FLASH) ? 1 : 0)
            || !AddWord(builder, 13, (devices & DOWNLOAD_DISK) ? 1 : 0))
            return false;
    }
    // The end tag is an ordinary tag with id 0 and one data byte, 6 bytes in all. It stops a
    // reader before the unused rest of the block.
    const BYTE end = 0;
    return AddTagToTagList(builder, TAG_END, TAG_TYPE_BYTE, &end);
}

// The account a file must belong to: the thread's when it impersonates,
// else the process's.
std::vector<BYTE> CallerUser()
{
    HANDLE token = nullptr;
    // TRUE has the access check made against the process rather than the impersonated account,
    // which may lack the right to open the token. A thread without a token fails this call, and
    // the process token is used.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)
        && !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD needed = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    // The SID lies in the same bytes as the TOKEN_USER that points to it, so the whole buffer is
    // returned and has to be kept while the SID is used.
    std::vector<BYTE> user(needed, 0);
    if (needed < sizeof(TOKEN_USER) || !GetTokenInformation(token, TokenUser, user.data(), needed, &needed))
        user.clear();
    CloseHandle(token);
    return user;
}

bool OwnedByCaller(HANDLE file)
{
    DWORD needed = 0;
    GetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<BYTE> descriptor(needed);
    // Points into descriptor once it is set, so that buffer has to outlive the comparison below.
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (needed == 0 || !GetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION, descriptor.data(), needed, &needed)
        || !GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner)
        return false;
    std::vector<BYTE> user = CallerUser();
    // An account that cannot be found counts as a different one, so the answer is then false.
    return !user.empty() && EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
}

bool SameName(LPCWSTR a, LPCWSTR b)
{
    // Folds A to Z only; other letters have to match exactly.
    auto fold = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? WCHAR(c + 32) : c; };
    for (; *a && *b; ++a, ++b) {
        if (fold(*a) != fold(*b))
            return false;
    }
    // At least one text has ended here, so the two are equal only if both have.
    return *a == *b;
}

} // namespace

DWORD GetDownloadDevices(const PPDOBJ* ppd, const UiData* uiData, LPCSTR port)
{
    if (!uiData)
        return 0;
    const std::string printerName = PrinterNameOf(uiData->printer);
    LPVOID answer = nullptr;
    HMODULE module = nullptr;
    if (GetPrinterChars(printerName.c_str(), port ? port : "", NPA_REQUEST_DOWNLOAD_DEVICES, &answer, &module)) {
        // Checked against its form by GetPrinterChars.
        const auto* data = static_cast<const NPADATA*>(answer);
        // An answer counts even when both sizes are 0: the result is then 0 and the installed
        // options are not consulted. They serve when the query fails or comes back unanswered.
        if (data->answered) {
            const DWORD devices = (data->flashSize ? DWORD(DOWNLOAD_FLASH) : 0)
                                  | (data->diskSize ? DWORD(DOWNLOAD_DISK) : 0);
            FreePrinterChars(answer, module);
            return devices;
        }
    }
    FreePrinterChars(answer, module);
    return (IsOptionInstalled(ppd, &uiData->printerData, "Flash") ? DWORD(DOWNLOAD_FLASH) : 0)
           | (IsOptionInstalled(ppd, &uiData->printerData, "HardDisk") ? DWORD(DOWNLOAD_DISK) : 0);
}

// On success the block passes to the caller, which has to free it with GlobalFree, and the builder
// is simply dropped. Null means an unknown kind, a missing argument or a list that could not be
// built.
HGLOBAL CreateTagList(WORD kind, const PPDOBJ* ppd, const UiData* uiData, LPCSTR port)
{
    const TKindTags* tags = KindTags(kind);
    TAGLISTBUILDER builder = {};
    if (!tags || !ppd || !uiData || !InitTagList(&builder))
        return nullptr;
    if (!AddKindTags(&builder, *tags, ppd, uiData, port)) {
        FreeTagList(&builder);
        return nullptr;
    }
    return builder.block;
}

// Returns 1 once the entry point has been called, whatever came of it there, and 0 otherwise. A
// missing module or entry point also goes to ErrorMessage; a list that cannot be built shows only
// in the 0.
int CallToolKit(HWND window, WORD kind, const PPDOBJ* ppd, const UiData* uiData, LPCSTR port)
{
    WCHAR path[MAX_PATH];
    HMODULE toolkit =
        GetCompanionPath(GetFileName_MainToolkitUIUtilDLL(), path, MAX_PATH) ? LoadLibraryW(path) : nullptr;
    if (!toolkit) {
        ErrorMessage(IDS_TOOLKIT_CAPTION, IDS_TOOLKIT_MISSING);
        return 0;
    }
    auto entry = reinterpret_cast<PFN_KQToolKit>(reinterpret_cast<void*>(GetProcAddress(toolkit, "KQToolKit")));
    if (!entry) {
        ErrorMessage(IDS_TOOLKIT_CAPTION, IDS_TOOLKIT_ENTRY_MISSING);
        FreeLibrary(toolkit);
        return 0;
    }
    int result = 0;
    HGLOBAL list = ppd && uiData ? CreateTagList(kind, ppd, uiData, port) : nullptr;
    if (LPBYTE bytes = list ? static_cast<LPBYTE>(GlobalLock(list)) : nullptr) {
        // The module gets the locked address, which holds only during the call, as the block is
        // unlocked and freed right after it.
        entry(window, GetOwnModule(), bytes);
        GlobalUnlock(list);
        result = 1;
    }
    if (list)
        GlobalFree(list);
    // Unloaded after the call is over, since entry points into the module's code.
    FreeLibrary(toolkit);
    return result;
}

BOOL PsToolKitFeedBack(LPVOID, LPVOID tagList)
{
    if (!tagList)
        return FALSE;
    const SIZE_T blockSize = GlobalSize(tagList);
    const DWORD size = blockSize && blockSize < TAGLIST_MAX_BYTES ? DWORD(blockSize) : DWORD(TAGLIST_MAX_BYTES);
    HANDLE heap = HeapCreate(0, 0, 0);
    if (!heap)
        return FALSE;
    // Zeroed because ParseTheTags fills only the fields whose tags occur, and the clean-up at the
    // end needs a null list when there was no overlay.
    TOOLKITFEEDBACK record = {};
    BOOL result = FALSE;
    HANDLE printer = nullptr;
    // Administer access is asked for before the command is looked at, so even the plain name check
    // answers FALSE without that right.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    WCHAR printerName[FEEDBACK_PRINTER_BYTES];
    // Parsed before the printer is opened, because the printer's name is itself one of the tags.
    const BOOL parsed = ParseTheTags(heap, static_cast<const BYTE*>(tagList), size, &record);
    CopyStr2Unicode(printerName, record.printerName, FEEDBACK_PRINTER_BYTES);
    if (parsed && OpenPrinterW(printerName, &printer, &defaults) && printer) {
        switch (record.command) {
        case FEEDBACK_DELETE_OVERLAYS:
            result = TRUE;
            // Stops at the first overlay that cannot be deleted, with those before it already
            // gone. An empty list gives TRUE.
            for (const OVERLAYSTRUCT* overlay = record.overlays; overlay && result; overlay = overlay->next)
                result = DeleteOverlayFromReg(heap, printer, overlay);
            break;
        case FEEDBACK_DELETE_ALL_OVERLAYS:
            result = DeleteAllOverlaysFromReg(printer);
            break;
        case FEEDBACK_ADD_OVERLAYS: {
            // A name already used, in whatever case, is left out and makes
            // the answer FALSE; a failed addition ends the additions.
            result = TRUE;
            for (const OVERLAYSTRUCT* overlay = record.overlays; overlay; overlay = overlay->next) {
                if (!VerifyOverlayDescriptiveName(heap, printer, overlay)) {
                    result = FALSE;
                } else if (!AddOverlayToReg(printer, overlay->name)) {
                    result = FALSE;
                    break;
                }
            }
            break;
        }
        case FEEDBACK_IS_NAME_FREE:
            result = VerifyOverlayDescriptiveName(heap, printer, record.overlays);
            break;
        default:
            break;
        }
    }
    if (printer)
        ClosePrinter(printer);
    // The records were allocated in this heap, so they have to be freed before it is destroyed.
    FreeOverlayList(heap, record.overlays);
    HeapDestroy(heap);
    return result;
}

BOOL IsJobOverlayFile(const PSDEVMODE* devMode)
{
    if (!devMode)
        return FALSE;
    WCHAR named[OUTPUT_NAME_CHARS + 1];
    OutputName(devMode, named);
    WCHAR own[OUTPUT_NAME_CHARS];
    // The name is compared first, so a document printed to some other file is turned away before
    // anything is opened.
    if (!named[0] || !GetOverlayOutputFile(own) || !SameName(named, own))
        return FALSE;
    // A link is refused at the open, so what is checked is the file itself.
    HANDLE file = CreateFileA(QvUtf8(named).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    // Type and owner are read from the open handle instead of being looked up by name again. The
    // type test keeps out pipes and devices.
    const BOOL ours = GetFileType(file) == FILE_TYPE_DISK && OwnedByCaller(file);
    // The open did not share deletion, so the handle has to be closed before PsOneStepDloadOverlay
    // can delete the file.
    CloseHandle(file);
    return ours;
}

// Returns -1 without a document or its UI data, 1 when the option flag is not set and there is
// nothing to do, and otherwise the 0 or 1 of CallToolKit.
int PsOneStepDloadOverlay(const DOCUMENTDATA* documentData)
{
    if (!documentData)
        return -1;
    UiData* uiData = FillUiData(documentData->printer, &documentData->devMode.dm);
    if (!uiData)
        return -1;
    int result = 1;
    if (uiData->devMode.optionFlags & 0x8) {
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(uiData->printer, 2));
        const std::string ports = info ? AnsiString(info->pPortName) : std::string();
        FreeRecord(info);
        // No owner window: the desktop's, as at the end of a job nothing of
        // the application is shown any more.
        result = CallToolKit(nullptr, TOOLKIT_DOWNLOAD_JOB_OVERLAY, uiData->ppd, uiData, ports.c_str());
        // Comes after the toolkit call, whose list carries this file's name in tag 7. The file is
        // deleted whether that call gave 0 or 1.
        if (IsJobOverlayFile(&uiData->devMode)) {
            WCHAR named[OUTPUT_NAME_CHARS + 1];
            OutputName(&uiData->devMode, named);
            DeleteFileA(QvUtf8(named).c_str());
        }
    }
    FreeUiData(uiData);
    return result;
}
