// The character set and font download dialogs over a printer of the
// package's driver with flash and a hard disk installed: the registered
// Type 1 fonts listed with their sizes summed in the user's number format,
// the printer's list kept in its data, each font sent as a job of its own
// through the rendering module to the paused printer's queue (its
// pass-through blocks compared byte for byte with the PJL the download
// must send), the destination's choice and format, the dialog held still
// while its jobs run their messages, and the metrics file's reader and the
// exit-server password each against its table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "ModalAnswer.h"
#include "platform/gdi/Snapshot.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "testing/Type1Fonts.h"
#include "ui/FontDownload.h"
#include "ui/FontMetrics.h"
#include "ui/ModuleInit.h"
#include "ui/PrinterRecords.h"
#include "ui/ToolKit.h"
#include "ui/UiData.h"

namespace {

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Download"
*LanguageLevel: "3"
*LanguageEncoding: ISOLatin1
*OpenGroup: InstallableOptions
*OpenUI *Flash/Flash Memory: Boolean
*DefaultFlash: True
*Flash True/Installed: ""
*Flash False/Not Installed: ""
*CloseUI: *Flash
*OpenUI *HardDisk/Hard Disk: Boolean
*DefaultHardDisk: True
*HardDisk True/Installed: ""
*HardDisk False/Not Installed: ""
*CloseUI: *HardDisk
*CloseGroup: InstallableOptions
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";
const char kPrinterName[] = "Hallvik Download";
const WCHAR kType1Key[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Type 1 Installer\\Type 1 Fonts";

std::string Narrow(const std::u16string& text)
{
    return QvUtf8(reinterpret_cast<LPCWSTR>(text.c_str()));
}

// A metrics file whose fields the download reads: bold and italic for the
// sans font, the face at the offset the header gives.
std::string MetricsBytes(const char* face, DWORD size, bool bold)
{
    std::string bytes(size ? size : 118 + std::strlen(face) + 1, '\0');
    if (bytes.size() < 118)
        return bytes;
    bytes[80] = bold ? 1 : 0;
    const WORD weight = bold ? 700 : 400;
    bytes[83] = char(weight & 0xFF);
    bytes[84] = char(weight >> 8);
    bytes[90] = 0x11;
    const DWORD offset = 118;
    std::memcpy(&bytes[105], &offset, sizeof offset);
    std::memcpy(&bytes[offset], face, std::strlen(face));
    return bytes;
}

std::vector<std::string> ListTexts(HWND list)
{
    std::vector<std::string> texts;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR text[300] = {};
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(QvUtf8(text));
    }
    return texts;
}

std::string ItemText(HWND dialog, int id)
{
    WCHAR text[128] = {};
    GetDlgItemTextW(dialog, id, text, 128);
    return QvUtf8(text);
}

// The printer's downloaded fonts table, each name, as stored.
std::vector<std::string> StoredFonts(HANDLE printer)
{
    DWORD size = 0;
    LPBYTE table = CurrentType1DownloadTable(printer, &size);
    std::vector<std::string> names;
    std::u16string name;
    for (DWORD at = 0; at + 1 < size; at += 2) {
        const char16_t unit = char16_t(table[at] | table[at + 1] << 8);
        if (unit) {
            name += unit;
        } else if (!name.empty()) {
            names.push_back(Narrow(name));
            name.clear();
        }
    }
    // The table's size: two bytes per character and name end, two more.
    size_t expected = 2;
    for (const std::string& stored : names)
        expected += 2 * (QvUtf16(stored).size() + 1);
    EXPECT_EQ(names.empty() ? size : expected, size);
    FreeType1DownloadTable(table);
    return names;
}

void Select(HWND dialog, int listId, std::initializer_list<int> items)
{
    HWND list = GetDlgItem(dialog, listId);
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    for (int item : items)
        SendMessageW(list, LB_SETSEL, TRUE, item);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(listId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

int IndexOf(HWND dialog, const std::string& name)
{
    const std::u16string wide = QvUtf16(name);
    return int(SendDlgItemMessageW(dialog, 183, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(wide.c_str())));
}

// The face a job shows for the font: the metrics' own when it is safe text,
// else the registered name, cut to 128 characters.
std::string ShownFace(const TType1Font& font)
{
    bool safe = !font.faceName.empty();
    for (char c : font.faceName)
        safe = safe && BYTE(c) >= 0x20 && BYTE(c) < 0x7F && c != '"';
    return (safe ? font.faceName : font.valueName).substr(0, 128);
}

// A block the independent script wrote for a case of its table.
std::string Block(const std::string& name)
{
    std::ifstream in(std::string(QV_DOWNLOAD_BLOCKS_DIR) + "/" + name + ".bin", std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The user's grouping of the digits, as the locale's separator says.
std::string Grouped(ULONGLONG value, const std::string& separator)
{
    std::string digits = std::to_string(value);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), separator);
    return digits;
}

bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

std::string Resource(const std::string& face)
{
    return "%%BeginResource: font " + face + "\n% download mode 2\n%%EndResource\n";
}

// A job in the paused queue: its document name and what the rendering
// module wrote between its prolog and its trailer.
struct TQueuedJob {
    std::string document;
    std::string body;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<TQueuedJob> TakeQueuedJobs(HANDLE printer)
{
    DWORD needed = 0, count = 0;
    EnumJobsW(printer, 0, 64, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 1);
    std::vector<TQueuedJob> jobs;
    if (!EnumJobsW(printer, 0, 64, 1, buffer.data(), needed, &needed, &count))
        return jobs;
    const auto* infos = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "\\%05u.SPL", unsigned(infos[i].JobId));
        const std::string job = ReadAll(QvHostPath((std::string("C:\\Windows\\System32\\spool\\PRINTERS") + name).c_str()));
        const std::string prolog = "%%EndProlog\n";
        const size_t start = job.find(prolog);
        const size_t end = job.rfind("%%Trailer\n");
        TQueuedJob queued{infos[i].pDocument ? QvUtf8(infos[i].pDocument) : std::string(), job};
        if (start != std::string::npos && end != std::string::npos && end >= start + prolog.size())
            queued.body = job.substr(start + prolog.size(), end - start - prolog.size());
        jobs.push_back(queued);
    }
    SetPrinterW(printer, 0, nullptr, PRINTER_CONTROL_PURGE);
    return jobs;
}

// The user's summary switch of the printer.
const WCHAR kUserKey[] = u"Software\\Hallvik\\Printers\\Hallvik Download";
std::vector<BYTE> SummarySwitch()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    BYTE value[8] = {};
    DWORD size = sizeof(value), type = 0;
    const bool read = RegQueryValueExW(key, u"EnableSummary", nullptr, &type, value, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return read ? std::vector<BYTE>(value, value + size) : std::vector<BYTE>{};
}
void SetSummarySwitch(BYTE on)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const BYTE value[4] = {on, 0, 0, 0};
    RegSetValueExW(key, u"EnableSummary", 0, REG_BINARY, value, sizeof(value));
    RegCloseKey(key);
}

// The destination dialog answered from inside its loop: the radio chosen,
// then OK or Cancel; what it showed when it came up.
struct TDestinationAnswer {
    int radio = 0;       // 0: the preselected one
    int button = IDOK;
    bool shown = false;
};

// What the owner saw once the download's loop ran its messages: posted
// when the download disabled it, dispatched by the jobs' abort procedure.
struct TLoopSight {
    bool seen = false;
    bool dialogEnabled = true;
    bool ownerEnabled = true;
    int position = -1;
    PBRANGE range{};
    std::string current;
    std::string count;
    std::vector<BYTE> summary;
    bool survivedCommands = false;
    bool secondDestination = false;
};
TLoopSight g_loop;
HWND g_downloadDialog = nullptr;
const UINT kLookAtTheLoop = WM_APP + 7;

LRESULT CALLBACK OwnerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENABLE && !wParam && !g_loop.seen)
        PostMessageA(window, kLookAtTheLoop, 0, 0);
    if (message != kLookAtTheLoop || g_loop.seen || !g_downloadDialog)
        return DefWindowProcA(window, message, wParam, lParam);
    g_loop.seen = true;
    g_loop.dialogEnabled = IsWindowEnabled(g_downloadDialog);
    g_loop.ownerEnabled = IsWindowEnabled(window);
    HWND bar = QvUiFind(nullptr, 201, PROGRESS_CLASSA, nullptr);
    if (bar) {
        g_loop.position = int(SendMessageW(bar, PBM_GETPOS, 0, 0));
        SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&g_loop.range));
        g_loop.current = ItemText(GetParent(bar), 202);
        g_loop.count = ItemText(GetParent(bar), 203);
    }
    g_loop.summary = SummarySwitch();
    // Neither closing nor another download has any effect under the loop.
    SendMessageW(g_downloadDialog, WM_COMMAND, IDCANCEL, 0);
    SendMessageW(g_downloadDialog, WM_CLOSE, 0, 0);
    SendMessageW(g_downloadDialog, WM_COMMAND, MAKEWPARAM(181, BN_CLICKED), 0);
    g_loop.secondDestination = QvUiFind(nullptr, 191, "BUTTON", nullptr) != nullptr;
    g_loop.survivedCommands = IsWindow(g_downloadDialog) != FALSE;
    return 0;
}

class FontDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, kPrinterName));
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        m_uiData->mayChange = 1;
        WNDCLASSA ownerClass = {};
        ownerClass.lpszClassName = "QvDownloadOwner";
        ownerClass.lpfnWndProc = OwnerProcedure;
        ASSERT_TRUE(RegisterClassA(&ownerClass));
        m_owner = CreateWindowExA(0, "QvDownloadOwner", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(nullptr, m_owner);
        ASSERT_TRUE(SetPrinterW(m_attached.Printer(), 0, nullptr, PRINTER_CONTROL_PAUSE)) << GetLastError();
        QvTakeMessageBoxes();
        QvTakeHelpRequests();
    }
    void TearDown() override
    {
        if (m_dialog)
            DestroyWindow(m_dialog);
        if (m_owner)
            DestroyWindow(m_owner);
        UnregisterClassA("QvDownloadOwner", nullptr);
        g_downloadDialog = nullptr;
        if (m_uiData)
            FreeUiData(m_uiData);
        m_attached.Release();
    }

    HWND Open()
    {
        if (m_dialog)
            DestroyWindow(m_dialog);
        m_dialog = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(180), m_owner, DownloadFontsDlg,
                                      reinterpret_cast<LPARAM>(m_uiData));
        g_downloadDialog = m_dialog;
        return m_dialog;
    }

    // The download button pressed with the destination dialog answered.
    void Download(int radio, int button = IDOK)
    {
        TDestinationAnswer destination{radio, button};
        g_loop = TLoopSight{};
        CModalAnswer modal;
        modal.Arm([&destination](HWND dialog) {
            HWND memory = QvUiFind(dialog, 191, "BUTTON", nullptr);
            if (!memory)
                return;
            destination.shown = true;
            if (destination.radio)
                SendMessageW(GetParent(memory), WM_COMMAND, MAKEWPARAM(destination.radio, BN_CLICKED), 0);
            PostMessageA(GetParent(memory), WM_COMMAND, destination.button, 0);
        });
        SendMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(181, BN_CLICKED), 0);
        EXPECT_TRUE(destination.shown);
    }

    std::string Gallery(const char* name) const
    {
        const std::filesystem::path folder = QV_GALLERY_DIR;
        std::filesystem::create_directories(folder);
        return (folder / name).string();
    }

    DriverPackage m_package{"KQDRVP1.PPD", kPpd};
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
    HWND m_owner = nullptr;
    HWND m_dialog = nullptr;
};

