/*
 * Answers get and set requests for the nodes of the settings tree. A get asks an accessor for the
 * stored setting and turns it into the node's value or chosen option; a set reads the chosen
 * option or value from the tree and passes it to an accessor, usually calling setApply afterwards.
 * The helpers at the top carry the common patterns, and many of the public handlers only bind them
 * to a pair of accessors and sometimes the path of a related node. The result is 0 on success and
 * non-zero when something is missing or refused, or when the action is neither get nor set.
 */
#include "LayoutRequests.h"

#include "JobAccessors.h"
#include "OutputAccessors.h"
#include "PageAccessors.h"
#include "RequestAccessors.h"
#include "RequestTree.h"
#include "SettingAccessors.h"
#include "UiAccess.h"
#include "UiData.h"

#include "platform/registry/WinReg.h"
#include "platform/win32/WinError.h"

#include <string>

namespace {

// These are the accessor shapes the shared helpers accept. Text getters fill a buffer whose room
// is given in characters, and the name pair takes a keyword first, to say whose name is meant.
typedef int (*PFN_IntGetter)(const UiData*);
typedef BOOL (*PFN_IntSetter)(UiData*, int);
typedef BOOL (*PFN_TextGetter)(UiData*, LPWSTR, DWORD);
typedef BOOL (*PFN_TextSetter)(UiData*, LPCWSTR);
typedef BOOL (*PFN_NameGetter)(UiData*, LPCWSTR, LPWSTR, DWORD);
typedef BOOL (*PFN_NameSetter)(UiData*, LPCWSTR, LPCWSTR);

// A PPD keyword is at most 32 characters.
constexpr DWORD kKeywordChars = 33;
// A user name of a medium or a bin: 514 bytes.
constexpr DWORD kUserNameChars = 257;

// Stores the chosen node through the accessor and marks the sheet changed
// when it accepted; 1 when the choice cannot be read or is refused.
LONG StoreChoice(UiRequest* request, BOOL stored)
{
    // The setter has already run when this is reached, because its result is the argument; this
    // function only turns the answer into a request result.
    if (!stored)
        return 1;
    setApply(request, 1);
    return 0;
}

// Stores the number the chosen node holds, as StoreChoice does.
LONG StoreChosenNumber(UiRequest* request, PFN_IntSetter setter)
{
    SettingsNode* chosen = ChosenNode(request->context);
    SHORT number = 0;
    // A null path reads the chosen node's own value, so an option node holding 9 sends 9 to the
    // setter. Nothing is stored when there is no choice or its value is not a number.
    if (!chosen || !ReadShort(chosen, nullptr, &number))
        return 1;
    return StoreChoice(request, setter(request->uiData, number));
}

LONG ByName(UiRequest* request, PFN_TextGetter getter, PFN_TextSetter setter)
{
    SettingsNode* context = request->context;
    if (request->action == UIREQUEST_GET)
        return AnswerChoiceText(request, getter);
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* chosen = ChosenNode(context);
    if (!chosen)
        return 1;
    // What is stored is the name of the chosen node, not its value, so renaming an option node in
    // the tree changes what the setter receives.
    return StoreChoice(request, setter(request->uiData, chosen->Name()));
}

// The two directions differ: a get describes the setting as text and lets AnswerChoiceText pick
// the option, while a set stores the number held by the chosen node. The getter and setter passed
// in must therefore describe the same setting in these two forms.
LONG ByNumber(UiRequest* request, PFN_TextGetter getter, PFN_IntSetter setter)
{
    if (request->action == UIREQUEST_GET)
        return AnswerChoiceText(request, getter);
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    return StoreChosenNumber(request, setter);
}

LONG AnswerBool(UiRequest* request, int on)
{
    // Any non-zero setting becomes TRUE, and a node without a value gives 1.
    SettingsValue* value = request->context->Value();
    return value ? value->SetBool(on != 0) : 1;
}

BOOL ReadRequestBool(UiRequest* request, BYTE* flag)
{
    return ReadBool(request->context, nullptr, flag);
}

// A switch the accessors tie to another: the other's node is told to read
// its setting again when storing this one changed it.
LONG PairedSwitch(UiRequest* request, PFN_IntGetter getter, PFN_IntSetter setter, PFN_IntGetter other,
                  LPCWSTR otherPath)
{
    if (request->action == UIREQUEST_GET)
        return AnswerBool(request, getter(request->uiData));
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    BYTE flag = 0;
    if (!ReadRequestBool(request, &flag))
        return 1;
    SettingsNode* otherNode = request->context->Find(otherPath);
    // The other setting has to be read before the setter runs, since the comparison further down
    // is the only way to learn that the setter changed it.
    const int before = other(request->uiData);
    if (!setter(request->uiData, flag))
        return 1;
    setApply(request, 1);
    // If storing this switch turned the other from 1 to 0, its node is notified. If the other
    // stayed the same, or has no node, nothing is sent.
    if (otherNode && other(request->uiData) != before)
        otherNode->Notify(7, otherNode, -1);
    return 0;
}

// A layout that excludes another: switching it on switches the other's tree
// value off.
LONG ExclusiveSwitch(UiRequest* request, PFN_IntGetter getter, PFN_IntSetter setter, LPCWSTR otherPath)
{
    if (request->action == UIREQUEST_GET)
        return AnswerBool(request, getter(request->uiData));
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    BYTE flag = 0;
    if (!ReadRequestBool(request, &flag))
        return 1;
    if (!setter(request->uiData, flag))
        return 1;
    setApply(request, 1);
    // Only switching on touches the other layout; switching off leaves it as it was. The change
    // goes to the other node's value in the tree, not through an accessor here.
    if (flag) {
        SettingsNode* other = request->context->Find(otherPath);
        if (SettingsValue* value = other ? other->Value() : nullptr)
            value->SetBool(0);
    }
    return 0;
}

LONG AnswerByPsId(SettingsNode* context, int number)
{
    const TaggedValue psId = TaggedShort(SHORT(number));
    // The option is found by its psId attribute, not by its name or value: a setting of 2 picks
    // the option whose psId is 2. When no option carries the number, the answer is 1 and the
    // node's value is left alone.
    SettingsNode* choice = context->FindByAttribute(u"Options", u"psId", &psId);
    SettingsValue* value = context->Value();
    return choice && value ? value->SetNode(choice) : 1;
}

LONG AnswerByKeyword(SettingsNode* context, LPCWSTR keyword)
{
    const TaggedValue ppdId = TaggedString(keyword);
    // An empty keyword means there is no setting to look up, so AnswerChoice gets a null choice
    // without a search. The keyword itself must not be null, because its first character is read.
    return AnswerChoice(context, keyword[0] ? context->FindByAttribute(u".\\Options", u"ppdId", &ppdId) : nullptr);
}

// The feature a node stands for: its "ppdOpenUI" child's text, else its name.
BOOL FeatureOfNode(SettingsNode* context, LPCWSTR* feature)
{
    // Once the child exists, its text decides alone: if it cannot be read the result is FALSE,
    // with no fall back to the node's name.
    if (context->Find(u"ppdOpenUI"))
        return ReadString(context, u"ppdOpenUI", feature);
    *feature = context->Name();
    return *feature != nullptr;
}

LONG UserName(UiRequest* request, PFN_NameGetter getter, PFN_NameSetter setter)
{
    SettingsNode* context = request->context;
    LPCWSTR keyword = nullptr;
    LPCWSTR ppdName = nullptr;
    // The keyword comes from the parent's ppdId and identifies the medium or bin to the accessors;
    // the "Default" child holds the name to show when the user has given none.
    const BOOL hasKeyword = ReadString(context, u"..\\ppdId", &keyword);
    const BOOL hasPpdName = ReadString(context, u"Default", &ppdName);
    SettingsValue* value = context->Value();
    if (request->action == UIREQUEST_GET) {
        WCHAR stored[kUserNameChars] = {};
        // A stored name that is empty counts as none, so the node then shows the PPD name instead
        // of a blank.
        if (value && hasKeyword && getter(request->uiData, keyword, stored, kUserNameChars) && stored[0]) {
            value->SetString(stored);
            return 0;
        }
        if (!value || !hasPpdName)
            return 1;
        value->SetString(ppdName);
        return 0;
    }
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    LPCWSTR text = nullptr;
    if (!hasKeyword || !value || value->GetString(&text) != 0 || !text)
        return 1;
    // Typing the PPD name back in removes the user's name rather than storing a copy. With
    // "Default" holding "Tray 2", the text "Tray 2" passes null to the setter, while "Letterhead"
    // is stored as it is.
    if (hasPpdName && SameText(text, ppdName)) {
        setter(request->uiData, keyword, nullptr);
        return 0;
    }
    return setter(request->uiData, keyword, text) ? 0 : 1;
}

// Whether every requirement of the bin that names an installable option is
// that option's current choice.
bool BinUsable(SettingsNode* bin, SettingsNode* installed)
{
    // A bin whose child list cannot be had is unusable, but one whose list is empty has no
    // requirement to fail and is usable.
    NodeList* needs = bin->Children();
    if (!needs)
        return false;
    bool usable = true;
    for (BOOL more = needs->First(); more && needs->IsValid(); more = needs->Next()) {
        SettingsNode* need = needs->Current();
        LPCWSTR wanted = nullptr;
        if (!need || !ReadString(need, nullptr, &wanted))
            continue;
        // A requirement that matches no installable option is skipped, so without an installed
        // tree no requirement can rule the bin out.
        SettingsNode* option = installed ? installed->Find(need->Name()) : nullptr;
        if (!option)
            continue;
        SettingsNode* choice = ChosenNode(option);
        // If the bin wants "Installed" and the option's current choice is named "None", the bin is
        // unusable. Leaving by break, not by return, lets the list be released below.
        if (!choice || !SameText(choice->Name(), wanted)) {
            usable = false;
            break;
        }
    }
    needs->Release();
    return usable;
}

} // namespace

