// The EDF utility's stand-in as the driver loads it from its directory: what
// each scripted mode writes through the callbacks and journals, the check
// of the callback chain with hand-made tables, and the package's check that
// it does not outlive a case.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/EdfRun.h"

namespace {

const char kPpd[] = "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik EDF\"\n";

// What the callbacks were given: the bytes written and one line a call, and
// what the spooling answers.
struct TCallbackLog {
    const TEdfContext* context = nullptr;
    std::string written;
    std::vector<std::string> calls;
    DWORD spoolResult = 0;
};
TCallbackLog* g_log = nullptr;

std::string Caller(const TEdfContext* context)
{
    return context == g_log->context ? "" : "\tanother context";
}

DWORD Spool(TEdfContext* context, LPCVOID bytes, DWORD count)
{
    g_log->written.append(static_cast<const char*>(bytes), count);
    g_log->calls.push_back("3" + Caller(context));
    return g_log->spoolResult;
}
DWORD Notice(TEdfContext* context)
{
    g_log->calls.push_back("2" + Caller(context));
    return 0;
}
DWORD ClearTray(TEdfContext* context)
{
    g_log->calls.push_back("4" + Caller(context));
    return 0;
}
DWORD Monitor(TEdfContext* context, DWORD query, LPDWORD answer)
{
    g_log->calls.push_back("18 " + std::to_string(query) + Caller(context));
    *answer = query + 10;
    return query == 3 ? 1 : 0;
}

FARPROC Function(auto function)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}

// The driver's chain, in its order.
struct TChain {
    TEdfCallback entries[4];
    TChain()
    {
        entries[0] = {EDF_CALLBACK_SPOOL_RAW_DATA, Function(&Spool), &entries[1]};
        entries[1] = {EDF_CALLBACK_MANUAL_DUPLEX_NOTICE, Function(&Notice), &entries[2]};
        entries[2] = {EDF_CALLBACK_CLEAR_OUTPUT_TRAY, Function(&ClearTray), &entries[3]};
        entries[3] = {EDF_CALLBACK_DUPLEX_MONITOR, Function(&Monitor), nullptr};
    }
};

const char kJob[] = "%!PS-Adobe-3.0\n%%Pages: 3\n%%EndComments\n"
                    "%%Page: 1 1\none\n%%Page: 2 2\ntwo\n%%Page: 3 3\nthree\n"
                    "%%Trailer\n%%EOF\n";
const char kReversed[] = "%!PS-Adobe-3.0\n%%Pages: 3\n%%EndComments\n"
                         "%%Page: 3 3\nthree\n%%Page: 2 2\ntwo\n%%Page: 1 1\none\n"
                         "%%Trailer\n%%EOF\n";

// The journal lines of callbacks 18, 4 and 2 around a job written in parts.
std::vector<std::string> Around(const std::vector<std::string>& writes)
{
    std::vector<std::string> lines = {"callback\t18\t0\t0\t10", "callback\t18\t1\t0\t11", "callback\t18\t2\t0\t12",
                                      "callback\t18\t3\t1\t13", "callback\t4\t0"};
    lines.insert(lines.end(), writes.begin(), writes.end());
    lines.push_back("callback\t2\t0");
    return lines;
}

