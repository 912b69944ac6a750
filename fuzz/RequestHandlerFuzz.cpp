// The common-UI component's requests as a component that misbehaves could
// make them: any code, any action, on any node of the stand-in's settings
// tree (its own description, made afresh for each input), with the node's
// value first replaced by a number, a text, a flag or another node. The
// handler must answer every one without a fault the sanitizers see, keep the
// UiData whole, and never store a watermark whose text form a read of 512
// bytes would cut.
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "driverpkg/SettingsTree.h"
#include "driverpkg/TreeDescription.h"
#include "logging/LogLevel.h"
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/SystemVersion.h"
#include "ui/PropSheetServices.h"
#include "ui/RequestHandler.h"
#include "ui/UiAccess.h"
#include "ui/UiData.h"
#include "ui/WatermarkStore.h"

namespace {

HANDLE g_printer = nullptr;
UiData* g_uiData = nullptr;
PSDEVMODE g_devMode;
PRINTERDATA g_printerData;
std::string g_description;

const char kDriver[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows NT x86\Drivers\Version-3\Hallvik PS]
"Driver"="KQDRVUI.DLL"
"Configuration File"="KQDRVUI.DLL"
"Data File"="KQDRVP1.PPD"
)";

// The codes of the handler's table; an input may also name any other.
const LONG kCodes[] = {
    0,    1,    2,    3,    4,    5,    20,   30,   40,   50,   100,  110,  120,  130,  140,  142,  144,  150,
    160,  1000, 1010, 1011, 1020, 1030, 1035, 1040, 1050, 1070, 1080, 1085, 1090, 1100, 1110, 1120, 1130, 1140,
    1150, 1160, 1170, 1180, 1190, 1200, 1210, 1220, 1230, 1235, 1240, 1245, 1250, 1260, 1300, 1310, 1320, 1330,
    1340, 1350, 1360, 1370, 1380, 1395, 1400, 1410, 1420, 1430, 1440, 1450, 1460, 1465, 1470, 1480, 1490, 1500,
    1510, 1530, 1540, 1550, 1560, 1570, 1580, 1590, 1600, 1605, 1610, 1620, 1630, 1640, 1650, 1660, 1700, 1701,
    1702, 1703, 1704, 1805, 1806, 1807, 1808, 1810, 1820, 1830, 1840, 1850, 1860, 1870, 1875, 1880, 1890, 1900,
    1910, 1920, 1930, 1940, 1950, 1960, 1970, 1980, 1990, 2000, 2010, 2020, 2030, 2050, 2060, 2062, 2064, 2066,
    2068, 2070, 2072, 2076, 2078, 2080, 2081, 2082, 2083, 2084, 2085, 2090, 2095, 2110, 2120, 2130, 3000, 3010,
    3020, 3030, 3040, 3045, 3046, 3050, 3060, 3070, 3080, 3090, 3100, 3500, 3600, 3700, 3800, 5000, 5010, 5020,
    8000, 9000, 9005, 9010, 9020, 9030, 9040, 9050, 9055, 9100, 9110, 9120,
};
static_assert(std::size(kCodes) == 174);
// Requests per input: enough for an add, a few edits and a removal.
constexpr size_t kMostRequests = 24;

