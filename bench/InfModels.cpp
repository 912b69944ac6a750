// CollectModelsFromInfTree over a driver tree of 300 INF files of 200
// models each (ten INF files of different models in each of 30 language
// folders, as a multi-language package holds them), against cat of the same
// files, which is the floor of reading them: best of three rounds, times in
// milliseconds and the ratio printed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/DriversIni.h"
#include "base/InfModels.h"
#include "base/NlsFile.h"
#include "platform/win32/Machine.h"

// POSIX has the program declare this itself. RunMilliseconds hands it to the child, which so gets
// the same environment.
extern char** environ;

namespace {

constexpr int kLanguageFolders = 30;
constexpr int kInfsPerFolder = 10;
// Half of these go to each of the two makers in Inf, so a file has 100 models per maker.
constexpr int kModelsPerInf = 200;
constexpr int kRounds = 3;

double Milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One INF of two makers; its models are those of its file name, in every folder.
std::string Inf(int family, int language)
{
    std::string text = "[Version]\r\nSignature=\"$Windows NT$\"\r\nKQ_DRV_OS=2000\r\n\r\n[Manufacturer]\r\n"
                       "\"Hallvik (PS)\"=Hallvik\r\n\"Orvet (PS)\"=Orvet\r\n\r\n";
    char line[512];
    for (const char* maker : {"Hallvik", "Orvet"}) {
        std::snprintf(line, sizeof(line), "[%s (PS)]\r\n", maker);
        text += line;
        // For family 3 and model 7, Hallvik's line reads "Hallvik 03-007 PS" = M03007, M03007.PPD.
        // Orvet's line of the same number names the same section M03007.
        for (int model = 0; model < kModelsPerInf / 2; ++model) {
            std::snprintf(line, sizeof(line), "\"%s %02d-%03d PS\" = M%02d%03d, M%02d%03d.PPD\r\n", maker, family,
                          model, family, model, family, model);
            text += line;
        }
        text += "\r\n";
    }
    // One pair of sections serves both makers' models of a number, so 100 pairs cover the 200
    // models. The language appears only in the last key: folder LANG7 gets KQ_DRV_INSTALL.0008=0,
    // and the files of a family are otherwise alike in every folder.
    for (int model = 0; model < kModelsPerInf / 2; ++model) {
        std::snprintf(line, sizeof(line),
                      "[M%02d%03d]\r\nCopyFiles=@M%02d%03d.PPD,KQDRV_FILES\r\nDataSection=M%02d%03d_DATA\r\n"
                      "KQ_DRV_INFO=M%02d%03d_INFO\r\nKQ_DRV_NETSUPPORT=%d\r\n\r\n"
                      "[M%02d%03d_INFO]\r\nKQ_DRV_TYPE=PS\r\nKQ_DRV_DEFAULT=%d\r\nKQ_DRV_INSTALL=1\r\n"
                      "KQ_DRV_INSTALL.%04d=0\r\n\r\n",
                      family, model, family, model, family, model, family, model, model % 3, family, model,
                      model % 2, language + 1);
        text += line;
    }
    return text;
}

// Wall time of a program with its output thrown away; -1 when it fails.
double RunMilliseconds(std::vector<std::string> arguments)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is the child's standard output. Its error output is left alone, so messages
    // from a failing program still show.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The pointers lead into arguments, the function's own copy, which must not change until the
    // child is started. posix_spawn needs the closing null pointer.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    // waitpid runs only if the start worked, and the status counts only if that child was the one
    // collected. A program ended by a signal or with a code other than 0 counts as failed.
    const bool ran = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                     waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double elapsed = Milliseconds(start);
    posix_spawn_file_actions_destroy(&actions);
    return ran ? elapsed : -1;
}

// work returns its own time, so it can prepare before starting its clock. A -1 from
// RunMilliseconds is smaller than any time and becomes the result, so one failed round marks the
// whole figure as failed.
template <typename Work>
double Best(Work work)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round)
        best = std::min(best, work());
    return best;
}

} // namespace

int main()
{
    // An empty TMPDIR counts as unset. The process number in the name keeps runs at the same time
    // apart.
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-bench-infs-" + std::to_string(getpid());
    const std::string tree = base + "/drivers";
    // This becomes the command line of cat: the program first, then each INF as it is written
    // below.
    std::vector<std::string> files = {"/bin/cat"};
    size_t bytes = 0;
    ::mkdir(base.c_str(), 0700);
    ::mkdir(tree.c_str(), 0700);
    for (int language = 0; language < kLanguageFolders; ++language) {
        const std::string folder = tree + "/LANG" + std::to_string(language);
        ::mkdir(folder.c_str(), 0700);
        for (int family = 0; family < kInfsPerFolder; ++family) {
            const std::string text = Inf(family, language);
            files.push_back(folder + "/KQ" + std::to_string(family) + ".INF");
            // The stream is a temporary, so the file is written out and closed at the end of this
            // statement, before anything reads it.
            std::ofstream(files.back(), std::ios::binary) << text;
            bytes += text.size();
        }
    }
    // The language's own folder is one of the tree's.
    std::ofstream(base + "/lang.nls", std::ios::binary) << "[Global]\r\nLANG=LANG7\r\n";
    SetCurrentLanguage(QvWindowsPath(base + "/lang.nls"), "de");

    const CStdStr root = QvWindowsPath(tree);
    const double collect = Best([&] {
        // Emptied before the clock starts, so each round collects into an empty list. The last
        // round's models stay in it for ListModels below.
        DriversIni::GetList().Clear();
        const auto start = std::chrono::steady_clock::now();
        CollectModelsFromInfTree(root, "", DriversIni::GetList());
        return Milliseconds(start);
    });
    std::vector<CStdStr> listed;
    DriversIni::ListModels(listed, "");
    const size_t models = listed.size();
    const double cat = Best([&] { return RunMilliseconds(files); });
    std::system(("rm -rf '" + base + "'").c_str());

    std::printf("%d INF files of %d models, %zu bytes, %zu models listed (times in ms, best of %d)\n",
                kLanguageFolders * kInfsPerFolder, kModelsPerInf, bytes, models, kRounds);
    std::printf("%-26s %10s %8s %12s\n", "work", "ours", "cat", "ours/cat");
    std::printf("%-26s %10.1f %8.1f %12.2f\n", "CollectModelsFromInfTree", collect, cat,
                cat > 0 ? collect / cat : 0.0);
    // The tree has 300 x 200 = 60,000 model lines, but each folder repeats the same 10 x 200
    // names, so exactly 2,000 have to be listed. Any other count, or a failed cat, gives exit
    // status 1.
    return cat < 0 || models != (size_t)kInfsPerFolder * kModelsPerInf ? 1 : 0;
}
