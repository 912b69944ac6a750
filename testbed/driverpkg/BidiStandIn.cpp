// Stands in for the driver package's bidirectional module "KQDRVBJ.DLL": its
// export "GetDrvNPAData" answers a printer-characteristics request from the
// scripted printer profile kqdrvbj-profile.txt in the machine folder instead
// of asking the printer, and "FreeDrvNPAData" frees the answer. Each call
// appends one line to kqdrvbj-journal.txt in the machine folder, which the
// tests read back (fields separated by tabs):
//   GetDrvNPAData <printer> <port> <request> <form>
//   cursor <wait|arrow|other>   the cursor during the call, with note-cursor
//   FreeDrvNPAData
// and each load of the module one line "attach" to kqdrvbj-loads.txt.
// The profile has one item a line, fields separated by tabs; numbers are
// decimal, texts are bytes in the printer's own encoding, any byte written
// \xNN (two hex digits) and a backslash \\:
//   answered <n>                  the answer's first word (1 without the line)
//   info <1|2|3> <text>           the general printer information texts
//   level <n>                     the level (bins and media are listed above 8)
//   duplex <0|1>                  the duplex unit
//   memory <n>                    the printer memory
//   flash <size> [<free>]         the flash memory in bytes, 0 for none
//   disk <size> [<second>]        the disk in bytes and its second figure
//   font-card <flag> [<name>]     the font card
//   tray <code> <capacity> <media code> [<second value>]   an input tray
//   bin <code> [<configuration> [<user name>]]              an output bin
//   media <number> [<user name>]  a media type
//   cartridges <left> <right>     the two cartridge codes
//   fax-card <n>                  the fax card flag (absent without the line)
//   claim <trays|bins|media> <n>  the answer counts n records of the kind,
//                                 whatever it holds (none: no address)
//   note-cursor                   the call journals the cursor it sees
// Without a profile the call fails (1). The request picks what is answered:
// 4 the flash and disk figures, 8 the trays, 1 the installable options
// (duplex, memory, flash, disk, font card, trays, cartridges, fax card), and
// any other bit of 1022 everything; what is not answered stays zero or null.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StandInJournal.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "ui/PrinterChars.h"

namespace {

const DWORD kWholeAnswer = NPA_REQUEST_ALL & ~DWORD(NPA_REQUEST_DOWNLOAD_DEVICES | NPA_REQUEST_INPUT_TRAYS);

void Journal(const std::string& line, const char* file = "kqdrvbj-journal.txt")
{
    qvjournal::AppendLine(file, line);
}

BOOL WINAPI Entry(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        Journal("attach", "kqdrvbj-loads.txt");
    return TRUE;
}

struct TEntryRegistration {
    TEntryRegistration() { QvRegisterDllEntry(Entry, this); }
    ~TEntryRegistration() { QvUnregisterDllEntry(this); }
} g_entryRegistration;

std::string Text(const char* text)
{
    return text ? text : "(null)";
}

int HexDigit(char c)
{
    if (std::isdigit(static_cast<unsigned char>(c)))
        return c - '0';
    const char lower = char(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

const char* CursorName(HCURSOR cursor)
{
    if (cursor == LoadCursor(nullptr, IDC_WAIT))
        return "wait";
    return cursor == LoadCursor(nullptr, IDC_ARROW) ? "arrow" : "other";
}

std::string Unescaped(const std::string& field)
{
    std::string bytes;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == '\\') {
            bytes += '\\';
            ++i;
        } else if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x' && HexDigit(field[i + 2]) >= 0 &&
                   HexDigit(field[i + 3]) >= 0) {
            bytes += char(HexDigit(field[i + 2]) * 16 + HexDigit(field[i + 3]));
            i += 3;
        } else {
            bytes += field[i];
        }
    }
    return bytes;
}

