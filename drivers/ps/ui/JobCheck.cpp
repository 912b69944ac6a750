/*
 * Decides whether a job's DEVMODE can be printed on the printer as it stands, and builds the text
 * given back when it cannot. PsDevQueryPrintEx gathers the PPD, the printer record and a merged
 * driver DEVMODE, then checks form and tray, constraints and resolution in that order, stopping at
 * the first refusal. QueryPrintForm writes its own reason; the other refusals are kept as a string
 * id that is written in one place before the records are freed. The reason text passes through
 * DQPsprintfArguments, whose TReasonWriter cuts it to the caller's buffer but still counts the
 * full length.
 */
#include "JobCheck.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "DevModeServices.h"
#include "ModuleInit.h"
#include "PpdCache.h"
#include "PpdQuery.h"
#include "PrinterRecords.h"
#include "PsForms.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Resource.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"

namespace {

const DWORD kResourceChars = 256;
const DWORD kTrayFormatChars = 64;
const DWORD kTrayNameChars = 64;
const WORD kFormSource = 15;
const WORD kManualFeed = 4;
const WORD kEnvelopeManual = 6;
const WORD kFirstOwnBin = 256;

// Writes into the caller's room and counts what the whole text needs.
class TReasonWriter
{
public:
    // A null buffer or a size of 0 turns both members off together, so Put and Finish need only
    // m_size to know whether they may touch memory.
    TReasonWriter(LPWSTR buffer, DWORD size) : m_buffer(size ? buffer : nullptr), m_size(buffer ? size : 0) {}

    void Put(WCHAR c)
    {
        // Counting comes before the room test: with a size of 4 and the text "Paper", three
        // characters are stored and m_needed ends at 6.
        ++m_needed;
        if (m_written + 1 < m_size)
            m_buffer[m_written++] = c;
    }
    void Put(const WCHAR* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            Put(text[i]);
    }
    void Number(DWORD value, WCHAR kind)
    {
        const bool negative = kind == u'd' && LONG(value) < 0;
        // Negating in 64 bits keeps the lowest LONG in range: 0x80000000 under %d gives the
        // magnitude 2147483648 and then a minus sign.
        unsigned long long magnitude = negative ? 0ull - (long long)LONG(value) : value;
        const unsigned base = kind == u'x' || kind == u'X' ? 16 : 10;
        const char* digits = kind == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        WCHAR text[24];
        int at = 24;
        // Digits are laid down backwards from the end of the buffer, and the do-while makes 0 come
        // out as one digit.
        do {
            text[--at] = WCHAR(digits[magnitude % base]);
            magnitude /= base;
        } while (magnitude);
        if (negative)
            text[--at] = u'-';
        Put(text + at, size_t(24 - at));
    }
    int Finish(LPDWORD needed)
    {
        if (m_size)
            m_buffer[m_written] = 0;
        if (needed)
            *needed = m_needed;
        return int(m_written);
    }

private:
    LPWSTR m_buffer;
    DWORD m_size;
    DWORD m_written = 0;
    DWORD m_needed = 1;  // the terminator
};

bool TakesNumber(WCHAR directive)
{
    return directive == u'!' || directive == u'c' || directive == u'd' || directive == u'u' || directive == u'x' ||
           directive == u'X';
}

// The tray a driver DEVMODE's source asks for; empty when none is named.
std::u16string RequestedTray(const PPDOBJ* ppd, const PSDEVMODE* devMode)
{
    const UIGROUP* slots = ppd->predefined[GROUP_INPUTSLOT];
    const WORD source = WORD(devMode->dm.dmDefaultSource);
    if (!slots)
        return {};
    const SLOTOPTION* found = nullptr;
    WORD index = 0;
    for (const SLOTOPTION* slot = (const SLOTOPTION*)slots->options; slot && !found;
         slot = (const SLOTOPTION*)slot->head.list.next, ++index) {
        // With the index flag set, the source is compared with the slot's winBin. Without it,
        // sources from 256 up count slots in list order, so 258 names the third slot and 7 names
        // none.
        if (devMode->optionFlags2 & PSDM2_WIN_BIN_INDEX ? slot->winBin == source
                                                        : source >= kFirstOwnBin && index == source - kFirstOwnBin)
            found = slot;
    }
    if (!found)
        return {};
    LPCSTR text = found->head.translation && found->head.translation[0] ? found->head.translation
                                                                        : found->head.list.name;
    WCHAR wide[kTrayNameChars + 1] = {};
    std::string cut(text ? text : "");
    std::vector<WCHAR> all(cut.size() + 1, 0);
    MultiByteToWideChar(CP_ACP, 0, cut.c_str(), -1, all.data(), int(all.size()));
    // The name is cut to 64 characters, and it is this cut form that QueryPrintForm compares with
    // the slots of the tray table.
    for (DWORD i = 0; i < kTrayNameChars && all[i]; ++i)
        wide[i] = all[i];
    return std::u16string(wide);
}

BOOL FormOnPrinter(const PPDOBJ* ppd, FORMCHECK* check, const PSDEVMODE* devMode)
{
    PRINTERFORMINFO info;
    return FormSupportedOnPrinterEx(ppd, &check->form, &info, FALSE, (devMode->optionFlags & PSDM_MARGINS) != 0, 0);
}

void WriteReason(PDEVQUERYPRINT_INFO info, UINT id)
{
    DQPsprintf(GetLangResModule(), info->pszErrorStr, info->cchErrorStr, &info->cchNeeded, u"%!", id);
}

// The job's DEVMODE as the form check reads it: its own bytes, as far as
// they go, in a whole driver DEVMODE of its own, so neither a short record
// of the spooler's is read past its end nor the spooler's copy rewritten.
void JobCopy(const DEVMODEW* job, PSDEVMODE* copy)
{
    std::memset(copy, 0, sizeof(*copy));
    // A record with dmSize 220 and no driver extra fills 220 bytes and leaves the rest zero, while
    // one longer than PSDEVMODE is cut to it.
    const size_t whole = size_t(job->dmSize) + job->dmDriverExtra;
    std::memcpy(copy, job, whole < sizeof(*copy) ? whole : sizeof(*copy));
}

} // namespace

