// The terminal-services process list of a machine: the host processes started
// in its machine folder, however their environment names that folder, and
// none of another machine folder, though both have a session 2.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WtsLibrary.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "testing/ChildProcess.h"

namespace {

struct ListedCase {
    // Also used as the last part of the test's name, so it may hold letters, digits and
    // underscores only.
    const char* name;
    // The probe's own variables and working folder, with {machine}, {home},
    // {parent}, {other} and {otherHome} standing for the test's folders.
    std::vector<std::string> environment;
    // The probe changes into this folder before it reports ready. It matters for a relative
    // machine folder, which is resolved from there.
    const char* directory;
    bool listed;
};

// The test framework calls this to print a row, so a failure names the case and does not list its
// fields.
void PrintTo(const ListedCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProcessList : public ::testing::TestWithParam<ListedCase>
{
protected:
    // The variable is set before QvInitWindowsEnvironment runs, so that this process works in the
    // new machine folder by the time the test body asks for the list.
    void SetUp() override
    {
        m_home = NewFolder();
        m_otherHome = NewFolder();
        // This machine is the default one of its home, for the probes that
        // name it only through their HOME.
        m_machine = m_home + "/.local/state/quorvane";
        m_other = m_otherHome + "/machine";
        std::filesystem::create_directories(m_machine);
        std::filesystem::create_directories(m_other);
        const char* previous = ::getenv("QUORVANE_MACHINE_DIR");
        // A variable that was not set is remembered as an empty string, and TearDown puts it back
        // as an empty one.
        m_previous = previous ? previous : "";
        ::setenv("QUORVANE_MACHINE_DIR", m_machine.c_str(), 1);
        QvInitWindowsEnvironment(true);
    }

    void TearDown() override
    {
        ::setenv("QUORVANE_MACHINE_DIR", m_previous.c_str(), 1);
        // The environment has to be initialised again after the variable is restored, or later
        // tests would go on in a folder that is deleted just below.
        QvInitWindowsEnvironment(true);
        // With an error code passed in, remove_all reports a failure there instead of throwing out
        // of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
        std::filesystem::remove_all(m_otherHome, ignored);
    }

    // Replaces each placeholder wherever it occurs, so "{machine}/" becomes the machine folder
    // with a slash after it. Each search starts again at the beginning of the text and ends only
    // because no folder name holds its own placeholder. The braces keep {home} from matching
    // inside {otherHome}.
    std::string Fill(std::string text) const
    {
        const std::pair<const char*, std::string> names[] = {{"{machine}", m_machine},
                                                             {"{parent}", m_home + "/.local/state"},
                                                             {"{otherHome}", m_otherHome},
                                                             {"{home}", m_home},
                                                             {"{other}", m_other}};
        for (const auto& [name, value] : names)
            for (size_t at; (at = text.find(name)) != std::string::npos;)
                text.replace(at, std::string(name).size(), value);
        return text;
    }

private:
    static std::string NewFolder()
    {
        const char* tmp = ::getenv("TMPDIR");
        // An empty TMPDIR counts as none. mkdtemp overwrites the six X in this very string, so
        // what is returned is the name of the folder it created.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvhome-XXXXXX";
        EXPECT_NE(nullptr, ::mkdtemp(pattern.data()));
        return pattern;
    }

    std::string m_home, m_otherHome, m_machine, m_other, m_previous;
};

TEST_P(ProcessList, HoldsTheProcessesOfThisMachineFolderOnly)
{
    const ListedCase& c = GetParam();
    // The test has set QUORVANE_MACHINE_DIR for itself, and the probe would inherit it. Both
    // variables are therefore dropped first, and only those of the row are put back, which must
    // follow the -u options on the command line of env.
    std::vector<std::string> command = {"/usr/bin/env", "-u", "QUORVANE_MACHINE_DIR", "-u", "HOME",
                                        "QUORVANE_SESSION=2"};
    for (const std::string& variable : c.environment)
        command.push_back(Fill(variable));
    // "ready" is printed only if the cd succeeded. The exec keeps the process id that the test
    // looks for, and cat then waits for input, so the probe is still alive while the list is
    // taken.
    command.insert(command.end(), {"/bin/sh", "-c", "cd '" + Fill(c.directory) + "' && echo ready && exec cat"});
    ChildProcess probe(command);
    // Listing before this would race with the start of the probe, which might not have its final
    // environment and working folder yet.
    ASSERT_FALSE(probe.WaitFor("ready").empty()) << probe.Output();

    WtsLibrary library(kMicrosoft);
    PWTS_PROCESS_INFOA processes = nullptr;
    DWORD count = 0;
    ASSERT_TRUE(library.Get<PFN_WTSEnumerateProcessesA>("EnumerateProcessesA")(WTS_CURRENT_SERVER_HANDLE, 0, 1,
                                                                               &processes, &count));
    bool listed = false, self = false;
    for (DWORD i = 0; i < count; ++i) {
        if (processes[i].ProcessId == (DWORD)probe.Pid()) {
            listed = true;
            EXPECT_EQ(2u, processes[i].SessionId);
        }
        // The test process belongs to this machine folder and must be in every list. Without this
        // check an empty list would satisfy the rows that expect the probe to be missing.
        self = self || processes[i].ProcessId == GetCurrentProcessId();
    }
    library.Get<PFN_WTSFreeMemory>("FreeMemory")(processes);
    EXPECT_EQ(c.listed, listed);
    EXPECT_TRUE(self);
}

// The relative row resolves "quorvane" from {parent}, which is {home}/.local/state, and so arrives
// at the machine folder. An empty name must fall back to the default under HOME just as a missing
// one does. The default under {otherHome} is never created, and its probe must still be left out.
INSTANTIATE_TEST_SUITE_P(
    Probes, ProcessList,
    ::testing::Values(
        ListedCase{.name = "ItsFolderByName", .environment = {"QUORVANE_MACHINE_DIR={machine}"}, .directory = "/",
                   .listed = true},
        ListedCase{.name = "ItsFolderWithATrailingSlash", .environment = {"QUORVANE_MACHINE_DIR={machine}/"},
                   .directory = "/", .listed = true},
        ListedCase{.name = "ItsFolderFromTheProcesssDirectory", .environment = {"QUORVANE_MACHINE_DIR=quorvane"},
                   .directory = "{parent}", .listed = true},
        ListedCase{.name = "ItsFolderAsItsHomesDefault", .environment = {"HOME={home}"}, .directory = "/",
                   .listed = true},
        ListedCase{.name = "ItsFolderAsItsHomesDefaultWhenTheNameIsEmpty",
                   .environment = {"QUORVANE_MACHINE_DIR=", "HOME={home}"}, .directory = "/", .listed = true},
        ListedCase{.name = "AnotherFolderByName", .environment = {"QUORVANE_MACHINE_DIR={other}"}, .directory = "/",
                   .listed = false},
        ListedCase{.name = "AnotherHomesDefault", .environment = {"HOME={otherHome}"}, .directory = "/",
                   .listed = false}),
    [](const ::testing::TestParamInfo<ListedCase>& info) { return std::string(info.param.name); });

} // namespace
