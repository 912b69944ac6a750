// The output options page and its cover-page dialog, driven as a user
// drives them: the job types the printer offers, what each enables, the
// checks on leaving the page, and what applying and leaving store in the
// job's part and in the user's settings of the driver.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PageSheet.h"
#include "inboxui/PlugInSettings.h"
#include "testing/MachineFolder.h"

namespace {

constexpr WORD kOutputOptions = 128;

// What the printer's description says of the fax card and print and hold.
struct TPrinterOffer {
    bool faxCard = true;
    bool hold = true;
    bool keepPrevious = true;
};

class OutputOptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_driver.files[m_driver.configFile] = "";
        m_printer = std::make_unique<TestDriverPrinter>(m_driver);
        m_sheet = std::make_unique<PageSheet>();
    }
    void TearDown() override
    {
        m_sheet.reset();
        m_printer.reset();
    }

    HWND Open(const TPrinterOffer& offer = {})
    {
        TableCore& core = m_sheet->core;
        core.current["FaxCard"] = offer.faxCard ? "True" : "False";
        if (offer.hold)
            core.features["HasPrintandHold"] = 1;
        if (offer.keepPrevious)
            core.features["HasKeepPreviousPHJobs"] = 1;
        return m_sheet->Open(m_printer->handle, kOutputOptions);
    }

    std::vector<std::string> ListItems() const
    {
        std::vector<std::string> items;
        HWND list = m_sheet->Control(1084);
        const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[128] = {};
            SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }

    std::string Selected() const
    {
        HWND list = m_sheet->Control(1084);
        const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (selected == LB_ERR)
            return "";
        char text[128] = {};
        SendMessageA(list, LB_GETTEXT, WPARAM(selected), reinterpret_cast<LPARAM>(text));
        return text;
    }

    bool Enabled(int id) const { return IsWindowEnabled(m_sheet->Control(id)) != FALSE; }
    bool Visible(int id) const { return IsWindowVisible(m_sheet->Control(id)) != FALSE; }

    PlugInSettings Settings() const { return PlugInSettings(m_printer->handle); }

    MachineFolder m_machine;
    TTestDriver m_driver;
    std::unique_ptr<TestDriverPrinter> m_printer;
    std::unique_ptr<PageSheet> m_sheet;
};

// The list offers the printer's job types in their order, each with its
// job type; the stored job type picks its item, or none for the file types
// and a type the printer does not offer; applying stores the selection's.
struct TJobTypeCase {
    const char* name;
    TPrinterOffer offer;
    DWORD stored;
    std::vector<std::string> items;
    std::string selected;
    DWORD applied;
};

class OutputJobTypes : public OutputOptions, public ::testing::WithParamInterface<TJobTypeCase> {};

TEST_P(OutputJobTypes, AreOfferedSelectedAndStored)
{
    const TJobTypeCase& c = GetParam();
    m_sheet->part.jobType = c.stored;
    ASSERT_NE(nullptr, Open(c.offer));
    EXPECT_EQ(c.items, ListItems());
    EXPECT_EQ(c.selected, Selected());
    EXPECT_EQ(FALSE, m_sheet->Notify(PSN_KILLACTIVE));
    EXPECT_EQ(PSNRET_NOERROR, m_sheet->Notify(PSN_APPLY));
    EXPECT_EQ(c.applied, m_sheet->part.jobType);
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
}

const std::vector<std::string> kAllTypes = {"Imprimante",          "Fax",
                                            "Impression confidentielle", "Différer l'impression",
                                            "Relancer l'impression",     "Vérifier l'impression"};

INSTANTIATE_TEST_SUITE_P(Cases, OutputJobTypes, ::testing::Values(
    TJobTypeCase{.name = "EpsShowsNone", .offer = {}, .stored = JobEpsFile, .items = kAllTypes, .selected = "",
                 .applied = JobPrinter},
    TJobTypeCase{.name = "FileShowsNone", .offer = {}, .stored = JobFile, .items = kAllTypes, .selected = "",
                 .applied = JobPrinter},
    TJobTypeCase{.name = "UnknownIsThePrinter", .offer = {}, .stored = 12, .items = kAllTypes,
                 .selected = "Imprimante", .applied = JobPrinter},
    TJobTypeCase{.name = "Deferred", .offer = {.keepPrevious = false}, .stored = JobDeferred, .items = kAllTypes,
                 .selected = "Différer l'impression", .applied = JobDeferred},
    TJobTypeCase{.name = "FaxCardOnly", .offer = {.hold = false, .keepPrevious = false}, .stored = JobPrinter,
                 .items = {"Imprimante", "Fax"}, .selected = "Imprimante", .applied = JobPrinter},
    TJobTypeCase{.name = "HoldOnlyHasNoFax", .offer = {.faxCard = false}, .stored = JobFax,
                 .items = {"Imprimante", "Impression confidentielle", "Différer l'impression",
                           "Relancer l'impression", "Vérifier l'impression"},
                 .selected = "", .applied = JobPrinter}),
    [](const auto& info) { return std::string(info.param.name); });

