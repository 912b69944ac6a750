// The conflicts dialog on the constraints fixture: its rows, each pair with
// the option that resolves it; OK applying them in row order into the
// record each feature belongs to; ignore silencing the sheet; its help; a
// heap that runs out. Its pictures go to the gallery. On real PPDs its rows
// are the pairs libcups finds in conflict on the same marks, each with the
// choice libcups leaves free: the default, else the first in PPD order.
#include "ConflictsAnswer.h"
#include "ConstraintPrinter.h"
#include "CupsConstraints.h"
#include "FixturePpds.h"
#include "LanguageModule.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/ui/Help.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Memory.h"
#include "ui/ConflictsDialog.h"

namespace {

// The cell texts of one row in column order: setting, chosen, resolve with, conflicts with, its
// choice.
typedef std::vector<std::string> TTexts;

// A row's record as "Feature=Option", "+" before an installable feature; "-"
// for a row without one.
struct TRowCase {
    const char* name;
    // Applied by Select on top of the defaults that Reset has just put back, so a case names just
    // what differs from them.
    std::vector<std::string> selections;
    std::vector<TTexts> rows;
    // Runs parallel to rows: entry i is the record behind row i, so a row without a resolution
    // still needs its "-".
    std::vector<std::string> records;
};

// One conflicting pair can give two rows, one for each feature that could give way. In the second
// case the Duplex row offers None and the Duplexer row offers True, and either change alone would
// end the conflict.
const TRowCase kRowCases[] = {
    {.name = "no conflict", .selections = {}, .rows = {}, .records = {}},
    {.name = "both directions, each feature back to its free default",
     .selections = {"Duplex=DuplexNoTumble", "Duplexer=False"},
     .rows = {{"Two-Sided", "Long Edge", "Off", "Duplex Unit", "Not Installed"},
              {"Duplex Unit", "Not Installed", "Installed", "Two-Sided", "Long Edge"}},
     .records = {"Duplex=None", "+Duplexer=True"}},
    // The bin's every option is forbidden: its rows show without a
    // resolution, and the row after them keeps its own texts.
    {.name = "a feature without a free option",
     .selections = {"MediaType=Labels", "KWOutputBin=Upper", "Stapling=True", "Tray2=500Sheet", "InputSlot=Tray2",
                    "PageSize=A3"},
     .rows = {{"Media Type", "Labels", "Plain", "Stapling", "On"},
              {"Output Bin", "Upper Bin", "", "Media Type", "Labels"},
              {"Output Bin", "Upper Bin", "", "Stapling", "On"},
              {"Page Size", "A3", "Letter", "Paper Source", "Tray 2"}},
     .records = {"MediaType=Plain", "-", "-", "PageSize=Letter"}},
};

// Keeps a copy of the selections as the base fixture loaded them, so that one test can run many
// cases on a single loaded PPD. Reset puts the copy back, Select changes it for the case, and
// Record and Selection translate between the driver's indexes and the PPD's names.
class ConflictsDialog : public ConstraintPrinter
{
protected:
    // The base set-up may have failed and left no record; the copies are then skipped, so the
    // failure is reported instead of a null pointer being followed.
    void SetUp() override
    {
        ConstraintPrinter::SetUp();
        if (m_uiData) {
            m_defaults = m_uiData->devMode;
            m_printerDefaults = m_uiData->printerData;
        }
    }

    // Help requests outlive the dialog that made them. Taking them here keeps those of one test
    // out of the count of the next.
    void TearDown() override
    {
        QvTakeHelpRequests();
        ConstraintPrinter::TearDown();
    }

    // Turns a row's item data, a pointer to its TConflictRow or 0, into the names the cases are
    // written in. An index that matches no feature or no option becomes "?", which equals no
    // expected text and so fails the comparison readably.
    std::string Record(LPARAM data) const
    {
        if (!data)
            return "-";
        const TConflictRow* row = reinterpret_cast<const TConflictRow*>(data);
        for (const UIGROUP* group = m_uiData->ppd->features; group; group = (const UIGROUP*)group->list.next) {
            // The class index alone does not identify a feature: document and installable features
            // index separate selection arrays and may share a number. Both sides are compared as
            // truth values, since the flags need not hold the same nonzero value.
            if (group->classIndex != row->feature || (group->printerFeature != 0) != (row->installable != 0))
                continue;
            const LISTOBJ* option = LISTOBJ_FindIndexed((LISTOBJ*)group->options, row->option);
            return std::string(row->installable ? "+" : "") + group->list.name + "=" + (option ? option->name : "?");
        }
        return "?";
    }