// The registered fonts are listed by name with their faces beside them at
// the same place; the size shown is the sum of the selected outlines in
// the user's number format without decimals, "0" and the buttons off
// without a selection; without any font registered both lists stay empty.
TEST_F(FontDownload, ListsTheFontsAndSumsTheChosenOutlinesInTheUsersFormat)
{
    HWND empty = Open();
    ASSERT_NE(nullptr, empty);
    EXPECT_TRUE(ListTexts(GetDlgItem(empty, 183)).empty());
    EXPECT_TRUE(ListTexts(GetDlgItem(empty, 186)).empty());
    for (int id : {181, 182, 187})
        EXPECT_FALSE(Enabled(empty, id)) << id;

    Type1Fonts installed(Type1Fonts::ESet::WithUnsafe);
    ASSERT_TRUE(installed.Registered()) << installed.Error();
    HWND dialog = Open();
    ASSERT_NE(nullptr, dialog);
    const std::vector<std::string> names = ListTexts(GetDlgItem(dialog, 183));
    const std::vector<std::string> faces = ListTexts(GetDlgItem(dialog, 184));
    ASSERT_EQ(installed.Fonts().size(), names.size());
    ASSERT_EQ(names.size(), faces.size());
    for (const TType1Font& font : installed.Fonts()) {
        SCOPED_TRACE(font.valueName);
        const int index = IndexOf(dialog, font.valueName);
        ASSERT_LE(0, index);
        const bool safe = font.metrics && ShownFace(font) == font.faceName.substr(0, 128);
        EXPECT_EQ(safe ? font.faceName.substr(0, 128) : "", faces[size_t(index)]);
        EXPECT_EQ(LRESULT(font.outlineSize), SendDlgItemMessageW(dialog, 183, LB_GETITEMDATA, WPARAM(index), 0));
        EXPECT_EQ(font.metrics, SendDlgItemMessageW(dialog, 184, LB_GETITEMDATA, WPARAM(index), 0) != 0);
    }
    for (int id : {181, 182, 187})
        EXPECT_FALSE(Enabled(dialog, id)) << id;

    struct TLocaleCase {
        const char* label;
        LANGID language;
        const char* thousand;
    };
    const TLocaleCase locales[] = {
        {"English", 0x0409, ","},
        {"German", 0x0407, "."},
        {"French", 0x040C, "\xC2\xA0"},
    };
    std::vector<int> chosen;
    ULONGLONG total = 0;
    for (size_t i = 0; i < 3; ++i) {
        chosen.push_back(IndexOf(dialog, installed.Fonts()[i].valueName));
        total += installed.Fonts()[i].outlineSize;
    }
    ASSERT_GT(total, 1000u);
    for (const TLocaleCase& c : locales) {
        SCOPED_TRACE(c.label);
        QvLocaleProfile profile;
        profile.userLanguage = c.language;
        ASSERT_TRUE(QvSetLocaleProfile(profile));
        Select(dialog, 183, {chosen[0], chosen[1], chosen[2]});
        EXPECT_EQ(Grouped(total, c.thousand), ItemText(dialog, 185));
        EXPECT_TRUE(Enabled(dialog, 181));
        EXPECT_TRUE(Enabled(dialog, 182));
        EXPECT_FALSE(Enabled(dialog, 187));
    }
    Select(dialog, 183, {});
    EXPECT_EQ("0", ItemText(dialog, 185));
    EXPECT_FALSE(Enabled(dialog, 181));
    EXPECT_FALSE(Enabled(dialog, 182));

    // Help on the list, and the dialog's picture with two fonts chosen.
    HELPINFO help = {};
    help.cbSize = sizeof(help);
    help.hItemHandle = GetDlgItem(dialog, 183);
    SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(UINT(HELP_WM_HELP), requests[0].command);
    const DWORD pairs[] = {181, 5510, 182, 5511, 183, 5512, 185, 5513, 186, 5515, 187, 5514, 0, 0};
    EXPECT_EQ(0, std::memcmp(pairs, reinterpret_cast<const DWORD*>(requests[0].data), sizeof(pairs)));
    QvSetLocaleProfile(QvLocaleProfile{});
    Select(dialog, 183, {chosen[0], chosen[1]});
    SendDlgItemMessageW(dialog, 186, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Nimbus Mono Regular"));
    std::string error;
    QvUiPumpUntilIdle();
    EXPECT_TRUE(QvSnapshotWindow(dialog, Gallery("download-fonts.png"), error)) << error;
}

// Adding puts each chosen font once into the printer's list and its data;
// removing asks first, does nothing when the user cancels and else takes
// the chosen entries out; the dialog opened again shows the stored list.
TEST_F(FontDownload, AddsEachFontOnceAndRemovesOnlyAfterAsking)
{
    Type1Fonts installed;
    ASSERT_TRUE(installed.Registered()) << installed.Error();
    HWND dialog = Open();
    ASSERT_NE(nullptr, dialog);
    HANDLE printer = m_attached.Printer();
    const std::string first = installed.Fonts()[0].valueName, second = installed.Fonts()[1].valueName,
                      third = installed.Fonts()[2].valueName;
    Select(dialog, 183, {IndexOf(dialog, first), IndexOf(dialog, second)});
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(182, BN_CLICKED), 0);
    Select(dialog, 183, {IndexOf(dialog, first), IndexOf(dialog, third)});
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(182, BN_CLICKED), 0);
    std::vector<std::string> all = {first, second, third};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, ListTexts(GetDlgItem(dialog, 186)));
    EXPECT_EQ(all, StoredFonts(printer));
    EXPECT_EQ(LRESULT(0), SendDlgItemMessageW(dialog, 183, LB_GETSELCOUNT, 0, 0)) << "deselected";
    EXPECT_TRUE(QvTakeMessageBoxes().empty());

    struct TRemoveCase {
        const char* label;
        int reply;
        std::vector<std::string> left;
    };
    const TRemoveCase removals[] = {
        {"cancelled", IDCANCEL, all},
        {"confirmed", IDOK, {all[1]}},
    };
    for (const TRemoveCase& c : removals) {
        SCOPED_TRACE(c.label);
        Select(dialog, 186, {0, 2});
        EXPECT_TRUE(Enabled(dialog, 187));
        QvScriptMessageBox(c.reply);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(187, BN_CLICKED), 0);
        const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("Remove fonts", boxes[0].caption);
        EXPECT_EQ(0u, boxes[0].text.rfind("The selected fonts are removed from the printer's list.", 0));
        EXPECT_EQ(UINT(MB_OKCANCEL | MB_ICONINFORMATION), boxes[0].type);
        EXPECT_EQ(c.left, ListTexts(GetDlgItem(dialog, 186)));
        EXPECT_EQ(c.left, StoredFonts(printer));
        EXPECT_EQ(c.reply != IDOK, Enabled(dialog, 187));
    }
    HWND again = Open();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(std::vector<std::string>{all[1]}, ListTexts(GetDlgItem(again, 186)));
}

