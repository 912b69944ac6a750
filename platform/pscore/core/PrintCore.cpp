/*
 * Answers a PostScript plug-in's questions about one PDEV and takes the plug-in's output. Queries
 * check their pointers, look the value up through m_pdev in the DEVMODE or the printer
 * description, and pass the text to QvCoreAnswer with the caller's buffer, size and needed count.
 * Output goes the other way: DrvWriteSpoolBuf puts it in the PDEV's pending bytes.
 */
#include "PrintCore.h"

#include <cstring>
#include <string>
#include <vector>

#include "CoreAnswers.h"
#include "PsPdev.h"

namespace {

const char kPagePerSheet[] = "%PagePerSheet";

}

HRESULT CPrintCore::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPrintCorePS2)) {
        *object = static_cast<IPrintCorePS2*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CPrintCore::DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID buffer, DWORD size, DWORD* written)
{
    // A null buffer is accepted with size 0, as an empty write.
    if (!pdevobj || !written || (!buffer && size))
        return E_INVALIDARG;
    // S_OK can mean no more than queued: the PDEV holds the bytes until its next Flush.
    return m_pdev.WriteSpoolBuf(buffer, size, written);
}

HRESULT CPrintCore::GetOptions(PDEVOBJ pdevobj, DWORD, PCSTR features, DWORD featuresSize, PSTR options, DWORD size,
                               DWORD* needed)
{
    if (!pdevobj || !needed)
        return E_INVALIDARG;
    // The features asked for, as a multi-string of at most featuresSize bytes.
    const std::vector<std::string> asked = QvTextsOf(features, featuresSize);
    std::vector<std::string> pairs;
    for (const std::string& feature : asked) {
        std::string option;
        // This keyword is answered from the DEVMODE, not the description. Booklet wins over the
        // count, so booklet with pagesPerSheet 4 gives "Booklet".
        if (feature == kPagePerSheet) {
            const TCorePrivate& core = m_pdev.DevMode().Core();
            option = core.booklet ? "Booklet" : std::to_string(core.pagesPerSheet);
        } else if (!m_pdev.Ppd().FeatureAttribute(feature, "DefaultOption", &option)) {
            // An unknown feature is skipped, so the answer can hold fewer pairs than were asked
            // for; only when none is found does the call fail.
            continue;
        }
        pairs.push_back(feature);
        pairs.push_back(option);
    }
    if (pairs.empty()) {
        *needed = 0;
        return E_INVALIDARG;
    }
    return QvCoreAnswer(QvMultiString(pairs), reinterpret_cast<PBYTE>(options), size, needed);
}

HRESULT CPrintCore::GetFeatureAttribute(PDEVOBJ pdevobj, DWORD, PCSTR feature, PCSTR attribute, DWORD* dataType,
                                        PBYTE data, DWORD size, DWORD* needed)
{
    if (!pdevobj || !feature || !needed)
        return E_INVALIDARG;
    *needed = 0;
    std::vector<std::string> choices;
    // Fetched only to prove that the feature exists, since the list of attribute names below does
    // not depend on the feature.
    if (!m_pdev.Ppd().Options(feature, &choices))
        return E_INVALIDARG;
    if (!attribute) {
        // The names of the attributes the feature has.
        return QvCoreAnswer(QvMultiString(CPpdOptions::FeatureAttributeNames()), data, size, needed);
    }
    std::string value;
    if (!m_pdev.Ppd().FeatureAttribute(feature, attribute, &value))
        return E_INVALIDARG;
    if (dataType)
        *dataType = kADT_ASCII;
    // The terminator is part of the answer and of its size: "A4" takes 3 bytes.
    return QvCoreAnswer(value + '\0', data, size, needed);
}

HRESULT CPrintCore::GetGlobalAttribute(PDEVOBJ pdevobj, DWORD, PCSTR attribute, DWORD* dataType, PBYTE data,
                                       DWORD size, DWORD* needed)
{
    if (!pdevobj || !attribute || !needed)
        return E_INVALIDARG;
    *needed = 0;
    std::string value;
    if (!m_pdev.Ppd().GlobalAttribute(attribute, &value))
        return E_INVALIDARG;
    if (dataType)
        *dataType = kADT_ASCII;
    return QvCoreAnswer(value + '\0', data, size, needed);
}

HRESULT CPrintCore::EnumOptions(PDEVOBJ pdevobj, DWORD, PCSTR feature, PSTR options, DWORD size, DWORD* needed)
{
    if (!pdevobj || !feature || !needed)
        return E_INVALIDARG;
    *needed = 0;
    std::vector<std::string> choices;
    // A feature without options is refused like an unknown one.
    if (!m_pdev.Ppd().Options(feature, &choices) || choices.empty())
        return E_INVALIDARG;
    return QvCoreAnswer(QvMultiString(choices), reinterpret_cast<PBYTE>(options), size, needed);
}