class CInput
{
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Has(size_t count) const { return m_size - m_at >= count; }
    uint8_t Byte() { return Has(1) ? m_data[m_at++] : 0; }
    uint16_t Word()
    {
        const uint16_t low = Byte();
        return uint16_t(low | (Byte() << 8));
    }
    uint32_t Long()
    {
        const uint32_t low = Word();
        return low | (uint32_t(Word()) << 16);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void Collect(SettingsNode* node, std::vector<SettingsNode*>& nodes)
{
    nodes.push_back(node);
    NodeList* children = node->Children();
    if (!children)
        return;
    for (BOOL more = children->First(); more && children->IsValid(); more = children->Next())
        Collect(children->Current(), nodes);
    children->Release();
}

void GiveValue(CInput& input, SettingsNode* node, const std::vector<SettingsNode*>& nodes,
               std::vector<std::u16string>& texts)
{
    TaggedValue value{};
    switch (input.Byte() % 6) {
    case 0:
        return;
    case 1:
        value.type = TAGGED_SHORT;
        value.shortValue = SHORT(input.Word());
        break;
    case 2:
        value.type = TAGGED_LONG;
        value.longValue = LONG(input.Long());
        break;
    case 3: {
        std::u16string text;
        for (size_t length = input.Byte(); length > 0 && input.Has(1); --length)
            text += char16_t(input.Byte());
        texts.push_back(text);
        value.type = TAGGED_STRING;
        value.string = texts.back().c_str();
        break;
    }
    case 4:
        value.type = TAGGED_NODE;
        value.node = nodes[input.Word() % nodes.size()];
        break;
    default:
        value.type = TAGGED_ULONG;
        value.boolValue = input.Byte();
        break;
    }
    node->SetValue(&value);
}

// Every stored watermark of the list reads back whole.
void ExpectReadableList(BOOL admin)
{
    DWORD count = getNumWatermarks(g_uiData, admin);
    if (count > 64)
        count = 64;
    for (DWORD index = 1; index <= count; ++index) {
        const std::string digits = std::to_string(index);
        const std::u16string name = u"Watermark" + std::u16string(digits.begin(), digits.end());
        std::vector<BYTE> value(4096);
        DWORD size = DWORD(value.size());
        if (UiGetRegData(g_printer, &g_uiData->devMode, name.c_str(), value.data(), &size, admin) == ERROR_SUCCESS)
            QvFuzzExpect(size <= WATERMARK_VALUE_BYTES, "a stored watermark fits the read buffer");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    QvSetMachineEnvironment("Windows NT x86");
    std::ifstream description(QV_FUZZ_TREE_DESCRIPTION, std::ios::binary);
    std::ostringstream text;
    text << description.rdbuf();
    g_description = text.str();
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    std::string error;
    if (!GetPrinterDriverDirectoryA(nullptr, const_cast<char*>("Windows NT x86"), 1, (LPBYTE)folder, sizeof(folder),
                                    &needed) || !QvRegImport(kDriver, &error))
        return 0;
    const std::string ppd = QvHostPath((std::string(folder) + "\\3\\KQDRVP1.PPD").c_str());
    std::filesystem::create_directories(std::filesystem::path(ppd).parent_path());
    std::filesystem::copy_file(QV_FUZZ_REQUEST_PPD, ppd, std::filesystem::copy_options::overwrite_existing);
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Hallvik P");
    info.pPortName = const_cast<char*>("LPT1:");
    info.pDriverName = const_cast<char*>("Hallvik PS");
    g_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    g_uiData = g_printer ? FillUiData(g_printer, nullptr) : nullptr;
    if (!g_uiData)
        return 0;
    PrepareDataForCommonUi(g_uiData);
    g_devMode = g_uiData->devMode;
    g_printerData = g_uiData->printerData;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_uiData)
        return 0;
    CSettingsTree tree;
    CTreeDescription reader;
    if (!reader.Parse(g_description, tree))
        return 0;
    std::vector<SettingsNode*> nodes;
    Collect(tree.RootNode(), nodes);
    std::vector<std::u16string> texts;
    // Each input starts from the printer's settings and empty lists.
    const DWORD userKey = g_uiData->devMode.userKey;
    g_uiData->devMode = g_devMode;
    g_uiData->devMode.userKey = userKey;
    g_uiData->printerData = g_printerData;
    CInput input(data, size);
    g_uiData->printerProperties = input.Byte() & 1;
    for (BOOL admin : {FALSE, TRUE})
        setNumWatermarks(g_uiData, 0, admin);
    for (size_t made = 0; made < kMostRequests && input.Has(6); ++made) {
        const uint16_t selector = input.Word();
        const LONG code = (selector & 0x8000) ? LONG(selector & 0x7FFF) - 100 : kCodes[selector % std::size(kCodes)];
        const DWORD action = input.Byte() % 5;
        // The font list is the host's fonts, whatever the input: its fill
        // leaves the host's font configuration held for the process.
        if (code == 1860)
            continue;
        SettingsNode* node = nodes[input.Word() % nodes.size()];
        GiveValue(input, node, nodes, texts);
        UiRequest request = {code, action, g_uiData, node};
        RequestHandler(&request);
        QvFuzzExpect(IsValidUiData(g_uiData), "the UiData stays whole");
        // Nodes a request made or removed change the list the next one picks from.
        nodes.clear();
        Collect(tree.RootNode(), nodes);
    }
    ExpectReadableList(FALSE);
    ExpectReadableList(TRUE);
    return 0;
}
