#include "DriverPackage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <strings.h>
#include <unistd.h>

#include "MachineFolder.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Window.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "driverpkg/StandInJournal.h"

namespace {

// The machine's own environment, the driver's description and the query for the driver directory
// all use this one name. If they differed, DriverFile could point to a folder the driver was not
// installed in.
const char kEnvironment[] = "Windows NT x86";

// The files beside the modules that they read: resource texts and data.
const char* const kDependentFiles[] = {"KQDRVUI.rc.txt", DriverPackage::kLanguageModule, "KQDRVDL.rc.txt",
                                       DriverPackage::kFontModule, "KQDRVDF.rc.txt", "KQDRVDF.fonts",
                                       // The printer fonts' descriptions.
                                       "KQDRVDF.font2001", "KQDRVDF.font2002", "KQDRVDF.font2003",
                                       "KQDRVDF.font2004", "KQDRVDF.font28", "KQDRVDF.font29", "KQDRVDF.font36",
                                       "KQDRVDF.font43", "KQDRVDF.font60", "KQDRVDF.font64", "KQDRVDF.font180",
                                       "KQDRVDF.font190", "KQDRVDF.font210", "KQDRVDF.font220",
                                       DriverPackage::kCommonUiModule, "KQDRVCU.tree.txt",
                                       DriverPackage::kToolkitModule, DriverPackage::kPictureUtility,
                                       "KQstat.exe", "KQTONER.EXE",
                                       // The companions' version blocks.
                                       "ZOZADEV.rc.txt", "KQDRVBT.rc.txt", "KQstat.rc.txt",
                                       "web-updates.bmp", "web-supplies.bmp", "web-support.bmp",
                                       "web-product.bmp", "web-register.bmp",
                                       // The bitmap control's pictures.
                                       "notsign1.bmp", "notsign2.bmp", "dib1-core.bmp", "dib1-info.bmp",
                                       "dib4-core.bmp", "dib4-info.bmp", "dib8-core.bmp", "dib8-info.bmp",
                                       "dib8-used16.bmp", "dib8-topdown.bmp", "dib24-core.bmp",
                                       "dib24-info.bmp",
                                       // The print page's layout pictures.
                                       "booknone.bmp", "bookmak1.bmp", "bookmak2.bmp", "bookmak3.bmp",
                                       "postnone.bmp",
                                       // The lock mark of the printer's simple texts.
                                       "admin1.bmp", "admin2.bmp",
                                       // The manual duplex animation's pictures of every model.
                                       "duplex-take.bmp", "duplex-turn.bmp", "duplex-feed.bmp",
                                       // The graphics page's icons of the driver module.
                                       "graphics-page.ico", "graphics-np.ico", "graphics-acb.ico",
                                       "graphics-npacb.ico", "graphics-rect-cor.ico", "graphics-rect-fine.ico"};

// Gives a Windows path because the spooler reads these names from the driver's description. The
// Place functions copy with std::filesystem and so use the host folder directly.
std::string PackageFile(const char* name)
{
    return QvWindowsPath(std::string(QV_DRIVER_PACKAGE_DIR) + "/" + name);
}

std::u16string Wide(const std::string& text)
{
    return QvUtf16(text);
}

// A stand-in's journal taken: its lines, under a name of this take alone.
std::vector<std::string> TakeJournal(const char* name)
{
    // The process id keeps processes apart and the counter keeps takes within one process apart:
    // the first take in process 1234 could use "kqstat-journal.txt.taken-1234-1". The counter is
    // atomic, so two threads cannot get the same number.
    static std::atomic<unsigned> takes{0};
    return qvjournal::Take(name, std::string(name) + ".taken-" + std::to_string(::getpid()) + "-"
                                     + std::to_string(++takes));
}

// The file names other than its own the EDF utility was placed under in
// this case.
std::vector<std::string>& PlacedEdfUtilities()
{
    // PlaceEdfUtility is static and has no object to record a name in, so the list belongs to the
    // process. The destructor checks the names and then clears them.
    static std::vector<std::string> placed;
    return placed;
}

} // namespace

