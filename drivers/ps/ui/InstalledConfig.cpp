// The installed configuration's reference, the exchange with the
// configuration utility, and the apply, save and consumption of its block.
#include "InstalledConfig.h"

#include <cstring>
#include <string>

#include "CompanionFiles.h"
#include "DevModeServices.h"
#include "DrvCfgData.h"
#include "HlvSpooler.h"
#include "InteractiveProcess.h"
#include "ModuleInit.h"
#include "PrinterRecords.h"
#include "PsDevMode.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/SystemVersion.h"

namespace {

const char kReferenceKey[] = "SOFTWARE\\Hallvik\\DrvCfg";
// A reference's texts are a file name and an entry's name; anything longer
// is no reference the installer wrote.
const DWORD kLongestText = 32767;
// Room past the text's stored size, zeroed, so that it ends there whatever
// the value held.
const DWORD kTextSlack = 5;
const DWORD kMessagePartBytes = 1000;
enum : UINT { IDS_DCD_CAPTION = 1650, IDS_DCD_MESSAGE_1 = 1651, IDS_DCD_MESSAGE_2 = 1652, IDS_DCD_MESSAGE_3 = 1667 };

// The key of the printer's reference. A name with a backslash would reach
// another key than the printer's own.
bool ReferencePath(LPCSTR printerName, std::string* path)
{
    if (!printerName || !*printerName || strchr(printerName, '\\'))
        return false;
    *path = std::string(kReferenceKey) + "\\" + printerName;
    return true;
}

// A string value as a new text (HeapFree), none when it is missing, empty,
// not a string or too long.
LPSTR ReadReferenceText(HKEY key, LPCSTR name)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ || size == 0
        || size > kLongestText)
        return nullptr;
    LPSTR text = (LPSTR)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size + kTextSlack);
    if (!text)
        return nullptr;
    DWORD read = size;
    if (RegQueryValueExA(key, name, nullptr, &type, (LPBYTE)text, &read) != ERROR_SUCCESS || type != REG_SZ
        || !*text) {
        HeapFree(GetProcessHeap(), 0, text);
        return nullptr;
    }
    return text;
}

HMODULE LoadUtilityFrom(const std::string& driverDirectory, const char* versionFolder)
{
    const std::string path = driverDirectory + "\\" + versionFolder + "\\" + GetFileName_CFIUtilUtilDLL_A();
    return path.size() < MAX_PATH ? LoadLibraryA(path.c_str()) : nullptr;
}

} // namespace

HMODULE LoadConfigUtility()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    CHAR directory[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetVersionExA(&version)
        || !GetPrinterDriverDirectoryA(nullptr, nullptr, 1, (LPBYTE)directory, sizeof(directory), &needed))
        return nullptr;
    const DWORD major = version.dwMajorVersion;
    HMODULE module = LoadUtilityFrom(directory, major <= 4 ? "2" : major == 5 ? "3" : "4");
    if (!module && major > 4)
        module = LoadUtilityFrom(directory, "2");
    return module;
}

namespace {

// The utility is another maker's module: its answer counts only while the
// record is still the one asked with.
bool RecordIntact(const DCDREQUEST& request)
{
    return request.size == sizeof(DCDREQUEST) && request.version == DCDREQUEST_VERSION;
}

// The two calls: the size, then the block into a buffer of exactly that size.
LPBYTE AskForBlock(PFN_GETDCD getDcd, LPCSTR configFile, LPCSTR shortDesc, DWORD remoteInstall, LPDWORD size)
{
    DCDREQUEST request = {sizeof(DCDREQUEST), DCDREQUEST_VERSION, configFile, shortDesc, nullptr, 0, remoteInstall};
    if (getDcd(&request) != 0 || !RecordIntact(request) || request.bufferSize == 0
        || request.bufferSize > DCD_LARGEST_BLOCK)
        return nullptr;
    const DWORD needed = request.bufferSize;
    LPBYTE buffer = (LPBYTE)GlobalAlloc(GPTR, needed);
    if (!buffer)
        return nullptr;
    request.buffer = buffer;
    // A block that now needs another size did not fit the buffer it was given.
    if (getDcd(&request) != 0 || !RecordIntact(request) || request.buffer != buffer || request.bufferSize != needed) {
        GlobalFree(buffer);
        return nullptr;
    }
    *size = needed;
    return buffer;
}

// The block is one root tag over all its bytes; the parser checks the rest.
bool HasRoot(const BYTE* block, DWORD size)
{
    return size >= 8 && TagParse_Le32(block) == DRVCFG_ROOT_ID && TagParse_Le32(block + 4) == size;
}

void ApplyInstalledBlock(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData, const PPDOBJ* ppd,
                         const BYTE* block, DWORD size)
{
    if (!HasRoot(block, size))
        return;
    CFGDATAPARSECNTRL* config = InitParseCfgDataCntrl(printer, devMode, printerData, block, size);
    if (!config)
        return;
    RestoreDrvCfgDataBlockToCurSet(config);
    SaveEnvironment(printer, nullptr, devMode, printerData, ppd, ENV_PRINTERDATA_CHANGED | ENV_DEVMODE_CHANGED);
    SaveCurDevmodeForDrvCfgSetup(printer, devMode);
    FreeParseCfgDataCntrl(config);
    WriteDocSettingDCDForPerProf(printer, devMode, printerData);
}

// The message's one placeholder filled as text: the format comes from a
// resource module, so it is never given to a formatting function.
std::string FillPrinterName(const std::string& format, LPCSTR printerName)
{
    std::string message = format;
    const size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, printerName);
    return message;
}

