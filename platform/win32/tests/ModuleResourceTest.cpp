#include <gtest/gtest.h>

#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Module.h"

namespace {

// A loaded module's resources come from the text beside its file, not the program's.
TEST(ModuleResources, ComeFromTheFileBesideTheModule)
{
    HMODULE module = LoadLibraryA("QvTestModule.DLL");
    ASSERT_NE(nullptr, module);
    EXPECT_EQ("", QvModuleResourceError(module));
    char text[32];
    EXPECT_EQ(13, LoadStringA(module, 22, text, sizeof text));
    EXPECT_STREQ("Module's quit", text);
    EXPECT_EQ(0, LoadStringA(NULL, 22, text, sizeof text)) << "the program has no resource file";
    HWND parent = CreateWindowExA(0, "EDIT", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    HWND page = CreateDialogParamA(module, MAKEINTRESOURCE(316), parent, NULL, 0);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(parent, GetParent(page));
    EXPECT_EQ(MAKELONG(IDOK, DC_HASDEFID), SendMessageA(page, DM_GETDEFID, 0, 0));
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(page));
    FreeLibrary(module);
}

} // namespace
