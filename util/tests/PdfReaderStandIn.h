#pragma once
// The PDF reader's stand-in (testbed/PdfReader.cpp) installed as the reader's
// program of the test's machine, with a document to print, and the lines it
// records. The readers of a case are asked to end with it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dde/Ddeml.h"
#include "platform/win32/Machine.h"
#include "testing/WaitFor.h"

namespace {

const char kReaderPath[] = "C:\\Program Files\\Reader 11.0\\AcroRd32.exe";
const char kReaderService[] = "AcroViewR11";
const char kDocument[] = "C:\\docs\\a.pdf";

HDDEDATA CALLBACK IgnoreTransactions(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return NULL;
}

// A conversation with a reader's service, from an instance of its own.
class ReaderConversation
{
public:
    explicit ReaderConversation(const std::string& service)
    {
        if (DdeInitializeA(&m_instance, IgnoreTransactions, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
            return;
        m_conversation = DdeConnect(m_instance, DdeCreateStringHandleA(m_instance, service.c_str(), CP_WINANSI),
                                    DdeCreateStringHandleA(m_instance, "control", CP_WINANSI), NULL);
    }
    ~ReaderConversation()
    {
        if (m_conversation)
            DdeDisconnect(m_conversation);
        if (m_instance)
            DdeUninitialize(m_instance);
    }
    ReaderConversation(const ReaderConversation&) = delete;
    ReaderConversation& operator=(const ReaderConversation&) = delete;

    bool Open() const { return m_conversation != NULL; }
    bool Execute(const std::string& text)
    {
        return m_conversation && DdeClientTransaction((LPBYTE)text.c_str(), DWORD(text.size() + 1), m_conversation,
                                                      NULL, 0, XTYP_EXECUTE, 10000, NULL) != NULL;
    }

private:
    DWORD m_instance = 0;
    HCONV m_conversation = NULL;
};

class ReaderWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Install(kReaderPath);
        m_record = QvMachineDir() + "/reader.log";
        ::setenv("QV_PDFREADER_RECORD", m_record.c_str(), 1);
        ::setenv("QV_PDFREADER_SERVICE", kReaderService, 1);
        const std::string document = QvHostPath(kDocument);
        std::filesystem::create_directories(std::filesystem::path(document).parent_path());
        std::ofstream(document) << "%PDF-1.4\n%%EOF\n";
    }

    // A reader may still be starting when the case ends (each start of the
    // reader while one serves is such a start): it is asked to end as soon
    // as it serves, until none of this case runs.
    void TearDown() override
    {
        const std::string service = std::getenv("QV_PDFREADER_SERVICE");
        EXPECT_TRUE(qvtest::WaitFor([&] {
            if (!ReadersRunning())
                return true;
            ReaderConversation(service).Execute("[AppExit()]");
            return false;
        }));
        ::unsetenv("QV_PDFREADER_RECORD");
        ::unsetenv("QV_PDFREADER_SERVICE");
    }

    static void Install(const char* windowsPath)
    {
        const std::filesystem::path program = QvHostPath(windowsPath);
        std::filesystem::create_directories(program.parent_path());
        std::filesystem::create_symlink(QV_PDFREADER_PATH, program);
    }

    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_record);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    bool RecordExists() const { return std::filesystem::exists(m_record); }

private:
    // Whether a process runs whose environment names this case's record.
    bool ReadersRunning() const
    {
        const std::string variable = "QV_PDFREADER_RECORD=" + m_record;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos || name == std::to_string(::getpid()))
                continue;
            std::ifstream environment(entry.path() / "environ", std::ios::binary);
            for (std::string value; std::getline(environment, value, '\0');)
                if (value == variable)
                    return true;
        }
        return false;
    }

    std::string m_record;
};

} // namespace
