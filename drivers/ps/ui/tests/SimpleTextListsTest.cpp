// The simple text page's lists on a printer of the package: the simple
// texts of both stores (the printer's data, then the user's key, which the
// device page leaves out) and the printer's overlays, each list showing the
// DEVMODE's choice; every fill starts the lists afresh.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/ModuleInit.h"
#include "ui/SimpleTextStore.h"
#include "ui/UiData.h"

namespace {

typedef std::vector<std::string> Lines;

const char16_t kUserKey[] = u"Software\\Hallvik\\Printers";
const char16_t kTextCount[] = u"Number of Watermark Strings";
// The templates of the document page's lists and of the device page's.
const int kDocumentLists = 9109;
const int kDeviceLists = 9110;
// More values than any row stores, so that each row starts from empty places.
const int kMostValues = 6;

struct TDeleteUiData {
    void operator()(UiData* uiData) const { FreeUiData(uiData); }
};

INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// A stored value of the text with the numbers of a plain record.
std::string Form(const std::string& text)
{
    return text + ",DejaVu Sans,0,0,720,0,0,0,0,0,0,0,0,255,100,0";
}

void Copy(const std::string& from, WCHAR* to, size_t chars)
{
    const std::u16string wide = QvUtf16(from);
    ASSERT_LT(wide.size(), chars);
    std::memset(to, 0, chars * sizeof(WCHAR));
    std::memcpy(to, wide.data(), wide.size() * sizeof(WCHAR));
}

// A list as a person sees it, joined by ", ": each entry's text and, with
// values, its item value after "="; the selected entry in brackets.
std::string Shown(HWND dialog, int id, bool values)
{
    const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
    const LRESULT selected = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    std::string shown;
    for (LRESULT i = 0; i < count; ++i) {
        std::string text(size_t(SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1, '\0');
        text.resize(size_t(SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, WPARAM(i), LPARAM(text.data()))));
        if (values)
            text += "=" + std::to_string(SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, WPARAM(i), 0));
        shown += (shown.empty() ? "" : ", ") + (i == selected ? "[" + text + "]" : text);
    }
    return shown;
}

class SimpleTextLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        m_attached.Attach(m_package, "Hallvik Lists");
        if (HasFatalFailure())
            return;
        m_uiData.reset(FillUiData(m_attached.Printer(), nullptr));
        ASSERT_NE(nullptr, m_uiData);
        // The user's printers key as an open sheet holds it.
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        m_uiData->userKey = key;
        m_uiData->devMode.userKey = DWORD(reinterpret_cast<ULONG_PTR>(key));
    }
    void TearDown() override
    {
        for (HWND dialog : m_dialogs)
            DestroyWindow(dialog);
        m_uiData.reset();
        m_attached.Release();
    }

    HWND Lists(int templateId)
    {
        HWND dialog =
            CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(templateId), nullptr, &PlainDialog, 0);
        EXPECT_NE(nullptr, dialog) << GetLastError();
        if (dialog)
            m_dialogs.push_back(dialog);
        return dialog;
    }

    // One place's values and count as the sheets leave them, whatever an
    // earlier row left there; the printer's data unless user.
    void StoreTexts(bool user, const Lines& forms)
    {
        HANDLE printer = m_attached.Printer();
        HKEY key = m_uiData->userKey;
        auto write = [&](const std::u16string& name, DWORD type, const void* data, DWORD size) {
            BYTE* bytes = static_cast<BYTE*>(const_cast<void*>(data));
            EXPECT_EQ(0u, user ? DWORD(RegSetValueExW(key, name.c_str(), 0, type, bytes, size))
                               : SetPrinterDataW(printer, name.c_str(), type, bytes, size));
        };
        for (int n = 1; n <= kMostValues; ++n) {
            const std::u16string name = QvUtf16("Watermark" + std::to_string(n));
            user ? RegDeleteValueW(key, name.c_str()) : DeletePrinterDataW(printer, name.c_str());
        }
        DWORD count = 0;
        for (const std::string& form : forms) {
            const std::u16string value = QvUtf16(form);
            write(QvUtf16("Watermark" + std::to_string(++count)), REG_SZ, value.c_str(),
                  DWORD((value.size() + 1) * sizeof(WCHAR)));
        }
        write(kTextCount, REG_DWORD, &count, sizeof(count));
    }
    // The printer's overlays: the count and the names by number, an empty
    // name left unstored.
    void StoreOverlays(DWORD count, const std::vector<std::u16string>& names)
    {
        HANDLE printer = m_attached.Printer();
        for (int n = 1; n <= kMostValues; ++n)
            DeletePrinterDataW(printer, QvUtf16("Macro" + std::to_string(n)).c_str());
        DWORD n = 0;
        for (const std::u16string& name : names) {
            const std::u16string value = QvUtf16("Macro" + std::to_string(++n));
            if (!name.empty()) {
                EXPECT_EQ(0u, SetPrinterDataW(printer, value.c_str(), REG_SZ,
                                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(name.c_str())),
                                              DWORD((name.size() + 1) * sizeof(WCHAR))));
            }
        }
        EXPECT_EQ(0u, SetPrinterDataW(printer, u"Number of Macros", REG_DWORD, reinterpret_cast<BYTE*>(&count),
                                      sizeof(count)));
    }

    DriverPackage m_package{"KQDRVPL.PPD", "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Lists\"\n"};
    AttachedPackage m_attached;
    std::unique_ptr<UiData, TDeleteUiData> m_uiData;
    std::vector<HWND> m_dialogs;
};

