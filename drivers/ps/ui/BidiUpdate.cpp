#include "BidiUpdate.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "HlvSpooler.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Utf16.h"

namespace {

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
