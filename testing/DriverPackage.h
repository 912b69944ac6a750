#pragma once
// The package's 32-bit driver installed on a case's machine, as the printers
// of its tests need it: the machine becomes one whose own environment is
// "Windows NT x86", and the spooler adds the driver "Hallvik PS" with the
// rendering module ZOZADEV as its driver file (GDI hands it the DCs of the
// driver's printers), the interface module KQDRVUI as its configuration
// file, the given PPD as its data file, and as dependent files KQDRVUI's
// resource text and the companions' stand-ins (the language and font
// resource modules and the common-UI component with its tree's
// description, the toolkit utility module, the picture utility and the
// per-model picture modules, the status window and the toner monitor) with
// theirs, from the folder the build makes them in.
// At the end of the case the loads of KQDRVUI made through the fixture are
// freed, and a KQDRVUI, ZOZADEV, KQDRVTD, KQDRVBT or REDUVAR, a picture
// module loaded as a data file (or a placed KQDRVBJ, or the configuration
// utility KQDRVPU, or a placed EDF utility) still loaded then fails the case, as
// does a class of the driver's pages still registered once KQDRVUI is gone:
// no parse, class, key or DC of one case may reach the next.
#include <string>
#include <vector>

#include "platform/win32/Types.h"

class DriverPackage
{
public:
    // The PPD's bytes become the driver's data file under that name.
    DriverPackage(const std::string& ppdName, const std::string& ppdBytes);
    ~DriverPackage();
    DriverPackage(const DriverPackage&) = delete;
    DriverPackage& operator=(const DriverPackage&) = delete;

    static constexpr const char* kDriverName = "Hallvik PS";
    // The module files of the package as the machine names them.
    static constexpr const char* kInterfaceModule = "KQDRVUI.so";
    static constexpr const char* kLanguageModule = "KQDRVDL.so";
    static constexpr const char* kFontModule = "KQDRVDF.so";
    static constexpr const char* kCommonUiModule = "KQDRVCU.so";
    static constexpr const char* kToolkitModule = "KQDRVTD.so";
    static constexpr const char* kRenderModule = "ZOZADEV.so";
    static constexpr const char* kPictureUtility = "KQDRVBT.so";
    static constexpr const char* kEdfUtility = "KQDRVED.DLL";

    bool Installed() const { return m_installed; }
    const std::string& Error() const { return m_error; }

    // The Windows path of a file of the driver directory's version folder,
    // where the spooler keeps the driver's files, and its host path.
    static std::string DriverFile(const char* name);
    static std::string DriverHostFile(const char* name);

    // LoadLibrary of the installed KQDRVUI, as a program of the printer
    // does; the load is freed at the end of the case unless Unload frees it.
    HMODULE Load();
    // FreeLibrary of one load made by Load.
    bool Unload(HMODULE module);
    // Whether KQDRVUI is loaded in this process.
    static bool Loaded();
    // The window classes of the driver's pages, and those of them that are
    // registered in this process under any instance.
    static const char* const kSheetClassNames[8];
    static std::vector<std::string> RegisteredSheetClasses();

    // The journal of the common-UI stand-in, one call a line, and it emptied.
    static std::vector<std::string> TakeCommonUiJournal();

    // The rendering module's journal (one escape a line: its number, input
    // size and 32-bit value) and its switches, as described in
    // testbed/driverpkg/RenderModuleStandIn.cpp.
    static std::vector<std::string> TakeRenderJournal();
    static void SetRenderSwitches(const std::string& switches);
    // The picture utility's journal (one call a line) and the script its
    // palette calls answer from, as described in
    // testbed/driverpkg/PictureUtilityStandIn.cpp.
    static std::vector<std::string> TakePictureJournal();
    static void SetPictureScript(const std::string& script);
    // The per-model picture modules the package installs, by the names the
    // driver loads them under ("KQBM04.DLL").
    static std::vector<std::string> PictureModules();

    // The runs of the status window and of the toner monitor, one a line
    // (the account, then each argument, separated by tabs), emptied.
    static std::vector<std::string> TakeStatusJournal();
    static std::vector<std::string> TakeTonerJournal();
    // The EDF utility's stand-in as KQDRVED.DLL (or another file name, as
    // "EDF_NAME" names it) beside KQDRVUI: without it no job is
    // post-processed. A case ends with it unloaded under any of them. Its
    // script and journal are described in
    // testbed/driverpkg/EdfUtilityStandIn.cpp.
    static bool PlaceEdfUtility(const char* fileName = kEdfUtility);
    static void SetEdfScript(const std::string& script);
    static std::vector<std::string> TakeEdfJournal();
    // The bidirectional update dialog's animation icons beside the language
    // module: their handles load without them, only drawing reads them, so
    // the package places them for a case that paints the dialog alone.
    static bool PlaceUpdateIcons();
    // The font download destination dialog's icons the same way.
    static bool PlaceDownloadIcons();

    // The printer's own modules in the machine's system directory, as the
    // printer's software installs them: the bidirectional module's stand-in
    // as KQDRVBJ.DLL and the communication module as KQCOMM.DLL. A case that
    // places them ends with the bidirectional module unloaded.
    bool PlacePrinterModules();
    // The printer profile the bidirectional module answers from (its lines
    // in testbed/driverpkg/BidiStandIn.cpp), and its journal, emptied.
    static void SetPrinterProfile(const std::string& profile);
    static std::vector<std::string> TakeBidiJournal();

    // The configuration utility's stand-in as KQDRVPU.DLL (or another file
    // name) in a folder of the machine (a Windows path), as the package's
    // installer places it in the driver directory's version folders; its
    // switches and journal are described in
    // testbed/driverpkg/ConfigUtilityStandIn.cpp.
    static bool PlaceConfigUtility(const std::string& folder, const char* fileName = "KQDRVPU.DLL");
    static void SetConfigUtilitySwitches(const std::string& switches);
    static std::vector<std::string> TakeConfigUtilityJournal();
    // Whether a KQDRVPU is loaded in this process.
    static bool ConfigUtilityLoaded();

    // The toolkit UI module's stand-in as REDUVAR.DLL in the driver
    // directory's version folder, beside KQDRVUI; its journal, emptied, and
    // the list it sends back to the driver, as described in
    // testbed/driverpkg/ToolKitUiStandIn.cpp.
    static bool PlaceToolKit();
    static std::vector<std::string> TakeToolKitJournal();
    static void SetToolKitFeedback(const std::vector<BYTE>& tagList);

private:
    bool m_installed = false;
    bool m_printerModules = false;
    std::string m_error;
    std::vector<HMODULE> m_loads;
};
