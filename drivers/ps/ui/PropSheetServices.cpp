/*
 * Services behind the driver's property sheets: filling the sheet's lists, counting its pages
 * through an apply, looking after the user's registry key and running compstui.
 * PrepareDataForCommonUi loads the forms, builds the paper, bin and resolution lists on the
 * sheet's heap, then opens the user's key through RegCompatibility and hands it to the UiData
 * record. While the sheet is open, the two change functions clear the saved flag, and
 * SaveDialogInfo sets it again once the last page has applied, publishing a printer's capabilities
 * to the directory as well. The token and SID helpers serve both the key's access list and the
 * group tests at the end.
 */
#include "PropSheetServices.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Constraints.h"
#include "DeviceCaps.h"
#include "HlvSpooler.h"
#include "OptionInstalled.h"
#include "PpdQuery.h"
#include "PrinterUserKey.h"
#include "PsForms.h"
#include "UiAccess.h"
#include "UninstallLog.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Window.h"
#include "platform/win32/File.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/Security.h"
#include "platform/win32/Token.h"

namespace {

// This path and its narrow twin must stay the same text: the wide one opens the key, and both go
// into the uninstall records.
const WCHAR kPrintersKey[] = u"Software\\Hallvik\\Printers";
const char kPrintersKeyA[] = "Software\\Hallvik\\Printers";
const WCHAR kWatermarkCount[] = u"Number of Watermark Strings";
// Set in a user's key once the machine's values were copied into it, so
// that each user gets them once, and only once, whoever came first.
const WCHAR kMachineValuesCopied[] = u"Machine Values Copied";
const char kMachineValuesCopiedA[] = "Machine Values Copied";

struct TKeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
// A unique_ptr doesn't call its deleter for a null handle, so an empty TOpenKey closes nothing.
typedef std::unique_ptr<std::remove_pointer<HKEY>::type, TKeyCloser> TOpenKey;

struct TSidFreer {
    void operator()(PSID sid) const { FreeSid(sid); }
};
typedef std::unique_ptr<void, TSidFreer> TSid;

// Builds S-1-5-32-alias, so alias 544 gives the Administrators group. The result is empty when the
// allocation fails, and callers test for that before using it.
TSid BuiltinSid(DWORD alias)
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, alias, 0, 0, 0, 0, 0, 0, &sid))
        return TSid();
    return TSid(sid);
}

// With null type, data and size pointers the query tests existence alone, so a value of whatever
// type or length counts.
bool HasValue(HKEY key, LPCWSTR name)
{
    return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void LogUserValue(HANDLE printer, LPCWSTR valueName)
{
    LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", kPrintersKey, nullptr, valueName,
                        nullptr, UNINSTALL_DRIVER_ITEM);
}

// Every value of the machine's key into the user's, each recorded for the
// uninstall; false when the machine's key cannot be read.
bool CopyMachineValues(HKEY own, HANDLE printer)
{
    // True means that the machine's key could be read, not that each value arrived: one that can't
    // be enumerated or written is passed over. A user's value of the same name is overwritten,
    // which is why RegCompatibility checks its two markers before coming here.
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrintersKey, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    TOpenKey machine(opened);
    DWORD values = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &longestName,
                         &longestData, nullptr, nullptr)
        != ERROR_SUCCESS)
        return false;
    // The longest name is reported without its terminator, hence the extra character. The extra
    // data byte keeps the buffer from being empty when no value holds data.
    std::vector<WCHAR> name(longestName + 1);
    std::vector<BYTE> data(longestData + 1);
    for (DWORD index = 0; index < values; ++index) {
        // RegEnumValueW replaces both sizes with the lengths it returned, so they're set to the
        // full capacity on each pass. Otherwise a short value would leave too little room for a
        // longer one after it.
        DWORD nameLength = DWORD(name.size()), size = DWORD(data.size()), type = 0;
        if (RegEnumValueW(opened, index, name.data(), &nameLength, nullptr, &type, data.data(), &size)
            != ERROR_SUCCESS)
            continue;
        if (RegSetValueExW(own, name.data(), 0, type, data.data(), size) == ERROR_SUCCESS)
            LogUserValue(printer, name.data());
    }
    return true;
}