// What is wrong on leaving the page: the message in an error box without
// caption, the focus on the control to mend, and the page kept.
struct TRefusalCase {
    const char* name;
    const char* jobType;
    const char* user;
    const char* pin;
    const char* recipient;
    const char* faxNumber;
    const char* station;
    DWORD coverParts;
    std::string message;
    int focus;
};

class OutputRefusals : public OutputOptions, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(OutputRefusals, ShowTheMessageAndFocusTheControl)
{
    const TRefusalCase& c = GetParam();
    // A stored cover page without any part: the dialog could not make one.
    m_sheet->part.fax.coverPage = 1;
    m_sheet->part.fax.coverParts = c.coverParts;
    ASSERT_NE(nullptr, Open());
    ASSERT_TRUE(QvUiSelect(m_sheet->Control(1084), c.jobType));
    SetDlgItemTextA(m_sheet->page, 1085, c.user);
    // Set, not typed: the edit takes digits only when typed.
    SetDlgItemTextA(m_sheet->page, 1086, c.pin);
    SetDlgItemTextA(m_sheet->page, 1124, c.recipient);
    SetDlgItemTextA(m_sheet->page, 1137, c.faxNumber);
    SetDlgItemTextA(m_sheet->page, 1121, c.station);
    QvTakeMessageBoxes();
    EXPECT_EQ(TRUE, m_sheet->Notify(PSN_KILLACTIVE));
    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(c.message, boxes[0].text.substr(0, c.message.size()));
    // No caption of its own: the box shows the system's.
    EXPECT_EQ("Error", boxes[0].caption);
    EXPECT_EQ(UINT(MB_ICONERROR), boxes[0].type);
    EXPECT_EQ(m_sheet->Control(c.focus), GetFocus());
    // Nothing of the refused page reached the user's settings.
    WCHAR last[25] = {};
    EXPECT_TRUE(!Settings().ReadLastUserName(last) || last[0] == 0);
}

INSTANTIATE_TEST_SUITE_P(Messages, OutputRefusals, ::testing::Values(
    TRefusalCase{.name = "BlankUser", .jobType = "Impression confidentielle", .user = "    ", .pin = "1234",
                 .recipient = "", .faxNumber = "", .station = "", .coverParts = 7,
                 .message = "Veuillez entrer un nom d'utilisateur.", .focus = 1085},
    TRefusalCase{.name = "QuotedUser", .jobType = "Vérifier l'impression", .user = "Ma\"rie", .pin = "",
                 .recipient = "", .faxNumber = "", .station = "", .coverParts = 7,
                 .message = "Le nom d'utilisateur ne peut pas contenir de guillemets.", .focus = 1085},
    TRefusalCase{.name = "ShortPin", .jobType = "Impression confidentielle", .user = "Marie", .pin = "123",
                 .recipient = "", .faxNumber = "", .station = "", .coverParts = 7,
                 .message = "Veuillez entrer un PIN à 4 chiffres.", .focus = 1086},
    TRefusalCase{.name = "LetterInPin", .jobType = "Impression confidentielle", .user = "Marie", .pin = "12a4",
                 .recipient = "", .faxNumber = "", .station = "", .coverParts = 7,
                 .message = "Caractères non valides pour un PIN.  Doivent être des chiffres compris entre 1 et 6.",
                 .focus = 1086},
    TRefusalCase{.name = "NoRecipient", .jobType = "Fax", .user = "", .pin = "", .recipient = " ",
                 .faxNumber = "0123", .station = "P1", .coverParts = 7,
                 .message = "Veuillez entrer un nom de destinataire du fax.", .focus = 1124},
    TRefusalCase{.name = "NoFaxNumber", .jobType = "Fax", .user = "", .pin = "", .recipient = "Jeanne",
                 .faxNumber = "", .station = "P1", .coverParts = 7,
                 .message = "Veuillez entrer le numéro de fax du destinataire.", .focus = 1137},
    TRefusalCase{.name = "NoStation", .jobType = "Fax", .user = "", .pin = "", .recipient = "Jeanne",
                 .faxNumber = "0123", .station = "\t", .coverParts = 7, .message = "Entrez un nom de poste.",
                 .focus = 1121},
    TRefusalCase{.name = "CoverPageWithoutParts", .jobType = "Fax", .user = "", .pin = "", .recipient = "Jeanne",
                 .faxNumber = "0123", .station = "P1", .coverParts = 8,
                 .message = "Vous avez choisi de joindre une page de garde", .focus = 1121}),
    [](const auto& info) { return std::string(info.param.name); });

