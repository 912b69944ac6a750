// The language resource module as the pages use it: each control class's
// test template makes its control of that class through the dialog
// manager, the classes are the language module's, and none of them is left
// once the module is detached and unloaded. (The refusal to load without
// the language module is KqDrvUiModule's.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"
#include "platform/win32/LastError.h"
#include "testing/DriverPackage.h"
#include "ui/ModuleInit.h"

namespace {

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Language"
*LanguageLevel: "3"
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";

struct TTemplateCase {
    WORD templateId;
    const char* className;
};
const TTemplateCase kTemplates[] = {{9101, "HlvBmp"},
                                    {9102, "HlvScroll"},
                                    {9103, "hlv_combobox"},
                                    {9104, "listofcomboboxes"},
                                    {9105, "multiplecatbox"},
                                    {9106, "HlvPtrBmp"},
                                    {9107, "HlvpsSimpleText"},
                                    {9108, "HlvPaper"}};

INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

TEST(LanguageResources, TemplatesMakeTheirControlsAndTheClassesGoWithTheModule)
{
    DriverPackage package("KQDRVP1.PPD", kPpd);
    ASSERT_TRUE(package.Installed()) << package.Error();
    HMODULE module = package.Load();
    ASSERT_NE(nullptr, module) << GetLastError();
    ASSERT_TRUE(DrvProcessAttach(module));
    const HINSTANCE language = GetLangResModule();
    ASSERT_NE(nullptr, language);
    ASSERT_NE(module, language);

    for (const TTemplateCase& c : kTemplates) {
        SCOPED_TRACE(c.templateId);
        WNDCLASSA found = {};
        EXPECT_TRUE(GetClassInfoA(language, c.className, &found)) << c.className << " of the language module";
        HWND dialog = CreateDialogParamW(language, MAKEINTRESOURCEW(c.templateId), nullptr, &PlainDialog, 0);
        ASSERT_NE(nullptr, dialog) << GetLastError();
        HWND control = GetDlgItem(dialog, 100);
        char name[64] = {};
        EXPECT_NE(nullptr, control);
        if (control)
            GetClassNameA(control, name, sizeof(name));
        EXPECT_EQ(std::string(c.className), name);
        DestroyWindow(dialog);
    }

    DrvProcessDetach();
    EXPECT_TRUE(package.Unload(module));
    EXPECT_FALSE(DriverPackage::Loaded());
    for (const char* name : DriverPackage::kSheetClassNames) {
        WNDCLASSA found = {};
        EXPECT_FALSE(GetClassInfoA(language, name, &found)) << name << " under the language module";
        EXPECT_FALSE(GetClassInfoA(nullptr, name, &found)) << name;
    }
}

} // namespace
