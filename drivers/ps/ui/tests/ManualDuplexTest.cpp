// The manual duplex dialog over the package's picture modules: the frame
// tables as they are read, the pictures and highlighted lines stepping with
// the tick count, the placement beside an owner at each screen edge, and
// what a caller sees when the picture module or the template is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LanguageModule.h"
#include "ManualDuplexShown.h"
#include "ModalAnswer.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/SystemMessage.h"
#include "platform/win32/TestClock.h"
#include "platform/win32/Utf16.h"
#include "ui/BitmapControl.h"
#include "ui/ManualDuplex.h"
#include "ui/ModuleInit.h"

namespace {

std::string PictureModuleName(int code)
{
    char name[16];
    std::snprintf(name, sizeof(name), "KQBM%02d.DLL", code);
    return name;
}

// The installed picture module of the model, where the document events find it.
std::u16string PicturePath(int code)
{
    WCHAR path[MAX_PATH] = {};
    EXPECT_TRUE(GetCompanionPath(QvUtf16(PictureModuleName(code)).c_str(), path, MAX_PATH));
    return path;
}

class ManualDuplex : public LanguageModuleCase
{
protected:
    void SetUp() override
    {
        LanguageModuleCase::SetUp();
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        QvSetTestTicks(nullptr);
        LanguageModuleCase::TearDown();
    }

    // Runs the dialog of the template with the model's pictures, meet
    // acting on it inside its loop; the result.
    INT_PTR Run(int code, int dialogId, const CModalAnswer::TMeet& meet, HWND owner = nullptr)
    {
        CModalAnswer answer;
        answer.Arm(meet);
        const std::u16string path = PicturePath(code);
        return showManualDuplexDlg(owner, GetLangResModule(), dialogId, path.c_str());
    }
};

TEST_F(ManualDuplex, FrameTablesAreReadWholeOrNotAtAll)
{
    // The records as the picture modules' script writes them: the caller
    // sees the size, then the bytes, never more than its buffer holds.
    struct TReadCase {
        const char* label;
        int code;
        WORD name;
        DWORD buffer;           // 0: no buffer
        DWORD result;
        DWORD lastError = ERROR_SUCCESS;
        bool copied = false;
    };
    const TReadCase cases[] = {
        {.label = "size only", .code = 0, .name = 1, .buffer = 0, .result = 18},
        {.label = "a buffer one byte short", .code = 0, .name = 1, .buffer = 17, .result = 18,
         .lastError = ERROR_INSUFFICIENT_BUFFER},
        {.label = "the exact size", .code = 0, .name = 1, .buffer = 18, .result = 18, .copied = true},
        {.label = "a larger buffer", .code = 0, .name = 2, .buffer = 32, .result = 18, .copied = true},
        {.label = "the one-frame table", .code = 5, .name = 1, .buffer = 6, .result = 6, .copied = true},
        {.label = "no such table", .code = 0, .name = 3, .buffer = 32, .result = 0,
         .lastError = ERROR_RESOURCE_NAME_NOT_FOUND},
        {.label = "a model without tables", .code = 2, .name = 1, .buffer = 32, .result = 0,
         .lastError = ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        HMODULE module = LoadLibraryExW(PicturePath(c.code).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module) << QvUtf8(PicturePath(c.code).c_str()) << " " << GetLastError();
        std::vector<BYTE> buffer(c.buffer + 1, 0xA5);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.result, loadFrameSequence(module, MAKEINTRESOURCEA(FRAME_TABLE_TYPE), MAKEINTRESOURCEA(c.name),
                                              c.buffer ? buffer.data() : nullptr, c.buffer));
        EXPECT_EQ(c.lastError, GetLastError());
        EXPECT_EQ(0xA5, buffer[c.buffer]) << "written past the buffer";
        if (c.copied) {
            HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(c.name), MAKEINTRESOURCEA(FRAME_TABLE_TYPE));
            EXPECT_EQ(0, std::memcmp(LockResource(LoadResource(module, found)), buffer.data(), c.result));
        } else if (c.buffer) {
            EXPECT_EQ(std::vector<BYTE>(c.buffer + 1, 0xA5), buffer) << "the buffer was touched";
        }
        FreeLibrary(module);
        EXPECT_FALSE(QvIsDataFileLoaded(PictureModuleName(c.code).c_str()));
    }
    // A table is whole records or none; a frame is shown long enough to be seen.
    const BYTE record[] = {0x65, 0x00, 0xDC, 0x05, 0x02, 0x00};
    const TFrame frame = FrameAt(record, 0);
    EXPECT_EQ(101, frame.bitmapId);
    EXPECT_EQ(1500, frame.time);
    EXPECT_EQ(2, frame.line);
    EXPECT_EQ(3u, FrameCount(18));
    EXPECT_EQ(0u, FrameCount(7));
    EXPECT_EQ(0u, FrameCount(5));
    EXPECT_EQ(UINT(FRAME_MIN_TIME), FrameTime(TFrame{101, 0, 0}));
    EXPECT_EQ(1500u, FrameTime(frame));
}