LONG doPagesize(UiRequest* request)
{
    SettingsNode* context = request->context;
    if (request->action == UIREQUEST_GET) {
        // The paper number is matched against the values of the options, the same values that
        // StoreChosenNumber reads back on a set.
        const TaggedValue paper = TaggedShort(SHORT(getPageSize(request->uiData)));
        return AnswerChoice(context, context->FindByValue(u"Options", &paper));
    }
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    return StoreChosenNumber(request, setPageSize);
}

LONG doPaperSource(UiRequest* request)
{
    return ByName(request, getPaperSource, setPaperSource);
}

LONG doOrientation(UiRequest* request)
{
    SettingsNode* context = request->context;
    // The orientation is read straight from the DEVMODE. Only 2 shows as landscape; any other
    // value, 0 included, shows as portrait.
    if (request->action == UIREQUEST_GET)
        return setOption(context, request->uiData->devMode.dm.dmOrientation == 2 ? u"Landscape" : u"Portrait");
    if (request->action != UIREQUEST_SET)
        return 1;
    return StoreChosenNumber(request, setOrientation);
}

LONG doDuplex(UiRequest* request)
{
    return ByNumber(request, getDuplex, setDuplex);
}

LONG doPrintQuality(UiRequest* request)
{
    SettingsNode* context = request->context;
    if (request->action == UIREQUEST_GET)
        return AnswerChoiceText(request, getResolution);
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* chosen = ChosenNode(context);
    SHORT resolution = 0;
    if (!chosen || !ReadShort(chosen, nullptr, &resolution))
        return 1;
    // The two children are optional and count as 0 when they cannot be read, so an option holding
    // 600 with neither of them stores 600, 0, 0.
    BYTE mark = 0;
    SHORT kind = 0;
    if (!ReadBool(chosen, u"IET", &mark))
        mark = 0;
    if (!ReadShort(chosen, u"IETYPE", &kind))
        kind = 0;
    setResolution(request->uiData, resolution, mark, kind);
    setApply(request, 1);
    return 0;
}