DriverPackage::DriverPackage(const std::string& ppdName, const std::string& ppdBytes)
{
    MachineFolder::SetOwnEnvironment(kEnvironment);
    const std::string staged = QvMachineDir() + "/driver-package-ppd";
    std::filesystem::create_directories(staged);
    // The folder is made first because a stream creates no directories. The temporary stream
    // closes at the end of this statement, so the PPD is written out before the spooler is asked
    // to copy it.
    std::ofstream(staged + "/" + ppdName, std::ios::binary) << ppdBytes;

    const std::u16string name = Wide(kDriverName);
    const std::u16string environment = Wide(kEnvironment);
    const std::u16string render = Wide(PackageFile(kRenderModule));
    const std::u16string module = Wide(PackageFile(kInterfaceModule));
    const std::u16string data = Wide(QvWindowsPath(staged + "/" + ppdName));
    std::u16string dependents;
    for (const char* file : kDependentFiles) {
        dependents += Wide(PackageFile(file));
        dependents += u'\0';
    }
    // "KQBM04.DLL" gives the stem "KQBM04" and so KQBM04.so, KQBM04.rc.txt and the two frame
    // tables. Only files that exist are listed here, while the fixed names above go in unchecked.
    for (const std::string& picture : PictureModules()) {
        const std::string stem = picture.substr(0, picture.rfind('.'));
        const std::string files[] = {stem + ".so", stem + ".rc.txt", stem + "-frames1.bin", stem + "-frames2.bin"};
        for (const std::string& file : files) {
            // A model may have no frame tables.
            if (!std::filesystem::exists(std::string(QV_DRIVER_PACKAGE_DIR) + "/" + file))
                continue;
            dependents += Wide(PackageFile(file.c_str()));
            dependents += u'\0';
        }
    }
    // Each path already ends with its own null; this further one ends the list, as in "a\0b\0\0".
    // Without the null after each path, neighbouring names would run together into one.
    dependents += u'\0';
    // The structure only points into the strings above, so they must live until the call returns.
    // The pointers are taken once the dependents are complete, since a later append could move the
    // buffer.
    DRIVER_INFO_3W info = {};
    // Version 3 matches the "3" folder that DriverFile puts into its paths; the two must change
    // together.
    info.cVersion = 3;
    info.pName = const_cast<LPWSTR>(name.c_str());
    info.pEnvironment = const_cast<LPWSTR>(environment.c_str());
    info.pDriverPath = const_cast<LPWSTR>(render.c_str());
    info.pDataFile = const_cast<LPWSTR>(data.c_str());
    info.pConfigFile = const_cast<LPWSTR>(module.c_str());
    info.pDependentFiles = const_cast<LPWSTR>(dependents.c_str());
    // The flag has the files copied whatever their dates, so an older file does not lose to a
    // newer one already installed. A failure does not throw: Installed stays false and Error holds
    // the code, so a case has to ask before it uses the driver.
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES)) {
        m_error = "AddPrinterDriverExW failed with " + std::to_string(GetLastError());
        return;
    }
    m_installed = true;
}

DriverPackage::~DriverPackage()
{
    // Each entry stands for one reference, so a module loaded twice through Load is freed twice.
    // This must precede the checks, or the fixture's own loads would fail them. The checks are
    // EXPECTs, so one failure does not keep the later ones from running.
    for (HMODULE module : m_loads)
        FreeLibrary(module);
    EXPECT_FALSE(Loaded()) << "KQDRVUI is still loaded at the end of the case";
    // The classes are looked at only once the module is gone: while it is loaded they may rightly
    // be registered, and the check above has already failed the case.
    if (!Loaded()) {
        EXPECT_EQ(std::vector<std::string>(), RegisteredSheetClasses()) << "classes outlive KQDRVUI";
    }
    EXPECT_FALSE(ConfigUtilityLoaded()) << "KQDRVPU is still loaded at the end of the case";
    EXPECT_EQ(nullptr, GetModuleHandleA(kRenderModule)) << "ZOZADEV is still loaded at the end of the case";
    EXPECT_EQ(nullptr, GetModuleHandleA(kToolkitModule)) << "KQDRVTD is still loaded at the end of the case";
    EXPECT_EQ(nullptr, GetModuleHandleA("REDUVAR.DLL")) << "REDUVAR is still loaded at the end of the case";
    EXPECT_EQ(nullptr, GetModuleHandleA(kPictureUtility)) << "KQDRVBT is still loaded at the end of the case";
    // A module loaded as a data file is not found by GetModuleHandle, so the picture modules need
    // a query of their own.
    for (const std::string& picture : PictureModules()) {
        EXPECT_FALSE(QvIsDataFileLoaded(picture.c_str())) << picture << " is still loaded at the end of the case";
    }
    if (m_printerModules) {
        EXPECT_EQ(nullptr, GetModuleHandleA("KQDRVBJ.DLL")) << "KQDRVBJ is still loaded at the end of the case";
    }
    EXPECT_EQ(nullptr, GetModuleHandleA(kEdfUtility)) << "KQDRVED is still loaded at the end of the case";
    for (const std::string& placed : PlacedEdfUtilities()) {
        EXPECT_EQ(nullptr, GetModuleHandleA(placed.c_str()))
            << "KQDRVED is still loaded at the end of the case (as " << placed << ")";
    }
    // The list outlives this object, so names left in it would be checked again at the end of
    // later cases.
    PlacedEdfUtilities().clear();
}