// Both pages' lists from both stores: the entries in the order of the
// places, each with its source, and the choice of the DEVMODE found by text,
// the DEVMODE's source deciding between equal texts. The rows run one after
// the other on the same lists, each fill twice.
TEST_F(SimpleTextLists, TextsOfBothStoresAreListedAndTheDevModesChoicesSelected)
{
    struct TTextCase {
        const char* label;
        Lines printer;
        Lines user;
        bool devicePage = false;
        const char* first;
        DWORD firstSource;
        const char* other;
        DWORD otherSource;
        const char* firstShown;
        const char* otherShown;
    };
    const TTextCase cases[] = {
        {.label = "the printer's texts before the user's",
         .printer = {Form("Draft"), Form("Confidential")},
         .user = {Form("Mine")},
         .first = "Confidential",
         .firstSource = SIMPLETEXT_SOURCE_PRINTER,
         .other = "Mine",
         .otherSource = SIMPLETEXT_SOURCE_USER,
         .firstShown = "(None)=2, Draft=1, [Confidential=1], Mine=0",
         .otherShown = "(None)=2, Draft=1, Confidential=1, [Mine=0]"},
        {.label = "the device page lists the printer's texts only",
         .printer = {Form("Draft"), Form("Confidential")},
         .user = {Form("Mine")},
         .devicePage = true,
         .first = "Mine",
         .firstSource = SIMPLETEXT_SOURCE_USER,
         .other = "Draft",
         .otherSource = SIMPLETEXT_SOURCE_PRINTER,
         .firstShown = "[(None)=2], Draft=1, Confidential=1",
         .otherShown = "(None)=2, [Draft=1], Confidential=1"},
        {.label = "one text in both places: the DEVMODE's source picks",
         .printer = {Form("Draft")},
         .user = {Form("Draft")},
         .first = "Draft",
         .firstSource = SIMPLETEXT_SOURCE_USER,
         .other = "Draft",
         .otherSource = SIMPLETEXT_SOURCE_PRINTER,
         .firstShown = "(None)=2, Draft=1, [Draft=0]",
         .otherShown = "(None)=2, [Draft=1], Draft=0"},
        {.label = "a text of the other place when its own has none",
         .printer = {Form("Draft")},
         .user = {Form("Mine")},
         .first = "Draft",
         .firstSource = SIMPLETEXT_SOURCE_USER,
         .other = "Mine",
         .otherSource = SIMPLETEXT_SOURCE_PRINTER,
         .firstShown = "(None)=2, [Draft=1], Mine=0",
         .otherShown = "(None)=2, Draft=1, [Mine=0]"},
        {.label = "names stored nowhere and the none name select the none entry",
         .printer = {Form("Draft")},
         .user = {},
         .first = "Gone",
         .firstSource = SIMPLETEXT_SOURCE_PRINTER,
         .other = "(None)",
         .otherSource = SIMPLETEXT_SOURCE_USER,
         .firstShown = "[(None)=2], Draft=1",
         .otherShown = "[(None)=2], Draft=1"},
        {.label = "texts differing in case only are different texts",
         .printer = {Form("Draft")},
         .user = {},
         .first = "DRAFT",
         .firstSource = SIMPLETEXT_SOURCE_PRINTER,
         .other = "Draft",
         .otherSource = SIMPLETEXT_SOURCE_PRINTER,
         .firstShown = "[(None)=2], Draft=1",
         .otherShown = "(None)=2, [Draft=1]"},
        {.label = "a text with a comma goes by its part before the first comma",
         .printer = {Form("Top, secret")},
         .user = {Form("Mine")},
         .first = "Top",
         .firstSource = SIMPLETEXT_SOURCE_PRINTER,
         .other = "Top, secret",
         .otherSource = SIMPLETEXT_SOURCE_PRINTER,
         .firstShown = "(None)=2, [Top=1], Mine=0",
         .otherShown = "[(None)=2], Top=1, Mine=0"},
        {.label = "a record with a name of its own is listed by its text",
         .printer = {Form("Draft") + ",Entwurf"},
         .user = {},
         .first = "Entwurf",
         .firstSource = SIMPLETEXT_SOURCE_PRINTER,
         .other = "Draft",
         .otherSource = SIMPLETEXT_SOURCE_PRINTER,
         .firstShown = "[(None)=2], Draft=1",
         .otherShown = "(None)=2, [Draft=1]"},
        {.label = "values the store cannot parse are left out, the later ones listed",
         .printer = {Form("Draft"), "Broken,DejaVu Sans,0,0", Form("Final")},
         .user = {"", Form("Mine")},
         .first = "Final",
         .firstSource = SIMPLETEXT_SOURCE_PRINTER,
         .other = "Mine",
         .otherSource = SIMPLETEXT_SOURCE_USER,
         .firstShown = "(None)=2, Draft=1, [Final=1], Mine=0",
         .otherShown = "(None)=2, Draft=1, Final=1, [Mine=0]"},
        {.label = "empty places leave the none entry alone",
         .printer = {},
         .user = {},
         .first = "Draft",
         .firstSource = SIMPLETEXT_SOURCE_PRINTER,
         .other = "Mine",
         .otherSource = SIMPLETEXT_SOURCE_USER,
         .firstShown = "[(None)=2]",
         .otherShown = "[(None)=2]"},
    };
    HWND document = Lists(kDocumentLists);
    HWND device = Lists(kDeviceLists);
    ASSERT_TRUE(document && device);
    PSDEVMODE& devMode = m_uiData->devMode;
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.label);
        StoreTexts(false, c.printer);
        StoreTexts(true, c.user);
        Copy(c.first, devMode.watermarkFirst, std::size(devMode.watermarkFirst));
        Copy(c.other, devMode.watermarkOthers, std::size(devMode.watermarkOthers));
        devMode.watermarkFirstShared = c.firstSource;
        devMode.watermarkOthersShared = c.otherSource;
        HWND dialog = c.devicePage ? device : document;
        for (int fill = 1; fill <= 2; ++fill) {
            SCOPED_TRACE(fill);
            GetSimpleTextFromReg(dialog, m_uiData.get());
            EXPECT_EQ(c.firstShown, Shown(dialog, IDC_FIRST_PAGE_TEXTS, true));
            EXPECT_EQ(c.otherShown, Shown(dialog, IDC_OTHER_PAGE_TEXTS, true));
        }
    }
}

