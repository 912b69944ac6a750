// CMapiMail over the Simple MAPI stand-in of the build tree: what reaches the
// outbox, the compose dialog's answers, refused sends and their texts, and a
// program without a mail client.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "SmtpTestTools.h"
#include "foundation/ErrorText.h"
#include "network/MapiMail.h"
#include "testing/MachineFolder.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Module.h"

namespace {

// Points the library search at the build tree's MAPI32 and gives each test its own machine folder
// with a C:\Jobs in it. The tests write attachments there through host paths, hand CMapiMail the
// matching C: paths, and read the result back from the outbox.
class MapiMailFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set again for each test, because MapiMailMissing changes the same variable and does not
        // put it back.
        setenv("QUORVANE_LIB_PATH", QV_MAPI32_DIR, 1);
        // Taking the recorded boxes drops those an earlier test left, so the counts below start
        // from zero.
        QvTakeMessageBoxes();
        smtptest::MakeFolder(m_machine.Host("C:\\"), "Jobs");
    }

    void TearDown() override { QvTakeMessageBoxes(); }

    std::string OutboxFolder()
    {
        char profile[MAX_PATH];
        DWORD length = GetEnvironmentVariableA("USERPROFILE", profile, sizeof(profile));
        // USERPROFILE holds a path of the emulated machine, so it goes through Host before the
        // test can open it. The length returned leaves out the closing null.
        return m_machine.Host((std::string(profile, length) + "\\Mail\\Outbox").c_str());
    }

    std::vector<std::string> Outbox() { return smtptest::FilesEndingWith(OutboxFolder(), ".eml"); }

    MachineFolder m_machine;
};

TEST_F(MapiMailFixture, OutboxHoldsTheMessageWithItsAttachment)
{
    std::string bytes;
    // 13 and 256 share no factor, so the first 256 steps pass through every byte value, null, CR
    // and LF among them. An attachment handled as text would come back changed.
    for (int i = 0; i < 1000; ++i)
        bytes += (char)(i * 13 % 256);
    smtptest::WriteHostFile(m_machine.Host("C:\\Jobs\\") + "Job 7.pdf", bytes);

    CMapiMail mail;
    CString error;
    // Called by itself here; the dialog and refusal tests go straight to SendMail, which has to
    // manage without it.
    ASSERT_TRUE(mail.Init(&error));
    EXPECT_TRUE(mail.AddAttachment("C:\\Jobs\\Job 7.pdf"));
    EXPECT_TRUE(mail.AddRecipient("ann@x.test"));
    ASSERT_TRUE(mail.SendMail("Your PDF", "Here it is.\n", &error, FALSE)) << (LPCTSTR)error;
    EXPECT_EQ((ULONG)SUCCESS_SUCCESS, mail.GetLastResult());
    EXPECT_STREQ("MAPI Sucsess", mail.GetLastResultText());
    EXPECT_TRUE(QvTakeMessageBoxes().empty());

    std::vector<std::string> outbox = Outbox();
    ASSERT_EQ(1u, outbox.size());
    // InspectMail leaves each decoded part in this folder as part-0, part-1 and so on, and returns
    // the header facts as texts, numbers included.
    std::string parts = smtptest::MakeFolder(m_machine.Dir(), "parts");
    auto facts = smtptest::InspectMail(outbox[0], parts);
    EXPECT_EQ("ann@x.test", facts["addrs.To"]);
    EXPECT_EQ("Your PDF", facts["subject"]);
    EXPECT_EQ("1", facts["date_ok"]);
    EXPECT_EQ("0", facts["defects"]);
    // The part files are read below, so a wrong count ends the test here.
    ASSERT_EQ("2", facts["parts"]);
    EXPECT_EQ("Here it is.\n", smtptest::ReadHostFile(parts + "/part-0"));
    EXPECT_EQ("Job 7.pdf", facts["part.1.filename"]);
    // Compared with == and not EXPECT_EQ, so that a failure does not print 1000 binary bytes.
    EXPECT_TRUE(bytes == smtptest::ReadHostFile(parts + "/part-1")) << "the attachment does not decode byte-exact";
}