int DQPsprintfArguments(HMODULE module, LPWSTR buffer, DWORD size, LPDWORD needed, LPCWSTR format,
                        const TDqArgument* arguments, DWORD count)
{
    TReasonWriter out(buffer, size);
    DWORD next = 0;
    for (LPCWSTR at = format ? format : u""; *at; ++at) {
        // A lone % at the end of the format is an ordinary character; testing at[1] here keeps the
        // step below from running past the terminator.
        if (*at != u'%' || !at[1]) {
            out.Put(*at);
            continue;
        }
        const WCHAR directive = *++at;
        const TDqArgument* argument = nullptr;
        const TDqArgument::Kind kind = directive == u's' ? TDqArgument::TEXT : TDqArgument::NUMBER;
        // An argument of the wrong kind is not used up: with two TEXT arguments and the format "%d
        // %s", %d prints 0 and %s still gets the first text.
        if ((directive == u's' || TakesNumber(directive)) && next < count && arguments[next].kind == kind)
            argument = &arguments[next++];
        switch (directive) {
        case u'!': {
            WCHAR text[kResourceChars + 1] = {};
            const int length = argument ? LoadStringW(module, UINT(argument->number), text, int(kResourceChars + 1))
                                        : 0;
            out.Put(text, length > 0 ? size_t(length) : 0);
            break;
        }
        case u's':
            if (argument && argument->text)
                out.Put(argument->text, std::char_traits<char16_t>::length(argument->text));
            else
                out.Put(u' ');
            break;
        case u'c':
            out.Put(WCHAR(argument ? argument->number & 0xFFFF : 0));
            break;
        case u'd':
        case u'u':
        case u'x':
        case u'X':
            out.Number(argument ? argument->number : 0, directive);
            break;
        default:
            out.Put(directive);
            break;
        }
    }
    return out.Finish(needed);
}

int DQPsprintf(HMODULE module, LPWSTR buffer, DWORD size, LPDWORD needed, LPCWSTR format, ...)
{
    std::vector<TDqArgument> arguments;
    va_list list;
    va_start(list, format);
    // This walk must take directives exactly as DQPsprintfArguments does, because va_arg moves
    // through the caller's list by type alone. A directive added to one has to be added to the
    // other, or later arguments are read as the wrong type.
    for (LPCWSTR at = format; at && *at; ++at) {
        if (*at != u'%' || !at[1])
            continue;
        const WCHAR directive = *++at;
        if (directive == u's')
            arguments.push_back({TDqArgument::TEXT, 0, va_arg(list, LPCWSTR)});
        else if (TakesNumber(directive))
            arguments.push_back({TDqArgument::NUMBER, va_arg(list, DWORD), nullptr});
    }
    va_end(list);
    return DQPsprintfArguments(module, buffer, size, needed, format, arguments.data(), DWORD(arguments.size()));
}