// The extension decides what is copied, in either letter case: "ZOZADEV.DLL" brings ZOZADEV.so and
// ZOZADEV.rc.txt, while "KQstat.exe" brings itself and KQstat.rc.txt. A name without a dot is its
// own stem and counts as no library. A missing resource text makes the call fail, even if the
// first file has been copied.
bool DriverPackage::PlaceCompanion(const char* fileName, const std::string& folder)
{
    const std::string name = fileName;
    const std::string stem = name.substr(0, name.rfind('.'));
    // A library's stand-in is the host's shared object of its stem.
    const bool library = name.size() > stem.size() && ::strcasecmp(name.c_str() + stem.size(), ".DLL") == 0;
    const std::string host = QvHostPath(folder.c_str());
    std::error_code error;
    std::filesystem::create_directories(host, error);
    for (const std::string& file : {library ? stem + ".so" : name, stem + ".rc.txt"})
        if (!std::filesystem::copy_file(std::string(QV_DRIVER_PACKAGE_DIR) + "/" + file, host + "/" + file,
                                        std::filesystem::copy_options::overwrite_existing, error))
            return false;
    return true;
}

bool DriverPackage::PlacePrinterModules()
{
    char system[MAX_PATH] = {};
    if (!GetSystemDirectoryA(system, sizeof(system)))
        return false;
    std::error_code error;
    for (const auto& [from, to] : {std::pair{"KQDRVBJ.so", "KQDRVBJ.DLL"}, std::pair{"KQCOMM.so", "KQCOMM.DLL"}}) {
        const std::string host = QvHostPath((std::string(system) + "\\" + to).c_str());
        std::filesystem::create_directories(std::filesystem::path(host).parent_path(), error);
        if (!std::filesystem::copy_file(std::string(QV_DRIVER_PACKAGE_DIR) + "/" + from, host,
                                        std::filesystem::copy_options::overwrite_existing, error))
            return false;
    }
    // Set only after both copies have succeeded; it makes the destructor check that KQDRVBJ.DLL is
    // unloaded. This is why the method is not static like the other Place functions.
    m_printerModules = true;
    return true;
}

void DriverPackage::SetPrinterProfile(const std::string& profile)
{
    // The file is replaced whole, so a profile must hold all that a case needs, and an empty one
    // leaves an empty file rather than none. The other Set functions replace their files in the
    // same way.
    std::ofstream(QvMachineDir() + "/kqdrvbj-profile.txt", std::ios::trunc) << profile;
}

std::vector<std::string> DriverPackage::TakeBidiJournal()
{
    return TakeJournal("kqdrvbj-journal.txt");
}

std::string DriverPackage::DriverFile(const char* name)
{
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    // If the directory cannot be had, the result is an empty string instead of a path that starts
    // at "\3\".
    if (!GetPrinterDriverDirectoryA(nullptr, const_cast<char*>(kEnvironment), 1, reinterpret_cast<LPBYTE>(folder),
                                    sizeof(folder), &needed))
        return std::string();
    return std::string(folder) + "\\3\\" + name;
}

