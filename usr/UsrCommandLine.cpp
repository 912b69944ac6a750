/*
 * Walks the arguments from left to right and lets each act as soon as it is read. Plain switches
 * set the caller's start options. A value option takes the next argument and is looked up by name
 * in tables that pair it with the function writing the user's setting; a few others are handled in
 * code. A bad argument goes through Refuse, which logs the reason, shows the usage and gives the
 * FALSE that ends the reading. The usage and the logging configuration are built as one text and
 * shown in the same modal dialog.
 */
#include "UsrCommandLine.h"

#include <climits>
#include <cstdlib>

#include "DisplayDlg.h"
#include "foundation/PathUtil.h"
#include "foundation/StringSplitter.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "printconfig/QuorvaneCommonCodes.h"
#include "printconfig/QuorvaneCommonText.h"
#include "settings/QuorvaneSettings.h"

namespace {

CLogger& Log()
{
    // Looked up at the first call and then kept, so that no logger is requested during static
    // initialisation.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.Main");
    return logger;
}

// The codes -reader accepts, in the order the usage lists them.
const int kReaderCodes[] = {CQuorvaneCommon::READER_PDF_AUTO, CQuorvaneCommon::READER_SPECIFIC};

// An ordinary function with the signature of TNumberOption::Accepts, so that the table can point
// to it.
bool IsReaderCode(DWORD value)
{
    for (int code : kReaderCodes)
        if (value == DWORD(code))
            return true;
    return false;
}

// A value option whose number writes the user's setting. The range check
// takes the number as unsigned, so a negative one fails it; without a check
// any number is written.
struct TNumberOption {
    LPCTSTR Name;
    // nullptr accepts any number; Refusal is then not read and may be nullptr too.
    bool (*Accepts)(DWORD value);
    LPCTSTR Refusal;    // "%d" of the number
    BOOL (*Write)(const int& value);
};

// IsValueOption and ApplyValueOption both search this table, so a row added here is recognised and
// applied without further code. The lambdas capture nothing, which is what lets them convert to
// function pointers. The usage lines are separate and have to be extended by hand.
const TNumberOption kNumberOptions[] = {
    {"po", [](DWORD v) { return v <= 2; }, "Bad printing options: %d", CQuorvaneCommon::RegSetHKCUQuorvaneUSRPrintOptions},
    {"pc", [](DWORD v) { return v <= 1; }, "Bad client config: %d", CQuorvaneCommon::RegSetHKCUQuorvaneUSRPrintConfig},
    {"print", [](DWORD v) { return v <= 4; }, "Bad print value: %d", CQuorvaneCommon::RegSetHKCUQuorvaneUSRPrintMode},
    {"preview", [](DWORD v) { return v <= 1; }, "Bad preview value: %d", CQuorvaneCommon::RegSetHKCUQuorvaneUSRPreview},
    {"co", [](DWORD v) { return v == 0 || v == 2; }, "Bad client options: %d",
     CQuorvaneCommon::RegSetHKCUQuorvaneUSRClientOptions},
    {"createdf", [](DWORD v) { return v <= 1; }, "Bad create value: %d",
     CQuorvaneCommon::RegSetHKCUQuorvaneUSRCreateDestFolder},
    {"reader", IsReaderCode, "Bad reader value: %d", CQuorvaneCommon::RegSetHKCUQuorvaneUSRReader},
    {"defprinter", [](DWORD v) { return v <= 1; }, "Bad defprinter value: %d",
     CQuorvaneCommon::RegSetHKCUQuorvaneUSRDefaultPrinter},
    {"cc", [](DWORD v) { return v >= 1 && v <= 3; }, "Bad Client Compatibility value: %d",
     CQuorvaneCommon::RegSetHKCUQuorvaneUSRClientCompatibility},
    {"bw", nullptr, nullptr, CQuorvaneCommon::RegSetHKCUQuorvaneUSRBandWidth},
    {"tp", nullptr, nullptr, CQuorvaneCommon::RegSetHKCUQuorvaneUSRTempoPreview},
    {"tr", nullptr, nullptr, CQuorvaneCommon::RegSetHKCUQuorvaneUSRTempoPrint},
};

// A value option whose text writes the user's setting as it is.
struct TTextOption {
    LPCTSTR Name;
    BOOL (*Write)(const CString& value);
};

// These values are written without any check, an empty one included.
const TTextOption kTextOptions[] = {
    {"flprograms", CQuorvaneCommon::RegSetHKCUQuorvaneUSRForceLogoffPrograms},
    {"mapdrive", CQuorvaneCommon::RegSetHKCUQuorvaneUSRMappedDrive},
    {"printername", CQuorvaneCommon::RegSetHKCUQuorvaneUSRDefaultPrinterName},
    {"gs", CQuorvaneCommon::RegSetHKCUQuorvaneUSRGSPath},
    {"cv", CQuorvaneCommon::RegSetHKCUQuorvaneUSRPS2PDFConverter},
};

// The value options that act otherwise.
const LPCTSTR kOtherValueOptions[] = {"qvs", "pathdf", "prtmap"};

// Option names ignore letter case: "-PO" is the same as "-po".
bool Is(const CString& name, LPCTSTR option)
{
    return name.CompareNoCase(option) == 0;
}

// The leading decimal integer of the text, 0 when it does not begin with one.
int ReadNumber(const CString& text)
{
    // Reading stops at the first character that is no digit, so "250ms" gives 250.
    const long long value = std::strtoll(text, nullptr, 10);
    // Clamped instead of cut to 32 bits: 3000000000 becomes 2147483647, where a plain conversion
    // would give a negative number. A text beyond 64 bits comes back from strtoll as its largest
    // or smallest value and is clamped the same way.
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

// Tells the parser that the next argument belongs to this one. It has to know the same names as
// ApplyValueOption: a name listed in kOtherValueOptions without a branch there would swallow its
// value and do nothing.
bool IsValueOption(const CString& name)
{
    for (const TNumberOption& option : kNumberOptions)
        if (Is(name, option.Name))
            return true;
    for (const TTextOption& option : kTextOptions)
        if (Is(name, option.Name))
            return true;
    for (LPCTSTR option : kOtherValueOptions)
        if (Is(name, option))
            return true;
    return false;
}

// The usage with the reason; the agent ends.
BOOL Refuse(const CString& reason)
{
    QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)reason);
    ShowUsage(reason);
    // Lets a caller end with "return Refuse(reason)".
    return FALSE;
}