LONG doLastPageFirst(UiRequest* request)
{
    // This handler and doPrinterMultiPage mirror each other: each passes the other's getter and
    // path, so a change made through one refreshes the node of the other. A path changed in the
    // tree has to be changed here too.
    return PairedSwitch(request, getLastPageFirst, setLastPageFirst, getPrinterMultiPage,
                        u"\\PrivateDevmode\\MultiPage\\UsePrinterMultiPage");
}

LONG doPrinterMultiPage(UiRequest* request)
{
    return PairedSwitch(request, getPrinterMultiPage, setPrinterMultiPage, getLastPageFirst,
                        u"\\PrivateDevmode\\LastPageFirst");
}

LONG doMultiPage(UiRequest* request)
{
    return ByNumber(request, getMultiPage, setMultiPage);
}

LONG doPageLayout(UiRequest* request)
{
    return ByName(request, getPageLayout, setPageLayout);
}

LONG doHolePunch(UiRequest* request)
{
    SettingsNode* context = request->context;
    if (request->action == UIREQUEST_GET) {
        WCHAR keyword[kKeywordChars] = {};
        WORD holes = 0;
        getHolePunch(request->uiData, keyword, kKeywordChars, &holes);
        // A hole count above 0 takes precedence: 3 picks the option whose nHole is 3. With a count
        // of 0 the option is looked up by its PPD keyword instead.
        if (holes > 0) {
            const TaggedValue count = TaggedShort(SHORT(holes));
            return AnswerChoice(context, context->FindByAttribute(u".\\Options", u"nHole", &count));
        }
        return AnswerByKeyword(context, keyword);
    }
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* chosen = ChosenNode(context);
    LPCWSTR keyword = nullptr;
    if (!chosen || !ReadString(chosen, u"ppdId", &keyword))
        return 1;
    // The keyword is required but the count is not; an option without nHole is stored with 0
    // holes, which a later get answers by keyword.
    SHORT holes = 0;
    if (!ReadShort(chosen, u"nHole", &holes))
        holes = 0;
    return StoreChoice(request, setHolePunch(request->uiData, keyword, holes));
}