// The caller's token: the thread's while it impersonates, else the process's.
HANDLE CallerToken()
{
    HANDLE token = nullptr;
    // The TRUE has the access check made against the process rather than the impersonated user,
    // who may lack the right to open the token.
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token))
        return token;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return token;
    return nullptr;
}

// The token's information of that class, sized by a first query.
std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what)
{
    DWORD size = 0;
    // The sizing query is expected to fail with ERROR_INSUFFICIENT_BUFFER; a different outcome
    // gives an empty buffer, which callers detect by its size.
    if (GetTokenInformation(token, what, nullptr, 0, &size) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !size)
        return {};
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, what, buffer.data(), size, &size))
        return {};
    // TOKEN_GROUPS and TOKEN_USER hold pointers into this same buffer. Returning the vector hands
    // over its storage, so they stay valid, but a copy of it would still point into the first one.
    return buffer;
}

BOOL HoldsEnabledGroup(DWORD alias)
{
    TSid group = BuiltinSid(alias);
    HANDLE token = CallerToken();
    if (!group || !token)
        return FALSE;
    const std::vector<BYTE> buffer = TokenInformation(token, TokenGroups);
    CloseHandle(token);
    if (buffer.size() < sizeof(DWORD))
        return FALSE;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        const DWORD attributes = groups->Groups[i].Attributes;
        // Being listed in the token isn't enough. An administrator running unelevated under UAC
        // carries the Administrators group for deny only, and so gets FALSE here.
        if (EqualSid(groups->Groups[i].Sid, group.get()))
            return (attributes & SE_GROUP_ENABLED) && !(attributes & SE_GROUP_USE_FOR_DENY_ONLY);
    }
    return FALSE;
}

DWORD SetDsValue(HANDLE printer, LPCWSTR name, DWORD type, DWORD value)
{
    return SetPrinterDataExW(printer, u"DsDriver", name, type, reinterpret_cast<LPBYTE>(&value), sizeof(value));
}

// A count of zero still allocates one element, so a null result means that memory ran out and not
// that the list is empty.
template <class T> T* HeapArray(HANDLE heap, DWORD count)
{
    return static_cast<T*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, SIZE_T(count ? count : 1) * sizeof(T)));
}

// The paper, bin and resolution lists of the sheet; false when memory ran out.
bool FillLists(UiData* uiData, FORM_INFO_1W* forms, DWORD formCount)
{
    const PPDOBJ* ppd = uiData->ppd;
    const BOOL margins = (uiData->devMode.optionFlags & PSDM_MARGINS) != 0;
    // Each list takes two passes, the first without buffers to count and the second to fill. Both
    // paper passes need the same forms and margins flag, or the count wouldn't match the arrays. A
    // count and its pointers are set only after their allocations succeeded, so a failure never
    // leaves a new count beside an old list.
    const DWORD papers = PsEnumPaperSizes(ppd, forms, formCount, nullptr, nullptr, nullptr, nullptr, margins, 0);
    auto* names = HeapArray<PAPERNAME>(uiData->heap, papers);
    auto* numbers = HeapArray<WORD>(uiData->heap, papers);
    auto* indexes = HeapArray<WORD>(uiData->heap, papers);
    if (!names || !numbers || !indexes)
        return false;
    uiData->paperCount = PsEnumPaperSizes(ppd, forms, formCount, names, numbers, nullptr,
                                          reinterpret_cast<SHORT*>(indexes), margins, 0);
    uiData->paperNames = names;
    uiData->paperNumbers = numbers;
    uiData->paperIndexes = indexes;
    const DWORD bins = PsEnumBinNames(nullptr, ppd);
    auto* binNames = HeapArray<WCHAR[UIDATA_BIN_NAME]>(uiData->heap, bins);
    if (!binNames)
        return false;
    uiData->binCount = PsEnumBinNames(binNames, ppd);
    uiData->binNames = binNames;
    const DWORD resolutions = PsEnumResolutions(nullptr, ppd);
    auto* pairs = HeapArray<UiResolution>(uiData->heap, resolutions);
    if (!pairs)
        return false;
    uiData->resolutionCount = PsEnumResolutions(reinterpret_cast<LONG*>(pairs), ppd);
    uiData->resolutions = pairs;
    return true;
}