// The compose dialog, asked for with an attachment and no recipient as the
// user agent does: its default button sends, its cancel is no failure.
struct MapiDialogCase {
    const char* name;
    int reply;              // 0: no scripted reply, the default button answers
    ULONG result;
    // The number of .eml files in the outbox afterwards.
    size_t delivered;
};

// The fixture already is a Test, so the parameter comes in through WithParamInterface and not
// through TestWithParam.
class MapiMailDialog : public MapiMailFixture, public ::testing::WithParamInterface<MapiDialogCase> {};

TEST_P(MapiMailDialog, AnswersAsTheUserDid)
{
    const auto& c = GetParam();
    smtptest::WriteHostFile(m_machine.Host("C:\\Jobs\\") + "job.pdf", "%PDF-1.4");
    if (c.reply)
        QvScriptMessageBox(c.reply);
    CMapiMail mail;
    mail.AddAttachment("C:\\Jobs\\job.pdf");
    // A text put in beforehand shows that neither a sent nor a cancelled mail writes to the error.
    CString error("untouched");
    // TRUE in both cases: a caller learns of a cancel from GetLastResult, not from the return
    // value.
    EXPECT_TRUE(mail.SendMail("Job", "Text", &error, TRUE));
    EXPECT_EQ(c.result, mail.GetLastResult());
    EXPECT_STREQ("untouched", (LPCTSTR)error);
    auto boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].text.find("job.pdf")) << boxes[0].text;
    EXPECT_EQ(c.delivered, Outbox().size());
}