std::string DriverPackage::DriverHostFile(const char* name)
{
    return QvHostPath(DriverFile(name).c_str());
}

HMODULE DriverPackage::Load()
{
    HMODULE module = LoadLibraryA(DriverFile(kInterfaceModule).c_str());
    // Only a successful load is recorded, with one entry for each call, so the entries match the
    // references the destructor must release.
    if (module)
        m_loads.push_back(module);
    return module;
}

bool DriverPackage::Unload(HMODULE module)
{
    auto found = std::find(m_loads.begin(), m_loads.end(), module);
    // A handle that Load did not return, or whose loads are all freed, is refused without a
    // FreeLibrary, so references held by other code stay untouched.
    if (found == m_loads.end())
        return false;
    // Removes a single entry, even if the module was loaded several times. It goes before the
    // FreeLibrary, so the destructor will not free the same reference again.
    m_loads.erase(found);
    return FreeLibrary(module) != FALSE;
}

bool DriverPackage::Loaded()
{
    // Asking for the handle takes no reference, so the question does not itself keep the module
    // loaded. Loads made outside this fixture count too.
    return GetModuleHandleA(kInterfaceModule) != nullptr;
}

// The header states the size as well. Raising it there without adding a name here would leave a
// null entry for RegisteredSheetClasses to look up.
const char* const DriverPackage::kSheetClassNames[8] = {"HlvBmp",         "HlvPaper",         "HlvpsSimpleText",
                                                        "HlvScroll",      "multiplecatbox",   "listofcomboboxes",
                                                        "hlv_combobox",   "HlvPtrBmp"};

std::vector<std::string> DriverPackage::RegisteredSheetClasses()
{
    std::vector<std::string> registered;
    for (const char* name : kSheetClassNames) {
        WNDCLASSA found = {};
        if (GetClassInfoA(nullptr, name, &found))
            registered.push_back(name);
    }
    return registered;
}

std::vector<std::string> DriverPackage::TakeCommonUiJournal()
{
    return TakeJournal("kqdrvcu-journal.txt");
}

std::vector<std::string> DriverPackage::TakeRenderJournal()
{
    return TakeJournal("zozadev-journal.txt");
}

void DriverPackage::SetRenderSwitches(const std::string& switches)
{
    std::ofstream(QvMachineDir() + "/zozadev-switches.txt", std::ios::trunc) << switches;
}

std::vector<std::string> DriverPackage::TakePictureJournal()
{
    return TakeJournal("kqdrvbt-journal.txt");
}

void DriverPackage::SetPictureScript(const std::string& script)
{
    std::ofstream(QvMachineDir() + "/kqdrvbt-script.txt", std::ios::trunc) << script;
}

std::vector<std::string> DriverPackage::PictureModules()
{
    // The build makes one module for each picture code; which codes there
    // are is the build's list alone.
    static const std::vector<std::string> modules = [] {
        // The folder is read once per process, and later calls return the remembered list. If it
        // cannot be opened, the list is empty and stays so.
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(QV_DRIVER_PACKAGE_DIR, error)) {
            const std::string name = entry.path().filename().string();
            // "KQBM04.so" passes: nine characters, "KQBM" in front, two of any kind, then ".so" at
            // position 6. The size is tested first because compare throws when its position lies
            // past the end of the name.
            if (name.size() == 9 && name.compare(0, 4, "KQBM") == 0 && name.compare(6, 3, ".so") == 0)
                found.push_back(name.substr(0, 6) + ".DLL");
        }
        // A directory is read in no particular order; sorting keeps the order of the dependent
        // files and of the checks the same from run to run.
        std::sort(found.begin(), found.end());
        return found;
    }();
    return modules;
}

std::vector<std::string> DriverPackage::TakeStatusJournal()
{
    return TakeJournal("kqstat-journal.txt");
}

std::vector<std::string> DriverPackage::TakeTonerJournal()
{
    return TakeJournal("kqtoner-journal.txt");
}