std::string LangResString(UINT id)
{
    CHAR text[kMessagePartBytes] = {};
    if (LoadStringA(GetLangResModule(), id, text, sizeof(text)) <= 0)
        return std::string();
    return text;
}

} // namespace

void FindAndUseInstallDCD(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData, const PPDOBJ* ppd)
{
    LPSTR name = GetPrtDevNameWORemoteName(printer);
    if (!name)
        return;
    // Without a user to answer, as in the spooler, the reference waits for
    // the next build in a user's program.
    while (FindAndUseInstallDCD2(printer, devMode, printerData, ppd, name) == DCD_NO_CONFIGURATION
           && IsInteractiveProcess()) {
        if (!DisplayDCDInstallErrMsg(name)) {
            ClearDCDInstallRef(name);
            break;
        }
    }
    HeapFree(GetProcessHeap(), 0, name);
}

int FindAndUseInstallDCD2(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData, const PPDOBJ* ppd,
                          LPCSTR printerName)
{
    LPSTR configFile = nullptr, shortDesc = nullptr;
    DWORD remoteInstall = 0;
    if (DrvGetDCDInstallRef(printerName, &configFile, &shortDesc, &remoteInstall) != DCD_APPLIED)
        return DCD_NO_REFERENCE;
    // Only a caller who may change the printer can keep the reference there,
    // and only then may it be consumed.
    const bool copied = WriteDCDInstallRefToPrtObjReg(printer, configFile, shortDesc) == ERROR_SUCCESS;
    DWORD size = 0;
    LPBYTE block = DrvGetDCD(configFile, shortDesc, &size, remoteInstall);
    int result = DCD_NO_CONFIGURATION;
    if (block && size) {
        ApplyInstalledBlock(printer, devMode, printerData, ppd, block, size);
        if (copied)
            ClearDCDInstallRef(printerName);
        result = DCD_APPLIED;
    }
    HeapFree(GetProcessHeap(), 0, configFile);
    HeapFree(GetProcessHeap(), 0, shortDesc);
    if (block)
        GlobalFree(block);
    return result;
}

LPCWSTR PrinterNameWithoutServer(LPCWSTR name)
{
    LPCWSTR last = nullptr;
    for (LPCWSTR at = name; *at; ++at)
        if (*at == u'\\')
            last = at;
    return last && last[1] ? last + 1 : name;
}

LPSTR GetPrtDevNameWORemoteName(HANDLE printer)
{
    auto* info = (PRINTER_INFO_2W*)MyGetPrinter(printer, 2);
    if (!info)
        return nullptr;
    LPSTR name = nullptr;
    // The split is made on the wide name: in a double-byte code page a
    // backslash's byte may be the second half of another character.
    if (info->pPrinterName && *info->pPrinterName) {
        LPCWSTR part = PrinterNameWithoutServer(info->pPrinterName);
        const int bytes = WideCharToMultiByte(CP_ACP, 0, part, -1, nullptr, 0, nullptr, nullptr);
        if (bytes > 1) {
            name = (LPSTR)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes);
            if (name)
                WideCharToMultiByte(CP_ACP, 0, part, -1, name, bytes, nullptr, nullptr);
        }
    }
    FreeRecord(info);
    return name;
}

