// The printers map file that an administrator edits, read as
// SvcCreatePrinters reads it: the one pass over both sections gives the
// entries that reading the file line by line through CFileText, once per
// section, gives; every field of a record is trimmed, every lookup answers
// with a driver or a reason, and the file the generator writes for the
// printers read reads back as written.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "foundation/DateTime.h"
#include "foundation/FileText.h"
#include "logging/LogLevel.h"
#include "platform/win32/Machine.h"
#include "util/IniFileSection.h"
#include "util/PrintersMap.h"

namespace {

const char kMapPath[] = "C:\\Maps\\fuzz.ini";
const char kWrittenPath[] = "C:\\Maps\\written.ini";

void WriteHost(const char* windowsPath, const std::string& content)
{
    std::ofstream(QvHostPath(windowsPath), std::ios::binary | std::ios::trunc) << content;
}

// The section as a reader that goes through the file line by line for it
// alone finds it, as "key=value" texts.
std::vector<std::string> SectionByLines(const char* path, const char* name)
{
    std::vector<std::string> entries;
    CFileText file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return entries;
    const CString header = CString("[") + name + "]";
    bool inside = false;
    char line[500];
    while (file.Gets(line, sizeof line)) {
        const CString text(line);
        if (!inside) {
            inside = text.CompareNoCase(header) == 0;
            continue;
        }
        if (line[0] == '[')
            break;
        const int separator = text.Find('=');
        if (line[0] != ';' && separator >= 0)
            entries.push_back(std::string(text.Left(std::min(separator, CIniFileSection::kMaxKeyLength))) + "=" +
                              std::string(text.Mid(separator + 1)));
    }
    return entries;
}

std::vector<std::string> Entries(const CIniFileSection& section)
{
    std::vector<std::string> entries;
    CString key, value;
    for (int i = 0; section.GetEntry(i, key, value); ++i)
        entries.push_back(std::string(key) + "=" + std::string(value));
    return entries;
}

bool IsTrimmed(const CString& text)
{
    CString trimmed(text);
    trimmed.Trim();
    return trimmed == text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    std::filesystem::create_directories(std::filesystem::path(QvHostPath(kMapPath)).parent_path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteHost(kMapPath, std::string((const char*)data, size));

    CIniFileSection driverMap("DriverMap"), printers("Printers");
    CString error;
    QvFuzzExpect(CIniFileSection::ReadSections(kMapPath, {&driverMap, &printers}, error), "a whole file reads");
    QvFuzzExpect(Entries(driverMap) == SectionByLines(kMapPath, "DriverMap")
                     && Entries(printers) == SectionByLines(kMapPath, "Printers")
                     && Entries(CIniFileSection(kMapPath, "Printers")) == Entries(printers),
                 "one pass gives the entries of the line by line reading");

    CPrintersMap map;
    const BOOL read = map.ReadDriverMapFile(kMapPath, error);
    QvFuzzExpect(read || !error.IsEmpty(), "a refused file says why");
    for (INT_PTR i = 0; i < map.GetDriverMaps().GetSize(); ++i) {
        const CDriverMap& entry = map.GetDriverMaps()[i];
        QvFuzzExpect(IsTrimmed(entry.m_remoteDriver) && IsTrimmed(entry.m_localDriver), "driver maps are trimmed");
    }
    CStringArray localDrivers;
    TPrinterArray remote;
    for (INT_PTR i = 0; i < map.GetPrinterMaps().GetSize(); ++i) {
        const CPrinterMap& entry = map.GetPrinterMaps()[i];
        QvFuzzExpect(IsTrimmed(entry.m_remotePrinter) && IsTrimmed(entry.m_remoteDriver)
                         && IsTrimmed(entry.m_localPrinter) && IsTrimmed(entry.m_localDriver),
                     "printer maps are trimmed");
        CString localPrinter, localDriver, reason;
        if (!map.MapRemotePrinter(entry.m_remotePrinter, entry.m_remoteDriver, localDrivers, localPrinter,
                                  localDriver, reason))
            QvFuzzExpect(!reason.IsEmpty(), "a printer without a driver says why");
        if (i % 2 == 0)
            localDrivers.Add(entry.m_remoteDriver);
        TPrinter printer;
        printer.PrinterName = entry.m_remotePrinter;
        printer.DriverName = entry.m_remoteDriver;
        remote.Add(printer);
    }

    CStringArray lines, skipped;
    CPrintersMap::BuildMapFileLines(CDateTime(2024, 1, 2, 3, 4, 5), "QVS", localDrivers, remote, lines, skipped);
    std::string text;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        text += std::string(lines[i]) + "\r\n";
    WriteHost(kWrittenPath, text);
    CPrintersMap written;
    QvFuzzExpect(written.ReadDriverMapFile(kWrittenPath, error), "a generated file reads");
    QvFuzzExpect(written.GetDriverMaps().GetSize() == 0 && written.GetDefaultPrinterDriver().IsEmpty(),
                 "a generated file maps no driver");
    QvFuzzExpect(written.GetPrinterMaps().GetSize() + skipped.GetSize() == remote.GetSize(),
                 "every printer is written or left out");
    INT_PTR next = 0;
    for (INT_PTR i = 0; i < remote.GetSize() && next < written.GetPrinterMaps().GetSize(); ++i) {
        const CPrinterMap& entry = written.GetPrinterMaps()[next];
        if (entry.m_remotePrinter != remote[i].PrinterName || entry.m_remoteDriver != remote[i].DriverName)
            continue;
        QvFuzzExpect(entry.m_localPrinter == remote[i].PrinterName, "a printer keeps its name");
        ++next;
    }
    QvFuzzExpect(next == written.GetPrinterMaps().GetSize(), "the printers written read back in order");
    return 0;
}