// A confidential job: the PIN edit takes the digits of what is typed, the
// page enables what the job type needs, and applying stores the PIN, the
// user and the switch; the user name is the driver's last one from then on.
TEST_F(OutputOptions, ConfidentialJobIsFilledEditedLeftAndApplied)
{
    ASSERT_NE(nullptr, Open());
    EXPECT_EQ("Imprimante", Selected());
    for (int id : {1085, 1086, 1211, 1124, 1140})
        EXPECT_FALSE(Enabled(id)) << id;
    for (int id : {1138, 1124, 1137, 1121, 1122, 1141, 1140, 1085, 1086, 1211})
        EXPECT_TRUE(Visible(id)) << id;
    ASSERT_TRUE(QvUiSelect(m_sheet->Control(1084), "Impression confidentielle"));
    for (int id : {1085, 1086, 1088, 1211})
        EXPECT_TRUE(Enabled(id)) << id;
    for (int id : {1124, 1137, 1121, 1141})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(GetWindowLongA(m_sheet->Control(1086), GWL_STYLE) & ES_PASSWORD);
    ASSERT_TRUE(QvUiType(m_sheet->Control(1086), "1a2b3c4d5", TRUE));
    EXPECT_EQ("1234", m_sheet->Text(1086));
    ASSERT_TRUE(QvUiType(m_sheet->Control(1085), "Marie", TRUE));
    ASSERT_TRUE(QvUiClick(m_sheet->Control(1211)));
    EXPECT_EQ(FALSE, m_sheet->Notify(PSN_KILLACTIVE));
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    EXPECT_EQ(PSNRET_NOERROR, m_sheet->Notify(PSN_APPLY));
    const PlugInDevMode& part = m_sheet->part;
    EXPECT_EQ(DWORD(JobConfidential), part.jobType);
    EXPECT_EQ("1234", Narrow(part.pin));
    EXPECT_EQ("Marie", Narrow(part.holdUserName));
    EXPECT_EQ(1u, part.keepHeldJobs);
    WCHAR last[25] = {};
    ASSERT_TRUE(Settings().ReadLastUserName(last));
    EXPECT_EQ("Marie", Narrow(last));

    // Another job type shows no PIN; the user comes from the settings.
    m_sheet.reset();
    m_sheet = std::make_unique<PageSheet>();
    m_sheet->part.jobType = JobRepeat;
    ASSERT_NE(nullptr, Open());
    EXPECT_EQ("", m_sheet->Text(1086));
    EXPECT_EQ("Marie", m_sheet->Text(1085));
    EXPECT_FALSE(Enabled(1086));
    EXPECT_TRUE(Enabled(1085));
}

