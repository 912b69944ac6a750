// An INF file of the driver package, whatever its bytes, read twice into a
// driver list, once for 2000 and once behind a model list: what the engine
// relies on is a list its lookups can walk, every listed maker and model
// having a section of its own, and no model named like a maker.
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/DriversIni.h"
#include "base/InfModels.h"
#include "base/NlsFile.h"
#include "base/TextLimits.h"
#include "logging/LogLevel.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

const char kModelList[] = "[Manufacturer]\nM0=Hallvik\n[Hallvik]\nP0=Hallvik 4050\n[Hallvik 4050]\n"
                          "Streams=PS,PCL\nPSName=Hallvik 4050 PS\nPSInf.2K=in.inf\nPCLInf.NT=gone.inf\n";

void CheckList(bool withModelList)
{
    IniFile& list = DriversIni::GetList();
    std::vector<CStdStr> manufacturers, models;
    DriversIni::GetManufacturers(manufacturers);
    DriversIni::ListModels(models, "");
    if (!list.GetSection("Manufacturer"))
        return;
    for (const CStdStr& manufacturer : manufacturers) {
        QvFuzzExpect(list.GetSection(manufacturer) != nullptr, "a listed maker has its section");
        QvFuzzExpect(withModelList || !models.empty(), "a maker the INF gives has models");
    }
    for (const CStdStr& model : models) {
        QvFuzzExpect(list.GetSection(model) != nullptr, "a listed model has its section");
        for (const CStdStr& manufacturer : manufacturers)
            QvFuzzExpect(model.CompareNoCase(manufacturer.c_str()) != 0, "no model is named like a maker");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    CreateDirectoryA("C:\\fuzz", nullptr);
    CreateDirectoryA("C:\\fuzz\\WIN_2000", nullptr);
    CreateDirectoryA("C:\\fuzz\\WIN_2000\\GERMAN", nullptr);
    SetTextLimits({.maxLineLength = 200, .maxSectionKeys = 50, .maxSections = 40, .maxKeys = 400});
    std::ofstream(QvHostPath("C:\\fuzz\\de.nls"), std::ios::binary | std::ios::trunc) << "[Global]\nLANG=GERMAN\n";
    std::ofstream(QvHostPath("C:\\fuzz\\models.ini"), std::ios::binary | std::ios::trunc) << kModelList;
    SetCurrentLanguage("C:\\fuzz\\de.nls", "de");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes((const char*)data, size);
    // The same INF in the language's folder and beside it, as media hold them.
    for (const char* path : {"C:\\fuzz\\WIN_2000\\in.inf", "C:\\fuzz\\WIN_2000\\GERMAN\\in.inf"})
        std::ofstream(QvHostPath(path), std::ios::binary | std::ios::trunc) << bytes;
    for (bool withModelList : {false, true}) {
        DriversIni::Reset();
        CollectModelsFromInfTree("C:\\fuzz\\WIN_2000", withModelList ? "C:\\fuzz\\models.ini" : "",
                                 DriversIni::GetList());
        CheckList(withModelList);
    }
    return 0;
}
