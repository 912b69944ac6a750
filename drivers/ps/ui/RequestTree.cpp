#include "RequestTree.h"

#include "UiAccess.h"

#include <string_view>

namespace {

// Longest choice path setOption builds, in UTF-16 units.
constexpr size_t kChoicePathChars = 260;
// A choice's name as an accessor writes it.
constexpr DWORD kChoiceChars = 64;

SettingsValue* ValueAt(SettingsNode* node, LPCWSTR path)
{
    if (!node)
        return nullptr;
    SettingsNode* target = path ? node->Find(path) : node;
    return target ? target->Value() : nullptr;
}

} // namespace

LONG setApply(UiRequest* request, BYTE flag)
{
    SetbEnableApply(request->uiData, flag);
    SettingsNode* node = request->context ? request->context->Find(u"\\DeviceContext\\SettingsChanged") : nullptr;
    SettingsValue* value = node ? node->Value() : nullptr;
    if (!value)
        return 1;
    return value->SetBool(flag);
}

LONG setOption(SettingsNode* context, LPCWSTR choice)
{
    static const char16_t kPrefix[] = u".\\Options\\";
    WCHAR path[kChoicePathChars];
    size_t length = 0;
    for (; kPrefix[length]; ++length)
        path[length] = kPrefix[length];
    for (size_t i = 0; choice && choice[i]; ++i) {
        if (length + 1 >= kChoicePathChars)
            return 1;
        path[length++] = choice[i];
    }
    path[length] = 0;
    SettingsNode* node = context->Find(path);
    SettingsValue* value = context->Value();
    if (!node || !value)
        return 1;
    return value->SetNode(node);
}

LONG AnswerChoiceText(UiRequest* request, BOOL (*getter)(UiData*, LPWSTR, DWORD))
{
    WCHAR choice[kChoiceChars] = {};
    if (!getter(request->uiData, choice, kChoiceChars))
        return 1;
    return setOption(request->context, choice);
}

SettingsNode* getOptionListDefault(SettingsNode* context)
{
    if (!context)
        return nullptr;
    LPCWSTR defaultPath = nullptr;
    if (ReadString(context, u"Default", &defaultPath) && defaultPath && defaultPath[0]) {
        if (SettingsNode* choice = context->Find(defaultPath))
            return choice;
    }
    SettingsNode* options = context->Find(u"Options");
    NodeList* children = options ? options->Children() : nullptr;
    if (!children)
        return nullptr;
    SettingsNode* first = nullptr;
    if (children->Count() != 0 && children->First())
        first = children->Current();
    children->Release();
    return first;
}

LONG AnswerChoice(SettingsNode* context, SettingsNode* choice)
{
    if (!choice)
        choice = getOptionListDefault(context);
    SettingsValue* value = context->Value();
    if (!choice || !value)
        return 1;
    return value->SetNode(choice);
}

TaggedValue TaggedShort(SHORT value)
{
    TaggedValue tagged = {};
    tagged.type = TAGGED_SHORT;
    tagged.shortValue = value;
    return tagged;
}

TaggedValue TaggedULong(DWORD value)
{
    TaggedValue tagged = {};
    tagged.type = TAGGED_ULONG;
    tagged.ulongValue = value;
    return tagged;
}

TaggedValue TaggedString(LPCWSTR text)
{
    TaggedValue tagged = {};
    tagged.type = TAGGED_STRING;
    tagged.string = text;
    return tagged;
}

TaggedValue TaggedNode(SettingsNode* node)
{
    TaggedValue tagged = {};
    tagged.type = TAGGED_NODE;
    tagged.node = node;
    return tagged;
}

BOOL ReadString(SettingsNode* node, LPCWSTR path, LPCWSTR* text)
{
    SettingsValue* value = ValueAt(node, path);
    *text = nullptr;
    return value && value->GetString(text) == 0 && *text;
}

BOOL ReadShort(SettingsNode* node, LPCWSTR path, SHORT* out)
{
    SettingsValue* value = ValueAt(node, path);
    return value && value->GetShort(out) == 0;
}

BOOL ReadBool(SettingsNode* node, LPCWSTR path, BYTE* out)
{
    SettingsValue* value = ValueAt(node, path);
    return value && value->GetBool(out) == 0;
}

BOOL ReadULong(SettingsNode* node, LPCWSTR path, DWORD* out)
{
    SettingsValue* value = ValueAt(node, path);
    return value && value->GetULong(out) == 0;
}

SettingsNode* ChosenNode(SettingsNode* context)
{
    SettingsValue* value = context ? context->Value() : nullptr;
    SettingsNode* chosen = nullptr;
    if (!value || value->GetNode(&chosen) != 0)
        return nullptr;
    return chosen;
}

void NotifyChanged(SettingsNode* context, LPCWSTR path)
{
    if (SettingsNode* node = context->Find(path))
        node->Notify(7, node, -1);
}

bool SameText(LPCWSTR left, LPCWSTR right)
{
    return left && right && std::u16string_view(left) == std::u16string_view(right);
}

int MasterUnits(SettingsNode* context)
{
    constexpr LONG kDefaultMasterUnits = 1200;
    SettingsNode* node = context->Find(u"\\DeviceContext\\MasterUnits");
    SettingsValue* value = node ? node->Value() : nullptr;
    LONG units = 0;
    if (!value || value->GetLong(&units) != 0 || units <= 0)
        return kDefaultMasterUnits;
    return int(units);
}
