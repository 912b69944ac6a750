#pragma once
// The printer's PostScript printer description, read through the host's
// CUPS library: the features and options that the core's attribute and
// option services answer from. Only this class sees the library.
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Types.h"

// A feature of the description as a sheet shows it: its keyword and text,
// its choices (keyword and text), its default and whether it is an
// installable option of the device.
struct TPpdFeature {
    std::string keyword;
    std::string text;
    std::vector<std::pair<std::string, std::string>> choices;
    std::string defaultChoice;
    bool installable = false;
};

class CPpdOptions
{
public:
    CPpdOptions();
    ~CPpdOptions();

    // The description at a Windows path; FALSE when it cannot be read.
    BOOL Open(const std::string& windowsPath);
    BOOL IsOpen() const;

    // The option keywords of a feature (a UI keyword without its "*"),
    // FALSE when the description lacks the feature.
    BOOL Options(const std::string& feature, std::vector<std::string>* options) const;
    // A feature's attribute: "DisplayName", "DefaultOption" or "OpenUIType".
    BOOL FeatureAttribute(const std::string& feature, const std::string& attribute, std::string* value) const;
    // A main keyword of the description without its "*", "LanguageLevel"
    // for one.
    BOOL GlobalAttribute(const std::string& attribute, std::string* value) const;

    // The features group by group, in the description's order.
    std::vector<TPpdFeature> Features() const;
    // The device's resident fonts (its *Font entries) by name, each once,
    // in the description's order.
    std::vector<std::string> Fonts() const;

    static const std::vector<std::string>& FeatureAttributeNames();

private:
    struct TFile;
    std::unique_ptr<TFile> m_file;
};