// Applies the value option; FALSE, after the usage, when the value is refused.
BOOL ApplyValueOption(const CString& name, const CString& value, CStringArray& printerMapping, CString& sites)
{
    CString reason;
    for (const TNumberOption& option : kNumberOptions) {
        if (!Is(name, option.Name))
            continue;
        const int number = ReadNumber(value);
        // Checked before the write, so a refused number leaves the setting as it was. For "-po -1"
        // the check sees 4294967295, which fails v <= 2, while the message below still prints -1
        // from the signed number.
        if (option.Accepts && !option.Accepts(DWORD(number))) {
            reason.Format(option.Refusal, number);
            return Refuse(reason);
        }
        option.Write(number);
        return TRUE;
    }
    for (const TTextOption& option : kTextOptions) {
        if (Is(name, option.Name)) {
            option.Write(value);
            return TRUE;
        }
    }
    if (Is(name, "qvs")) {
        // Kept for this run only and not written to the settings. The text is handed on whole,
        // commas included, and a repeated -qvs replaces the earlier one.
        sites = value;
    } else if (Is(name, "pathdf")) {
        // Without a backslash both parts stay empty and are written so.
        CString drive;
        CString path;
        // The first backslash divides the folder: in "C:\Reports\Out" the drive part is C: and the
        // later backslash stays in the path. Both settings are written each time, so a new folder
        // does not keep the old one's drive.
        CQuorvaneCommon::SplitAtFirstBackslash(value, drive, path);
        CQuorvaneCommon::RegSetHKCUQuorvaneUSRStationDrive(drive);
        CQuorvaneCommon::RegSetHKCUQuorvaneUSRPDFPath(path);
    } else if (Is(name, "prtmap")) {
        // "Laser=HP LaserJet 4" has two parts and is accepted; "Laser" and "a=b=c" are refused.
        // The split is only a test: the pair is added whole, and each further -prtmap adds
        // another.
        if (CStringSplitter(value, '=').GetSize() != 2) {
            reason.Format("Bad map printer value: %s", (LPCTSTR)value);
            return Refuse(reason);
        }
        QV_LOG(Log(), LogLevelTrace, "Adding map printer:%s", (LPCTSTR)value);
        printerMapping.Add(value);
    }
    return TRUE;
}

