/*
 * Builds a text report from one table of value names, each paired with a function that returns the
 * session value as text. For each entry the report reads both hives directly, without defaults,
 * and then asks the settings store for the session value, where the default can appear. Registry
 * values are read afresh for each line, so a change made while the report is being built can show
 * in a later line only.
 */
#include "settings/SettingsReport.h"

#include "settings/QuorvaneRegistry.h"
#include "settings/QuorvaneSettings.h"

namespace {

struct TReportEntry {
    LPCTSTR valueName;
    bool isText;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    CString (*sessionValue)();
};

CString Number(int value)
{
    // Unsigned settings arrive here converted to int, so a DWORD of 0xFFFFFFFF prints as -1.
    CString text;
    text.Format("%d", value);
    return text;
}

// The integer entries print as "%d" whatever their setting type.
#define QV_REPORT_NUMBER(valueName, member)                                                                            \
    TReportEntry { valueName, false, [] { return Number(CQuorvaneCommon::SessionValue##member()); } }
#define QV_REPORT_TEXT(valueName, member)                                                                              \
    TReportEntry { valueName, true, [] { return CQuorvaneCommon::SessionValue##member(); } }

// Name and accessor are paired by hand and often differ, as "Print" and QuorvaneUSRPrintMode do.
// The name must be the one the accessor reads, or the scope lines and the session line describe
// different values.
const TReportEntry kReport[] = {
    QV_REPORT_NUMBER("QuorvaneUSRDebugMode", QuorvaneUSRDebugMode),
    QV_REPORT_NUMBER("QuorvaneClientCompatibility", QuorvaneUSRClientCompatibility),
    QV_REPORT_NUMBER("BandWidth", QuorvaneUSRBandWidth),
    QV_REPORT_NUMBER("PrintOptions", QuorvaneUSRPrintOptions),
    QV_REPORT_NUMBER("ClientOptions", QuorvaneUSRClientOptions),
    QV_REPORT_NUMBER("PrintConfig", QuorvaneUSRPrintConfig),
    QV_REPORT_TEXT("GSPath", QuorvaneUSRGSPath),
    QV_REPORT_NUMBER("QuorvaneUSRStartHidden", QuorvaneUSRStartHiddenMode),
    QV_REPORT_NUMBER("QuorvaneUSRStartMinized", QuorvaneUSRStartMinimizedMode),
    QV_REPORT_TEXT("PS2PDFConverter", QuorvaneUSRPS2PDFConverter),
    QV_REPORT_TEXT("PDFClientDrive", QuorvaneUSRStationDrive),
    QV_REPORT_TEXT("PDFDrive", QuorvaneUSRMappedDrive),
    QV_REPORT_TEXT("PDFPath", QuorvaneUSRPDFPath),
    QV_REPORT_NUMBER("CreateDestFolder", QuorvaneUSRCreateDestFolder),
    QV_REPORT_NUMBER("DefaultPrinter", QuorvaneUSRDefaultPrinter),
    QV_REPORT_TEXT("DefaultPrinterName", QuorvaneUSRDefaultPrinterName),
    QV_REPORT_NUMBER("Print", QuorvaneUSRPrintMode),
    QV_REPORT_NUMBER("Preview", QuorvaneUSRPreview),
    QV_REPORT_NUMBER("Reader", QuorvaneUSRReader),
};

CString ScopeValue(HKEY root, const TReportEntry& entry)
{
    // The flag picks the reader. A failed read falls through to the marker, so an absent number is
    // not confused with a stored 0.
    if (entry.isText) {
        CString text;
        if (CQuorvaneCommon::ReadRegistryString(root, QV_SETTINGS_KEY_Thin, entry.valueName, text))
            return text;
    } else {
        int value = 0;
        if (CQuorvaneCommon::ReadRegistryInt(root, QV_SETTINGS_KEY_Thin, entry.valueName, value))
            return Number(value);
    }
    return "[not defined]";
}

} // namespace

CString CQuorvaneCommon::DumpThinSettings()
{
    CString report;
    for (const TReportEntry& entry : kReport) {
        report.AppendFormat("%s:\r\n", entry.valueName);
        // The cast is needed because the argument goes through a variable argument list; the
        // temporary string lives until the call has finished.
        report.AppendFormat("HKLM\\%s\\%s: '%s'\r\n", QV_SETTINGS_KEY_Thin, entry.valueName,
                            (LPCTSTR)ScopeValue(HKEY_LOCAL_MACHINE, entry));
        report.AppendFormat("HKCU\\%s\\%s: '%s'\r\n", QV_SETTINGS_KEY_Thin, entry.valueName,
                            (LPCTSTR)ScopeValue(HKEY_CURRENT_USER, entry));
        report.AppendFormat("SessionValue(%s): '%s'\r\n", entry.valueName, (LPCTSTR)entry.sessionValue());
        report += "\r\n";
    }
    return report;
}