// What the dialog shows at one step: the picture (0: none) and the
// highlighted line (-1: none), after the clock moved on by advance.
struct TStep {
    DWORD advance;
    int picture;
    int line;
};

struct TAnimationCase {
    const char* label;
    int code;
    int dialogId;
    std::vector<TStep> steps;
    const char* gallery = nullptr;     // each new picture shown, "<gallery>-<n>.png" for the first three
};

TEST_F(ManualDuplex, PicturesAndLinesStepWithTheTickCountAndStartOverAfterTheLast)
{
    const TAnimationCase cases[] = {
        {.label = "the notice's table",
         .code = 0,
         .dialogId = DLG_MANUAL_DUPLEX,
         .steps = {{0, 101, 0}, {1499, 101, 0}, {1, 102, 1}, {1500, 103, 2}, {1999, 103, 2}, {1, 101, 0}},
         .gallery = "manual-duplex-frame"},
        {.label = "the model's own table",
         .code = 0,
         .dialogId = DLG_MANUAL_DUPLEX_MODEL,
         .steps = {{0, 103, 2}, {1000, 102, 1}, {1000, 101, 0}, {1000, 103, 2}},
         .gallery = "manual-duplex-model"},
        {.label = "a frame time of 0 waits the least time",
         .code = 4,
         .dialogId = DLG_MANUAL_DUPLEX,
         .steps = {{0, 101, 0}, {FRAME_MIN_TIME - 1, 101, 0}, {1, 102, 1}}},
        {.label = "one frame stays, its timer re-armed",
         .code = 5,
         .dialogId = DLG_MANUAL_DUPLEX,
         .steps = {{0, 102, 1}, {800, 102, 1}, {800, 102, 1}, {5000, 102, 1}}},
        {.label = "a frame whose picture the module lacks shows none",
         .code = 6,
         .dialogId = DLG_MANUAL_DUPLEX,
         .steps = {{0, 101, 0}, {500, 0, 1}, {500, 103, 2}, {500, 101, 0}}},
        {.label = "a table of no whole number of records is none",
         .code = 7,
         .dialogId = DLG_MANUAL_DUPLEX,
         .steps = {{0, 0, -1}, {5000, 0, -1}}},
        {.label = "a model without tables shows its texts unanimated",
         .code = 2,
         .dialogId = DLG_MANUAL_DUPLEX,
         .steps = {{0, 0, -1}, {5000, 0, -1}}},
        {.label = "the printer's report has no animation",
         .code = 0,
         .dialogId = DLG_MANUAL_DUPLEX_REPORT,
         .steps = {{0, 0, -1}, {5000, 0, -1}},
         .gallery = "manual-duplex-report"},
    };
    const std::filesystem::path folder = QV_GALLERY_DIR;
    std::filesystem::create_directories(folder);
    for (const TAnimationCase& c : cases) {
        SCOPED_TRACE(c.label);
        const ULONGLONG start = 1000000;
        QvSetTestTicks(&start);
        bool met = false;
        int shots = 0, shot = -1;
        const INT_PTR result = Run(c.code, c.dialogId, [&](HWND dialog) {
            met = true;
            for (size_t n = 0; n < c.steps.size(); ++n) {
                SCOPED_TRACE(n);
                const TStep& step = c.steps[n];
                if (step.advance)
                    QvUiAdvanceClock(step.advance);
                QvUiPumpUntilIdle();
                EXPECT_EQ(step.picture, ShownPicture(dialog));
                EXPECT_EQ(step.line, HighlightedLine(dialog));
                for (int line = 0; line < 3; ++line) {
                    char text[256] = "";
                    if (GetDlgItem(dialog, MANUAL_DUPLEX_FIRST_LINE + line)) {
                        EXPECT_LT(0, GetDlgItemTextA(dialog, MANUAL_DUPLEX_FIRST_LINE + line, text, sizeof(text)));
                    }
                }
                if (c.gallery && shots < 3 && step.picture != shot) {
                    shot = step.picture;
                    std::string error;
                    const std::string name = std::string(c.gallery) + "-" + std::to_string(++shots) + ".png";
                    EXPECT_TRUE(QvSnapshotWindow(dialog, (folder / name).string(), error)) << error;
                }
            }
            QvUiClick(GetDlgItem(dialog, MANUAL_DUPLEX_CLOSE));
        });
        EXPECT_TRUE(met) << "no dialog";
        EXPECT_EQ(0, result);
        EXPECT_FALSE(QvIsDataFileLoaded(PictureModuleName(c.code).c_str()));
        EXPECT_TRUE(QvTakeMessageBoxes().empty());
    }
}