    // A reference into the live record, not a copy. Installable features are kept with the
    // printer's data and the others in the DEVMODE, both indexed by classIndex.
    BYTE& Selection(const std::string& feature) const
    {
        const UIGROUP* group = Feature(feature);
        return (group->printerFeature ? m_uiData->printerData.features : m_uiData->devMode.features)[group->classIndex];
    }

    // The ignore flag must go back too: once a case has pressed ignore, a later
    // HandleConstraintConflicts would open no dialog and the next case would have nothing to
    // answer.
    void Reset()
    {
        m_uiData->devMode = m_defaults;
        m_uiData->printerData = m_printerDefaults;
        m_uiData->conflictsIgnored = 0;
    }

    PSDEVMODE m_defaults = {};
    PRINTERDATA m_printerDefaults = {};
};

// Opens the dialog modeless on both templates and compares columns, rows, records and focus with
// the table, then closes it by command and checks that the selections are untouched.
TEST_F(ConflictsDialog, ListsEveryPairWithTheOptionThatResolvesIt)
{
    const std::string titles[] = {"Setting", "Chosen", "Resolve with", "Conflicts with", "Its choice"};
    for (const int dialogTemplate : {305, 315}) {
        for (const TRowCase& c : kRowCases) {
            SCOPED_TRACE(std::to_string(dialogTemplate) + " " + c.name);
            Reset();
            Select(c.selections);
            // Created without a modal loop, so the test can send the messages itself and still
            // read the window after a closing command. It must therefore destroy the window on its
            // own.
            HWND dialog = CreateDialogParamA(GetLangResModule(), MAKEINTRESOURCEA(dialogTemplate), nullptr,
                                             fnConflictsDlg, reinterpret_cast<LPARAM>(m_uiData));
            ASSERT_NE(nullptr, dialog);
            HWND list = GetDlgItem(dialog, CONFLICTS_LIST);
            ASSERT_NE(nullptr, list);
            EXPECT_EQ(LVS_REPORT, GetWindowLongA(list, GWL_STYLE) & LVS_TYPEMASK);

            // Five equal columns share the width beside a scroll bar.
            RECT client = {};
            GetClientRect(list, &client);
            for (int column = 0; column < 5; ++column) {
                char title[64] = {};
                LVCOLUMNA header = {};
                header.mask = LVCF_TEXT | LVCF_WIDTH;
                header.pszText = title;
                header.cchTextMax = sizeof(title);
                ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, column, LPARAM(&header))) << column;
                EXPECT_EQ(titles[column], title);
                // The division drops the remainder: a client width of 520 with a 17 pixel scroll
                // bar leaves 503, so each column is 100 wide and 3 pixels stay unused.
                EXPECT_EQ((client.right - GetSystemMetrics(SM_CXVSCROLL)) / 5, header.cx) << column;
            }

            const TConflictsSeen seen = CConflictsAnswer::Read(dialog);
            std::vector<std::string> records;
            for (LPARAM data : seen.records)
                records.push_back(Record(data));
            // Compared as whole vectors, so a missing row, an extra row or a changed order fails
            // as well as a wrong text.
            EXPECT_EQ(c.rows, seen.rows);
            EXPECT_EQ(c.records, records);
            // The first row has the focus from the start; an empty list answers -1.
            EXPECT_EQ(c.rows.empty() ? -1 : 0, seen.focused);

            // Of the cases only the last has more than two rows, so each template leaves one
            // picture. The messages are run first to let the window paint.
            if (c.rows.size() > 2) {
                QvUiPumpUntilIdle();
                const std::filesystem::path folder = QV_GALLERY_DIR;
                std::filesystem::create_directories(folder);
                std::string error;
                EXPECT_TRUE(QvSnapshotWindow(
                    dialog, (folder / ("conflicts-" + std::to_string(dialogTemplate) + ".png")).string(), error))
                    << error;
            }

            // Cancel and ignore give back every row's record and change nothing.
            const PSDEVMODE devMode = m_uiData->devMode;
            const PRINTERDATA printerData = m_uiData->printerData;
            // The 305 template is closed by Cancel and the 315 one by ignore, so both ways out are
            // covered. Ignore also changes conflictsIgnored, which lies outside the two structures
            // compared here; Reset clears it for the next case.
            SendMessageA(dialog, WM_COMMAND, WPARAM(dialogTemplate == 305 ? INT_PTR(IDCANCEL) : CONFLICTS_IGNORE), 0);
            EXPECT_EQ(0, std::memcmp(&devMode, &m_uiData->devMode, sizeof(devMode)));
            EXPECT_EQ(0, std::memcmp(&printerData, &m_uiData->printerData, sizeof(printerData)));
            // The window still exists after the command, so its rows can be read again. A zero
            // item data shows that the row no longer points at a record.
            for (LPARAM data : CConflictsAnswer::Read(dialog).records)
                EXPECT_EQ(0, data);
            DestroyWindow(dialog);
        }
    }
}