// The destination the dialog offers from the printer's devices: flash
// before disk, the printer's memory only without both, and the format
// button only for flash or disk; each radio shows its device's icon.
TEST_F(FontDownload, OffersTheDevicesThePrinterHasFlashFirst)
{
    struct TDevicesCase {
        const char* label;
        DWORD devices;
        int checked;
        DWORD destination;
        bool flash;
        bool disk;
    };
    const TDevicesCase cases[] = {
        {"neither", 0, 191, DOWNLOAD_TO_MEMORY, false, false},
        {"disk", DOWNLOAD_DISK, 193, DOWNLOAD_TO_DISK, false, true},
        {"flash", DOWNLOAD_FLASH, 192, DOWNLOAD_TO_FLASH, true, false},
        {"both", DOWNLOAD_FLASH | DOWNLOAD_DISK, 192, DOWNLOAD_TO_FLASH, true, true},
    };
    const struct {
        int radio;
        WORD icon;
        DWORD destination;
    } icons[] = {{191, 1005, DOWNLOAD_TO_MEMORY}, {192, 1004, DOWNLOAD_TO_FLASH}, {193, 1003, DOWNLOAD_TO_DISK}};
    auto iconOf = [](DWORD destination) {
        return LoadIconA(GetLangResModule(),
                         MAKEINTRESOURCEA(destination == DOWNLOAD_TO_DISK ? 1003
                                                                          : destination == DOWNLOAD_TO_FLASH ? 1004 : 1005));
    };
    for (const TDevicesCase& c : cases) {
        SCOPED_TRACE(c.label);
        TDownloadRecord record = {};
        record.printerName = const_cast<LPWSTR>(u"Hallvik Download");
        record.devices = c.devices;
        record.destination = 77;
        HWND dialog = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(190), m_owner, DownloadDestDlg,
                                         reinterpret_cast<LPARAM>(&record));
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(c.destination, record.destination);
        for (int radio : {191, 192, 193})
            EXPECT_EQ(radio == c.checked ? UINT(BST_CHECKED) : UINT(BST_UNCHECKED), IsDlgButtonChecked(dialog, radio))
                << radio;
        EXPECT_TRUE(Enabled(dialog, 191));
        EXPECT_EQ(c.flash, Enabled(dialog, 192));
        EXPECT_EQ(c.disk, Enabled(dialog, 193));
        EXPECT_EQ(c.destination != DOWNLOAD_TO_MEMORY, Enabled(dialog, 194));
        EXPECT_EQ(iconOf(c.destination), HICON(SendDlgItemMessageW(dialog, 195, STM_GETICON, 0, 0)));
        if (c.devices == (DOWNLOAD_FLASH | DOWNLOAD_DISK)) {
            for (const auto& choice : icons) {
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(choice.radio, BN_CLICKED), 0);
                EXPECT_EQ(choice.destination, record.destination);
                EXPECT_EQ(iconOf(choice.destination), HICON(SendDlgItemMessageW(dialog, 195, STM_GETICON, 0, 0)));
                EXPECT_EQ(choice.destination != DOWNLOAD_TO_MEMORY, Enabled(dialog, 194));
            }
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(192, BN_CLICKED), 0);
            ASSERT_TRUE(DriverPackage::PlaceDownloadIcons());
            std::string error;
            QvUiPumpUntilIdle();
            EXPECT_TRUE(QvSnapshotWindow(dialog, Gallery("download-destination.png"), error)) << error;
        }
        DestroyWindow(dialog);
    }
}