INSTANTIATE_TEST_SUITE_P(Cases, MapiMailDialog, ::testing::Values(
    MapiDialogCase{"DefaultButtonSends", 0, SUCCESS_SUCCESS, 1},
    MapiDialogCase{"CancelIsNoFailure", IDCANCEL, MAPI_USER_ABORT, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty recipient means that none is added; the error is the whole text, prefix included.
struct MapiRefusalCase {
    const char* name;
    const char* recipient;
    const char* attachment;
    ULONG result;
    const char* error;
};

class MapiMailRefusal : public MapiMailFixture, public ::testing::WithParamInterface<MapiRefusalCase> {};

TEST_P(MapiMailRefusal, FailsWithTheResultText)
{
    const auto& c = GetParam();
    // Written in each case, so that only the case naming gone.pdf lacks its attachment.
    smtptest::WriteHostFile(m_machine.Host("C:\\Jobs\\") + "job.pdf", "%PDF-1.4");
    CMapiMail mail;
    if (*c.recipient)
        mail.AddRecipient(c.recipient);
    // The answer is left unchecked, since a missing file has to show up in the result of SendMail.
    mail.AddAttachment(c.attachment);
    CString error;
    EXPECT_FALSE(mail.SendMail("Job", "Text", &error, FALSE));
    EXPECT_EQ(c.result, mail.GetLastResult());
    EXPECT_STREQ(c.error, (LPCTSTR)error);
    EXPECT_TRUE(Outbox().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MapiMailRefusal, ::testing::Values(
    MapiRefusalCase{"MissingFile", "ann@x.test", "C:\\Jobs\\gone.pdf", MAPI_E_ATTACHMENT_NOT_FOUND,
                    "!MapiError: MAPI Attachment not found"},
    MapiRefusalCase{"UnknownRecipient", "Bob", "C:\\Jobs\\job.pdf", MAPI_E_UNKNOWN_RECIPIENT,
                    "!MapiError: MAPI Unknown recipient"},
    MapiRefusalCase{"NoRecipientWithoutDialog", "", "C:\\Jobs\\job.pdf", MAPI_E_INVALID_RECIPS,
                    "!MapiError: MAPI Invalid recipient(s)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MapiTextCase {
    ULONG code;
    const char* text;
};

class MapiResultText : public ::testing::TestWithParam<MapiTextCase> {};

TEST_P(MapiResultText, NamesTheCode)
{
    EXPECT_STREQ(GetParam().text, CMapiMail::GetResultText(GetParam().code));
}

// The run goes from 0 to 26 without 7, which has no entry and is covered by the next test. Texts
// are compared letter for letter, so their spelling is fixed here too.
INSTANTIATE_TEST_SUITE_P(Codes, MapiResultText, ::testing::Values(
    MapiTextCase{0, "MAPI Sucsess"}, MapiTextCase{1, "MAPI User abort"}, MapiTextCase{2, "MAPI General Failure"},
    MapiTextCase{3, "MAPI Logon failure"}, MapiTextCase{4, "MAPI Disk full"},
    MapiTextCase{5, "MAPI Insufficient memory"}, MapiTextCase{6, "MAPI Access denied"},
    MapiTextCase{8, "MAPI Too many sessions"}, MapiTextCase{9, "MAPI Too many files"},
    MapiTextCase{10, "MAPI Too may recipients"}, MapiTextCase{11, "MAPI Attachment not found"},
    MapiTextCase{12, "MAPI Attachment Open failure"}, MapiTextCase{13, "MAPI Attachment Write failure"},
    MapiTextCase{14, "MAPI Unknown recipient"}, MapiTextCase{15, "MAPI Bad ReciYype"},
    MapiTextCase{16, "MAPI No messages"}, MapiTextCase{17, "MAPI Invalid message"},
    MapiTextCase{18, "MAPI Text too large"}, MapiTextCase{19, "MAPI Invalid session"},
    MapiTextCase{20, "MAPI Type not supported"}, MapiTextCase{21, "MAPI Ambiguous recipient"},
    MapiTextCase{22, "MAPI Message in use"}, MapiTextCase{23, "MAPI Network failure"},
    MapiTextCase{24, "MAPI Invalid edit fields"}, MapiTextCase{25, "MAPI Invalid recipient(s)"},
    MapiTextCase{26, "MAPI not supported"}));

TEST(MapiResultOther, CodesWithoutEntryGiveNumberAndSystemText)
{
    // The gap in the table, the first code behind it, and one with the top bit set, whose decimal
    // form is negative: "MAPI -2147467259 (80004005h)" and then the system text.
    for (ULONG code : {7u, 27u, 0x80004005u}) {
        std::string system = GetSystemErrorText(code);
        char expected[128];
        snprintf(expected, sizeof(expected), "MAPI %d (%08lXh) (%s)", (int)code, (unsigned long)code, system.c_str());
        EXPECT_STREQ(expected, CMapiMail::GetResultText(code));
    }
}

// A program on a desktop without a mail client, and one whose MAPI32 is not
// Simple MAPI (here the platform library under that name).
class MapiMailMissing : public ::testing::TestWithParam<bool> {};

TEST_P(MapiMailMissing, LeavesTheMailUnsent)
{
    MachineFolder machine;
    std::string folder = smtptest::MakeFolder(machine.Dir(), "no-mail-client");
    const bool foreignLibrary = GetParam();
    if (foreignLibrary) {
        Dl_info info{};
        // dladdr gives the file that holds LoadLibraryA; linked under the name MAPI32.so, it can
        // be loaded but has no Simple MAPI. It returns 0 on failure, the reverse of symlink.
        ASSERT_NE(0, dladdr((void*)&LoadLibraryA, &info));
        ASSERT_EQ(0, symlink(info.dli_fname, (folder + "/MAPI32.so").c_str()));
    }
    // The folder is either empty or holds just the link, so the build tree's MAPI32 is not found
    // by this path.
    setenv("QUORVANE_LIB_PATH", folder.c_str(), 1);

    CMapiMail mail;
    CString error("untouched");
    EXPECT_FALSE(mail.Init(&error));
    // Only a library that cannot be loaded gives a text; with the foreign one, Init returns FALSE
    // and leaves the text alone.
    EXPECT_STREQ(foreignLibrary ? "untouched" : "!MapiError: Unable to initialise MAPI send.", (LPCTSTR)error);

    // Put back because Init has overwritten it in the case without a library.
    error = "untouched";
    mail.AddRecipient("ann@x.test");
    EXPECT_FALSE(mail.SendMail("Job", "Text", &error, FALSE));
    // The code is the same for both causes and no text comes with it, so a caller cannot tell them
    // apart here.
    EXPECT_EQ((ULONG)MAPI_E_AMBIGUOUS_RECIPIENT, mail.GetLastResult());
    EXPECT_STREQ("untouched", (LPCTSTR)error);
}

INSTANTIATE_TEST_SUITE_P(Cases, MapiMailMissing, ::testing::Bool());

} // namespace