// Rows 0 and 2 both resolve the two-sided printing; the look moves one of
// them elsewhere before OK.
struct TApplyCase {
    const char* name;
    int button;
    // The row whose record the look changes to option 1 before the button is pressed.
    int movedRow;   // -1: none
    // This and the next two are the option keywords expected to be selected after the call.
    const char* duplex;
    const char* duplexer;
    const char* mediaType;
    // What HandleConstraintConflicts returns: TRUE when the resolutions were applied, FALSE when
    // the dialog was cancelled or ignored.
    BOOL result;
};

// Rows 0 and 2 both start with None for Duplex. With row 0 moved to option 1, row 2 is applied
// later and None remains; with row 2 moved, its option 1, DuplexNoTumble, overwrites the None of
// row 0. Applying in any other order would swap the two results.
TEST_F(ConflictsDialog, OkAppliesTheRowsInOrderTheLastWinning)
{
    const TApplyCase cases[] = {
        {"OK", IDOK, -1, "None", "True", "Plain", TRUE},
        {"the later row of a feature wins", IDOK, 0, "None", "True", "Plain", TRUE},
        {"the last row decides", IDOK, 2, "DuplexNoTumble", "True", "Plain", TRUE},
        {"Cancel keeps every selection", IDCANCEL, -1, "DuplexTumble", "False", "Transparency", FALSE},
        {"ignore keeps every selection", CONFLICTS_IGNORE, -1, "DuplexTumble", "False", "Transparency", FALSE},
    };
    CConflictsAnswer answer;
    for (const TApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Select({"Duplex=DuplexTumble", "Duplexer=False", "MediaType=Transparency"});
        const PSDEVMODE before = m_uiData->devMode;
        const int movedRow = c.movedRow;
        // Runs inside the modal loop, after the rows were read and before the button is pressed.
        // It writes through the row's item data into the record OK will apply, so the texts on the
        // screen stay as they were.
        answer.Arm(c.button, [movedRow](HWND dialog) {
            if (movedRow < 0)
                return;
            LVITEMA item = {};
            item.mask = LVIF_PARAM;
            item.iItem = movedRow;
            SendDlgItemMessageA(dialog, CONFLICTS_LIST, LVM_GETITEMA, 0, LPARAM(&item));
            // A row without a resolution has no record to change.
            if (item.lParam)
                reinterpret_cast<TConflictRow*>(item.lParam)->option = 1;
        });
        // Returns only when the dialog has closed, so the answer has to be armed before this call.
        EXPECT_EQ(c.result, HandleConstraintConflicts(Feature("Duplex"), nullptr, m_uiData));
        const TConflictsSeen seen = answer.Take();
        ASSERT_TRUE(seen.shown);
        // Fatal on purpose: the lines below index rows 0 and 2.
        ASSERT_EQ(4u, seen.rows.size());
        EXPECT_EQ("Two-Sided", seen.rows[0][0]);
        EXPECT_EQ("Two-Sided", seen.rows[2][0]);

        // The keyword of the option now selected, read from the record itself rather than from the
        // dialog.
        auto selected = [&](const char* feature) {
            const UIGROUP* group = Feature(feature);
            const LISTOBJ* option = LISTOBJ_FindIndexed((LISTOBJ*)group->options, Selection(feature));
            return std::string(option ? option->name : "?");
        };
        EXPECT_EQ(c.duplex, selected("Duplex"));
        // The installed duplexer is the printer's: the DEVMODE's selection
        // of the same index is left as it was.
        EXPECT_EQ(c.duplexer, selected("Duplexer"));
        EXPECT_EQ(c.mediaType, selected("MediaType"));
        // Duplex and MediaType are the only document features the rows may change; each other
        // selection has to equal the one before the call.
        for (size_t index = 0; index < FEATURE_SELECTIONS; ++index) {
            if (index != Feature("Duplex")->classIndex && index != Feature("MediaType")->classIndex) {
                EXPECT_EQ(before.features[index], m_uiData->devMode.features[index]) << index;
            }
        }
        // Only ignore raises the flag; Cancel leaves later checks of the sheet working.
        EXPECT_EQ(c.button == CONFLICTS_IGNORE ? 1u : 0u, m_uiData->conflictsIgnored);
    }
}

