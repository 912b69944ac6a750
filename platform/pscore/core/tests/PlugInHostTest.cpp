// The rendering plug-in as the core finds and loads it from the driver's
// dependent files: only an INI of the rendering role counts, the module is
// taken by base name from the driver directory, and an unload leaves
// nothing mapped.
#include <fstream>

#include <gtest/gtest.h>

#include "PlugInHost.h"
#include "PsCoreSupport.h"
#include "platform/win32/Module.h"

namespace {

// The first letter is in the highest byte, which makes the value 0x4B574856.
constexpr DWORD kSignature = ('K' << 24) | ('W' << 16) | ('H' << 8) | 'V';

// Success and a loaded plug-in are separate expectations, because a driver without a rendering
// plug-in is no error: Load returns TRUE and PlugIn stays null.
struct TIniCase {
    const char* name;
    const char* ini;  // null: no INI among the dependent files
    BOOL ok;
    DWORD error;
    bool loaded;
};

class PlugInLoad : public ::testing::TestWithParam<TIniCase> {};

TEST_P(PlugInLoad, FollowsTheIniAndUnloadsTheModule)
{
    const TIniCase& c = GetParam();
    const std::string directory = DriverDirectory();
    std::filesystem::create_directories(QvHostPath(directory.c_str()));
    // The file on the host ends in .so while the INI and the dependent files say .dll. The copy
    // throws if the target exists, so each case needs a driver directory of its own.
    std::filesystem::copy_file(QV_KQRENDER_PATH, QvHostPath((directory + "\\KQRENDER.so").c_str()));
    // The text file is listed but not created; it stands for a dependent file that is no INI.
    std::vector<std::string> dependents = {directory + "\\KQRENDER.dll", directory + "\\README.TXT"};
    if (c.ini) {
        std::ofstream(QvHostPath((directory + "\\RENDER.INI").c_str())) << c.ini;
        dependents.push_back(directory + "\\RENDER.INI");
    }
    {
        // The inner block ends the host's life before the last check, which looks for what its
        // destructor left mapped.
        CPlugInHost host;
        EXPECT_EQ(c.ok, host.Load(dependents));
        EXPECT_EQ(c.error, host.GetLastError());
        // Stops the test on a mismatch, before the plug-in's details are read.
        ASSERT_EQ(c.loaded, host.PlugIn() != nullptr);
        if (c.loaded) {
            EXPECT_EQ(kSignature, host.Info().signature);
            EXPECT_EQ(10u, host.Info().version);
            // The same path is expected when the INI gives a longer one with parent directories.
            EXPECT_EQ(directory + "\\KQRENDER.dll", host.Info().module);
            EXPECT_NE(nullptr, GetModuleHandleA(host.Info().module.c_str()));
        }
    }
    // This also covers the failing cases: a module refused for its class must not stay mapped
    // either.
    EXPECT_EQ(nullptr, GetModuleHandleA((directory + "\\KQRENDER.dll").c_str()));
}

// The two bad class ids fail differently: one is a whole GUID whose last digit is D instead of C,
// the other is cut short. Both give ERROR_INVALID_DATA. The lower-case role in the path case shows
// that the role's case does not matter.
INSTANTIATE_TEST_SUITE_P(Cases, PlugInLoad, ::testing::Values(
    TIniCase{.name = "NoIni", .ini = nullptr, .ok = TRUE, .error = 0, .loaded = false},
    TIniCase{.name = "UserInterfaceRoleOnly",
             .ini = "[PlugIn]\nModule=KQRENDER.dll\nClassId={6D6ABF26-9F38-11D1-882A-00C04FB961EC}\nRole=UI\n",
             .ok = TRUE, .error = 0, .loaded = false},
    TIniCase{.name = "Render",
             .ini = "[PlugIn]\nModule=KQRENDER.dll\nClassId={6D6ABF26-9F38-11D1-882A-00C04FB961EC}\nRole=Render\n",
             .ok = TRUE, .error = 0, .loaded = true},
    // A path in the data climbs nowhere: the base name in the driver directory.
    TIniCase{.name = "PathCutToBaseName",
             .ini = "[PlugIn]\nModule=..\\..\\elsewhere\\KQRENDER.dll\n"
                    "ClassId={6D6ABF26-9F38-11D1-882A-00C04FB961EC}\nRole=render\n",
             .ok = TRUE, .error = 0, .loaded = true},
    TIniCase{.name = "ClassTheModuleDoesNotServe",
             .ini = "[PlugIn]\nModule=KQRENDER.dll\nClassId={6D6ABF26-9F38-11D1-882A-00C04FB961ED}\nRole=Render\n",
             .ok = FALSE, .error = ERROR_INVALID_DATA, .loaded = false},
    TIniCase{.name = "ClassIdNoGuid",
             .ini = "[PlugIn]\nModule=KQRENDER.dll\nClassId={6D6ABF26-9F38-11D1-882A}\nRole=Render\n",
             .ok = FALSE, .error = ERROR_INVALID_DATA, .loaded = false},
    TIniCase{.name = "ModuleMissing",
             .ini = "[PlugIn]\nModule=KQMISSING.dll\nClassId={6D6ABF26-9F38-11D1-882A-00C04FB961EC}\nRole=Render\n",
             .ok = FALSE, .error = ERROR_MOD_NOT_FOUND, .loaded = false}),
    [](const auto& info) { return std::string(info.param.name); });

}
