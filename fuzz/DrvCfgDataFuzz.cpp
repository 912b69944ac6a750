// A driver configuration data block as printer data, a file or an outside
// utility hands it over: the parser takes no tag it has not checked against
// its parent, so walking every tag, reading every tag as a string subtag and
// applying the block to a printer's records never leave the block (the
// sanitizer watches its bounds), and the walk and the apply both end. The
// printer's PPD is the maker-style one, so that every restorer finds the
// features it looks up and does its work.
#include <cstring>
#include <filesystem>
#include <memory>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/SystemVersion.h"
#include "ui/DevModeServices.h"
#include "ui/DrvCfgData.h"
#include "ui/PpdCache.h"
#include "ui/PsDevMode.h"

namespace {

HANDLE g_printer = nullptr;
// The printer's settings as its environment builds them; every input is
// applied to a copy.
PSDEVMODE g_devMode;
PRINTERDATA g_printerData;

const char kDriver[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows NT x86\Drivers\Version-3\Hallvik PS]
"Driver"="KQDRVUI.DLL"
"Configuration File"="KQDRVUI.DLL"
"Data File"="KQDRVP1.PPD"
)";

// Every tag below the open one, each also read as a string subtag into a
// narrow and a wide destination.
size_t Walk(TAGPARSECNTRL* parse)
{
    size_t sum = 0;
    TAGINFO info;
    while (TagParse_Open(parse, &info)) {
        for (DWORD i = 0; i < info.size; ++i)
            sum += info.data[i];
        const WORD levels = parse->levels;
        char narrow[5];
        WCHAR wide[3];
        DWORD length = 0;
        ParseStringSubTag(parse, narrow, sizeof(narrow), &length, 0);
        QvFuzzExpect(length <= sizeof(narrow) && parse->levels == levels, "a string read stays in its tag");
        ParseStringSubTag(parse, wide, sizeof(wide), &length, TAGPARSE_UNICODE);
        QvFuzzExpect(length <= 3 && parse->levels == levels, "a wide string read stays in its tag");
        sum += Walk(parse);
        TagParse_Close(parse);
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    QvSetMachineEnvironment("Windows NT x86");
    // The cache of parsed PPDs, as the module's attach makes it.
    InitPpdCache(nullptr);
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    std::string error;
    // A run whose restorers find no PPD would test much less than it seems.
    QvFuzzExpect(GetPrinterDriverDirectoryA(nullptr, const_cast<char*>("Windows NT x86"), 1, (LPBYTE)folder,
                                            sizeof(folder), &needed) && QvRegImport(kDriver, &error),
                 "the driver of the maker-style PPD is installed");
    const std::string ppd = QvHostPath((std::string(folder) + "\\3\\KQDRVP1.PPD").c_str());
    std::filesystem::create_directories(std::filesystem::path(ppd).parent_path());
    std::filesystem::copy_file(QV_FUZZ_DRVCFG_PPD, ppd, std::filesystem::copy_options::overwrite_existing);
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Hallvik P");
    info.pPortName = const_cast<char*>("LPT1:");
    info.pDriverName = const_cast<char*>("Hallvik PS");
    g_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    PPDOBJ* parsed = g_printer ? LoadPpdFile(g_printer, TRUE) : nullptr;
    PRINTERDATA* printerData = nullptr;
    QvFuzzExpect(parsed && MakeEnvironment(g_printer, u"Hallvik P", &g_devMode, &printerData, parsed),
                 "the printer of the maker-style PPD has its settings");
    g_printerData = *printerData;
    HeapFree(GetProcessHeap(), 0, printerData);
    UnloadPpdFile(parsed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The block in a heap block of its own size, so a read past it is seen.
    std::unique_ptr<BYTE[]> block(new BYTE[size]);
    std::memcpy(block.get(), data, size);
    if (TAGPARSECNTRL* parse = TagParse_InitCntrl(block.get(), (DWORD)size)) {
        TAGINFO root;
        if (TagParse_Open(parse, &root))
            Walk(parse);
        TagParse_FreeCntrlAll(parse);
    }
    PSDEVMODE devMode = g_devMode;
    PRINTERDATA printerData = g_printerData;
    CFGDATAPARSECNTRL* config = InitParseCfgDataCntrl(g_printer, &devMode, &printerData, block.get(), (DWORD)size);
    QvFuzzExpect(config != nullptr, "a block of any bytes can be applied");
    QvFuzzExpect(RestoreDrvCfgDataBlockToCurSet(config) == 1, "applying a block succeeds");
    FreeParseCfgDataCntrl(config);
    return 0;
}