// Ignore is pressed once on one page. The flag lives in the shared UiData and not in a page, so
// checks from the other page have to stay silent too.
TEST_F(ConflictsDialog, IgnoreSilencesEveryLaterCheckOfTheSheet)
{
    // Plain STATIC windows serve as the sheet and its two pages; the calls need only a page handle
    // with a parent.
    HWND sheet = CreateWindowExA(0, "STATIC", "Sheet", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND paperPage = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 50, 50, sheet, nullptr, nullptr, nullptr);
    HWND finishingPage = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 50, 50, sheet, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, finishingPage);
    Select({"Duplex=DuplexNoTumble", "Duplexer=False"});
    const PSDEVMODE devMode = m_uiData->devMode;
    const PRINTERDATA printerData = m_uiData->printerData;
    CConflictsAnswer answer;
    answer.Arm(CONFLICTS_IGNORE);
    // FALSE although a conflict exists, because ignoring it applies no resolution.
    EXPECT_FALSE(HandleConstraintConflicts(Feature("Duplex"), finishingPage, m_uiData));
    EXPECT_TRUE(answer.Take().shown);
    EXPECT_EQ(0, std::memcmp(&devMode, &m_uiData->devMode, sizeof(devMode)));
    EXPECT_EQ(0, std::memcmp(&printerData, &m_uiData->printerData, sizeof(printerData)));

    // Later changes on either page, to any feature, open nothing.
    Select({"PageSize=A3", "InputSlot=Manual"});
    for (HWND page : {paperPage, finishingPage}) {
        // The cast gives the null entry the type of the other two; a bare nullptr would leave the
        // braced list without one common element type. Null is passed on as no particular feature.
        for (const char* feature : {"InputSlot", "Duplex", static_cast<const char*>(nullptr)}) {
            SCOPED_TRACE(feature ? feature : "any");
            // Armed although no dialog is expected: if one did open, it would be answered and
            // reported as shown instead of holding the test in its modal loop.
            answer.Arm(IDOK);
            EXPECT_FALSE(HandleConstraintConflicts(feature ? Feature(feature) : nullptr, page, m_uiData));
            EXPECT_FALSE(answer.Take().shown);
        }
    }
    DestroyWindow(sheet);
}