static_assert(sizeof(PAPERNAME) == UIDATA_PAPER_NAME * sizeof(WCHAR) && DWORD(BIN_NAME_CHARS) == DWORD(UIDATA_BIN_NAME)
                  && sizeof(UiResolution) == 2 * sizeof(LONG),
              "the sheet's lists take the enumerations' records as they are");

} // namespace

int PrepareDataForCommonUi(UiData* uiData)
{
    DWORD formCount = 0;
    FORM_INFO_1W* forms = GetDatabaseForms(uiData->printer, &formCount);
    if (!forms)
        return 0;
    const bool listed = FillLists(uiData, forms, formCount);
    HeapFree(GetProcessHeap(), 0, forms);
    if (!listed)
        return 0;
    HKEY key = RegCompatibility(&uiData->devMode, uiData->printer);
    if (key) {
        // The record owns the key its DEVMODE names from now on.
        if (uiData->userKey)
            RegCloseKey(uiData->userKey);
        uiData->userKey = key;
    }
    // dmDeviceName may fill its 32 characters with no terminator; the zeroed 33rd character ends
    // the string in that case.
    WCHAR printerName[CCHDEVICENAME + 1] = {};
    std::memcpy(printerName, uiData->devMode.dm.dmDeviceName, sizeof(uiData->devMode.dm.dmDeviceName));
    RestoreRegKeyInfo(printerName, uiData->printer);
    if (key)
        ResetKeySecurity(key);
    return 0;
}

int SaveDialogInfo(HWND page, UiData* uiData)
{
    // Called once for each page as the sheet applies. With three pages, the first call checks the
    // constraints, the second only counts, and the third reports the result, marks the settings
    // saved and resets the count to 0. With one page, a single call does both ends. Returning 1
    // means that the constraint check stopped the apply.
    ++uiData->applyCount;
    if (uiData->applyCount == 1 && HandleConstraintsOnApply(page, uiData)) {
        // The next apply starts from its first page again.
        uiData->applyCount = 0;
        return 1;
    }
    if (uiData->applyCount == uiData->pageCount) {
        if (uiData->comPropSheet) {
            HANDLE next = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(uiData->comPropSheetHandle) + 1);
            uiData->comPropSheet(uiData->comPropSheetHandle, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(next),
                                 CPSUI_OK);
        }
        uiData->saved = 1;
        if (uiData->printerProperties)
            SaveDirectoryServices(uiData);
        uiData->applyCount = 0;
    }
    return 0;
}

DWORD SaveDirectoryServices(UiData* uiData)
{
    if (!uiData || !uiData->ppd)
        return ERROR_INVALID_PARAMETER;
    const PPDOBJ* ppd = uiData->ppd;
    const DWORD duplex = PpdSupportDuplex(ppd)
                         && (IsOptionInstalled(ppd, &uiData->printerData, "Duplexer") || ppd->manualDuplex);
    const auto* memory = (const MEMOPTION*)SelectedFeatureOption(uiData, ppd->predefined[GROUP_VMOPTION]);
    // Bytes to kilobytes: an option of 4194304 bytes is stored as 4096, and no selected option as
    // 0.
    const DWORD kilobytes = memory ? DWORD(memory->vmOption) / 1024 : 0;
    const UIGROUP* staple = FindFeatureByKeyword(uiData, "StapleLocation");
    const DWORD stapling =
        staple && EnumConstraintConflictsForOptFeat(staple, uiData, &uiData->devMode, nullptr, nullptr) == 0;
    SetDsValue(uiData->printer, u"printDuplexSupported", REG_BINARY, duplex);
    SetDsValue(uiData->printer, u"printMemory", REG_DWORD, kilobytes);
    const DWORD result = SetDsValue(uiData->printer, u"printStaplingSupported", REG_BINARY, stapling);
    // Published after the three values are written, so that the directory picks up the new ones.
    // The function's result is that of the stapling value.
    PRINTER_INFO_7W publish = {nullptr, DSPRINT_PUBLISH};
    HlvSetPrinter(uiData->printer, 7, reinterpret_cast<LPBYTE>(&publish), 0);
    return result;
}

