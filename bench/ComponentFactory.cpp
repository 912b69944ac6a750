// CustomFactory::Make of 500 components from a generated 2 MB component
// script with 200 defines and GoToSection chains 40 sections deep, against
// IniFile::Read of the same file alone (the floor: the reading every build
// needs); and a guard: one define of 10 KB referenced 1,000 times by one
// component's action lines, at 1x, 2x and 4x the value's size, which must
// grow linearly. Best of three rounds, times in milliseconds.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Main/ActionKeywords.h"
#include "Main/CustomFactory.h"
#include "base/DebugLog.h"
#include "base/IniFile.h"
#include "platform/win32/Machine.h"

namespace {

constexpr int kComponents = 500;
constexpr int kDefines = 200;
// Chain00 leads on to Chain01 and so on up to Chain39, which has no GoToSection line and so ends
// the chain.
constexpr int kChainDepth = 40;
// This sets the size of the script: an action line is 74 bytes with its line end, and 500
// components of 54 lines give 1,998,000 bytes.
constexpr int kLinesPerComponent = 54;
constexpr int kGuardReferences = 1000;
constexpr int kRounds = 3;

// The words of a line kept, as an action class keeps its parameters.
class KeptAction : public Action
{
public:
    // Takes the words over by move, so the benchmark pays for keeping them but not for a second
    // copy.
    explicit KeptAction(std::vector<CStdStr> words) : m_words(std::move(words)) {}
    bool Perform() override { return true; }
    bool IsSameAs(const Action&) const override { return false; }

private:
    std::vector<CStdStr> m_words;
};

double Milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Returns the shortest time of kRounds runs. The work runs each time, so a result it stores in a
// captured variable is that of the last run.
template <typename Work>
double Best(Work work)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, Milliseconds(start));
    }
    return best;
}

std::string Script()
{
    std::string text = "[Defines]\r\nINSTALL_DIR=C:\\Program Files\\Quorvane\r\n";
    char line[512];
    // D008 is a folder below INSTALL_DIR and D009 is $D008$\Sub009, so D009 needs two levels of
    // replacement. A define only refers to ones written before it.
    for (int i = 0; i < kDefines; ++i) {
        // Every tenth names an earlier one, as scripts build folders from folders.
        if (i % 10 == 9)
            std::snprintf(line, sizeof(line), "D%03d=$D%03d$\\Sub%03d\r\n", i, i - 1, i);
        else
            std::snprintf(line, sizeof(line), "D%03d=$INSTALL_DIR$\\Folder%03d\r\n", i, i);
        text += line;
    }
    for (int depth = 0; depth < kChainDepth; ++depth) {
        std::snprintf(line, sizeof(line), "[Chain%02d]\r\nFile,Copy,$D%03d$\\chain%02d.dll,$CURRENT_COMP$\r\n",
                      depth, depth % kDefines, depth);
        text += line;
        if (depth + 1 < kChainDepth) {
            std::snprintf(line, sizeof(line), "GoToSection,Chain%02d\r\n", depth + 1);
            text += line;
        }
    }
    // Each component requires the next, and Comp499 requires Comp000, so the requirements form a
    // ring. The formulas with c and a spread the references over all the defines.
    for (int c = 0; c < kComponents; ++c) {
        std::snprintf(line, sizeof(line),
                      "[Comp%03d]\r\nVersion=1.4.%d\r\nPlatform=NT_XP\r\nRequires=Comp%03d\r\n[Comp%03d_Actions]\r\n",
                      c, c, (c + 1) % kComponents, c);
        text += line;
        for (int a = 0; a < kLinesPerComponent; ++a) {
            std::snprintf(line, sizeof(line),
                          "[NT_XP]File,Copy,$D%03d$\\component%03d\\file%02d.dat,$D%03d$\\target\\file%02d.dat\r\n",
                          (c + a) % kDefines, c, a, (c * 7 + a) % kDefines, a);
            text += line;
        }
        // Ends the actions with a jump into a chain. Component 0 enters at Chain00 and has 40
        // sections ahead of it, component 39 enters at Chain39 and has one, and component 40
        // starts over at Chain00.
        std::snprintf(line, sizeof(line), "GoToSection,Chain%02d\r\n[Comp%03d_Uninstall]\r\nFile,Delete,$D%03d$\r\n\r\n",
                      c % kChainDepth, c, c % kDefines);
        text += line;
    }
    return text;
}