LONG doBooklet(UiRequest* request)
{
    // The two exclusive layouts sit under different roots of the tree, Poster under PSDevmode and
    // Booklet under PrivateDevmode, so the paths are not interchangeable.
    return ExclusiveSwitch(request, getBooklet, setBooklet, u"\\PSDevmode\\Poster");
}

LONG doPoster(UiRequest* request)
{
    return ExclusiveSwitch(request, getPoster, setPoster, u"\\PrivateDevmode\\Booklet");
}

LONG doSheetsPerBundle(UiRequest* request)
{
    return ByNumber(request, getSheetsPerBundle, setSheetsPerBundle);
}

LONG doBindingEdge(UiRequest* request)
{
    return ByName(request, getBindingEdge, setBindingEdge);
}

LONG doPosterSize(UiRequest* request)
{
    return ByName(request, getPosterSize, setPosterSize);
}

LONG doTintkeep(UiRequest* request)
{
    // The tint option itself is handled as an ordinary document feature. Only a set that succeeded
    // goes on to adjust the toner darkness, so a result of 1 after this point concerns the
    // darkness alone.
    const LONG result = doOptFeat(request, FALSE);
    if (request->action != UIREQUEST_SET || result != 0)
        return result;
    setApply(request, 1);
    SettingsNode* chosen = ChosenNode(request->context);
    if (!chosen)
        return 1;
    LPCWSTR darkness = nullptr;
    // Choosing "On" stores "None" for the darkness. Any other choice stores the ppdId of the
    // option still chosen in the TonerDarkness node, which brings the user's darkness back.
    if (SameText(chosen->Name(), u"On")) {
        darkness = u"None";
    } else {
        SettingsNode* held = ChosenNode(request->context->Find(u"\\PrivateDevmode\\TonerDarkness"));
        if (!held || !ReadString(held, u"ppdId", &darkness))
            return 1;
    }
    return setOptFeat(request->uiData, u"JCLTonerDarkness", darkness, FALSE) ? 0 : 1;
}

LONG doPQMagicNumber(UiRequest* request)
{
    return ByNumber(request, getPQMagicNumber, setPQMagicNumber);
}

LONG doFillRes(UiRequest* request)
{
    return ByName(request, getFillRes, setFillRes);
}

LONG doMargins(UiRequest* request)
{
    return ByName(request, getMargins, setMargins);
}