std::vector<std::vector<std::string>> Profile(bool* found)
{
    std::ifstream file(QvMachineDir() + "/kqdrvbj-profile.txt");
    *found = bool(file);
    std::vector<std::vector<std::string>> items;
    for (std::string line; std::getline(file, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (!fields.empty())
            items.push_back(fields);
    }
    return items;
}

// The answer before it is laid into one block: the texts as strings, each
// record's texts by their place in the text list.
struct TScript {
    NPADATA header = {};
    std::vector<std::string> texts;
    int info[3] = {-1, -1, -1};
    int fontCardName = -1;
    std::vector<NPATRAY> trays;
    std::vector<NPABIN> bins;
    std::vector<int> binTexts; // configuration, user name per bin
    std::vector<NPAMEDIA> media;
    std::vector<int> mediaNames;
    bool cartridges = false;
    DWORD cartridgeCodes[2] = {};
    bool faxCard = false;
    DWORD faxCardFlag = 0;
    bool claimed[3] = {};
    DWORD claims[3] = {};
    bool noteCursor = false;
};

DWORD Number(const std::vector<std::string>& item, size_t field)
{
    return field < item.size() ? DWORD(std::strtoul(item[field].c_str(), nullptr, 10)) : 0;
}

int AddText(TScript* script, const std::vector<std::string>& item, size_t field)
{
    if (field >= item.size())
        return -1;
    script->texts.push_back(Unescaped(item[field]));
    return int(script->texts.size() - 1);
}

TScript Scripted(const std::vector<std::vector<std::string>>& items)
{
    TScript script;
    script.header.answered = 1;
    for (const auto& item : items) {
        const std::string& kind = item[0];
        NPADATA& header = script.header;
        if (kind == "answered") {
            header.answered = Number(item, 1);
        } else if (kind == "info") {
            const DWORD which = Number(item, 1);
            if (which >= 1 && which <= 3)
                script.info[which - 1] = AddText(&script, item, 2);
        } else if (kind == "level") {
            header.level = Number(item, 1);
        } else if (kind == "duplex") {
            header.duplex = BYTE(Number(item, 1));
        } else if (kind == "memory") {
            header.memory = Number(item, 1);
        } else if (kind == "flash") {
            header.flashSize = Number(item, 1);
            header.flashFree = Number(item, 2);
        } else if (kind == "disk") {
            header.diskSize = Number(item, 1);
            header.diskSecond = Number(item, 2);
        } else if (kind == "font-card") {
            header.fontCard = Number(item, 1);
            script.fontCardName = AddText(&script, item, 2);
        } else if (kind == "tray") {
            NPATRAY tray = {};
            tray.code = WORD(Number(item, 1));
            tray.capacity = Number(item, 2);
            tray.mediaCode = WORD(Number(item, 3));
            tray.mediaSource = WORD(Number(item, 4));
            script.trays.push_back(tray);
        } else if (kind == "bin") {
            NPABIN bin = {};
            bin.code = WORD(Number(item, 1));
            script.bins.push_back(bin);
            script.binTexts.push_back(AddText(&script, item, 2));
            script.binTexts.push_back(AddText(&script, item, 3));
        } else if (kind == "media") {
            NPAMEDIA media = {};
            media.number = WORD(Number(item, 1));
            script.media.push_back(media);
            script.mediaNames.push_back(AddText(&script, item, 2));
        } else if (kind == "cartridges") {
            script.cartridges = true;
            script.cartridgeCodes[0] = Number(item, 1);
            script.cartridgeCodes[1] = Number(item, 2);
        } else if (kind == "fax-card") {
            script.faxCard = true;
            script.faxCardFlag = Number(item, 1);
        } else if (kind == "note-cursor") {
            script.noteCursor = true;
        } else if (kind == "claim") {
            const char* kinds[3] = {"trays", "bins", "media"};
            for (int i = 0; i < 3; ++i)
                if (item.size() > 1 && item[1] == kinds[i]) {
                    script.claimed[i] = true;
                    script.claims[i] = Number(item, 2);
                }
        }
    }
    return script;
}

// Keeps only what the request asks for.
void Answered(TScript* script, DWORD request)
{
    const bool whole = (request & kWholeAnswer) != 0;
    const bool options = whole || (request & NPA_REQUEST_OPTIONS);
    NPADATA& header = script->header;
    if (!whole) {
        header.level = 0;
        for (int& text : script->info)
            text = -1;
        script->bins.clear();
        script->media.clear();
        script->claimed[1] = script->claimed[2] = false;
    }
    if (!options) {
        header.duplex = 0;
        header.memory = 0;
        header.fontCard = 0;
        script->fontCardName = -1;
        script->cartridges = false;
        script->faxCard = false;
    }
    if (!options && !(request & NPA_REQUEST_DOWNLOAD_DEVICES))
        header.flashSize = header.flashFree = header.diskSize = header.diskSecond = 0;
    if (!options && !(request & NPA_REQUEST_INPUT_TRAYS)) {
        script->trays.clear();
        script->claimed[0] = false;
    }
}

template <class T> T* Place(BYTE* block, size_t* at, const std::vector<T>& records)
{
    if (records.empty())
        return nullptr;
    T* placed = reinterpret_cast<T*>(block + *at);
    std::memcpy(placed, records.data(), records.size() * sizeof(T));
    *at += records.size() * sizeof(T);
    return placed;
}

DWORD Count(const TScript& script, int kind, size_t held)
{
    return script.claimed[kind] ? script.claims[kind] : DWORD(held);
}

// One block: the record, its trays, bins and media, the cartridges and fax
// card, then the texts the records point at.
NPADATA* Laid(const TScript& script)
{
    size_t textBytes = 0;
    for (const std::string& text : script.texts)
        textBytes += text.size() + 1;
    const size_t size = sizeof(NPADATA) + script.trays.size() * sizeof(NPATRAY) +
                        script.bins.size() * sizeof(NPABIN) + script.media.size() * sizeof(NPAMEDIA) +
                        3 * sizeof(DWORD) + sizeof(DWORD) + textBytes;
    auto* block = static_cast<BYTE*>(std::calloc(1, size));
    if (!block)
        return nullptr;
    auto* data = reinterpret_cast<NPADATA*>(block);
    *data = script.header;
    size_t at = sizeof(NPADATA);
    auto* trays = Place(block, &at, script.trays);
    auto* bins = Place(block, &at, script.bins);
    auto* media = Place(block, &at, script.media);
    auto* words = reinterpret_cast<DWORD*>(block + at);
    at += 4 * sizeof(DWORD);
    std::vector<LPCSTR> texts;
    for (const std::string& text : script.texts) {
        std::memcpy(block + at, text.c_str(), text.size() + 1);
        texts.push_back(reinterpret_cast<LPCSTR>(block + at));
        at += text.size() + 1;
    }
    auto textAt = [&texts](int index) { return index < 0 ? nullptr : texts[size_t(index)]; };
    for (int i = 0; i < 3; ++i)
        data->info[i] = textAt(script.info[i]);
    data->fontCardName = textAt(script.fontCardName);
    for (size_t i = 0; i < script.bins.size(); ++i) {
        bins[i].configuration = textAt(script.binTexts[2 * i]);
        bins[i].userName = textAt(script.binTexts[2 * i + 1]);
    }
    for (size_t i = 0; i < script.media.size(); ++i)
        media[i].userName = textAt(script.mediaNames[i]);
    data->trayCount = Count(script, 0, script.trays.size());
    data->trays = trays;
    data->binCount = Count(script, 1, script.bins.size());
    data->bins = bins;
    data->mediaCount = Count(script, 2, script.media.size());
    data->media = media;
    if (script.cartridges) {
        words[0] = script.cartridgeCodes[0];
        words[1] = script.cartridgeCodes[1];
        data->cartridges = words;
    }
    if (script.faxCard) {
        words[2] = script.faxCardFlag;
        data->faxCard = words + 2;
    }
    return data;
}

} // namespace

extern "C" QVAPI DWORD GetDrvNPAData(LPCSTR printerName, LPCSTR portName, DWORD request, LPVOID* answer, DWORD form)
{
    Journal("GetDrvNPAData\t" + Text(printerName) + "\t" + Text(portName) + "\t" + std::to_string(request) + "\t" +
            std::to_string(form));
    if (!answer)
        return 1;
    *answer = nullptr;
    bool found = false;
    const auto items = Profile(&found);
    if (!found)
        return 1;
    TScript script = Scripted(items);
    if (script.noteCursor)
        Journal(std::string("cursor\t") + CursorName(GetCursor()));
    Answered(&script, request);
    NPADATA* data = Laid(script);
    if (!data)
        return 1;
    *answer = data;
    return 0;
}

extern "C" QVAPI void FreeDrvNPAData(LPVOID answer)
{
    Journal("FreeDrvNPAData");
    std::free(answer);
}