bool DriverPackage::PlaceEdfUtility(const char* fileName)
{
    const std::string host = DriverHostFile(fileName);
    std::error_code error;
    // The copy makes no folders, so the driver directory's version folder must exist already, as
    // it does once the driver is installed.
    if (host.empty()
        || !std::filesystem::copy_file(std::string(QV_DRIVER_PACKAGE_DIR) + "/KQDRVED.so", host,
                                       std::filesystem::copy_options::overwrite_existing, error))
        return false;
    std::vector<std::string>& placed = PlacedEdfUtilities();
    // The usual name is left out because the destructor checks it in any case, and a name placed
    // twice is kept once.
    if (std::string(fileName) != kEdfUtility && std::find(placed.begin(), placed.end(), fileName) == placed.end())
        placed.push_back(fileName);
    return true;
}

void DriverPackage::SetEdfScript(const std::string& script)
{
    std::ofstream(QvMachineDir() + "/kqdrved-script.txt", std::ios::trunc) << script;
}

std::vector<std::string> DriverPackage::TakeEdfJournal()
{
    return TakeJournal("kqdrved-journal.txt");
}

bool DriverPackage::PlaceUpdateIcons()
{
    // Both ends of a run are included, so these make 7 + 3 + 7 + 3 = 20 icons, from bidi-1010.ico
    // to bidi-1072.ico. The first copy that fails ends the work, and icons copied before it stay.
    const struct {
        int first;
        int last;
    } runs[] = {{1010, 1016}, {1020, 1022}, {1050, 1056}, {1070, 1072}};
    std::error_code error;
    for (const auto& run : runs) {
        for (int icon = run.first; icon <= run.last; ++icon) {
            const std::string name = "bidi-" + std::to_string(icon) + ".ico";
            if (!std::filesystem::copy_file(std::string(QV_DRIVER_PACKAGE_DIR) + "/" + name,
                                            DriverHostFile(name.c_str()),
                                            std::filesystem::copy_options::overwrite_existing, error))
                return false;
        }
    }
    return true;
}

bool DriverPackage::PlaceDownloadIcons()
{
    std::error_code error;
    for (int icon = 1003; icon <= 1005; ++icon) {
        const std::string name = "download-" + std::to_string(icon) + ".ico";
        if (!std::filesystem::copy_file(std::string(QV_DRIVER_PACKAGE_DIR) + "/" + name, DriverHostFile(name.c_str()),
                                        std::filesystem::copy_options::overwrite_existing, error))
            return false;
    }
    return true;
}

bool DriverPackage::PlaceConfigUtility(const std::string& folder, const char* fileName)
{
    const std::string host = QvHostPath((folder + "\\" + fileName).c_str());
    std::error_code error;
    // The caller chooses this folder, so it may not exist yet. An error here is not looked at,
    // since the copy below fails if the folder is missing.
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), error);
    return std::filesystem::copy_file(std::string(QV_DRIVER_PACKAGE_DIR) + "/KQDRVPU.so", host,
                                      std::filesystem::copy_options::overwrite_existing, error);
}

void DriverPackage::SetConfigUtilitySwitches(const std::string& switches)
{
    std::ofstream(QvMachineDir() + "/kqdrvpu-switches.txt", std::ios::trunc) << switches;
}

std::vector<std::string> DriverPackage::TakeConfigUtilityJournal()
{
    return TakeJournal("kqdrvpu-journal.txt");
}

bool DriverPackage::ConfigUtilityLoaded()
{
    return GetModuleHandleA("KQDRVPU.DLL") != nullptr;
}

bool DriverPackage::PlaceToolKit()
{
    const std::string host = DriverHostFile("REDUVAR.DLL");
    std::error_code error;
    return !host.empty()
           && std::filesystem::copy_file(std::string(QV_DRIVER_PACKAGE_DIR) + "/REDUVAR.so", host,
                                         std::filesystem::copy_options::overwrite_existing, error);
}

std::vector<std::string> DriverPackage::TakeToolKitJournal()
{
    return TakeJournal("reduvar-journal.txt");
}

void DriverPackage::SetToolKitFeedback(const std::vector<BYTE>& tagList)
{
    // Written by length as raw bytes, so zero bytes inside the list are kept.
    std::ofstream(QvMachineDir() + "/reduvar-feedback.bin", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(tagList.data()), std::streamsize(tagList.size()));
}
