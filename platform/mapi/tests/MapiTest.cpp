// The Simple MAPI stand-in as its callers reach it: loaded by name, sending
// the records it is given into the user's outbox or answering a MAPI code.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mapi/Mapi.h"
#include "testing/MachineFolder.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Module.h"

namespace {

struct MapiRecipient {
    ULONG recipClass;
    const char* name;
    const char* address;
};

struct MapiFile {
    const char* path;
    const char* fileName;
};

struct MapiSendCase {
    const char* name;
    std::vector<MapiRecipient> recipients;
    std::vector<MapiFile> files;
    FLAGS flags;
    int reply;                          // scripted answer of the compose dialog, 0 for none
    ULONG result;
    std::vector<std::string> inMessage; // empty when nothing is to reach the outbox
};

class MapiStandIn : public ::testing::TestWithParam<MapiSendCase>
{
protected:
    void SetUp() override
    {
        setenv("QUORVANE_LIB_PATH", QV_MAPI32_DIR, 1);
        m_module = LoadLibraryA("MAPI32.DLL");
        ASSERT_NE(nullptr, m_module);
        m_send = (LPMAPISENDMAIL)(void (*)())GetProcAddress(m_module, "MAPISendMail");
        m_logon = (LPMAPILOGON)(void (*)())GetProcAddress(m_module, "MAPILogon");
        m_logoff = (LPMAPILOGOFF)(void (*)())GetProcAddress(m_module, "MAPILogoff");
        ASSERT_TRUE(m_send && m_logon && m_logoff);
        mkdir(m_machine.Host("C:\\Jobs").c_str(), 0755);
        std::ofstream(m_machine.Host("C:\\Jobs\\job.pdf"), std::ios::binary) << "%PDF-1.4 job";
        QvTakeMessageBoxes();
    }

    void TearDown() override
    {
        QvTakeMessageBoxes();
        if (m_module)
            FreeLibrary(m_module);
    }

    std::vector<std::string> Outbox()
    {
        char profile[MAX_PATH];
        DWORD length = GetEnvironmentVariableA("USERPROFILE", profile, sizeof(profile));
        std::string folder = m_machine.Host((std::string(profile, length) + "\\Mail\\Outbox").c_str());
        std::vector<std::string> messages;
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* e = readdir(dir)) {
                std::string path = folder + "/" + e->d_name;
                if (path.size() > 4 && path.compare(path.size() - 4, 4, ".eml") == 0) {
                    std::ifstream in(path, std::ios::binary);
                    messages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                }
            }
            closedir(dir);
        }
        return messages;
    }

    MachineFolder m_machine;
    HMODULE m_module = nullptr;
    LPMAPISENDMAIL m_send = nullptr;
    LPMAPILOGON m_logon = nullptr;
    LPMAPILOGOFF m_logoff = nullptr;
};