int DrvGetDCDInstallRef(LPCSTR printerName, LPSTR* configFile, LPSTR* shortDesc, LPDWORD remoteInstall)
{
    *configFile = nullptr;
    *shortDesc = nullptr;
    *remoteInstall = 0;
    std::string path;
    HKEY key = nullptr;
    if (!ReferencePath(printerName, &path)
        || RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return DCD_NO_REFERENCE;
    LPSTR file = ReadReferenceText(key, "DCDConfigFile");
    LPSTR entry = file ? ReadReferenceText(key, "DCDShortDesc") : nullptr;
    if (!entry) {
        if (file)
            HeapFree(GetProcessHeap(), 0, file);
        RegCloseKey(key);
        return DCD_NO_REFERENCE;
    }
    DWORD flag = 0, type = 0, size = sizeof(flag);
    if (RegQueryValueExA(key, "DCDRemoteConfigInstall", nullptr, &type, (LPBYTE)&flag, &size) != ERROR_SUCCESS
        || type != REG_DWORD || size != sizeof(flag))
        flag = 0;
    RegCloseKey(key);
    *configFile = file;
    *shortDesc = entry;
    *remoteInstall = flag;
    return DCD_APPLIED;
}

LPBYTE DrvGetDCD(LPCSTR configFile, LPCSTR shortDesc, LPDWORD size, DWORD remoteInstall)
{
    *size = 0;
    HMODULE module = LoadConfigUtility();
    if (!module)
        return nullptr;
    LPBYTE block = nullptr;
    if (auto getDcd = reinterpret_cast<PFN_GETDCD>(reinterpret_cast<void*>(GetProcAddress(module, "GetDCD"))))
        block = AskForBlock(getDcd, configFile, shortDesc, remoteInstall, size);
    FreeLibrary(module);
    return block;
}

DWORD WriteDCDInstallRefToPrtObjReg(HANDLE printer, LPCSTR configFile, LPCSTR shortDesc)
{
    HlvSetPrinterData(printer, u"DCDConfigFile", REG_SZ, (LPBYTE)configFile, DWORD(strlen(configFile) + 1));
    return HlvSetPrinterData(printer, u"DCDShortDesc", REG_SZ, (LPBYTE)shortDesc, DWORD(strlen(shortDesc) + 1));
}

void ClearDCDInstallRef(LPCSTR printerName)
{
    std::string path;
    if (ReferencePath(printerName, &path))
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
}

int DisplayDCDInstallErrMsg(LPCSTR printerName)
{
    const std::string caption = LangResString(IDS_DCD_CAPTION);
    const std::string format =
        LangResString(IDS_DCD_MESSAGE_1) + LangResString(IDS_DCD_MESSAGE_2) + LangResString(IDS_DCD_MESSAGE_3);
    const std::string message = FillPrinterName(format, printerName);
    return MessageBoxA(nullptr, message.c_str(), caption.c_str(), MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY ? 1 : 0;
}

void SaveCurDevmodeForDrvCfgSetup(HANDLE printer, const PSDEVMODE* devMode)
{
    auto* info = (PRINTER_INFO_2W*)MyGetPrinter(printer, 2);
    if (!info)
        return;
    // Every user of the printer reads its default: no key handle of this
    // process and no PIN goes there.
    PSDEVMODE stored = *devMode;
    stored.userKey = 0;
    memset(stored.holdPin, 0, sizeof(stored.holdPin));
    info->pDevMode = (DEVMODEW*)&stored;
    // The security is the printer's own, not what this caller read of it.
    info->pSecurityDescriptor = nullptr;
    HlvSetPrinter(printer, 2, (LPBYTE)info, 0);
    FreeRecord(info);
}

void WriteDocSettingDCDForPerProf(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData)
{
    CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(printer, devMode, printerData);
    if (!config)
        return;
    if (GenerateDrvCfgDataBlockByType(config, DRVCFG_DOCUMENT) && config->block)
        HlvSetPrinterData(printer, u"DCD_InstalledDocDefaults", REG_BINARY, config->block, config->blockSize);
    FreeCreateCfgDataCntrl(config);
}
