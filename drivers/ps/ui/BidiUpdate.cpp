#include "BidiUpdate.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HlvSpooler.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Utf16.h"

namespace {

UINT PrinterCodePage()
{
    switch (GetACP()) {
    case 932:
    case 936:
    case 949:
    case 950:
        return CP_UTF8;
    case 1250:
        return 28592;
    case 1251:
        return 28595;
    default:
        return 850;
    }
}

// The printer's text as wide characters; FALSE for a byte sequence that is
// not text of the printer's encoding.
BOOL PrinterTextToWide(LPCSTR printerText, std::u16string& wide)
{
    wide.clear();
    if (!printerText)
        return FALSE;
    if (!printerText[0])
        return TRUE;
    const UINT codePage = PrinterCodePage();
    const int needed = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, printerText, -1, nullptr, 0);
    if (needed <= 0)
        return FALSE;
    wide.resize(size_t(needed));
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, printerText, -1, wide.data(), needed) != needed)
        return FALSE;
    wide.resize(size_t(needed) - 1);
    return TRUE;
}

BOOL WideToAnsi(const std::u16string& wide, LPSTR ansi, DWORD ansiSize)
{
    if (!ansi || ansiSize == 0 || ansiSize > DWORD(INT32_MAX))
        return FALSE;
    const int written = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi, int(ansiSize), nullptr, nullptr);
    if (written <= 0) {
        ansi[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

UIGROUP* FindFeature(const UIGROUP* features, const char* name)
{
    for (LISTOBJ* node = (LISTOBJ*)features; node; node = node->next)
        if (node->name && std::strcmp(node->name, name) == 0)
            return (UIGROUP*)node;
    return nullptr;
}

LPSTR CopyName(const char* text, DWORD length)
{
    auto* copy = static_cast<LPSTR>(std::malloc(length + 1));
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

} // namespace

BOOL PrinterTextToAnsi(LPCSTR printerText, LPSTR ansi, DWORD ansiSize)
{
    std::u16string wide;
    if (!PrinterTextToWide(printerText, wide)) {
        if (ansi && ansiSize)
            ansi[0] = '\0';
        return FALSE;
    }
    return WideToAnsi(wide, ansi, ansiSize);
}

FeatUserNamesList* CreateFeatUserNamesList(const UIGROUP* features, HANDLE printer, DWORD listId)
{
    const char* featureName = nullptr;
    const char* prefix = nullptr;
    if (listId == FEAT_USER_NAMES_MAILBOXES) {
        featureName = "KWOutputBin";
        prefix = "UserMailboxName_";
    } else if (listId == FEAT_USER_NAMES_MEDIA) {
        featureName = "KWMediaType";
        prefix = "UserMediaName_";
    } else {
        return nullptr;
    }
    const UIGROUP* feature = FindFeature(features, featureName);
    if (!feature)
        return nullptr;
    const DWORD count = UIGROUP_CountOptions(feature);
    auto* list = static_cast<FeatUserNamesList*>(std::calloc(1, sizeof(FeatUserNamesList)));
    if (!list)
        return nullptr;
    list->names = count ? static_cast<LPSTR*>(std::calloc(count, sizeof(LPSTR))) : nullptr;
    if (count && !list->names) {
        std::free(list);
        return nullptr;
    }
    list->count = count;
    DWORD position = 0;
    for (LISTOBJ* option = (LISTOBJ*)UIGROUP_GetOptions(feature); option && position < count;
         option = option->next, ++position) {
        if (!option->name)
            continue;
        const std::u16string valueName = QvUtf16(std::string(prefix) + option->name);
        WCHAR stored[256] = {};
        DWORD type = 0;
        DWORD needed = 0;
        if (HlvGetPrinterData(printer, valueName.c_str(), &type, reinterpret_cast<LPBYTE>(stored),
                              sizeof(stored) - sizeof(WCHAR), &needed) != ERROR_SUCCESS || type != REG_SZ)
            continue;
        char name[512] = {};
        const int length = WideCharToMultiByte(CP_ACP, 0, stored, -1, name, sizeof(name) - 1, nullptr, nullptr);
        if (length > 0)
            list->names[position] = CopyName(name, DWORD(std::strlen(name)));
    }
    return list;
}

void FreeFeatUserNamesList(FeatUserNamesList* list)
{
    if (!list)
        return;
    for (DWORD i = 0; i < list->count; ++i)
        std::free(list->names[i]);
    std::free(list->names);
    std::free(list);
}
