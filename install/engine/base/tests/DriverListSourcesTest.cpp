// The two sources of the driver list checking each other on the sample
// media: the list built from the media's INF files answers every lookup, in
// each language and on each platform, as the media's hand-written
// Drivers.ini does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VersionValues.h"
#include "base/DriversIni.h"
#include "base/LoadDriversIni.h"
#include "base/NlsFile.h"
#include "base/SystemPath.h"
#include "platform/win32/Machine.h"

namespace {

struct TSystem {
    const char* name;
    TVersionValues values;
    int platform;
};

const TSystem kSystems[] = {
    {"XP", {.currentVersion = "5.1"}, OSInfo::WINXP},
    {"2000", {.currentVersion = "5.0"}, OSInfo::WIN2000},
    {"NT4", {.currentVersion = "4.0"}, OSInfo::WINNT4},
    {"98", {.versionNumber = "4.10.1998"}, OSInfo::WIN98},
};

std::string Joined(const std::vector<CStdStr>& texts)
{
    std::string joined;
    for (const CStdStr& text : texts)
        joined += (joined.empty() ? "" : ",") + text;
    return joined;
}

std::string Answer(bool ok, const CStdStr& text) { return (ok ? "yes " : "no ") + text; }

// Every answer of the list on the running system, one line each, saying
// what was asked.
std::vector<std::string> Answers(const std::string& system, bool withInfPaths)
{
    std::vector<std::string> lines;
    const auto line = [&](const std::string& question, const std::string& answer) {
        lines.push_back(system + " " + question + ": " + answer);
    };
    const OSInfo running;
    std::vector<CStdStr> manufacturers, models, streams;
    DriversIni::GetManufacturers(manufacturers);
    line("manufacturers", Joined(manufacturers));
    for (const CStdStr& manufacturer : manufacturers) {
        DriversIni::ListModels(models, manufacturer);
        line("models of " + manufacturer, Joined(models));
    }
    DriversIni::ListModels(models, "");
    for (const CStdStr& model : models) {
        const std::string of = " of " + model;
        const bool listed = DriversIni::GetSupportedStreams(model, streams, running);
        line("streams" + of, Answer(listed, Joined(streams)));
        line("default" + of, DriversIni::GetDefaultDriver(model));
        line("network level" + of, DriversIni::GetOsValue(model, "NWLevel"));
        line("scanner" + of, Answer(DriversIni::IsScanner(model), ""));
        CStdStr text;
        for (const char* stream : {"", "PS", "PCL"}) {
            const std::string what = std::string(" ") + (*stream ? stream : "default") + of;
            bool ok = DriversIni::GetInfName(model, stream, text);
            line("INF" + what, Answer(ok, text));
            if (withInfPaths) {
                ok = DriversIni::GetInfPath(model, stream, text, running);
                line("INF path" + what, Answer(ok, text));
            }
            ok = DriversIni::GetDriverName(model, stream, text);
            line("driver" + what, Answer(ok, text));
            if (ok)
                line("known" + what, Answer(DriversIni::IsKnownDriver(text), ""));
        }
    }
    line("known stranger", Answer(DriversIni::IsKnownDriver("Stranger 1 PS"), ""));
    return lines;
}

std::vector<std::string> AnswersOfSource(bool fromFile, bool withInfPaths)
{
    std::vector<std::string> lines;
    for (const TSystem& system : kSystems) {
        // A 9x version value makes the detection a 9x one whatever else the machine has.
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_ALL_ACCESS,
                          &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "VersionNumber");
            RegCloseKey(key);
        }
        WriteVersionValues(system.values);
        OSInfo::ForgetDetection();
        EXPECT_EQ(system.platform, OSInfo().GetPlatform()) << system.name;
        // The known names are gathered once a process.
        DriversIni::Reset();
        LoadDriversIni(fromFile);
        for (std::string& line : Answers(system.name, withInfPaths))
            lines.push_back(std::move(line));
    }
    return lines;
}

class DriverListSources : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        const std::string install = QvWindowsPath(QV_INSTALL_MEDIA_DIR "/install");
        SetEngineWorkingDirectory(install);
        ASSERT_TRUE(NlsFile::InitializeFromFiles(PathObject(install + "\\Config\\nls\\"), GetParam()));
        ASSERT_EQ(GetParam(), GetNlsLanguage());
    }
};

TEST_P(DriverListSources, TheInfFilesAnswerAsTheDriverListFile)
{
    // The hand-written list points to the English driver folders.
    const bool withInfPaths = std::string(GetParam()) == "en";
    const std::vector<std::string> fromFile = AnswersOfSource(true, withInfPaths);
    const std::vector<std::string> fromInfs = AnswersOfSource(false, withInfPaths);
    EXPECT_EQ(fromFile, fromInfs);
    // Agreeing on nothing proves nothing: the lists hold the media's models.
    DriversIni::Reset();
    LoadDriversIni(false);
    std::vector<CStdStr> models;
    DriversIni::ListModels(models, "Kyocera");
    EXPECT_EQ((std::vector<CStdStr>{"Kyocera FS-1020D", "Kyocera FS-1920", "Kyocera FS-3820N"}), models);
}

INSTANTIATE_TEST_SUITE_P(Languages, DriverListSources, ::testing::Values("en", "de", "fr", "ar", "ja"),
                         [](const auto& info) { return std::string(info.param); });

// What the language variants of the media give, from the list built of its
// INF files: the German default of a model with two streams and the German
// install that is not offered a model.
TEST(DriverListSourcesInGerman, TheLanguageVariantsOfTheInfFilesApply)
{
    const std::string install = QvWindowsPath(QV_INSTALL_MEDIA_DIR "/install");
    SetEngineWorkingDirectory(install);
    ASSERT_TRUE(NlsFile::InitializeFromFiles(PathObject(install + "\\Config\\nls\\"), "en"));
    LoadDriversIni(false);
    std::vector<CStdStr> streams;
    const OSInfo xp(OSInfo::WINXP);
    EXPECT_EQ("PS", DriversIni::GetDefaultDriver("Kyocera FS-1020D"));
    EXPECT_TRUE(DriversIni::GetSupportedStreams("HP Color LaserJet CP3525", streams, xp));
    EXPECT_EQ(std::vector<CStdStr>{"PS"}, streams);

    ASSERT_TRUE(NlsFile::InitializeFromFiles(PathObject(install + "\\Config\\nls\\"), "de"));
    DriversIni::Reset();
    LoadDriversIni(false);
    EXPECT_EQ("PCL", DriversIni::GetDefaultDriver("Kyocera FS-1020D"));
    EXPECT_TRUE(DriversIni::GetSupportedStreams("HP Color LaserJet CP3525", streams, xp));
    EXPECT_TRUE(streams.empty());
    CStdStr path;
    EXPECT_TRUE(DriversIni::GetInfPath("Kyocera FS-1920", "PS", path, xp));
    EXPECT_EQ(install.substr(0, install.rfind('\\')) + "\\drivers\\print\\WIN_2000\\GERMAN\\KQPS.INF", path);
}

} // namespace
