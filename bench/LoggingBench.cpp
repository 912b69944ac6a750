// Lines per second through a logger, the pattern layout and a file appender,
// against plain buffered fprintf of the same lines in the same run, and the
// cost of a call whose level the logger's priority leaves out. The file
// appender writes each line to its file before the call returns, so fprintf
// with a flush after each line is measured too: it shows what that rule
// costs on its own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "logging/LogFactory.h"
#include "platform/win32/Machine.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const char kConfiguration[] =
    "<logger:configuration>"
    " <appender name=\"Bench\" class=\"FileAppender\">"
    "  <param name=\"File\" value=\"C:\\\\bench\\\\logger.log\"/>"
    "  <param name=\"Append\" value=\"false\"/>"
    "  <layout class=\"PatternLayout\">"
    "   <param name=\"ConversionPattern\" value=\"%d [%-5p][%c{1}] %m%n\"/>"
    "  </layout>"
    " </appender>"
    " <root><priority value=\"info\"/><appender-ref ref=\"Bench\"/></root>"
    "</logger:configuration>";

// Seconds to print the lines through one buffered stream, flushed after each
// line when asked; negative when the file cannot be made.
double PrintLines(const std::string& path, int lines, bool flushEach)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return -1;
    }
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < lines; ++i) {
        std::fprintf(file, "%s [%-5s][%s] line %d of the benchmark, job %s on port %u\r\n", "2020-08-11 09:05:03,042",
                     "INFO", "Lines", i, "Quarterly report.pdf", 4884u);
        if (flushEach)
            std::fflush(file);
    }
    std::fclose(file);
    return SecondsSince(start);
}

} // namespace

int main()
{
    // A machine folder of its own, removed at the end.
    const char* tmp = std::getenv("TMPDIR");
    std::string machine = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvbench-XXXXXX";
    if (!mkdtemp(machine.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("QUORVANE_MACHINE_DIR", machine.c_str(), 1);
    QvInitWindowsEnvironment(true);

    const int lines = 200000;
    double loggerSeconds = 0;
    double disabledTested = 0;
    double disabledUntested = 0;
    // Both disabled loops run long enough that a preemption on a busy
    // machine does not decide the figure.
    const int disabledCalls = 50000000;
    {
        CLogFactory factory;
        CString error;
        if (!factory.LoadConfigurationXml("LoggingBench", kConfiguration, error, "") || !factory.StartAppenders(error)) {
            std::fprintf(stderr, "configuration: %s\n", (LPCTSTR)error);
            return 1;
        }
        CLogger& logger = factory.GetLogger("qorlog.bench.Lines");

        const Clock::time_point start = Clock::now();
        for (int i = 0; i < lines; ++i)
            if (logger.GetPriority() >= LogLevelInfo)
                logger.Info("line %d of the benchmark, job %s on port %u", i, "Quarterly report.pdf", 4884u);
        loggerSeconds = SecondsSince(start);

        const Clock::time_point tested = Clock::now();
        for (int i = 0; i < disabledCalls; ++i)
            if (logger.GetPriority() >= LogLevelDebug)
                logger.Debug("line %d of the benchmark, job %s on port %u", i, "Quarterly report.pdf", 4884u);
        disabledTested = SecondsSince(tested);

        const Clock::time_point untested = Clock::now();
        for (int i = 0; i < disabledCalls; ++i)
            logger.Debug("line %d of the benchmark, job %s on port %u", i, "Quarterly report.pdf", 4884u);
        disabledUntested = SecondsSince(untested);
        factory.StopAppenders(error);
    }

    // The same lines, as the layout writes them, through one stream.
    const double fprintfSeconds = PrintLines(QvHostPath("C:\\bench\\fprintf.log"), lines, false);
    const double flushedSeconds = PrintLines(QvHostPath("C:\\bench\\flushed.log"), lines, true);
    if (fprintfSeconds < 0 || flushedSeconds < 0)
        return 1;

    const double loggerRate = lines / loggerSeconds;
    const double fprintfRate = lines / fprintfSeconds;
    const double flushedRate = lines / flushedSeconds;
    std::printf("logger, pattern layout, file appender: %10.0f lines/s\n", loggerRate);
    std::printf("buffered fprintf of the same lines:    %10.0f lines/s\n", fprintfRate);
    std::printf("fprintf flushed after each line:       %10.0f lines/s\n", flushedRate);
    std::printf("ratio logger/fprintf:                  %10.3f (goal >= 0.5)\n", loggerRate / fprintfRate);
    std::printf("ratio logger/flushed fprintf:          %10.3f\n", loggerRate / flushedRate);
    std::printf("disabled call, tested at the call site: %8.2f ns (goal <= 5 ns)\n",
                disabledTested * 1e9 / disabledCalls);
    std::printf("disabled call, without the test:        %8.2f ns (goal <= 5 ns)\n",
                disabledUntested * 1e9 / disabledCalls);

    std::error_code ignored;
    std::filesystem::remove_all(machine, ignored);
    return 0;
}