// The overlay lists: the none entry and the printer's overlays, the
// DEVMODE's names selected whatever the case of their letters.
TEST_F(SimpleTextLists, OverlaysOfThePrinterAreListedAndTheDevModesNamesSelected)
{
    struct TOverlayCase {
        const char* label;
        DWORD count;
        std::vector<std::u16string> names;
        const char* first;
        const char* other;
        const char* firstShown;
        const char* otherShown;
    };
    const TOverlayCase cases[] = {
        {.label = "both names stored",
         .count = 3,
         .names = {u"Logo", u"Form", u"Seal"},
         .first = "Form",
         .other = "Seal",
         .firstShown = "(None), Logo, [Form], Seal",
         .otherShown = "(None), Logo, Form, [Seal]"},
        {.label = "a name in other letter cases, and one stored nowhere",
         .count = 2,
         .names = {u"Logo", u"Form"},
         .first = "LOGO",
         .other = "Gone",
         .firstShown = "(None), [Logo], Form",
         .otherShown = "[(None)], Logo, Form"},
        {.label = "names beyond the count are not listed; an unreadable one is left out",
         .count = 3,
         .names = {u"Logo", u"", u"Seal", u"Late"},
         .first = "Late",
         .other = "(None)",
         .firstShown = "[(None)], Logo, Seal",
         .otherShown = "[(None)], Logo, Seal"},
        {.label = "no overlays",
         .count = 0,
         .names = {},
         .first = "",
         .other = "Logo",
         .firstShown = "[(None)]",
         .otherShown = "[(None)]"},
    };
    HWND dialog = Lists(kDocumentLists);
    ASSERT_NE(nullptr, dialog);
    PSDEVMODE& devMode = m_uiData->devMode;
    for (const TOverlayCase& c : cases) {
        SCOPED_TRACE(c.label);
        StoreOverlays(c.count, c.names);
        std::memset(devMode.overlayFirst, 0, sizeof(devMode.overlayFirst));
        std::memset(devMode.overlaySecond, 0, sizeof(devMode.overlaySecond));
        std::strcpy(devMode.overlayFirst, c.first);
        std::strcpy(devMode.overlaySecond, c.other);
        for (int fill = 1; fill <= 2; ++fill) {
            SCOPED_TRACE(fill);
            GetOverlayFromReg(dialog, m_uiData.get());
            EXPECT_EQ(c.firstShown, Shown(dialog, IDC_FIRST_PAGE_OVERLAYS, false));
            EXPECT_EQ(c.otherShown, Shown(dialog, IDC_OTHER_PAGE_OVERLAYS, false));
        }
    }
}

} // namespace