TEST_F(ConflictsDialog, AnswersHelpAndShowsTheRowsMadeBeforeTheHeapRanOut)
{
    Select({"MediaType=Labels", "KWOutputBin=Upper", "Stapling=True", "Tray2=500Sheet", "InputSlot=Tray2",
            "PageSize=A3"});
    HWND dialog = CreateDialogParamA(GetLangResModule(), MAKEINTRESOURCEA(305), nullptr, fnConflictsDlg,
                                     reinterpret_cast<LPARAM>(m_uiData));
    ASSERT_NE(nullptr, dialog);
    // Drops requests made while the dialog was opening, so that the count below covers exactly the
    // three messages sent next.
    QvTakeHelpRequests();
    // Three ways to ask for help: the Help button, WM_HELP for one control, and a context menu on
    // the list.
    SendMessageA(dialog, WM_COMMAND, IDHELP, 0);
    HELPINFO info = {sizeof(info), HELPINFO_WINDOW, 2550, GetDlgItem(dialog, 2550), 0, {0, 0}};
    SendMessageA(dialog, WM_HELP, 0, LPARAM(&info));
    SendMessageA(dialog, WM_CONTEXTMENU, WPARAM(GetDlgItem(dialog, CONFLICTS_LIST)), 0);
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    ASSERT_EQ(3u, requests.size());
    // Control ID and help topic in turn, closed by a pair of zeros, which is the form WinHelp
    // reads for HELP_WM_HELP and HELP_CONTEXTMENU.
    const DWORD pairs[] = {2550, 6201, 2551, 6202, 2552, 5099, 2553, 5099, 2554, 5099, 2555, 5099, 2556, 5099, 0, 0};
    const struct {
        HWND window;
        UINT command;
    } expected[] = {{dialog, HELP_CONTEXT}, {GetDlgItem(dialog, 2550), HELP_WM_HELP},
                    {GetDlgItem(dialog, CONFLICTS_LIST), HELP_CONTEXTMENU}};
    for (size_t index = 0; index < requests.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(expected[index].window, requests[index].window);
        EXPECT_EQ(expected[index].command, requests[index].command);
        EXPECT_FALSE(requests[index].file.empty());
    }
    // The button's request carries the topic number itself, while the other two carry the address
    // of the pairs. The table is read through that address after the messages have returned, so it
    // has to outlive them.
    EXPECT_EQ(5032u, requests[0].data);
    EXPECT_EQ(0, std::memcmp(pairs, reinterpret_cast<const DWORD*>(requests[1].data), sizeof(pairs)));
    EXPECT_EQ(0, std::memcmp(pairs, reinterpret_cast<const DWORD*>(requests[2].data), sizeof(pairs)));
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    DestroyWindow(dialog);

    // A heap of room for one text and one record at a time: the text of a
    // row and the records made so far live together.
    EnumConstraintConflicts(m_uiData, &m_uiData->devMode, nullptr, nullptr);
    // The rows follow from the records: in this selection only the first and the fourth row have
    // one. With 265 bytes the first record fits, rows two and three need none, and the fourth is
    // missing; 8 bytes more bring it in. At 264 not even the first row is made.
    const struct {
        SIZE_T room;
        int rows;
    } heaps[] = {{256, 0}, {264, 0}, {265, 3}, {273, 4}};
    // The record keeps its own heap aside while the small ones take its place; it has to be back
    // before the fixture is torn down.
    HANDLE sheetHeap = m_uiData->heap;
    for (const auto& heap : heaps) {
        SCOPED_TRACE(heap.room);
        // A nonzero maximum size makes a heap that cannot grow, so an allocation beyond the room
        // fails instead of getting more memory.
        m_uiData->heap = HeapCreate(0, 0, heap.room);
        ASSERT_NE(nullptr, m_uiData->heap);
        dialog = CreateDialogParamA(GetLangResModule(), MAKEINTRESOURCEA(305), nullptr, fnConflictsDlg,
                                    reinterpret_cast<LPARAM>(m_uiData));
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(heap.rows, int(SendDlgItemMessageA(dialog, CONFLICTS_LIST, LVM_GETITEMCOUNT, 0, 0)));
        // The order matters: the rows' records come from this heap, so the dialog gives them back
        // and is destroyed before the heap goes.
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        DestroyWindow(dialog);
        HeapDestroy(m_uiData->heap);
    }
    m_uiData->heap = sheetHeap;
}

// The real PPDs: the sample, the maker-style fixtures made from it and the
// sources' own.
std::vector<TSamplePpd> RealPpds()
{
    std::vector<TSamplePpd> ppds = SamplePpds();
    for (const TFixturePpd& fixture : FixturePpds())
        ppds.push_back(TSamplePpd{fixture.source, fixture.path});
    // The directory is read in no fixed order, so the test below ties results to a PPD by pointer
    // and path, not by a known position.
    for (const auto& entry : std::filesystem::directory_iterator(QV_PPD_DATA_DIR))
        if (entry.path().extension() == ".ppd")
            ppds.push_back(TSamplePpd{entry.path().filename().string(), entry.path().string()});
    return ppds;
}