void HlvPropSheet_Changed(HWND page, UiData* uiData)
{
    // Clears the profile reference before notifying the sheet, since settings edited by hand no
    // longer match the profile they came from. Changes that should keep the reference call the
    // other function directly.
    uiData->devMode.profileKind = 0;
    std::memset(uiData->devMode.profileId, 0, sizeof(uiData->devMode.profileId));
    HlvPropSheet_Changed_No_RstPrPf(page, uiData);
}

void HlvPropSheet_Changed_No_RstPrPf(HWND page, UiData* uiData)
{
    uiData->saved = 0;
    SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

HKEY RegCompatibility(PSDEVMODE* devMode, HANDLE printer)
{
    HKEY own = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &own, nullptr)
        != ERROR_SUCCESS)
        return nullptr;
    // The DEVMODE only names the handle, while the caller gets it to own and close. Closing it
    // leaves this field naming a closed key.
    devMode->userKey = DWORD(reinterpret_cast<ULONG_PTR>(own));
    LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", nullptr, kPrintersKeyA, nullptr, nullptr,
                        UNINSTALL_DRIVER_ITEM);
    // The machine's key is only read: deleting it, as the first user's copy
    // once did, took the values from every user after that one.
    if (!HasValue(own, kWatermarkCount) && !HasValue(own, kMachineValuesCopied) && CopyMachineValues(own, printer)) {
        // Written only after a copy that could read the machine's key, so a user whose copy failed
        // is tried again next time.
        const DWORD copied = 1;
        if (RegSetValueExW(own, kMachineValuesCopied, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&copied),
                           sizeof(copied))
            == ERROR_SUCCESS)
            LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", nullptr, kPrintersKeyA, nullptr,
                                kMachineValuesCopiedA, UNINSTALL_DRIVER_ITEM);
    }
    return own;
}

BOOL ResetKeySecurity(HKEY key)
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    if (!AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system))
        return FALSE;
    TSid systemSid(system);
    TSid administrators = BuiltinSid(DOMAIN_ALIAS_RID_ADMINS);
    HANDLE token = CallerToken();
    if (!administrators || !token)
        return FALSE;
    const std::vector<BYTE> user = TokenInformation(token, TokenUser);
    CloseHandle(token);
    if (user.size() < sizeof(TOKEN_USER))
        return FALSE;
    // Points into the user buffer, which must therefore outlive the building of the access list.
    PSID userSid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    PSID trustees[] = {system, administrators.get(), userSid};
    DWORD size = sizeof(ACL);
    // An ACE's declared size already includes the SID's first DWORD, so that is taken off before
    // the whole SID is added. For a 12-byte system SID, a 16-byte Administrators SID and a 28-byte
    // user SID the entries take 20, 24 and 36 bytes, 88 with the 8-byte header.
    for (PSID sid : trustees)
        size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
    std::vector<BYTE> aclBytes(size);
    PACL acl = reinterpret_cast<PACL>(aclBytes.data());
    if (!InitializeAcl(acl, size, ACL_REVISION))
        return FALSE;
    for (PSID sid : trustees)
        if (!AddAccessAllowedAce(acl, ACL_REVISION, KEY_ALL_ACCESS, sid))
            return FALSE;
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)
        || !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE))
        return FALSE;
    // Replaces the key's whole access list, leaving full access to the system, the administrators
    // and the calling user.
    return RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
}

LONG CallCompstui(HWND parent, PFNPROPSHEETUI callback, LPARAM parameter, LPDWORD result)
{
    // Never searched for: a module of that name beside the program or on a
    // library path must not get the sheet.
    HMODULE library = LoadLibraryExW(u"compstui.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library)
        return -1;
    typedef LONG(WINAPI * PFN_CommonPropertySheetUIW)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);
    auto entry = reinterpret_cast<PFN_CommonPropertySheetUIW>(
        reinterpret_cast<void*>(GetProcAddress(library, "CommonPropertySheetUIW")));
    // A missing export gives -1, just as a library that won't load does. The module is released
    // only after the entry has returned, since its code runs until then.
    const LONG answer = entry ? entry(parent, callback, parameter, result) : -1;
    FreeLibrary(library);
    return answer;
}

BOOL Is_Administrator()
{
    return HoldsEnabledGroup(DOMAIN_ALIAS_RID_ADMINS);
}

BOOL Is_Power_User()
{
    return HoldsEnabledGroup(DOMAIN_ALIAS_RID_POWER_USERS);
}