LONG doSubForms(UiRequest* request)
{
    return ByNumber(request, getSubForms, setSubForms);
}

LONG doDataCompress(UiRequest* request)
{
    return ByName(request, getDataCompress, setDataCompress);
}

LONG doBinary(UiRequest* request)
{
    return ByName(request, getBinary, setBinary);
}

LONG do_VirtualMemory(UiRequest* request)
{
    SettingsValue* value = request->context->Value();
    if (!value)
        return 1;
    if (request->action == UIREQUEST_GET)
        return value->SetLong(getVirtualMemory(request->uiData));
    // The amount lives in the node's own value as a long, so there is no chosen option to look up
    // as in the list settings.
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    LONG kilobytes = 0;
    if (value->GetLong(&kilobytes) != 0)
        return 1;
    return StoreChoice(request, setVirtualMemory(request->uiData, kilobytes));
}

LONG do_InstalledMemory(UiRequest* request)
{
    SettingsValue* value = request->context->Value();
    if (!value)
        return 1;
    if (request->action == UIREQUEST_GET)
        return value->SetLong(getInstalledMemory(request->uiData));
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    LONG amount = 0;
    if (value->GetLong(&amount) != 0)
        return 1;
    SettingsNode* memory = request->context->Find(u"\\PSDevmode\\VirtualMemory");
    const LONG result = StoreChoice(request, setInstalledMemory(request->uiData, amount));
    if (memory) {
        // The virtual memory is read again only after setInstalledMemory has run, so its node
        // shows whatever amount is in force then. This happens even when the new installed amount
        // was refused.
        TaggedValue kilobytes = {};
        kilobytes.type = TAGGED_LONG;
        kilobytes.longValue = getVirtualMemory(request->uiData);
        memory->SetValue(&kilobytes);
    }
    return result;
}

LONG doPrintHold(UiRequest* request)
{
    static const char16_t kKeepDuplicates[] = u"\\PrivateDevmode\\PrintHold\\KeepDuplicates";
    SettingsNode* context = request->context;
    if (request->action == UIREQUEST_GET)
        return AnswerByPsId(context, getPrintHold(request->uiData));
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* chosen = ChosenNode(context);
    SHORT kind = 0;
    if (!chosen || !ReadShort(chosen, u"psId", &kind))
        return 1;
    // The current state of the duplicates switch is taken from the tree and stored along with the
    // hold kind; when it cannot be read it counts as off.
    TaggedValue keep = {};
    const BOOL keepDuplicates = context->GetAt(kKeepDuplicates, &keep) && keep.boolValue;
    if (!setPrintHold(request->uiData, kind, keepDuplicates))
        return 1;
    setApply(request, 1);
    // The switch is read back after the store and written to its node, so the tree shows what the
    // accessor kept rather than what was asked for.
    const TaggedValue kept = TaggedULong(getKeepDuplicates(request->uiData) ? 1 : 0);
    context->SetAt(kKeepDuplicates, &kept);
    return 0;
}

LONG do_CustomPaperTypeName(UiRequest* request)
{
    // Media type names and bin names follow the same rules in UserName; only the accessors differ.
    return UserName(request, getCustomTypeName, setCustomTypeName);
}

LONG do_CustomBinName(UiRequest* request)
{
    return UserName(request, getBinName, setBinName);
}

LONG do_WebIP(UiRequest* request)
{
    SettingsValue* value = request->context->Value();
    if (!value)
        return 1;
    if (request->action == UIREQUEST_GET) {
        DWORD size = 0;
        LPBYTE data = getUserRegData(request->uiData, u"WebIP", &size);
        std::u16string text;
        // The registry data is taken as bytes, low byte first: 0x41 0x00 becomes "A". The bound
        // ignores an odd last byte, and a zero character ends the text early.
        for (DWORD i = 0; data && i + 1 < size; i += 2) {
            const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
            if (!c)
                break;
            text += c;
        }
        // The text has been copied out by now, so the data can be released before the value is
        // set. With no data the node gets an empty string.
        destroyUserRegData(data);
        return value->SetString(text.c_str());
    }
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    LPCWSTR text = nullptr;
    if (value->GetString(&text) != 0 || !text)
        return 1;
    const std::u16string stored(text);
    // The size is in bytes and counts the terminator: a text of 5 characters is stored as 12
    // bytes.
    if (!setUserRegData(request->uiData, u"WebIP", reinterpret_cast<const BYTE*>(stored.c_str()),
                        DWORD((stored.size() + 1) * sizeof(WCHAR)), REG_SZ))
        return 1;
    setApply(request, 1);
    return 0;
}