// Lines end with CR LF in the text display, whatever the text had.
CString WithCrLf(const CString& text)
{
    CString lines = text;
    // CR LF is reduced to LF first; otherwise the second step would turn it into CR CR LF.
    // "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    lines.Replace("\r\n", "\n");
    lines.Replace("\n", "\r\n");
    return lines;
}

void ShowText(LPCTSTR caption, const CString& text)
{
    CDisplayDlg dialog;
    dialog.m_caption = caption;
    dialog.m_text = text;
    // Returns only when the user closes the dialog, so a start that shows a text waits here.
    dialog.DoModal();
}

// The tabs line up the columns, and an empty string gives a blank line, since AppendLines ends
// every entry with CR LF.
const LPCTSTR kUsageOptions[] = {
    "- Help screen:",
    "\t-h\t: Display this help screen",
    "",
    "- Display options:",
    "\t-hidden\t: start in hidden mode",
    "\t-minimized\t: start in miminized mode",
    "",
    "- Misc. options:",
    "\t-dap\t: Destroy autocreated printers for this session",
    "\t-flprograms\t: <Program1.exe>[,<Program2.exe>] : force logoff with these programs running (comma separated)",
    "\t-qvs\t: <QuorvaneSite>[,<QuorvaneSite2>] : Force connection to specified Quorvane Sites instead of reading "
    "it(them) in registry key",
    "",
    "- Customized options:",
    "\t-defprinter\t0 : don't set Quorvane as default printer",
    "\t\t1 : Set Quorvane as default printer",
    "\t-printername\t<Quorvane printer name> : specify the printer name to use",
    "\t-prtmap\t\"<server printer name=remote printer name>\" : explicit printing mapping (might be specified several "
    "times)",
    "\t-gs\t<GhostScript Path> : specify the GhostScript path",
    "\t-cv\t<PS2PDF converter> : specify the PS to PDF batch converter",
    "\t-cc\t<Client Compatibility> : Quorvane protocol to use (1...3)",
    "\t-bw\t<Band width> : specify band width (0 is unlimited)",
    "\t-tp\t<Preview temporisation> : specify preview temporisation (ms)",
    "\t-tr\t<Print temporisation> : specify print temporisation (ms/KB)",
};

// Held apart from kUsageOptions because GetUsageText puts the language lines, built from the
// catalogue, between the two.
const LPCTSTR kUsagePrinting[] = {
    "",
    "- Printing options:",
    "\t-po\t0 : use default config (HKLM)",
    "\t\t1 : use client config",
    "\t\t2 : use a specify config",
    "\tParameters if using client config",
    "\t-pc\t0 : static client config (Module.ini)",
    "\t\t1 : dynamic client config (HKCU on client)",
    "\tParameters if using a specify config",
    "\t-print\t0 : don't print document",
    "\t\t1 : print with default printer",
    "\t\t2 : choose printer",
    "\t\t3 : save document as...",
    "\t\t4 : send document by email",
    "\t-preview\t0 : don't preview the document",
    "\t\t1 : preview the document",
    "",
    "- Client options:",
    "\t-co\t0 : use default config (HKLM)",
    "\t\t2 : use a specify config",
    "\tParameters if using a specified config",
    "\t-pathdf\t<destination folder>",
    "\t-createdf\t0 : create destination folder",
    "\t-mapdrive\t<drive:> : mapped drive on server",
    "\t\t1 : create destination folder",
};

// The count is passed along because an array handed over as a pointer no longer knows its length.
void AppendLines(CString& text, const LPCTSTR* lines, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        (text += lines[i]) += "\r\n";
}

} // namespace

