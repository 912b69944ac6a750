/*
 * Answers a user-interface plug-in's questions about one printer's settings and lets it change an
 * item on the sheet. The interface methods serve only the session they were made for, m_ui, while
 * the two static procedures find the session from the object they are handed. Option queries go
 * through Pairs, which reads the session's current values, and the text then goes to QvCoreAnswer
 * with the caller's buffer. A change goes through CStandardPage::ApplyItem before the item is
 * marked and the session is told.
 */
#include "PrintCoreUI.h"

#include "StandardPage.h"

#include <string>
#include <vector>

#include "CoreAnswers.h"
#include "PsUi.h"
#include "StandardPage.h"
#include "platform/compstui/CompStui.h"

namespace {

const char kPagePerSheet[] = "%PagePerSheet";

// The current options of the features asked for as "feature\0option\0"
// pairs; features the description lacks are left out.
std::string Pairs(CPsUi& ui, const std::vector<std::string>& features, DWORD* count)
{
    std::vector<std::string> pairs;
    for (const std::string& feature : features) {
        std::string option;
        if (feature == kPagePerSheet) {
            const TCorePrivate& core = ui.DevMode().Core();
            // Booklet hides the page count: with booklet set and pagesPerSheet 2 the option is
            // "Booklet", without it "2".
            option = core.booklet ? "Booklet" : std::to_string(core.pagesPerSheet);
        } else {
            option = ui.CurrentOption(feature);
        }
        // An empty option marks a feature with nothing to report; the name is dropped too, so that
        // names and options stay in step.
        if (option.empty())
            continue;
        pairs.push_back(feature);
        pairs.push_back(option);
    }
    *count = DWORD(pairs.size() / 2);
    // Nothing found must give a truly empty string, because the callers test pairs.empty() to tell
    // failure from an answer.
    return pairs.empty() ? std::string() : QvMultiString(pairs);
}

}

HRESULT CPrintCoreUI::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPrintCoreUI2)) {
        *object = static_cast<IPrintCoreUI2*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CPrintCoreUI::DrvGetDriverSetting(PVOID pci, PCSTR feature, PVOID output, DWORD size, PDWORD needed,
                                          PDWORD optionsReturned)
{
    // An object that leads to another session, or to none, is refused, so one printer's sheet is
    // never answered with another's settings.
    if (!feature || !needed || CPsUi::FromUiObj(pci) != &m_ui)
        return E_INVALIDARG;
    DWORD count = 0;
    // One feature goes in, so the count comes back as 0 or 1.
    const std::string pairs = Pairs(m_ui, {feature}, &count);
    // Set before the failure test, so a caller whose feature is not found still reads a count of
    // 0.
    if (optionsReturned)
        *optionsReturned = count;
    if (pairs.empty()) {
        *needed = 0;
        return E_INVALIDARG;
    }
    return QvCoreAnswer(pairs, static_cast<PBYTE>(output), size, needed);
}

HRESULT CPrintCoreUI::EnumOptions(POEMUIOBJ poemuiobj, DWORD, PCSTR feature, PSTR options, DWORD size, PDWORD needed)
{
    if (!feature || !needed || CPsUi::FromUiObj(poemuiobj) != &m_ui)
        return E_INVALIDARG;
    *needed = 0;
    std::vector<std::string> choices;
    if (!m_ui.Ppd().Options(feature, &choices) || choices.empty())
        return E_INVALIDARG;
    return QvCoreAnswer(QvMultiString(choices), reinterpret_cast<PBYTE>(options), size, needed);
}

HRESULT CPrintCoreUI::GetOptions(POEMUIOBJ poemuiobj, DWORD, PCSTR features, DWORD featuresSize, PSTR options,
                                 DWORD size, PDWORD needed)
{
    if (!needed || CPsUi::FromUiObj(poemuiobj) != &m_ui)
        return E_INVALIDARG;
    DWORD count = 0;
    // The count is needed only by Pairs here; this call has no parameter to return it in.
    const std::string pairs = Pairs(m_ui, QvTextsOf(features, featuresSize), &count);
    if (pairs.empty()) {
        *needed = 0;
        return E_INVALIDARG;
    }
    return QvCoreAnswer(pairs, reinterpret_cast<PBYTE>(options), size, needed);
}

HRESULT CPrintCoreUI::GetGlobalAttribute(POEMUIOBJ poemuiobj, DWORD, PCSTR attribute, PDWORD dataType, PBYTE data,
                                         DWORD size, PDWORD needed)
{
    if (!attribute || !needed || CPsUi::FromUiObj(poemuiobj) != &m_ui)
        return E_INVALIDARG;
    *needed = 0;
    std::string value;
    if (!m_ui.Ppd().GlobalAttribute(attribute, &value))
        return E_INVALIDARG;
    if (dataType)
        *dataType = kADT_ASCII;
    return QvCoreAnswer(value + '\0', data, size, needed);
}

BOOL CPrintCoreUI::GetDriverSetting(PVOID pdriverobj, PCSTR feature, PVOID output, DWORD size, PDWORD needed,
                                    PDWORD optionsReturned)
{
    // A static procedure has no m_ui, so the session must come from the object, and a null one
    // ends the call.
    CPsUi* ui = CPsUi::FromUiObj(pdriverobj);
    if (!ui || !feature || !needed)
        return FALSE;
    DWORD count = 0;
    const std::string pairs = Pairs(*ui, {feature}, &count);
    if (optionsReturned)
        *optionsReturned = count;
    // The HRESULT shrinks to a BOOL: whatever QvCoreAnswer returns other than S_OK becomes FALSE.
    return !pairs.empty() && QvCoreAnswer(pairs, static_cast<PBYTE>(output), size, needed) == S_OK;
}

// Only the core's own items are read: a plug-in's item, or any other
// address, is refused before its UserData is taken for a keyword. The
// changed item is marked for its page to show again.
BOOL CPrintCoreUI::UpdateUISetting(PVOID pdriverobj, PVOID optItem, DWORD, DWORD mode)
{
    CPsUi* ui = CPsUi::FromUiObj(pdriverobj);
    POPTITEM item = ui ? ui->RecordedItem(optItem) : nullptr;
    // Changes are taken only while a document or printer property sheet is the mode.
    if (!item || (mode != OEMCUIP_DOCPROP && mode != OEMCUIP_PRNPROP))
        return FALSE;
    // Applied first, so an item whose value is refused is left unmarked and the session is not
    // told of a change.
    if (!CStandardPage::ApplyItem(*ui, *item))
        return FALSE;
    item->Flags |= OPTIF_CHANGED;
    ui->ItemsChanged();
    return TRUE;
}