LONG doFinisherOptions(UiRequest* request)
{
    SettingsNode* context = request->context;
    SettingsNode* bins = context->Find(u"\\PSDevmode\\OutputBinPpdDefs");
    if (request->action == UIREQUEST_GET) {
        WCHAR keyword[kKeywordChars] = {};
        getOptFeat(request->uiData, u"OutputBins", keyword, kKeywordChars, TRUE);
        const TaggedValue binKeyword = TaggedString(keyword);
        // The current output bin's keyword leads to its definition, and the definition's entry
        // under this node's own name says which option to show. If the entry holds "Upper", the
        // choice is .\Options\Upper; a break anywhere along the way leaves the choice null.
        SettingsNode* bin = bins ? bins->FindByValue(u".", &binKeyword) : nullptr;
        TaggedValue wanted = {};
        SettingsNode* choice = nullptr;
        if (bin && context->Name() && bin->GetAt(context->Name(), &wanted) && wanted.type == TAGGED_STRING &&
            wanted.string)
            choice = context->Find((std::u16string(u".\\Options\\") + wanted.string).c_str());
        return AnswerChoice(context, choice);
    }
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    NodeList* list = bins ? bins->Children() : nullptr;
    if (!list)
        return 1;
    SettingsNode* installed = context->Find(u"\\PrivateDevmode\\InstallableOptions");
    // The result starts as a failure and becomes 0 once a bin is accepted. Bins whose requirements
    // clash with the installed options are passed over.
    LONG result = 1;
    for (BOOL more = list->First(); more && list->IsValid(); more = list->Next()) {
        SettingsNode* bin = list->Current();
        LPCWSTR binKeyword = nullptr;
        if (!bin || !BinUsable(bin, installed) || !ReadString(bin, nullptr, &binKeyword))
            continue;
        if (setOptFeat(request->uiData, u"OutputBins", binKeyword, TRUE)) {
            result = 0;
            setApply(request, 1);
        }
    }
    list->Release();
    return result;
}

LONG doOptFeat(UiRequest* request, BOOL installable)
{
    // The action is checked before the feature is looked up, so an unknown action gives
    // E_INVALIDARG even on a node that names no feature.
    if (request->action != UIREQUEST_GET && request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* context = request->context;
    LPCWSTR feature = nullptr;
    if (!FeatureOfNode(context, &feature))
        return 1;
    if (request->action == UIREQUEST_GET) {
        WCHAR keyword[kKeywordChars] = {};
        // The buffer starts out empty, so if nothing is written to it AnswerByKeyword sees an
        // empty keyword and makes no search.
        getOptFeat(request->uiData, feature, keyword, kKeywordChars, installable);
        return AnswerByKeyword(context, keyword);
    }
    SettingsNode* chosen = ChosenNode(context);
    LPCWSTR option = nullptr;
    // The stored option is the chosen node's ppdId, the same attribute a get searches by, so the
    // name of the node plays no part.
    if (!chosen || !ReadString(chosen, u"ppdId", &option))
        return 1;
    return StoreChoice(request, setOptFeat(request->uiData, feature, option, installable));
}

LONG doOption_psId(UiRequest* request, int (*getter)(const UiData*), BOOL (*setter)(UiData*, int))
{
    SettingsNode* context = request->context;
    // Both directions use the psId attribute of the options, so the accessors' numbers must match
    // those ids and the order of the options does not matter.
    if (request->action == UIREQUEST_GET)
        return AnswerByPsId(context, getter(request->uiData));
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* chosen = ChosenNode(context);
    SHORT number = 0;
    if (!chosen || !ReadShort(chosen, u"psId", &number))
        return 1;
    return StoreChoice(request, setter(request->uiData, number));
}