std::vector<std::string> Join(std::vector<std::string> lines, const std::vector<std::string>& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

class EdfUtility : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        ASSERT_TRUE(DriverPackage::PlaceEdfUtility());
        m_utility = LoadLibraryA(DriverPackage::DriverFile("KQDRVED.DLL").c_str());
        ASSERT_NE(nullptr, m_utility) << GetLastError();
        m_add = reinterpret_cast<PFN_edf_add_document_file_w>(
            reinterpret_cast<void*>(GetProcAddress(m_utility, "edf_add_document_file_w")));
        m_start = reinterpret_cast<PFN_edf_start_printing>(
            reinterpret_cast<void*>(GetProcAddress(m_utility, "edf_start_printing")));
        ASSERT_NE(nullptr, m_add);
        ASSERT_NE(nullptr, m_start);
        m_log.context = &m_context;
        g_log = &m_log;
    }
    void TearDown() override
    {
        Free();
        m_package.reset();
        g_log = nullptr;
    }
    void Free()
    {
        if (m_utility)
            FreeLibrary(m_utility);
        m_utility = nullptr;
    }
    // The job's file in the machine folder, by its Windows name.
    std::u16string JobFile(const std::string& bytes)
    {
        const std::string host = QvMachineDir() + "/job.spl";
        std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
        return QvUtf16(QvWindowsPath(host));
    }
    void Reset()
    {
        m_log.written.clear();
        m_log.calls.clear();
        m_log.spoolResult = 0;
    }

    std::unique_ptr<DriverPackage> m_package = std::make_unique<DriverPackage>("KQDRVED.PPD", kPpd);
    HMODULE m_utility = nullptr;
    PFN_edf_add_document_file_w m_add = nullptr;
    PFN_edf_start_printing m_start = nullptr;
    TEdfContext m_context = {};
    TCallbackLog m_log;
    TChain m_chain;
};

} // namespace