// The start options are only ever set to 1, so the values the caller put in stay when their switch
// is absent. With "-po 2 -hidden" the loop reads -po at index 1, takes 2 as its value and goes on
// at index 3.
BOOL ParseUsrCommandLine(const CWinApp& app, DWORD& hideOnStartup, DWORD& startMinimized, DWORD& startInTray,
                         DWORD& destroyPrinters, CStringArray& printerMapping, CString& sites)
{
    CString reason;
    for (int i = 1; i < app.m_argc; ++i) {
        const CString argument(app.m_argv[i]);
        // The empty test comes first, so that the first character is read only when there is one.
        // A value without its option ends up here too and is refused.
        if (argument.IsEmpty() || (argument[0] != '-' && argument[0] != '/')) {
            reason.Format("Bad option on command line (%s)", (LPCTSTR)argument);
            return Refuse(reason);
        }
        const CString name = argument.Mid(1);
        if (Is(name, "h") || Is(name, "?")) {
            ShowUsage("");
            return FALSE;
        }
        if (Is(name, "hidden")) {
            hideOnStartup = 1;
        } else if (Is(name, "minimized")) {
            startMinimized = 1;
        } else if (Is(name, "tray")) {
            startInTray = 1;
        } else if (Is(name, "logconf")) {
            // Reading goes on with the next argument once the display is closed.
            ShowLoggingConfiguration();
        } else if (Is(name, "dap")) {
            destroyPrinters = 1;
            // Arguments after -dap are not looked at, not even to refuse them; those before it
            // have already taken effect.
            return TRUE;
        } else if (!IsValueOption(name)) {
            reason.Format("Unknown option: '%s'", (LPCTSTR)argument);
            return Refuse(reason);
        } else if (i + 1 >= app.m_argc) {
            // Only the presence of a value is tested, not its first character, so "-bw -5" takes
            // -5 as the value. An unknown name was refused before this, so the message is about a
            // known option.
            reason.Format("Missing value for an option (%s)", (LPCTSTR)argument);
            return Refuse(reason);
        } else if (!ApplyValueOption(name, app.m_argv[++i], printerMapping, sites)) {
            return FALSE;
        }
    }
    return TRUE;
}

CString GetUsageText(LPCTSTR message)
{
    const CString program = GetProgramName();
    // A null message and an empty one both give the usage without the leading blank line.
    const bool hasMessage = message && *message;
    CString text;
    text.Format("%s%sUsage: %s [-h] [<option> <value>] [<option> <value>] ...\r\n\r\n", hasMessage ? message : "",
                hasMessage ? "\r\n\r\n" : "", (LPCTSTR)program);
    AppendLines(text, kUsageOptions, sizeof(kUsageOptions) / sizeof(kUsageOptions[0]));

    // The default language first, then one line per language of the catalogue.
    const DWORD english = DWORD(-1);
    text.AppendFormat("\t-lang\t%s : %s\r\n", LanguageTable[0].code, (LPCTSTR)GetLanguageName(english));
    // Starts at the second row, because the first was printed above with the option's name, and
    // stops at the row whose name is null. The catalogue must keep that end row.
    for (const TLanguageRow* row = LanguageTable + 1; row->name; ++row)
        text.AppendFormat("\t\t%s : %s\r\n", row->code, row->name);

    AppendLines(text, kUsagePrinting, sizeof(kUsagePrinting) / sizeof(kUsagePrinting[0]));
    // Uses the array that IsReaderCode checks against, so the codes listed are the codes accepted.
    // Only the first line carries the option's name.
    for (size_t i = 0; i < sizeof(kReaderCodes) / sizeof(kReaderCodes[0]); ++i)
        text.AppendFormat(i == 0 ? "\t-reader\t%d : %s\r\n" : "\t\t%d : %s\r\n", kReaderCodes[i],
                          (LPCTSTR)CQuorvaneCommon::GetReaderName(english, kReaderCodes[i]));

    text += "\r\nExamples:\r\n";
    text.AppendFormat("%s -hidden -po 2 -print 3 -preview 1\r\n", (LPCTSTR)program);
    text.AppendFormat("%s -prtmap \"Laser=HP LaserJet 4\" -prtmap \"Color=Colour Laser\" -defprinter 1\r\n",
                      (LPCTSTR)program);
    return text;
}

void ShowUsage(LPCTSTR message)
{
    ShowText("QuorvaneUsr - command line options", GetUsageText(message));
}

void ShowLoggingConfiguration()
{
    CLogFactory& factory = CLogFactory::Get();
    CString text = "Static configuration:\r\n";
    // Both texts go through WithCrLf because they come from the logging library with line ends of
    // its own; the headings already have CR LF.
    text += WithCrLf(factory.GetConfigurationText());
    text += "\r\nDynamic confiuguration:\r\n";
    text += WithCrLf(factory.DumpConfiguration());
    ShowText("QuorvaneUsr - Logging configuration", text);
}
