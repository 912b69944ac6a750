/*
 * Answers questions about a printer description by looking them up in the structure libcups parsed
 * from the file. Open must succeed first; until then the lookups return FALSE and the lists come
 * back empty. The parsed file belongs to m_file and is closed with it, and results are copied into
 * standard strings, so they outlive the description.
 */
#include "PpdOptions.h"

#include <algorithm>

// libcups marks its PPD functions deprecated in favour of IPP; they are the
// library's only reader of a printer description, so this file, and no
// other, uses them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include "platform/win32/Machine.h"

// Defined here so that the header needs no CUPS types; its destructor ties ppdClose to the life of
// m_file.
struct CPpdOptions::TFile {
    ppd_file_t* ppd = nullptr;
    ~TFile()
    {
        if (ppd)
            ppdClose(ppd);
    }
};

CPpdOptions::CPpdOptions() = default;
// Defaulted here and not in the header, because unique_ptr can delete a TFile only where the type
// is complete.
CPpdOptions::~CPpdOptions() = default;

BOOL CPpdOptions::Open(const std::string& windowsPath)
{
    // The old description is closed before the new one is tried, so a failed Open leaves none open
    // and not the earlier one.
    m_file.reset();
    ppd_file_t* ppd = ppdOpenFile(QvHostPath(windowsPath.c_str()).c_str());
    if (!ppd)
        return FALSE;
    m_file = std::make_unique<TFile>();
    m_file->ppd = ppd;
    return TRUE;
}

BOOL CPpdOptions::IsOpen() const
{
    return m_file != nullptr;
}

BOOL CPpdOptions::Options(const std::string& feature, std::vector<std::string>* options) const
{
    if (!m_file)
        return FALSE;
    ppd_option_t* option = ppdFindOption(m_file->ppd, feature.c_str());
    if (!option)
        return FALSE;
    // Cleared only after the feature is found, so on FALSE the caller's list is unchanged.
    options->clear();
    for (int i = 0; i < option->num_choices; ++i)
        options->push_back(option->choices[i].choice);
    return TRUE;
}

// These are the names FeatureAttribute accepts, so a new attribute has to be added in both places.
const std::vector<std::string>& CPpdOptions::FeatureAttributeNames()
{
    static const std::vector<std::string> names = {"DisplayName", "DefaultOption", "OpenUIType"};
    return names;
}

BOOL CPpdOptions::FeatureAttribute(const std::string& feature, const std::string& attribute, std::string* value) const
{
    if (!m_file)
        return FALSE;
    ppd_option_t* option = ppdFindOption(m_file->ppd, feature.c_str());
    if (!option)
        return FALSE;
    // Names are compared with case. Any UI kind other than Boolean or PickMany is reported as
    // "PickOne", and an unknown name returns FALSE with the value untouched.
    if (attribute == "DisplayName")
        *value = option->text;
    else if (attribute == "DefaultOption")
        *value = option->defchoice;
    else if (attribute == "OpenUIType")
        *value = option->ui == PPD_UI_BOOLEAN ? "Boolean" : option->ui == PPD_UI_PICKMANY ? "PickMany" : "PickOne";
    else
        return FALSE;
    return TRUE;
}

BOOL CPpdOptions::GlobalAttribute(const std::string& attribute, std::string* value) const
{
    if (!m_file)
        return FALSE;
    // The null specifier accepts an entry whatever its option keyword is, so a keyword that occurs
    // several times yields its first entry.
    ppd_attr_t* found = ppdFindAttr(m_file->ppd, attribute.c_str(), nullptr);
    if (!found || !found->value)
        return FALSE;
    *value = found->value;
    return TRUE;
}
std::vector<TPpdFeature> CPpdOptions::Features() const
{
    std::vector<TPpdFeature> features;
    if (!m_file)
        return features;
    for (int g = 0; g < m_file->ppd->num_groups; ++g) {
        const ppd_group_t& group = m_file->ppd->groups[g];
        for (int o = 0; o < group.num_options; ++o) {
            const ppd_option_t& option = group.options[o];
            TPpdFeature feature;
            feature.keyword = option.keyword;
            // A description may leave out the readable text; the keyword then stands in, so a
            // sheet has something to show. Choices below are treated alike.
            feature.text = option.text[0] ? option.text : option.keyword;
            feature.defaultChoice = option.defchoice;
            // Decided by the group's name and not its displayed text, which can be translated.
            feature.installable = std::string(group.name) == "InstallableOptions";
            for (int c = 0; c < option.num_choices; ++c) {
                const ppd_choice_t& choice = option.choices[c];
                feature.choices.emplace_back(choice.choice, choice.text[0] ? choice.text : choice.choice);
            }
            features.push_back(std::move(feature));
        }
    }
    return features;
}

std::vector<std::string> CPpdOptions::Fonts() const
{
    std::vector<std::string> fonts;
    if (!m_file)
        return fonts;
    for (int f = 0; f < m_file->ppd->num_fonts; ++f) {
        const std::string name = m_file->ppd->fonts[f];
        // The search through the names kept so far preserves their order: Courier, Times, Courier
        // gives Courier, Times.
        if (std::find(fonts.begin(), fonts.end(), name) == fonts.end())
            fonts.push_back(name);
    }
    return fonts;
}
#pragma GCC diagnostic pop
