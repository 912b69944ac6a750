// Stands in for the driver package's configuration utility "KQDRVPU.DLL":
// its export "GetDCD" answers a request for the configuration block of an
// installed printer in the two calls the driver makes (the size with no
// buffer, then the block into a buffer of that size), taking the block from
// the configuration file the request names. The file is text, one entry per
// short description:
//   # a comment
//   [Office defaults]
//   01 00 00 00 08 00 00 00     the block's bytes in hex, over any lines
// A missing file or entry fails the request (2). Each call appends one line
// to kqdrvpu-journal.txt in the machine folder, fields separated by tabs:
//   GetDCD <file> <entry> <"buffer" or "none"> <buffer size> <remote flag>
// The switches in kqdrvpu-switches.txt of the machine folder, one a line,
// make the utility misbehave as another maker's module might:
//   fail               every call fails (31)
//   claim-size <n>     the first call reports n bytes
//   grow               the second call reports one byte more than the first
//   version <n>        each call leaves n in the record's version field
// The export is made missing with the platform's QvRemoveModuleExport.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StandInJournal.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "ui/InstalledConfig.h"
#include "ui/PrinterRemoval.h"

namespace {

struct TSwitches
{
    bool fail = false;
    bool grow = false;
    DWORD claimSize = 0;
    bool setVersion = false;
    DWORD version = 0;
};

TSwitches Switches()
{
    TSwitches switches;
    std::ifstream file(QvMachineDir() + "/kqdrvpu-switches.txt");
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name == "fail")
            switches.fail = true;
        else if (name == "grow")
            switches.grow = true;
        else if (name == "claim-size")
            words >> switches.claimSize;
        else if (name == "version")
            switches.setVersion = bool(words >> switches.version);
    }
    return switches;
}

void Journal(const DCDREQUEST* request)
{
    std::ostringstream journal;
    journal << "GetDCD\t" << (request->configFile ? request->configFile : "(null)") << '\t'
            << (request->shortDesc ? request->shortDesc : "(null)") << '\t' << (request->buffer ? "buffer" : "none")
            << '\t' << request->bufferSize << '\t' << request->remoteInstall << '\n';
    qvjournal::Append("kqdrvpu-journal.txt", journal.str());
}

// The entry's bytes; false when the file or the entry is not there.
bool EntryBlock(const char* configFile, const char* shortDesc, std::vector<BYTE>* block)
{
    std::ifstream file(QvHostPath(configFile));
    bool inEntry = false, found = false;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inEntry = line.size() > 2 && line.back() == ']' && line.substr(1, line.size() - 2) == shortDesc;
            found = found || inEntry;
            continue;
        }
        if (!inEntry)
            continue;
        std::istringstream bytes(line);
        for (std::string byte; bytes >> byte;)
            block->push_back(BYTE(std::strtoul(byte.c_str(), nullptr, 16)));
    }
    return found;
}

} // namespace

extern "C" QVAPI DWORD GetDCD(DCDREQUEST* request)
{
    if (!request)
        return 87;
    Journal(request);
    const TSwitches switches = Switches();
    if (switches.setVersion)
        request->version = switches.version;
    if (switches.fail)
        return 31;
    std::vector<BYTE> block;
    if (!request->configFile || !request->shortDesc || !EntryBlock(request->configFile, request->shortDesc, &block))
        return 2;
    if (!request->buffer) {
        request->bufferSize = switches.claimSize ? switches.claimSize : DWORD(block.size());
        return 0;
    }
    if (request->bufferSize < block.size())
        return 122;
    std::memcpy(request->buffer, block.data(), block.size());
    request->bufferSize = DWORD(block.size()) + (switches.grow ? 1 : 0);
    return 0;
}

// The questions about a printer object and "GetDataFileName" answer from
// lines of the same switches file besides "fail" and "version":
//   not-last <question>     that question answers 1 (no); the others 0 (yes)
//   data-file <path>        the data file GetDataFileName gives; without
//                           the line the call fails (2)
//   data-file-unended       the name fills its block with no end after it
// A record of another size or version is refused (87) and left alone. Each
// call appends "<export>\t<printer name>" to the journal.
namespace {

struct TObjectSwitches
{
    std::vector<std::string> notLast;
    std::string dataFile;
    bool unended = false;
};

TObjectSwitches ObjectSwitches()
{
    TObjectSwitches switches;
    std::ifstream file(QvMachineDir() + "/kqdrvpu-switches.txt");
    for (std::string line; std::getline(file, line);) {
        const std::string name = line.substr(0, line.find(' '));
        const std::string rest = line.size() > name.size() ? line.substr(name.size() + 1) : std::string();
        if (name == "not-last")
            switches.notLast.push_back(rest);
        else if (name == "data-file")
            switches.dataFile = rest;
        else if (name == "data-file-unended")
            switches.unended = true;
    }
    return switches;
}

void JournalObject(const char* exportName, LPCSTR printerName)
{
    qvjournal::AppendLine("kqdrvpu-journal.txt",
                          std::string(exportName) + '\t' + (printerName ? printerName : "(null)"));
}

DWORD AnswerQuestion(const char* question, PRTOBJQUESTION* record)
{
    if (!record || record->size != sizeof(PRTOBJQUESTION) || record->version != PRTOBJQUESTION_VERSION)
        return 87;
    JournalObject(question, record->printerName);
    const TSwitches switches = Switches();
    if (switches.setVersion)
        record->version = switches.version;
    if (switches.fail)
        return 31;
    const std::vector<std::string> notLast = ObjectSwitches().notLast;
    return std::find(notLast.begin(), notLast.end(), question) == notLast.end() ? 0 : 1;
}

} // namespace

extern "C" QVAPI DWORD IsLastObjectOfThisDriverName(PRTOBJQUESTION* record)
{
    return AnswerQuestion("IsLastObjectOfThisDriverName", record);
}

extern "C" QVAPI DWORD IsLastObjectOfThisDataFile(PRTOBJQUESTION* record)
{
    return AnswerQuestion("IsLastObjectOfThisDataFile", record);
}

extern "C" QVAPI DWORD IsLastPSObject(PRTOBJQUESTION* record)
{
    return AnswerQuestion("IsLastPSObject", record);
}

extern "C" QVAPI DWORD IsLastCustomObject(PRTOBJQUESTION* record)
{
    return AnswerQuestion("IsLastCustomObject", record);
}

extern "C" QVAPI DWORD GetDataFileName(DATAFILEREQUEST* request)
{
    if (!request || request->size != sizeof(DATAFILEREQUEST) || request->version != DATAFILEREQUEST_VERSION)
        return 87;
    JournalObject("GetDataFileName", request->printerName);
    const TSwitches switches = Switches();
    if (switches.setVersion)
        request->version = switches.version;
    const TObjectSwitches objects = ObjectSwitches();
    if (switches.fail || objects.dataFile.empty())
        return switches.fail ? 31 : 2;
    const size_t bytes = objects.dataFile.size() + (objects.unended ? 0 : 1);
    request->dataFileName = static_cast<LPSTR>(GlobalAlloc(GPTR, bytes));
    if (!request->dataFileName)
        return 8;
    std::memcpy(request->dataFileName, objects.dataFile.data(), objects.dataFile.size());
    return 0;
}
