/*
 * Empties the shared driver list and refills it by one of two routes. One hands the path of the
 * list file in the configuration folder to DriversIni. The other reads the product description,
 * turns its three driver folder values into directories and lets CollectModelsFromInfs fill the
 * list from them.
 */
#include "base/LoadDriversIni.h"

#include "base/DebugLog.h"
#include "base/DriverListNames.h"
#include "base/DriversIni.h"
#include "base/EngineFileNames.h"
#include "base/InfModels.h"
#include "base/IniFile.h"
#include "base/ProductNames.h"
#include "base/Resolver.h"
#include "base/SystemPath.h"

void LoadDriversIni(bool fromFile)
{
    IniFile& list = DriversIni::GetList();
    list.Clear();
    PathObject config = GetProgramDirectory();
    config.AppendDirectory(EngineFileNames::ConfigFolder);
    if (fromFile) {
        config.SetFileName(DriverListNames::DriverListFile);
        DriversIni::Initialize(config.GetFullPath());
        return;
    }
    config.SetFileName(ProductNames::ProductFile);
    IniFile product(false);
    if (!product.Read(config.GetFullPath()))
        GetDebugLog() << "LoadDriversIni: could not read file " << config.GetFullPath() << std::endl;
    const PathObject mediaRoot = GetProgramDirectory().GetParent();
    const char* const keys[] = {ProductNames::DriverDir9X, ProductNames::DriverDirNT, ProductNames::DriverDir2K};
    CStdStr directories[3];
    for (int i = 0; i < 3; ++i) {
        const CStdStr value = product.GetValue(ProductNames::GeneralSection, keys[i]);
        // A folder the product does not name leaves its directory empty, and so does a product
        // file that could not be read. The three places keep their order, 9X, NT, 2K, since the
        // collector tells them apart by position.
        if (value.empty())
            continue;
        PathObject directory = mediaRoot;
        directory.AppendDirectory(Resolver::ResolveText(value));
        directories[i] = directory.GetDirectory();
    }
    CollectModelsFromInfs(directories[0], directories[1], directories[2], CStdStr(), list);
}