// Each script's run: what reaches the callbacks, in which order, and what
// the journal says of every call and callback result.
TEST_F(EdfUtility, RunsTheJobAsItsScriptSays)
{
    const std::u16string job = JobFile(kJob);
    const std::string name = QvUtf8(job.c_str());
    const std::string added = "edf_add_document_file_w\t1\t" + name;
    const std::vector<std::string> callbacks = {"18 0", "18 1", "18 2", "18 3", "4", "3", "3", "3", "3", "3", "2"};
    const std::vector<std::string> reversedWrites = {"callback\t3\t40\t0", "callback\t3\t18\t0", "callback\t3\t16\t0",
                                                     "callback\t3\t16\t0", "callback\t3\t16\t0"};
    const struct {
        const char* name;
        const char* script; // null: none
        std::string bytes;
        DWORD result;
        std::string written;
        std::vector<std::string> calls;
        std::vector<std::string> journal;
    } cases[] = {
        {.name = "no script takes the job, pages reversed", .script = nullptr, .bytes = kJob, .result = 0,
         .written = kReversed, .calls = callbacks,
         .journal = Join(Join({added}, Around(reversedWrites)), {"return\t0x00000000"})},
        {.name = "take", .script = "take\n", .bytes = kJob, .result = 0, .written = kReversed, .calls = callbacks,
         .journal = Join(Join({added}, Around(reversedWrites)), {"return\t0x00000000"})},
        {.name = "a job without pages is written whole", .script = "take\n", .bytes = "%!PS\nshowpage\n",
         .result = 0, .written = "%!PS\nshowpage\n",
         .calls = {"18 0", "18 1", "18 2", "18 3", "4", "3", "2"},
         .journal = Join(Join({added}, Around({"callback\t3\t14\t0"})), {"return\t0x00000000"})},
        {.name = "pages with no trailer", .script = "take\n", .bytes = "P\n%%Page: 1 1\na\n%%Page: 2 2\nb\n",
         .result = 0, .written = "P\n%%Page: 2 2\nb\n%%Page: 1 1\na\n",
         .calls = {"18 0", "18 1", "18 2", "18 3", "4", "3", "3", "3", "2"},
         .journal = Join(Join({added}, Around({"callback\t3\t2\t0", "callback\t3\t14\t0", "callback\t3\t14\t0"})),
                         {"return\t0x00000000"})},
        {.name = "an embedded document's page and trailer stay in its page", .script = "take\n",
         .bytes = "P\n%%Page: 1 1\na\n%%BeginDocument: x\n%%Page: 1 1\n%%Trailer\n%%EndDocument\n"
                  "%%Page: 2 2\nb\n%%Trailer\nT\n",
         .result = 0,
         .written = "P\n%%Page: 2 2\nb\n%%Page: 1 1\na\n%%BeginDocument: x\n%%Page: 1 1\n%%Trailer\n"
                    "%%EndDocument\n%%Trailer\nT\n",
         .calls = {"18 0", "18 1", "18 2", "18 3", "4", "3", "3", "3", "3", "2"},
         .journal = Join(Join({added}, Around({"callback\t3\t2\t0", "callback\t3\t14\t0", "callback\t3\t69\t0",
                                               "callback\t3\t12\t0"})),
                         {"return\t0x00000000"})},
        {.name = "no callbacks", .script = "no-callbacks\n", .bytes = kJob, .result = 0, .written = kReversed,
         .calls = {"3", "3", "3", "3", "3"},
         .journal = Join(Join({added}, reversedWrites), {"return\t0x00000000"})},
        {.name = "reject", .script = "reject\n", .bytes = kJob, .result = 1, .written = "",
         .calls = {"18 0", "18 1", "18 2", "18 3", "4", "2"},
         .journal = Join(Join({added}, Around({})), {"return\t0x00000001"})},
        {.name = "reject with a code, no callbacks", .script = "reject 7\nno-callbacks\n", .bytes = kJob,
         .result = 7, .written = "", .calls = {}, .journal = {added, "return\t0x00000007"}},
        {.name = "the last mode holds", .script = "reject\ntake\n", .bytes = kJob, .result = 0,
         .written = kReversed, .calls = callbacks,
         .journal = Join(Join({added}, Around(reversedWrites)), {"return\t0x00000000"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        if (c.script)
            DriverPackage::SetEdfScript(c.script);
        else
            std::remove((QvMachineDir() + "/kqdrved-script.txt").c_str());
        const std::u16string file = JobFile(c.bytes);
        EXPECT_EQ(c.result, m_add(1, &m_context, m_chain.entries, file.c_str()));
        EXPECT_EQ(c.written, m_log.written);
        EXPECT_EQ(c.calls, m_log.calls);
        EXPECT_EQ(c.journal, DriverPackage::TakeEdfJournal());
    }

    // A start takes the job once; the second start, and a start of a
    // context that asked for none, fail.
    Reset();
    DriverPackage::SetEdfScript("start\n");
    EXPECT_EQ(DWORD(EDF_START_EXPLICITLY), m_add(1, &m_context, m_chain.entries, job.c_str()));
    EXPECT_EQ(std::vector<std::string>({added, "return\t0x20000000"}), DriverPackage::TakeEdfJournal());
    EXPECT_EQ("", m_log.written) << "nothing is written before the start";
    TEdfContext other = {};
    EXPECT_EQ(3u, m_start(&other, 1));
    EXPECT_EQ(0u, m_start(&m_context, 1));
    EXPECT_EQ(kReversed, m_log.written);
    EXPECT_EQ(3u, m_start(&m_context, 1));
    EXPECT_EQ(Join(Join({"edf_start_printing\t1", "return\t0x00000003", "edf_start_printing\t1"},
                        Around(reversedWrites)),
                   {"return\t0x00000000", "edf_start_printing\t1", "return\t0x00000003"}),
              DriverPackage::TakeEdfJournal());

    // A failing write ends the job refused; an unreadable file and missing
    // arguments are refused.
    Reset();
    DriverPackage::SetEdfScript("no-callbacks\n");
    m_log.spoolResult = 1;
    EXPECT_EQ(5u, m_add(1, &m_context, m_chain.entries, job.c_str()));
    EXPECT_EQ(std::vector<std::string>({"3"}), m_log.calls);
    EXPECT_EQ(std::vector<std::string>({added, "callback\t3\t40\t1", "return\t0x00000005"}),
              DriverPackage::TakeEdfJournal());
    Reset();
    const std::u16string missing = QvUtf16(QvWindowsPath(QvMachineDir() + "/missing.spl"));
    EXPECT_EQ(4u, m_add(1, &m_context, m_chain.entries, missing.c_str()));
    EXPECT_EQ(std::vector<std::string>({"edf_add_document_file_w\t1\t" + QvUtf8(missing.c_str()),
                                        "unreadable\t" + QvUtf8(missing.c_str()), "return\t0x00000004"}),
              DriverPackage::TakeEdfJournal());
    EXPECT_EQ(6u, m_add(1, nullptr, m_chain.entries, job.c_str()));
    EXPECT_EQ(6u, m_add(1, &m_context, m_chain.entries, nullptr));
    EXPECT_EQ(std::vector<std::string>({added, "return\t0x00000006", "edf_add_document_file_w\t1\t(null)",
                                        "return\t0x00000006"}),
              DriverPackage::TakeEdfJournal());
    EXPECT_EQ(std::vector<std::string>(), m_log.calls);
}

// Any table but the driver's chain is refused before a callback runs.
TEST_F(EdfUtility, RefusesABrokenChain)
{
    const std::u16string job = JobFile(kJob);
    const std::string added = "edf_add_document_file_w\t1\t" + QvUtf8(job.c_str());
    const struct {
        const char* name;
        void (*breakIt)(TChain& chain);
        const char* wrong;
    } cases[] = {
        {.name = "no table", .breakIt = nullptr, .wrong = "entry 0 missing"},
        {.name = "two swapped", .breakIt = [](TChain& c) { std::swap(c.entries[1].id, c.entries[2].id); },
         .wrong = "entry 1 has id 4"},
        {.name = "the first not the spooling",
         .breakIt = [](TChain& c) { c.entries[0].id = EDF_CALLBACK_DUPLEX_MONITOR; }, .wrong = "entry 0 has id 18"},
        {.name = "three entries", .breakIt = [](TChain& c) { c.entries[2].next = nullptr; },
         .wrong = "entry 3 missing"},
        {.name = "a cycle", .breakIt = [](TChain& c) { c.entries[3].next = &c.entries[0]; },
         .wrong = "the last entry has a next"},
        {.name = "a fifth entry", .breakIt = [](TChain& c) { c.entries[3].next = &c.entries[3]; },
         .wrong = "the last entry has a next"},
        {.name = "no function", .breakIt = [](TChain& c) { c.entries[3].function = nullptr; },
         .wrong = "entry 3 has no function"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        TChain chain;
        if (c.breakIt)
            c.breakIt(chain);
        EXPECT_EQ(2u, m_add(1, &m_context, c.breakIt ? chain.entries : nullptr, job.c_str()));
        EXPECT_EQ(std::vector<std::string>(), m_log.calls);
        EXPECT_EQ(std::vector<std::string>({added, std::string("broken chain\t") + c.wrong, "return\t0x00000002"}),
                  DriverPackage::TakeEdfJournal());
    }
}

// A case that leaves the utility loaded, under its own name or the one it
// was placed under, fails at the package's end.
TEST_F(EdfUtility, APackageEndingWithTheUtilityLoadedFailsTheCase)
{
    static std::unique_ptr<DriverPackage>* s_package;
    s_package = &m_package;
    EXPECT_NONFATAL_FAILURE(s_package->reset(), "KQDRVED is still loaded");
    Free();

    m_package = std::make_unique<DriverPackage>("KQDRVED.PPD", kPpd);
    ASSERT_TRUE(m_package->Installed()) << m_package->Error();
    ASSERT_TRUE(DriverPackage::PlaceEdfUtility("MYEDF.DLL"));
    m_utility = LoadLibraryA(DriverPackage::DriverFile("MYEDF.DLL").c_str());
    ASSERT_NE(nullptr, m_utility) << GetLastError();
    EXPECT_NONFATAL_FAILURE(s_package->reset(), "KQDRVED is still loaded at the end of the case (as MYEDF.DLL)");
    Free();
    m_package = std::make_unique<DriverPackage>("KQDRVED.PPD", kPpd);
}