TEST_F(ManualDuplex, StaysOnTopAndWholeOnTheScreenBesideItsOwnerAtEachEdge)
{
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    struct TOwnerCase {
        const char* label;
        RECT owner;
        bool centred;           // over the owner, which leaves room for it
    };
    const TOwnerCase cases[] = {
        {"in the middle", {600, 300, 1300, 800}, true},
        {"past the left edge", {-500, 400, 100, 700}, false},
        {"past the top edge", {800, -400, 1200, 60}, false},
        {"at the right edge", {screenWidth - 80, 300, screenWidth + 300, 600}, false},
        {"at the bottom edge", {900, screenHeight - 50, 1300, screenHeight + 200}, false},
        {"at the bottom right corner", {screenWidth - 40, screenHeight - 40, screenWidth + 40, screenHeight + 40},
         false},
    };
    for (const TOwnerCase& c : cases) {
        SCOPED_TRACE(c.label);
        HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, c.owner.left, c.owner.top,
                                     c.owner.right - c.owner.left, c.owner.bottom - c.owner.top, nullptr, nullptr,
                                     nullptr, nullptr);
        ASSERT_NE(nullptr, owner);
        for (int dialogId : {DLG_MANUAL_DUPLEX, DLG_MANUAL_DUPLEX_REPORT}) {
            SCOPED_TRACE(dialogId);
            bool met = false;
            Run(0, dialogId, [&](HWND dialog) {
                met = true;
                RECT placed = {};
                GetWindowRect(dialog, &placed);
                EXPECT_LE(0, placed.left);
                EXPECT_LE(0, placed.top);
                EXPECT_GE(screenWidth, placed.right);
                EXPECT_GE(screenHeight, placed.bottom);
                EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
                EXPECT_EQ(owner, GetWindow(dialog, GW_OWNER));
                if (c.centred) {
                    EXPECT_NEAR((c.owner.left + c.owner.right) / 2, (placed.left + placed.right) / 2, 1);
                    EXPECT_NEAR((c.owner.top + c.owner.bottom) / 2, (placed.top + placed.bottom) / 2, 1);
                } else {
                    // Moved only as far as the screen asks.
                    const bool touches = placed.left == 0 || placed.top == 0 || placed.right == screenWidth ||
                                         placed.bottom == screenHeight;
                    EXPECT_TRUE(touches);
                }
                QvUiClick(GetDlgItem(dialog, MANUAL_DUPLEX_CLOSE));
            }, owner);
            EXPECT_TRUE(met);
        }
        DestroyWindow(owner);
    }
}

// Without the model's pictures there is nothing to show, so nothing is, not
// even a box: the error box is for a dialog that could not be made. Where
// the interface core's contract promises the box whenever no dialog is
// shown, the manual duplex dialog's own rule governs.
TEST_F(ManualDuplex, AMissingPictureModuleShowsNoDialogAndAMissingTemplateTheSystemsText)
{
    struct TCallCase {
        const char* label;
        std::u16string path;    // empty: none given
        int dialogId;
        INT_PTR result;
        bool box;
    };
    const TCallCase cases[] = {
        {"no picture module named", u"", DLG_MANUAL_DUPLEX, 0, false},
        {"a picture module that is not there", PicturePath(3), DLG_MANUAL_DUPLEX, 0, false},
        {"a template the language module lacks", PicturePath(0), 5054, -1, true},
    };
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (const TCallCase& c : cases) {
        SCOPED_TRACE(c.label);
        bool met = false;
        INT_PTR result = 0;
        {
            CModalAnswer answer;
            answer.Arm([&](HWND dialog) {
                met = true;
                EndDialog(dialog, 7);
            });
            LPCWSTR path = c.path.empty() ? nullptr : c.path.c_str();
            result = showManualDuplexDlg(owner, GetLangResModule(), c.dialogId, path);
        }
        EXPECT_EQ(c.result, result);
        EXPECT_FALSE(met) << "a dialog was shown";
        const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
        ASSERT_EQ(c.box ? 1u : 0u, boxes.size());
        if (c.box) {
            char expected[512] = "";
            FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_RESOURCE_NAME_NOT_FOUND, 0, expected, sizeof(expected), nullptr);
            EXPECT_EQ("showManualDuplexDlg: Error", boxes[0].caption);
            EXPECT_EQ(expected, boxes[0].text);
            EXPECT_EQ(UINT(MB_ICONINFORMATION), boxes[0].type);
            EXPECT_EQ(owner, boxes[0].owner);
        }
        EXPECT_FALSE(QvIsDataFileLoaded(PictureModuleName(0).c_str()));
    }
    DestroyWindow(owner);
}

} // namespace