// A null or empty translation falls back to the keyword. Rows finds selections by these texts, so
// this has to give the same text the dialog shows.
std::string DisplayName(const char* translation, const char* keyword)
{
    return translation && *translation ? translation : keyword;
}

// One row as libcups names its selections.
struct TRealRow {
    // Feature=Option, as are the constraining side and the keys of the libcups results; taken from
    // columns 0 and 1, the constraining side from columns 3 and 4.
    std::string constrained;
    std::string constraining;
    std::string resolution;   // the record's option, empty without one
    // The text of column 2, kept apart from the record so that a row without a resolution can be
    // checked for a blank cell too.
    std::string resolutionText;
};

class ConflictsDialogReal : public LanguageModuleCase
{
protected:
    void SetUp() override
    {
        LanguageModuleCase::SetUp();
        // A failed set-up is left to report itself; only a machine without the sample skips the
        // tests.
        if (!HasFatalFailure() && SamplePpds().empty())
            GTEST_SKIP() << "no sample of Debian's PPDs (openprinting-ppds missing)";
    }

    // The dialog's rows on the record's selections; a row whose names fit
    // no single selection is left out, and counted.
    static std::vector<TRealRow> Rows(const TLoadedPpd& loaded, size_t* unnamed)
    {
        UiData* uiData = loaded.Get();
        // Leads from what a row shows, feature text, tab, option text, to the selections that
        // would show it. Two features with the same texts put two names under one key, which makes
        // a row with them ambiguous.
        std::map<std::string, std::vector<std::string>> byText;
        std::map<std::string, const UIGROUP*> groups;
        for (const UIGROUP* group = uiData->ppd->features; group; group = (const UIGROUP*)group->list.next) {
            // The selection arrays hold FEATURE_SELECTIONS entries; a higher index would read past
            // their end.
            if (group->classIndex >= FEATURE_SELECTIONS)
                continue;
            const BYTE selection =
                (group->printerFeature ? uiData->printerData.features : uiData->devMode.features)[group->classIndex];
            const OPTIONHEAD* option = (const OPTIONHEAD*)LISTOBJ_FindIndexed((LISTOBJ*)group->options, selection);
            if (!option)
                continue;
            byText[DisplayName(group->translation, group->list.name) + "\t" +
                   DisplayName(option->translation, option->list.name)]
                .push_back(CupsName(group) + "=" + option->list.name);
            groups[CupsName(group)] = group;
        }
        HWND dialog = CreateDialogParamA(GetLangResModule(), MAKEINTRESOURCEA(305), nullptr, fnConflictsDlg,
                                         reinterpret_cast<LPARAM>(uiData));
        HWND list = GetDlgItem(dialog, CONFLICTS_LIST);
        std::vector<TRealRow> rows;
        const int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            // Reads the given column and the one after it, and answers with a name only when
            // exactly one selection shows those two texts. No match and several matches both give
            // an empty string.
            auto named = [&](int column) {
                auto found = byText.find(CConflictsAnswer::CellText(list, row, column) + "\t" +
                                         CConflictsAnswer::CellText(list, row, column + 1));
                return found != byText.end() && found->second.size() == 1 ? found->second.front() : std::string();
            };
            TRealRow real{named(0), named(3), "", CConflictsAnswer::CellText(list, row, 2)};
            if (real.constrained.empty() || real.constraining.empty()) {
                ++*unnamed;
                continue;
            }
            LVITEMA item = {};
            item.mask = LVIF_PARAM;
            item.iItem = row;
            SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&item));
            // The names in byText and the keys here were filled in the same pass, so a row that
            // got a name also has its group.
            const UIGROUP* group = groups.at(OptionOf(real.constrained));
            // Without a record the resolution stays empty, which is also how CupsResolution
            // reports that nothing is free.
            if (const auto* record = reinterpret_cast<const TConflictRow*>(item.lParam)) {
                EXPECT_EQ(group->classIndex, record->feature) << real.constrained;
                EXPECT_EQ(group->printerFeature ? 1u : 0u, record->installable) << real.constrained;
                const LISTOBJ* option = LISTOBJ_FindIndexed((LISTOBJ*)group->options, record->option);
                real.resolution = option ? option->name : "?";
            }
            rows.push_back(real);
        }
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        DestroyWindow(dialog);
        return rows;
    }
};