// Formatting asks first and sends the format of the chosen device as one
// job; the printer refusing it is told, a cancelled question sends nothing.
TEST_F(FontDownload, FormatsTheChosenDeviceAfterAsking)
{
    struct TFormatCase {
        const char* label;
        int radio;
        int reply;
        const char* switches;
        std::string body;   // empty: no job
        std::vector<std::string> captions;
    };
    const TFormatCase cases[] = {
        {"flash", 192, IDOK, "", Block("format-flash"), {"Format", "Format"}},
        {"disk", 193, IDOK, "", Block("format-disk"), {"Format", "Format"}},
        {"cancelled", 193, IDCANCEL, "", "", {"Format"}},
        {"refused", 192, IDOK, "short-passthrough\n", "", {"Format", "Format failed"}},
    };
    for (const TFormatCase& c : cases) {
        SCOPED_TRACE(c.label);
        DriverPackage::SetRenderSwitches(c.switches);
        TDownloadRecord record = {};
        record.printerName = const_cast<LPWSTR>(u"Hallvik Download");
        record.devices = DOWNLOAD_FLASH | DOWNLOAD_DISK;
        record.devMode = &m_uiData->devMode.dm;
        HWND dialog = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(190), m_owner, DownloadDestDlg,
                                         reinterpret_cast<LPARAM>(&record));
        ASSERT_NE(nullptr, dialog);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.radio, BN_CLICKED), 0);
        QvScriptMessageBox(c.reply);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(194, BN_CLICKED), 0);
        std::vector<std::string> captions;
        for (const QvMessageBoxRecord& box : QvTakeMessageBoxes())
            captions.push_back(box.caption);
        EXPECT_EQ(c.captions, captions);
        const std::vector<TQueuedJob> jobs = TakeQueuedJobs(m_attached.Printer());
        // The refused job still ends; a cancelled question makes none.
        ASSERT_EQ(c.reply == IDOK ? 1u : 0u, jobs.size());
        if (!c.body.empty()) {
            EXPECT_EQ(c.body, jobs[0].body);
        }
        DestroyWindow(dialog);
    }
    DriverPackage::SetRenderSwitches("");
}