// A fax job with a cover page: the dialog keeps OK disabled with no part
// checked and enables the sender and comments by their boxes; leaving the
// page stores the fax for the user and driver, which the next sheet shows
// even though this one was cancelled.
TEST_F(OutputOptions, FaxJobWithCoverPageIsKeptForTheNextSheet)
{
    m_sheet->part.fax.coverParts = 0;
    ASSERT_NE(nullptr, Open());
    ASSERT_TRUE(QvUiSelect(m_sheet->Control(1084), "Fax"));
    for (int id : {1124, 1137, 1121, 1122, 1141})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(1140));
    EXPECT_FALSE(Enabled(1085));
    ASSERT_TRUE(QvUiType(m_sheet->Control(1124), "Jeanne Martin", TRUE));
    ASSERT_TRUE(QvUiType(m_sheet->Control(1137), "0123456789", TRUE));
    ASSERT_TRUE(QvUiType(m_sheet->Control(1121), "POSTE1", TRUE));
    ASSERT_TRUE(QvUiClick(m_sheet->Control(1141)));
    EXPECT_TRUE(Enabled(1140));
    struct TDialogState {
        bool okAtStart, okWithRecipient, okWithNone, senderAtStart, senderChecked, commentsChecked;
    } seen{};
    m_sheet->ClickWithDialog(1140, "Configuration de la page de garde", [&](HWND dialog) {
        const auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; };
        seen.okAtStart = enabled(IDOK);
        seen.senderAtStart = enabled(1125);
        QvUiClick(GetDlgItem(dialog, 1132));
        seen.okWithRecipient = enabled(IDOK);
        QvUiClick(GetDlgItem(dialog, 1132));
        seen.okWithNone = enabled(IDOK);
        QvUiClick(GetDlgItem(dialog, 1134));
        seen.senderChecked = enabled(1125) && enabled(1143) && !enabled(1130);
        QvUiType(GetDlgItem(dialog, 1125), "Paul Durand", TRUE);
        QvUiClick(GetDlgItem(dialog, 1135));
        seen.commentsChecked = enabled(1130) && enabled(1149);
        QvUiType(GetDlgItem(dialog, 1130), "Merci", TRUE);
        QvUiClick(GetDlgItem(dialog, IDOK));
    });
    EXPECT_FALSE(seen.okAtStart);
    EXPECT_FALSE(seen.senderAtStart);
    EXPECT_TRUE(seen.okWithRecipient);
    EXPECT_FALSE(seen.okWithNone);
    EXPECT_TRUE(seen.senderChecked);
    EXPECT_TRUE(seen.commentsChecked);
    EXPECT_EQ(FALSE, m_sheet->Notify(PSN_KILLACTIVE));
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    PlugInFaxInfo stored = {};
    ASSERT_TRUE(Settings().ReadFaxInfo(&stored));
    EXPECT_EQ("Jeanne Martin", Narrow(stored.recipientName));
    EXPECT_EQ("0123456789", Narrow(stored.faxNumber));
    EXPECT_EQ("POSTE1", Narrow(stored.stationId));
    EXPECT_EQ(1u, stored.coverPage);
    EXPECT_EQ(6u, stored.coverParts);
    EXPECT_EQ("Paul Durand", Narrow(stored.senderName));
    EXPECT_EQ("Merci", Narrow(stored.comments));
    EXPECT_EQ(0, stored.resolution);
    // Cancelled: the job's part keeps what it had.
    m_sheet->Close();
    EXPECT_EQ(DWORD(JobPrinter), m_sheet->part.jobType);
    EXPECT_EQ(0u, m_sheet->part.fax.recipientName[0]);

    m_sheet.reset();
    m_sheet = std::make_unique<PageSheet>();
    SetWide(m_sheet->part.fax.recipientName, "Autre");
    ASSERT_NE(nullptr, Open());
    EXPECT_EQ("Jeanne Martin", m_sheet->Text(1124));
    EXPECT_EQ("0123456789", m_sheet->Text(1137));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(m_sheet->page, 1141));
    EXPECT_EQ(0, SendMessageA(m_sheet->Control(1122), CB_GETCURSEL, 0, 0));
}

// Without the fax card the fax controls stay hidden; without print and
// hold the user and PIN controls; without the keep-previous feature its box.
TEST_F(OutputOptions, HidesWhatThePrinterLacks)
{
    ASSERT_NE(nullptr, Open({.faxCard = false, .hold = true, .keepPrevious = false}));
    for (int id : {1138, 1124, 1137, 1121, 1122, 1141, 1140, 1211})
        EXPECT_FALSE(Visible(id)) << id;
    for (int id : {1085, 1086})
        EXPECT_TRUE(Visible(id)) << id;
    m_sheet.reset();
    m_sheet = std::make_unique<PageSheet>();
    ASSERT_NE(nullptr, Open({.faxCard = true, .hold = false, .keepPrevious = false}));
    for (int id : {1085, 1086, 1087, 1088})
        EXPECT_FALSE(Visible(id)) << id;
    EXPECT_TRUE(Visible(1124));
}

}
