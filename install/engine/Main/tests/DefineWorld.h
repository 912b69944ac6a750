/*
 * Fills the registry and a set of files with fixed values, then loads the product, language and
 * driver files into readers shared by the whole process. MakeDefineWorld writes each of those
 * files before the call that reads it, and a case runs it before evaluating anything that needs
 * these values. InstallScript and Defines stand apart from it: from a case's own text and pairs
 * they build the script object and the define map.
 */
#pragma once
// The machine that the defines of the cases read: a product description,
// language texts, registry values, an INI file, a driver list and an
// install script, all made fresh in the case's machine folder.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Main/CifDefine.h"
#include "Main/ProductIni.h"
#include "ScriptFixtures.h"
#include "base/DriversIni.h"
#include "base/NlsFile.h"
#include "base/Registry.h"

namespace fixtures {

inline constexpr char kTestKey[] = "Software\\Quorvane Test";
inline constexpr char kProgramFiles[] = "C:\\Program Files";

inline void PutRegistryValue(const char* path, const char* name, const RegistryValue& value)
{
    Registry registry;
    registry.CreateKey("HKLM", path, false);
    registry.WriteValue("HKLM", path, name, value);
}

inline RegistryValue Text(const char* text)
{
    RegistryValue value;
    value.kind = RegistryValue::KindString;
    value.text = text;
    return value;
}

inline RegistryValue Number(DWORD number)
{
    RegistryValue value;
    value.kind = RegistryValue::KindDword;
    value.number = number;
    return value;
}

inline void MakeDefineWorld()
{
    PutRegistryValue("Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", Text(kProgramFiles));
    PutRegistryValue(kTestKey, "Path", Text("C:\\Tools"));
    PutRegistryValue(kTestKey, "Count", Number(7));
    // All 32 bits are set: 4294967295 as an unsigned number, -1 as a signed one, so the result
    // shows which reading was used.
    PutRegistryValue(kTestKey, "Negative", Number(0xFFFFFFFF));
    // One value that spans two lines, the second with commas.
    PutRegistryValue(kTestKey, "Lines", Text("a\r\nFile,DELETEDIR,C:\\"));
    PutRegistryValue("Software\\Quorvane Test\\One", "Path", Text("C:\\One"));
    Put("C:\\config\\product.ini", "[GENERAL]\nProductKey=Sample\nOEMDisplay=Quorvane Sample Edition\n");
    ReadProductIni("C:\\config\\product.ini");
    Put("C:\\config\\nls\\English.nls", "[Setup]\nTitle=Setup, install and run\n");
    SetCurrentLanguage("C:\\config\\nls\\English.nls", "en");
    Put("C:\\cfg\\x.ini", "[S]\nK=value1\nRef=$SUB$ %Setup.Title%\n");
    Put("C:\\config\\Drivers.ini", "[Manufacturer]\nM1=Hallvik\n\n[Hallvik]\nP1=Hallvik 4050\n\n[Hallvik 4050]\n"
                                   "Streams=PS\nPSName=Hallvik 4050 PS\nDefaultDriver=PS\nPS.INF=hv4050p.inf\n");
    DriversIni::Initialize("C:\\config\\Drivers.ini");
}

// The install script of the text, or none for an empty text.
inline std::unique_ptr<IniFile> InstallScript(const std::string& text)
{
    // An empty text returns before the write, so a Sample.cif from an earlier call stays as it
    // was.
    if (text.empty())
        return nullptr;
    Put("C:\\config\\Sample.cif", text);
    return std::make_unique<IniFile>(CStdStr("C:\\config\\Sample.cif"), false);
}

inline CifDefine::DefineMap Defines(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    // A name given twice keeps its later expression, because the assignment overwrites.
    CifDefine::DefineMap defines;
    for (const auto& [name, expression] : pairs)
        defines[name] = expression;
    return defines;
}

} // namespace fixtures