// Each chosen font goes as one job to the destination chosen: its blocks
// as the download's PJL has them, the printer's own font asked for only
// when the font has metrics, its face checked before it is shown; the
// dialog and its owner held still while the jobs run their messages, the
// summary switch off for the jobs and back after them, the printer's list
// and data with the fonts sent.
TEST_F(FontDownload, SendsEachChosenFontAsOneJobToTheChosenDevice)
{
    Type1Fonts installed(Type1Fonts::ESet::WithUnsafe);
    ASSERT_TRUE(installed.Registered()) << installed.Error();
    ASSERT_NO_FATAL_FAILURE(SetSummarySwitch(1));
    HWND dialog = Open();
    ASSERT_NE(nullptr, dialog);
    const std::string longName = "Nimbus Sans Narrow " + [] {
        std::string words;
        for (int i = 0; i < 24; ++i)
            words += "Long ";
        return words;
    }() + "Name";
    // Each font with the first block the script wrote for it.
    struct TSentFont {
        std::string valueName;
        std::string firstBlock;
    };
    struct TDownloadCase {
        const char* label;
        int radio;
        std::vector<TSentFont> fonts;
        std::string secondBlock;
    };
    const TDownloadCase cases[] = {
        {"memory", 191,
         {{"Nimbus Sans Quoted", "memory-first-quote"}, {"Nimbus Sans Accented", "memory-first-accented"},
          {longName, "memory-first-long"}, {"P052 Roman", "memory-first-no-face"}},
         "memory-second"},
        {"flash, preselected", 0, {{"Nimbus Sans Bold Italic", "flash-first"}}, "flash-second"},
        {"disk", 193, {{"Nimbus Sans Bold Italic", "disk-first"}}, "disk-second"},
    };
    std::vector<std::string> held;
    for (const TDownloadCase& c : cases) {
        SCOPED_TRACE(c.label);
        HWND fonts = GetDlgItem(dialog, 183);
        SendMessageW(fonts, LB_SETSEL, FALSE, -1);
        for (const TSentFont& font : c.fonts) {
            ASSERT_LE(0, IndexOf(dialog, font.valueName)) << font.valueName;
            SendMessageW(fonts, LB_SETSEL, TRUE, IndexOf(dialog, font.valueName));
        }
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(183, LBN_SELCHANGE), reinterpret_cast<LPARAM>(fonts));
        ASSERT_NO_FATAL_FAILURE(Download(c.radio));
        EXPECT_TRUE(QvTakeMessageBoxes().empty()) << "no summary asked, no error";

        // The jobs come in the list's order.
        std::vector<const TType1Font*> sent;
        for (int index : [&] {
                 std::vector<int> items;
                 for (const TSentFont& font : c.fonts)
                     items.push_back(IndexOf(dialog, font.valueName));
                 std::sort(items.begin(), items.end());
                 return items;
             }()) {
            WCHAR name[300] = {};
            SendMessageW(fonts, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(name));
            sent.push_back(installed.Find(QvUtf8(name)));
        }
        const std::vector<TQueuedJob> jobs = TakeQueuedJobs(m_attached.Printer());
        ASSERT_EQ(c.fonts.size(), jobs.size());
        for (size_t i = 0; i < jobs.size(); ++i) {
            ASSERT_NE(nullptr, sent[i]);
            const TType1Font& font = *sent[i];
            SCOPED_TRACE(font.valueName);
            std::string firstBlock;
            for (const TSentFont& listed : c.fonts)
                if (listed.valueName == font.valueName)
                    firstBlock = Block(listed.firstBlock);
            const std::string face = ShownFace(font);
            EXPECT_EQ(face, jobs[i].document);
            EXPECT_EQ(firstBlock + (font.metrics ? Resource(face.substr(0, LF_FACESIZE - 1)) : "") +
                          Block(c.secondBlock),
                      jobs[i].body);
            held.push_back(font.valueName);
        }
        // Held still under the loop, the progress at the first font.
        EXPECT_TRUE(g_loop.seen);
        EXPECT_FALSE(g_loop.dialogEnabled);
        EXPECT_FALSE(g_loop.ownerEnabled);
        EXPECT_EQ(1, g_loop.position);
        EXPECT_EQ(0, g_loop.range.iLow);
        EXPECT_EQ(int(c.fonts.size()), g_loop.range.iHigh);
        EXPECT_EQ("1", g_loop.current);
        EXPECT_EQ(std::to_string(c.fonts.size()), g_loop.count);
        EXPECT_EQ((std::vector<BYTE>{0, 0, 0, 0}), g_loop.summary);
        EXPECT_TRUE(g_loop.survivedCommands);
        EXPECT_FALSE(g_loop.secondDestination);
        // And free again after it.
        EXPECT_TRUE(IsWindowEnabled(dialog));
        EXPECT_TRUE(IsWindowEnabled(m_owner));
        EXPECT_EQ(nullptr, QvUiFind(nullptr, 201, PROGRESS_CLASSA, nullptr));
        EXPECT_EQ((std::vector<BYTE>{1, 0, 0, 0}), SummarySwitch());
        EXPECT_EQ(LRESULT(0), SendDlgItemMessageW(dialog, 183, LB_GETSELCOUNT, 0, 0));
    }
    std::vector<std::string> sorted = held;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted, ListTexts(GetDlgItem(dialog, 186)));
    std::vector<std::string> stored = StoredFonts(m_attached.Printer());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(sorted, stored);

    // The destination dialog cancelled sends nothing and changes nothing.
    Select(dialog, 183, {IndexOf(dialog, "P052 Roman")});
    ASSERT_NO_FATAL_FAILURE(Download(0, IDCANCEL));
    EXPECT_TRUE(TakeQueuedJobs(m_attached.Printer()).empty());
    EXPECT_FALSE(g_loop.seen);
}

