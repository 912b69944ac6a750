#include "Main/LegacyScript.h"

#include <utility>
#include <vector>

namespace {

struct TRename
{
    const char* oldText;
    const char* newText;
};

constexpr char kInstall[] = "Install";
constexpr char kLanguage[] = "Language";
constexpr char kDrivers[] = "Drivers";
constexpr char kPort[] = "Port";
constexpr char kPorts[] = "Ports";
constexpr char kProtocol[] = "Protocol";
constexpr char kPortName[] = "PortName";
constexpr char kName[] = "Name";

// Applied in order, so no earlier rename's result is taken apart by a later one.
constexpr TRename kInstallSwitches[] = {
    {"Install_Driver", "Drivers"},
    {"Install_Tools", "Tools"},
    {"Install_BIDI", "BIDI"},
    {"Install_Network", "Network"},
    {"Install_Port", "Ports"},
    // The maker's management and setup tools.
    {"Install_DrvConfig", "DriverConfigTool"},
    {"Install_NetMgrClient", "NetManagerClient"},
    {"Install_NetMgrServer", "NetManagerServer"},
    {"Install_PrnSetup", "PrinterSetupUtility"},
    {"Install_PsaSetup", "PrintServerAdapterSetup"},
    {"Install_SnapIns", "ManagementSnapIns"},
};

constexpr TRename kLanguages[] = {
    {"Chi_Simp", "zh"}, {"Chi_Trad", "zh_TW"}, {"English", "en"}, {"German", "de"},
    {"French", "fr"},   {"Italian", "it"},     {"Japanese", "ja"}, {"Korean", "ko"},
    {"Polish", "pl"},   {"PortBrzl", "pt"},    {"Russian", "ru"},  {"Spanish", "es"},
};

constexpr TRename kProtocols[] = {
    {"IP", "StandardIp"},
    {"TCPIP", "HlvIp"},
    {"UNC", "LocalPort"},
    {"IPNET", "HlvIp"},
};

// The tools' settings sections move whole, keys and values unchanged.
constexpr TRename kToolSections[] = {
    {"DrvConfig", "DriverConfigTool"},
    {"NetMgrClient", "NetManagerClient"},
    {"NetMgrServer", "NetManagerServer"},
    {"PrnSetup", "PrinterSetupUtility"},
    {"PsaSetup", "PrintServerAdapterSetup"},
    {"SnapIns", "ManagementSnapIns"},
};

// The row's new text for a value the table names, ignoring case; other
// values stay as they are.
template <size_t N>
CStdStr Mapped(const TRename (&table)[N], const CStdStr& value)
{
    for (const TRename& row : table)
        if (value.CompareNoCase(row.oldText) == 0)
            return row.newText;
    return value;
}

void ConvertInstall(IniFile& script)
{
    IniSection* install = script.GetSection(kInstall);
    if (!install)
        return;
    for (const TRename& row : kInstallSwitches)
        install->ReplaceText(row.oldText, row.newText, true);
    CStdStr language;
    install->GetValue(kLanguage, language);
    install->SetValue(kLanguage, Mapped(kLanguages, language));
}

void ConvertDrivers(IniFile& script)
{
    IniSection* drivers = script.GetSection(kDrivers);
    if (!drivers)
        return;
    // The entries as they were: a replacement must not turn a value it
    // produced into the text of a later entry's replacement.
    std::vector<std::pair<CStdStr, CStdStr>> entries;
    CStdStr value;
    for (const CStdStr& key : drivers->GetKeys())
        if (drivers->GetValue(key, value))
            entries.emplace_back(key, value);
    for (const auto& [key, text] : entries)
        if (!key.empty() && text != "0" && text != "1")
            drivers->ReplaceText(text, "1", false);
}

void ConvertPorts(IniFile& script)
{
    if (!script.RenameSection(kPort, kPorts))
        return;
    IniSection* ports = script.GetSection(kPorts);
    std::vector<std::pair<CStdStr, CStdStr>> entries;
    CStdStr value;
    for (const CStdStr& key : ports->GetKeys())
        if (ports->GetValue(key, value))
            entries.emplace_back(key, value);
    for (const auto& [key, text] : entries) {
        IniSection* port = script.GetSection(key);
        if (!port)
            continue;
        CStdStr protocol;
        port->GetValue(kProtocol, protocol);
        ports->ReplaceText(text, Mapped(kProtocols, protocol), false);
        port->RemoveValue(kProtocol);
        port->ReplaceText(kPortName, kName, true);
    }
}

void MoveToolSettings(IniFile& script)
{
    // A script that already has a new section keeps both as they are.
    for (const TRename& row : kToolSections)
        script.RenameSection(row.oldText, row.newText);
}

} // namespace

void ConvertLegacyScript(IniFile& script)
{
    ConvertInstall(script);
    ConvertDrivers(script);
    ConvertPorts(script);
    MoveToolSettings(script);
}