// 100 lines of ten references make the 1,000. With a value of 10,240 bytes the replaced text comes
// to 10,240,000 bytes, and it grows in step with the value.
std::string GuardScript(size_t valueSize)
{
    std::string text = "[Defines]\r\nBIG=" + std::string(valueSize, 'v') + "\r\n[Guard]\r\n[Guard_Actions]\r\n";
    for (int i = 0; i < kGuardReferences / 10; ++i) {
        text += "File,Copy";
        for (int r = 0; r < 10; ++r)
            text += ",$BIG$";
        text += "\r\n";
    }
    return text;
}

// Makes every named component of the file once; the number made.
size_t BuildAll(const CStdStr& path, const std::vector<CStdStr>& names)
{
    // The script object and the factory are new in each call, so no round profits from what an
    // earlier one kept in them.
    CifFile script;
    script.SetFileName(path);
    CustomFactory factory(nullptr);
    size_t made = 0;
    // The comparison adds 1 for a component that was made and 0 for a null result.
    for (const CStdStr& name : names)
        made += factory.Make(name, script) != nullptr;
    return made;
}

} // namespace

int main()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-bench-factory-" + std::to_string(getpid());
    // Must come before the first Make. Apart from GoToSection, File is the only keyword in the
    // action lines of the generated scripts.
    for (const char* keyword : {"File"})
        RegisterActionMaker(keyword, [](std::vector<CStdStr> words) -> std::unique_ptr<Action> {
            return std::make_unique<KeptAction>(std::move(words));
        });
    // The defines' trace lines go nowhere, as in a run without a log file.
    GetDebugLog().SetFileName("");

    const std::string scriptHost = base + ".cif";
    const std::string text = Script();
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(scriptHost, std::ios::binary) << text;
    const CStdStr script = QvWindowsPath(scriptHost);
    std::vector<CStdStr> names;
    char name[32];
    for (int c = 0; c < kComponents; ++c) {
        // The part between the dot and the # is the section name in the script, as in
        // Group.Comp007#Instance007 for [Comp007].
        std::snprintf(name, sizeof(name), "Group.Comp%03d#Instance%03d", c, c);
        names.push_back(name);
    }
    size_t made = 0;
    // The floor is subtracted nowhere: the table shows both times and their ratio, in which 1.00
    // would mean that building costs no more than reading.
    const double read = Best([&] { IniFile file(script, true); });
    const double build = Best([&] { made = BuildAll(script, names); });

    std::printf("%d components, %zu bytes, %d defines, chains %d deep (times in ms, best of %d)\n", kComponents,
                text.size(), kDefines, kChainDepth, kRounds);
    std::printf("%-34s %10s %10s %8s\n", "work", "ours", "floor", "ratio");
    std::printf("%-34s %10.1f %10.1f %8.2f\n", "Make 500 components", build, read, read > 0 ? build / read : 0.0);

    double first = 0;
    bool guardMade = true;
    // The 1x run has to come first, because its time is the base of the last column for the
    // others.
    for (int scale : {1, 2, 4}) {
        const std::string guardHost = base + "-guard.cif";
        const std::string guardText = GuardScript(10240 * (size_t)scale);
        std::ofstream(guardHost, std::ios::binary) << guardText;
        const CStdStr guard = QvWindowsPath(guardHost);
        size_t guardCount = 0;
        const double guardRead = Best([&] { IniFile file(guard, true); });
        const double guardBuild = Best([&] { guardCount = BuildAll(guard, {CStdStr("Guard")}); });
        guardMade = guardMade && guardCount == 1;
        if (scale == 1)
            first = guardBuild;
        char work[64];
        std::snprintf(work, sizeof(work), "Guard %d KB x %d references", 10 * scale, kGuardReferences);
        // Linear growth shows as about 2x and 4x in the last column; quadratic growth would show
        // as about 4x and 16x. The figures are for the reader and do not affect the exit code.
        std::printf("%-34s %10.1f %10.1f %8.2f   (%.2fx the 1x time)\n", work, guardBuild, guardRead,
                    guardRead > 0 ? guardBuild / guardRead : 0.0, first > 0 ? guardBuild / first : 0.0);
        std::remove(guardHost.c_str());
    }
    std::remove(scriptHost.c_str());
    // Succeeds only if the last round made all 500 components and each guard script gave its one
    // component.
    return made == (size_t)kComponents && guardMade ? 0 : 1;
}