// The choice libcups leaves free for the feature: its default, else the
// first in PPD order; empty when every one is forbidden.
std::string CupsResolution(const TCupsOption& option, const TCupsCheck& check, bool* defaultOverEarlier)
{
    // Custom is never offered, since it stands for a value the user types and not for a listed
    // choice.
    auto free = [&](const std::string& choice) {
        return choice != "Custom" && !check.forbidden.count(option.keyword + "=" + choice);
    };
    // A default that names no choice is none.
    const bool listed =
        std::find(option.choices.begin(), option.choices.end(), option.defaultChoice) != option.choices.end();
    if (listed && free(option.defaultChoice)) {
        // Notes whether the default was preferred to an earlier free choice. With choices A, B, C,
        // default C and only A forbidden, the answer is C and the flag is raised, because plain
        // PPD order would give B. The flag is never cleared here, so the caller starts it at
        // false.
        for (const std::string& choice : option.choices) {
            if (choice == option.defaultChoice)
                break;
            *defaultOverEarlier = *defaultOverEarlier || free(choice);
        }
        return option.defaultChoice;
    }
    for (const std::string& choice : option.choices)
        if (free(choice))
            return choice;
    return std::string();
}

// Works in two passes: one script puts all PPDs and mark sets to libcups in a single run, then the
// driver's dialog is opened on the same marks and compared both ways, rows against libcups' pairs
// and listed constraints against the rows.
TEST_F(ConflictsDialogReal, RowsAreThePairsLibcupsFindsEachWithTheChoiceItLeavesFree)
{
    const std::vector<TSamplePpd> ppds = RealPpds();
    std::vector<std::string> paths;
    for (const TSamplePpd& ppd : ppds)
        paths.push_back(ppd.path);
    const auto cupsRead = CupsRead(paths);
    // Each PPD's one table of marks: its defaults, then both sides of three
    // of its constraints.
    std::string script;
    // Entry i is the PPD of the i-th check in the script, and so of the i-th result. The pointers
    // lead into ppds, which must not change while they are used.
    std::vector<const TSamplePpd*> blocks;
    for (const TSamplePpd& ppd : ppds) {
        auto read = cupsRead.find(ppd.path);
        // A PPD libcups does not read has nothing to compare with and is left out.
        if (read == cupsRead.end() || !read->second.read)
            continue;
        for (const auto& marks : MarkSets(read->second)) {
            script += "ppd\t" + ppd.path + "\n";
            for (const auto& mark : marks)
                script += "mark\t" + mark.first + "\t" + mark.second + "\n";
            script += "check\n";
            blocks.push_back(&ppd);
        }
    }
    const std::vector<TCupsCheck> checks = CupsConflicts(script);
    // Fatal, because results and blocks are matched by position alone; one missing answer would
    // compare later PPDs with the wrong marks.
    ASSERT_EQ(blocks.size(), checks.size()) << "the reader did not play the script";

    size_t rowsSeen = 0, pairsCompared = 0, resolutions = 0, defaultsOverEarlier = 0, unresolved = 0, unnamed = 0;
    // The outer loop does not advance b; the inner one does, over the neighbouring blocks of the
    // same PPD, so each PPD is loaded once for its mark sets. The inner loop runs at least once,
    // as blocks[b] is the PPD just taken.
    for (size_t b = 0; b < blocks.size();) {
        const TSamplePpd& ppd = *blocks[b];
        SCOPED_TRACE(ppd.uri);
        const TCupsPpd& cups = cupsRead.at(ppd.path);
        const std::vector<TConstraint> listed = Constraints(cups);
        const TBySecond bySecond = BySecond(listed);
        TLoadedPpd loaded(ppd);
        ASSERT_NE(nullptr, loaded.Get()->ppd);
        for (; b < blocks.size() && blocks[b] == &ppd; ++b) {
            const TCupsCheck& check = checks[b];
            // From here on the marks that Select reports are used, not those of the script, so
            // that the constraints are judged on the selections the dialog really sees.
            const TMarks applied = loaded.Select(check.marked);
            const std::vector<TRealRow> rows = Rows(loaded, &unnamed);
            rowsSeen += rows.size();
            std::set<std::string> shown;
            for (const TRealRow& row : rows) {
                shown.insert(row.constrained + "|" + row.constraining);
                // A pair libcups reads as the driver does is one of libcups'.
                if (Listed(bySecond, applied, OptionOf(row.constraining), OptionOf(row.constrained),
                           ChoiceOf(row.constrained), false)) {
                    EXPECT_TRUE(check.pairs.count(row.constrained + "|" + row.constraining))
                        << row.constraining << " > " << row.constrained << " is no conflict for libcups";
                }
                // The resolution, where libcups forbids the feature's choices
                // as the driver does.
                const std::string feature = OptionOf(row.constrained);
                const TCupsOption* option = CupsOption(cups, feature);
                // The resolution depends on the state of all choices, so a single choice on which
                // the driver's reading and libcups' differ takes the row out of this comparison.
                bool comparable = option != nullptr;
                for (size_t c = 0; option && c < option->choices.size(); ++c) {
                    const std::string& choice = option->choices[c];
                    const bool forbidden = check.forbidden.count(feature + "=" + choice) != 0;
                    comparable = comparable && (choice == "Custom" ||
                                                (forbidden == Listed(bySecond, applied, "", feature, choice, true) &&
                                                 forbidden == Listed(bySecond, applied, "", feature, choice, false)));
                }
                if (!comparable)
                    continue;
                bool defaultOverEarlier = false;
                const std::string expected = CupsResolution(*option, check, &defaultOverEarlier);
                EXPECT_EQ(expected, row.resolution) << row.constraining << " > " << row.constrained;
                if (expected.empty()) {
                    EXPECT_EQ("", row.resolutionText) << row.constrained;
                }
                ++resolutions;
                // Counts only rows where the dialog too took the default over an earlier free
                // choice.
                defaultsOverEarlier += defaultOverEarlier && expected == row.resolution;
                unresolved += expected.empty();
            }
            // Every pair of a listed constraint that holds on both sides, as
            // libcups and the driver read them, is a row, and one of libcups'.
            for (const TConstraint& c : listed) {
                // An option without an applied mark has no choice to conflict.
                auto first = applied.find(c.option1);
                auto second = applied.find(c.option2);
                if (first == applied.end() || second == applied.end() || c.option1 == "PageRegion" ||
                    c.option2 == "PageRegion")
                    continue;
                // Both sides have to hold under both readings of a constraint; where the readings
                // differ, the driver and libcups may rightly disagree.
                bool holds = true;
                for (const bool driverRule : {true, false})
                    holds = holds && SideHolds(applied, c.option1, c.choice1, driverRule) &&
                            SideHolds(applied, c.option2, c.choice2, driverRule);
                if (!holds)
                    continue;
                // The second option of a constraint is the constrained one and comes first here:
                // MediaType Labels against Stapling True gives "Stapling=True|MediaType=Labels".
                const std::string pair = c.option2 + "=" + second->second + "|" + c.option1 + "=" + first->second;
                EXPECT_TRUE(check.pairs.count(pair)) << pair << " is no conflict for libcups";
                EXPECT_TRUE(shown.count(pair)) << pair << " is no row";
                ++pairsCompared;
            }
        }
    }
    RecordProperty("rows", int(rowsSeen));
    // The comparisons above are conditional and would pass on no data at all; these counts make
    // sure that each kind of case really occurred.
    EXPECT_LT(0u, pairsCompared) << "the marks made no conflict";
    EXPECT_LT(0u, resolutions);
    EXPECT_LT(0u, defaultsOverEarlier) << "no default was offered over an earlier free choice";
    EXPECT_LT(0u, unresolved) << "no feature was left without a free choice";
    // Rows without a clear name were left out of the comparison, so even one of them fails the
    // test here.
    EXPECT_EQ(0u, unnamed) << "rows whose names fit no single selection";
}

} // namespace
