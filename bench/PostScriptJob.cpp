// A 100 MB PostScript job as a driver writes it (a DSC head, then pages of a
// photo as lines of hex samples) made ready for the conversion by the user
// agent: its preparation (the head rewritten, the body copied into a new file)
// against cat copying the same file, and the read of its copy count (the job
// has none, so all of it is read) against grep looking for the same comment.
// Each pair takes turns over several rounds in the same run; the figures are
// the medians and their ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "usr/PSConversion.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kJob[] = "C:\\Bench\\job.ps";
constexpr int kRounds = 5;
constexpr int kPages = 50;
constexpr int kWidth = 600;
constexpr int kHeight = 582;

bool WriteJob(const std::string& hostPath)
{
    std::ofstream out(hostPath, std::ios::binary);
    out << "%!PS-Adobe-3.0\n%%Creator: Benchmark driver\n%%Pages: " << kPages << "\n%%EndComments\n";
    unsigned sample = 2463534242u;
    std::string row(kWidth * 6, '0');
    for (int page = 1; page <= kPages; ++page) {
        out << "%%Page: " << page << " " << page << "\ngsave 36 100 translate 540 524 scale\n"
            << kWidth << " " << kHeight << " 8 [" << kWidth << " 0 0 -" << kHeight << " 0 " << kHeight
            << "] currentfile /ASCIIHexDecode filter false 3 colorimage\n";
        for (int y = 0; y < kHeight; ++y) {
            for (char& digit : row) {
                sample ^= sample << 13;
                sample ^= sample >> 17;
                sample ^= sample << 5;
                digit = "0123456789abcdef"[sample & 15];
            }
            out << row << "\n";
        }
        out << ">\ngrestore showpage\n";
    }
    out << "%%EOF\n";
    return out.good();
}

double Seconds(const std::function<bool()>& work)
{
    const auto start = Clock::now();
    if (!work()) {
        std::fprintf(stderr, "a round failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs the two in turn, the one that goes first changing from round to
// round, and prints their medians and the ratio.
void Compare(const char* name, const std::function<bool()>& ours, const char* baselineName,
             const std::function<bool()>& baseline)
{
    std::vector<double> oursTimes, baselineTimes;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2) {
            oursTimes.push_back(Seconds(ours));
            baselineTimes.push_back(Seconds(baseline));
        } else {
            baselineTimes.push_back(Seconds(baseline));
            oursTimes.push_back(Seconds(ours));
        }
    }
    const double a = Median(oursTimes), b = Median(baselineTimes);
    std::printf("%-28s %8.1f ms   %-34s %8.1f ms   ratio %.2f\n", name, a * 1000, baselineName, b * 1000, a / b);
}

bool Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return status != -1;
}

} // namespace

int main()
{
    char folder[] = "/tmp/qvbench-postscript-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    QvInitWindowsEnvironment(true);
    CreateDirectoryA("C:\\Bench", NULL);
    const std::string job = QvHostPath(kJob);
    const std::string copy = QvHostPath("C:\\Bench\\copy.ps");
    if (!WriteJob(job)) {
        std::fprintf(stderr, "cannot write the job in %s\n", folder);
        return 1;
    }
    std::ifstream sized(job, std::ios::binary | std::ios::ate);
    std::printf("PostScript job of %lld bytes, medians of %d rounds\n", (long long)sized.tellg(), kRounds);

    CPSConversion conversion(0, NULL, "");
    // The first preparation changes the head; from then on each one rewrites
    // the same bytes, as the job did not change.
    conversion.PreparePostScript(kJob);
    Compare("preparation", [&] { return conversion.PreparePostScript(kJob) != FALSE; }, "cat copying the job",
            [&] { return Shell("cat '" + job + "' > '" + copy + "'"); });
    Compare("copy count", [&] { return GetPSNumCopies(kJob) == 1; }, "grep looking for the comment",
            [&] { return Shell("grep -q -F -e '%%BeginNonPPDFeature: NumCopies ' '" + job + "'"); });
    Shell("rm -rf '" + dir + "'");
    return 0;
}