BOOL QueryPrintForm(PDEVQUERYPRINT_INFO info, const PPDOBJ* ppd, PSDEVMODE* devMode)
{
    // The form is judged from a fresh copy of the job's own DEVMODE, while the paper source and
    // the margins flag come from the merged devMode.
    PSDEVMODE job;
    JobCopy(info->pDevMode, &job);
    FORMCHECK check;
    std::memset(&check, 0, sizeof(check));
    const DWORD result = ValidateDevModeForm(info->hPrinter, &job, &check, ppd);
    if (result == FORM_CHECK_USER) {
        if (FormOnPrinter(ppd, &check, devMode))
            return TRUE;
        WriteReason(info, IDS_DQP_FORM_NOT_SUPPORTED);
        return FALSE;
    }
    if (result != FORM_CHECK_PRINTER) {
        WriteReason(info, IDS_DQP_INVALID_FORM);
        return FALSE;
    }
    // An empty tray lets the form be on any tray. It stays empty when the source field is not set,
    // when the source is 15, or when RequestedTray finds no slot.
    std::u16string tray;
    const WORD source = WORD(devMode->dm.dmDefaultSource);
    if ((devMode->dm.dmFields & DM_DEFAULTSOURCE) && source != kFormSource) {
        // Manual sources bypass the tray table: the form only has to be one the printer supports.
        if (source == kManualFeed || source == kEnvelopeManual) {
            if (FormOnPrinter(ppd, &check, devMode))
                return TRUE;
            WriteReason(info, IDS_DQP_MANUAL_FEED_FORM);
            return FALSE;
        }
        tray = RequestedTray(ppd, devMode);
    }
    LPBYTE table = CurrentFormTrayTable(info->hPrinter);
    if (!table)
        return TRUE;
    const std::u16string form(check.name, std::char_traits<char16_t>::length(check.name));
    bool assigned = false;
    for (LPBYTE at = table; !assigned;) {
        LPCWSTR slot = nullptr, entryForm = nullptr, printerForm = nullptr;
        WORD value = 0;
        LPBYTE next = EnumFormTrayTable(at, &slot, &entryForm, &printerForm, &value);
        // Getting back the same pointer means there are no more entries; without this test a form
        // that is not in the table would keep the loop going.
        if (next == at)
            break;
        assigned = form == entryForm && (tray.empty() || tray == slot);
        at = next;
    }
    // form and tray hold their own text, so the table can go before the message is built from
    // them.
    FreeFormTrayTable(table);
    if (assigned)
        return TRUE;
    WCHAR format[kTrayFormatChars + 1] = {};
    LoadStringW(GetLangResModule(), IDS_DQP_FORM_NOT_ON_TRAY, format, int(kTrayFormatChars + 1));
    // The format is a loaded resource, so the arguments carry their kinds instead of being
    // variadic. The form goes to the first %s and the tray to the second.
    const TDqArgument names[] = {{TDqArgument::TEXT, 0, form.c_str()}, {TDqArgument::TEXT, 0, tray.c_str()}};
    DQPsprintfArguments(GetLangResModule(), info->pszErrorStr, info->cchErrorStr, &info->cchNeeded, format, names, 2);
    return FALSE;
}

BOOL QueryPrinterFeatures(const PRINTERDATA* printerData, const PPDOBJ* ppd, PSDEVMODE* devMode)
{
    // This has to come before the loop, which reads the selections out of the same devMode.
    DevModeFieldsToOptions(devMode, devMode->dm.dmFields, ppd);
    for (WORD feature = 0; feature < ppd->documentFeatures && feature < FEATURE_SELECTIONS; ++feature) {
        if (PpdFeatureConstrained(ppd, printerData->features, devMode->features, feature, devMode->features[feature]))
            return FALSE;
    }
    return TRUE;
}

BOOL PsDevQueryPrintEx(PDEVQUERYPRINT_INFO info)
{
    if (!info || !info->pDevMode)
        return TRUE;
    // Order matters in the chain below: ExtDeviceModeNT needs the PPD, the allocated devMode and
    // the printer's name, and the later checks read what it filled in. A refusal by QueryPrintForm
    // clears only printable and leaves reason at 0, so that the message it has already written is
    // not overwritten.
    UINT reason = 0;
    BOOL printable = TRUE;
    PSDEVMODE job;
    JobCopy(info->pDevMode, &job);
    PSDEVMODE* devMode = nullptr;
    PRINTER_INFO_2W* printer = nullptr;
    PRINTERDATA* printerData = nullptr;
    PPDOBJ* ppd = LoadPpdFile(info->hPrinter, TRUE);
    if (!ppd)
        reason = IDS_DQP_NO_PPD;
    else if (!(devMode = (PSDEVMODE*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PSDEVMODE))))
        reason = IDS_DQP_NO_MEMORY;
    else if (!(printer = (PRINTER_INFO_2W*)MyGetPrinter(info->hPrinter, 2)) || !printer->pPrinterName)
        reason = IDS_DQP_NO_MEMORY;
    else if (!ExtDeviceModeNT(info->hPrinter, printer->pPrinterName, &job.dm, devMode, &printerData, ppd,
                              DM_MODIFY | DM_COPY))
        reason = IDS_DQP_DEVMODE;
    else if (!QueryPrintForm(info, ppd, devMode))
        printable = FALSE;
    else if (!QueryPrinterFeatures(printerData, ppd, devMode))
        reason = IDS_DQP_CONSTRAINED;
    else if (!PpdFindResolution(ppd, DWORD(devMode->dm.dmPrintQuality), 0, 0) &&
             DWORD(devMode->dm.dmPrintQuality) != PpdDefaultResolution(ppd))
        reason = IDS_DQP_RESOLUTION;
    if (reason) {
        WriteReason(info, reason);
        printable = FALSE;
    }
    // The pointers start as null, so a chain that stopped early comes through the same cleanup as
    // one that ran to its end.
    if (printerData)
        HeapFree(GetProcessHeap(), 0, printerData);
    FreeRecord(printer);
    if (devMode)
        HeapFree(GetProcessHeap(), 0, devMode);
    if (ppd)
        UnloadPpdFile(ppd);
    return printable;
}
