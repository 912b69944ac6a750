#pragma once
// What the user-interface plug-in keeps per user and per printer driver
// beyond one DEVMODE: the watermark library, the last fax information, the
// last print-and-hold user name and the personal profiles, under
// "Software\Hallvik\VEDireDi\<driver name>" of the current user. Each
// operation opens and closes its keys itself: two sheets of the same user
// and driver see each other's writes, the last one winning.
#include <string>

#include "platform/registry/WinReg.h"
#include "platform/ui/Window.h"
#include "render/PlugInDevMode.h"

// The record a watermark definition is read over: empty texts, black Arial
// at 72 points, full intensity, centred, in inches.
void SetWatermarkDefaults(PlugInWatermark* watermark);

class PlugInSettings
{
public:
    // The settings of the printer's driver; a printer whose level-2 record
    // cannot be read has none, and every operation then fails.
    explicit PlugInSettings(HANDLE printer);
    // The settings of a driver by name, as the driver events give it.
    explicit PlugInSettings(const std::u16string& driverName);

    BOOL HasKey() const { return !m_path.empty(); }

    BOOL ReadFaxInfo(PlugInFaxInfo* fax) const;
    BOOL WriteFaxInfo(const PlugInFaxInfo* fax) const;
    // buffer holds at least 25 characters.
    BOOL ReadLastUserName(LPWSTR buffer) const;
    // Only a name shorter than 25 characters is stored.
    BOOL WriteLastUserName(LPCWSTR name) const;

    // The stored count; 0 without the value or the key.
    DWORD ReadWatermarkCount() const;
    BOOL WriteWatermarkCount(DWORD count) const;
    // The record is set to the defaults once the stored size is found
    // acceptable (1 to 704 bytes), then the value is read over it.
    BOOL ReadWatermark(LPCWSTR name, PlugInWatermark* watermark) const;
    BOOL WatermarkExists(LPCWSTR name) const;
    // Under the record's own name; a new name raises the stored count.
    BOOL StoreWatermark(const PlugInWatermark* watermark) const;
    // A deletion lowers the stored count.
    BOOL DeleteWatermark(LPCWSTR name) const;
    // Every value of "Watermarks" that enumerates, whatever its size; 0 on a
    // missing key or an error.
    DWORD CountWatermarks() const;
    // The names in enumeration order, and a horizontal extent wide enough
    // for the longest.
    BOOL FillWatermarkList(HWND listBox) const;
    // "Profiles\<name>" below the settings key, made when missing; the
    // "Profiles" key itself for an empty name. NULL on failure.
    HKEY OpenProfileKey(LPCWSTR name) const;

    // A user without a settings key gets the default user's values and
    // watermarks; one with a key, even an empty one, keeps it.
    void SeedFromDefaultUser() const;
    // The four watermarks every user starts with, their names and texts from
    // the module's strings, each replacing one of the same name; the stored
    // count stays as it is.
    BOOL WriteDefaultWatermarks(HMODULE module) const;

    const std::u16string& KeyPath() const { return m_path; }

private:
    HKEY OpenKey(REGSAM access, LPCWSTR subKey = nullptr) const;
    HKEY CreateKey(LPCWSTR subKey = nullptr) const;
    BOOL WriteWatermark(const PlugInWatermark* watermark) const;

    std::u16string m_path;
};