// A pass-through the printer does not take whole stops the download at
// that font with error 503, and the summary switch and the printer's list
// are still put right.
TEST_F(FontDownload, AFailedPassThroughStopsTheDownloadWithItsError)
{
    Type1Fonts installed;
    ASSERT_TRUE(installed.Registered()) << installed.Error();
    ASSERT_NO_FATAL_FAILURE(SetSummarySwitch(1));
    DriverPackage::SetRenderSwitches("short-passthrough\n");
    HWND dialog = Open();
    ASSERT_NE(nullptr, dialog);
    Select(dialog, 183, {0, 1});
    QvScriptMessageBox(IDOK);
    ASSERT_NO_FATAL_FAILURE(Download(191));
    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("An error occurred in the printer driver.", boxes[0].text);
    EXPECT_EQ(1u, TakeQueuedJobs(m_attached.Printer()).size()) << "no font after the failed one";
    EXPECT_TRUE(ListTexts(GetDlgItem(dialog, 186)).empty());
    EXPECT_TRUE(StoredFonts(m_attached.Printer()).empty());
    EXPECT_EQ((std::vector<BYTE>{1, 0, 0, 0}), SummarySwitch());
    EXPECT_TRUE(IsWindowEnabled(dialog));
    DriverPackage::SetRenderSwitches("");
}

// The progress dialog as the loop shows it, for a person to look at.
TEST_F(FontDownload, ShowsTheProgressOfTheFontsSent)
{
    HWND progress = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(200), m_owner, DownloadProgressDlg, 0);
    ASSERT_NE(nullptr, progress);
    EXPECT_TRUE(IsWindowVisible(progress));
    SendDlgItemMessageW(progress, 201, PBM_SETRANGE, 0, MAKELPARAM(0, 3));
    SendDlgItemMessageW(progress, 201, PBM_SETPOS, 2, 0);
    SetDlgItemInt(progress, 202, 2, FALSE);
    SetDlgItemInt(progress, 203, 3, FALSE);
    std::string error;
    QvUiPumpUntilIdle();
    EXPECT_TRUE(QvSnapshotWindow(progress, Gallery("download-progress.png"), error)) << error;
    EXPECT_FALSE(DownloadProgressDlg(progress, WM_COMMAND, IDCANCEL, 0));
    DestroyWindow(progress);
}

// The character set dialog shows the word's six bits and stores them for
// OK and its second OK, keeping every other bit; Cancel and its second
// Cancel store nothing.
INT_PTR g_charSetAnswer = 0;
std::vector<int> g_charSetShown;
std::vector<int> g_charSetToggle;
INT_PTR CALLBACK AnswerCharSet(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const INT_PTR handled = fnCharSetDlg(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        g_charSetShown.clear();
        for (int id = 2213; id <= 2218; ++id)
            if (IsDlgButtonChecked(dialog, id) == BST_CHECKED)
                g_charSetShown.push_back(id);
        for (int id : g_charSetToggle)
            CheckDlgButton(dialog, id, IsDlgButtonChecked(dialog, id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        PostMessageA(dialog, WM_COMMAND, WPARAM(g_charSetAnswer), 0);
    }
    return handled;
}

TEST_F(FontDownload, TheCharacterSetDialogStoresItsSixBitsOnlyWhenConfirmed)
{
    struct TCharSetCase {
        const char* label;
        DWORD before;
        std::vector<int> shown;
        std::vector<int> toggle;
        INT_PTR button;
        DWORD after;
    };
    const TCharSetCase cases[] = {
        {"the default word", 0x3C0001, {2213}, {2213, 2218}, IDOK, 0x3C0080},
        {"every bit", 0xFFFFFFFF, {2213, 2214, 2215, 2216, 2217, 2218}, {2214, 2217}, 108, 0xFFFFFFED},
        {"cancelled", 0x3C0001, {2213}, {2215}, IDCANCEL, 0x3C0001},
        {"the other cancel", 0x12, {2214, 2217}, {2213}, 101, 0x12},
        {"none, others kept", 0x60, {}, {2216}, IDOK, 0x68},
    };
    for (const TCharSetCase& c : cases) {
        SCOPED_TRACE(c.label);
        m_uiData->devMode.charSetEnable = c.before;
        g_charSetAnswer = c.button;
        g_charSetToggle = c.toggle;
        EXPECT_EQ(c.button, DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(307), m_owner, AnswerCharSet,
                                            reinterpret_cast<LPARAM>(m_uiData)));
        EXPECT_EQ(c.shown, g_charSetShown);
        EXPECT_EQ(c.after, m_uiData->devMode.charSetEnable);
    }
    HWND dialog = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(307), m_owner, fnCharSetDlg,
                                     reinterpret_cast<LPARAM>(m_uiData));
    ASSERT_NE(nullptr, dialog);
    SendMessageW(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 2215)), 0);
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(UINT(HELP_CONTEXTMENU), requests[0].command);
    const DWORD* pairs = reinterpret_cast<const DWORD*>(requests[0].data);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(DWORD(2213 + i), pairs[2 * i]);
        EXPECT_EQ(6500u, pairs[2 * i + 1]);
    }
    EXPECT_EQ(0u, pairs[12]);
    std::string error;
    QvUiPumpUntilIdle();
    EXPECT_TRUE(QvSnapshotWindow(dialog, Gallery("download-charset.png"), error)) << error;
    DestroyWindow(dialog);
}

