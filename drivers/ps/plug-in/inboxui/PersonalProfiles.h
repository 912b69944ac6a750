#pragma once
// The user's personal profiles of a printer's driver: named snapshots of the
// core's standard option items and of the pages' settings image, each a key
// below "Profiles" of the plug-in's settings. A value per option item,
// named by its DMPubID, its resource number or its name, holds its
// selection or its text; "CustomDevData" holds the whole image.
#include <string>

#include "PlugInSettings.h"
#include "UiPageContext.h"

class PersonalProfiles
{
public:
    explicit PersonalProfiles(HANDLE printer) : m_settings(printer) {}

    // TRUE when the profile's key could be opened or made.
    BOOL Save(LPCWSTR name, const POPTITEM items, DWORD count, const PlugInDevMode& image) const;
    // The stored selections and texts go to the items, each told to the
    // core, and the stored image to the context's image.
    BOOL Load(LPCWSTR name, UiPageContext* context) const;
    // TRUE when every stored value equals the current items and image; a
    // profile without values matches.
    BOOL Matches(LPCWSTR name, const UiPageContext& context) const;
    // Ignoring case, as the registry names keys.
    BOOL Exists(LPCWSTR name) const;
    // Every value is copied to a key of the new name before the old key
    // goes; a copy that fails leaves the old key whole and drops the new one.
    BOOL Rename(LPCWSTR oldName, LPCWSTR newName) const;
    BOOL Delete(LPCWSTR name) const;
    // Every profile but the one of the excluded name, and a horizontal
    // extent for the longest.
    BOOL FillList(HWND listBox, LPCWSTR excluded) const;

private:
    HKEY OpenExisting(LPCWSTR name, REGSAM access) const;

    PlugInSettings m_settings;
};

// Whether two images hold the same settings where a profile tells them
// apart; texts of the user's entries compare exactly, watermark names
// ignoring case.
bool SameProfileSettings(const PlugInDevMode& a, const PlugInDevMode& b);