TEST_P(MapiStandIn, SendsOrAnswersTheCode)
{
    const auto& c = GetParam();
    std::vector<MapiRecipDesc> recipients;
    for (const auto& r : c.recipients)
        recipients.push_back(MapiRecipDesc{0, r.recipClass, (LPSTR)r.name, (LPSTR)r.address, 0, nullptr});
    std::vector<MapiFileDesc> files;
    for (const auto& f : c.files)
        files.push_back(MapiFileDesc{0, 0, (ULONG)-1, (LPSTR)f.path, (LPSTR)f.fileName, nullptr});
    MapiMessage message{};
    message.lpszSubject = (LPSTR)"Monthly report";
    message.lpszNoteText = (LPSTR)"See the attachment.";
    message.nRecipCount = (ULONG)recipients.size();
    message.lpRecips = recipients.empty() ? nullptr : recipients.data();
    message.nFileCount = (ULONG)files.size();
    message.lpFiles = files.empty() ? nullptr : files.data();
    if (c.reply)
        QvScriptMessageBox(c.reply);

    EXPECT_EQ(c.result, m_send(0, 0, &message, c.flags, 0));
    EXPECT_EQ((c.flags & MAPI_DIALOG) != 0 && c.result <= MAPI_USER_ABORT, QvTakeMessageBoxes().size() == 1);
    std::vector<std::string> outbox = Outbox();
    ASSERT_EQ(c.inMessage.empty() ? 0u : 1u, outbox.size());
    for (const auto& text : c.inMessage)
        EXPECT_NE(std::string::npos, outbox[0].find(text)) << text << " in " << outbox[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, MapiStandIn, ::testing::Values(
    MapiSendCase{"EveryRecipientClass",
                 {{MAPI_TO, "Ann Smith", "SMTP:ann@x.test"}, {MAPI_CC, "carl@x.test", nullptr},
                  {MAPI_BCC, nullptr, "dora@x.test"}},
                 {{"C:\\Jobs\\job.pdf", nullptr}}, 0, 0, SUCCESS_SUCCESS,
                 {"\r\nTo: \"Ann Smith\" <ann@x.test>\r\n", "\r\nCc: carl@x.test\r\n", "\r\nBcc: dora@x.test\r\n",
                  "\r\nSubject: Monthly report\r\n", "Content-Type: multipart/mixed; boundary=",
                  "filename=\"job.pdf\"\r\n\r\nJVBERi0xLjQgam9i\r\n"}},
    MapiSendCase{"FileNameGiven", {{MAPI_TO, "ann@x.test", nullptr}}, {{"C:\\Jobs\\job.pdf", "shown.pdf"}}, 0, 0,
                 SUCCESS_SUCCESS, {"filename=\"shown.pdf\""}},
    MapiSendCase{"TextOnly", {{MAPI_TO, "ann@x.test", nullptr}}, {}, 0, 0, SUCCESS_SUCCESS,
                 {"Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                  "U2VlIHRoZSBhdHRhY2htZW50Lg==\r\n"}},
    MapiSendCase{"DialogDefaultSends", {}, {{"C:\\Jobs\\job.pdf", nullptr}}, MAPI_DIALOG, 0, SUCCESS_SUCCESS,
                 {"filename=\"job.pdf\""}},
    MapiSendCase{"DialogCancelled", {}, {{"C:\\Jobs\\job.pdf", nullptr}}, MAPI_DIALOG, IDCANCEL, MAPI_USER_ABORT, {}},
    MapiSendCase{"NoRecipientWithoutDialog", {}, {}, 0, 0, MAPI_E_INVALID_RECIPS, {}},
    MapiSendCase{"NameThatIsNoAddress", {{MAPI_TO, "Bob", nullptr}}, {}, MAPI_DIALOG, 0, MAPI_E_UNKNOWN_RECIPIENT, {}},
    MapiSendCase{"OriginatorClass", {{MAPI_ORIG, "ann@x.test", nullptr}}, {}, 0, 0, MAPI_E_BAD_RECIPTYPE, {}},
    MapiSendCase{"MissingFile", {{MAPI_TO, "ann@x.test", nullptr}}, {{"C:\\Jobs\\gone.pdf", nullptr}}, 0, 0,
                 MAPI_E_ATTACHMENT_NOT_FOUND, {}},
    MapiSendCase{"FolderAsFile", {{MAPI_TO, "ann@x.test", nullptr}}, {{"C:\\Jobs", nullptr}}, 0, 0,
                 MAPI_E_ATTACHMENT_OPEN_FAILURE, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapiStandIn, NoMessageIsAFailureAndSessionsComeFromLogon)
{
    EXPECT_EQ((ULONG)MAPI_E_FAILURE, m_send(0, 0, nullptr, 0, 0));
    LHANDLE session = 0;
    EXPECT_EQ((ULONG)SUCCESS_SUCCESS, m_logon(0, nullptr, nullptr, 0, 0, &session));
    EXPECT_NE(0u, session);
    EXPECT_EQ((ULONG)SUCCESS_SUCCESS, m_logoff(session, 0, 0, 0));
    EXPECT_EQ((ULONG)MAPI_E_INVALID_SESSION, m_logoff(0, 0, 0, 0));
}

} // namespace