// The exit-server password from the printer's data: a PostScript integer
// or a string literal without what would end or escape it, else "0".
TEST_F(FontDownload, TheExitServerPasswordIsANumberOrAStringLiteral)
{
    struct TPasswordCase {
        const char16_t* stored;   // null: no value
        const char* used;
    };
    const TPasswordCase cases[] = {
        {nullptr, "0"},
        {u"1234", "1234"},
        {u"-7", "-7"},
        {u"(s3cret pass)", "(s3cret pass)"},
        {u"", "0"},
        {u"-", "0"},
        {u"0 exitserver", "0"},
        {u"(a) (b)", "0"},
        {u"(a\\)", "0"},
        {u"(\u00e9)", "0"},
        {u"12345678901234567890123456789012345678901234567890123456789012345", "0"},
    };
    HANDLE printer = m_attached.Printer();
    for (const TPasswordCase& c : cases) {
        SCOPED_TRACE(c.used);
        if (c.stored) {
            const std::u16string stored = c.stored;
            ASSERT_EQ(DWORD(ERROR_SUCCESS),
                      SetPrinterDataW(printer, const_cast<LPWSTR>(u"ExitServerPassword"), REG_SZ,
                                      reinterpret_cast<LPBYTE>(const_cast<char16_t*>(stored.c_str())),
                                      DWORD((stored.size() + 1) * sizeof(char16_t))));
        } else {
            DeletePrinterDataW(printer, const_cast<LPWSTR>(u"ExitServerPassword"));
        }
        char password[EXIT_SERVER_PASSWORD_CHARS + 1] = {};
        GetExitServerPassword(printer, password);
        EXPECT_EQ(c.used, std::string(password));
    }
}

// What a metrics file gives the download: its fields, and its face only
// when it lies in the file, ends there and is printable ASCII without a
// double quote, cut to 128 characters; else the registered name, made
// safe the same way.
TEST(FontMetricsReader, TakesTheFieldsAndOnlyASafeFaceInsideTheFile)
{
    const std::string longFace(140, 'L');
    struct TMetricsCase {
        const char* label;
        std::string file;
        BOOL read;
        std::string face;
        std::string shown;   // the face a download shows for the name "Reg\u00e9 \"Name\""
    };
    auto withOffset = [](std::string file, DWORD offset) {
        std::memcpy(&file[105], &offset, sizeof offset);
        return file;
    };
    const std::string good = MetricsBytes("Good-Face", 0, true);
    std::string charset200 = good;
    charset200[85] = char(200);
    std::string unended = good.substr(0, good.size() - 1);
    const TMetricsCase cases[] = {
        {"a good face", good, TRUE, "Good-Face", "Good-Face"},
        {"117 bytes", std::string(117, '\0'), FALSE, "", "Reg? ?Name?"},
        {"the offset past the end", withOffset(good, DWORD(good.size())), TRUE, "", "Reg? ?Name?"},
        {"a huge offset", withOffset(good, 0xFFFFFFF0u), TRUE, "", "Reg? ?Name?"},
        {"no end inside", unended, TRUE, "", "Reg? ?Name?"},
        {"a quote", MetricsBytes("Bad\"Face", 0, false), TRUE, "", "Reg? ?Name?"},
        {"a byte past ASCII", MetricsBytes("Caf\xE9", 0, false), TRUE, "", "Reg? ?Name?"},
        {"a control character", MetricsBytes("Tab\tFace", 0, false), TRUE, "", "Reg? ?Name?"},
        {"a long face is cut", MetricsBytes(longFace.c_str(), 0, false), TRUE, longFace.substr(0, 128),
         longFace.substr(0, 128)},
        {"character set 200", charset200, TRUE, "Good-Face", "Good-Face"},
    };
    for (const TMetricsCase& c : cases) {
        SCOPED_TRACE(c.label);
        TFontMetrics metrics;
        std::memset(&metrics, 0x5A, sizeof metrics);
        const BOOL read = ReadFontMetrics(reinterpret_cast<const BYTE*>(c.file.data()), DWORD(c.file.size()), &metrics);
        EXPECT_EQ(c.read, read);
        char shown[DOWNLOAD_FACE_CHARS + 1] = {};
        DownloadFaceName(read ? &metrics : nullptr, reinterpret_cast<LPCWSTR>(u"Reg\u00e9 \"Name\""), shown);
        EXPECT_EQ(c.shown, std::string(shown));
        if (!read)
            continue;
        EXPECT_EQ(c.face, std::string(metrics.face));
        EXPECT_EQ(c.file[80], char(metrics.italic));
        EXPECT_EQ(WORD(BYTE(c.file[83]) | BYTE(c.file[84]) << 8), metrics.weight);
        EXPECT_EQ(c.file[85] == char(200) ? 1 : BYTE(c.file[85]), metrics.charSet);
        EXPECT_EQ(BYTE(c.file[90]), metrics.pitchAndFamily);
    }
    // A registered name longer than the panel's 128 characters is cut.
    const std::u16string longName(200, u'n');
    char shown[DOWNLOAD_FACE_CHARS + 1] = {};
    DownloadFaceName(nullptr, reinterpret_cast<LPCWSTR>(longName.c_str()), shown);
    EXPECT_EQ(std::string(128, 'n'), std::string(shown));
}

} // namespace
