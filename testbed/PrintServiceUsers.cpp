// The user printers, the archive and the PDF prints of the print service
// stand-in: each request reads or changes the service's state under its lock
// and writes it again after a change.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "PrintService.h"
#include "PrintServiceState.h"

namespace {

// Reads the leading decimal digits and ignores the rest: "12abc" gives 12, while "" and "abc" give
// 0. Callers rely on this to read an empty flag field as off.
unsigned Number(const std::string& text)
{
    return unsigned(std::strtoul(text.c_str(), nullptr, 10));
}

// Returns -1 for a missing path and for anything but a regular file, such as a folder. An empty
// file gives 0, so callers must test for a negative value and not for zero.
long long FileSize(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return status.st_size;
}

// A name that is used as one file name of the work directory: its
// separators would reach into other folders.
std::string FileNamePart(std::string text)
{
    // Works on its own copy and replaces one character by one, so "a\b/c" becomes "a_b_c".
    for (char& c : text) {
        if (c == '\\' || c == '/')
            c = '_';
    }
    return text;
}

bool IsPlainFileName(const std::string& name)
{
    // Refuses a name instead of changing it, as FileNamePart does. "." and ".." hold no separator
    // but name folders, hence their own tests.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/") == std::string::npos;
}

std::string DestroyedText(size_t count)
{
    return std::to_string(count) + " printer(s) destroyed";
}

// Removes the printers that the request picks and answers as requests 61 and 62 do:
// the count, and with save the references of the parameters files written
// for them.
TAnswer Destroy(TServiceState& state, bool (*picked)(const TServicePrinter&, const std::vector<std::string>&),
                const std::vector<std::string>& fields, const std::string& client, bool save)
{
    std::vector<std::string> references;
    size_t count = 0;
    // Erasing moves the later printers down, so the loop steps forward only past a printer it
    // keeps and otherwise goes on from the iterator that erase returns.
    for (auto it = state.printers.begin(); it != state.printers.end();) {
        if (!picked(*it, fields)) {
            ++it;
            continue;
        }
        if (save) {
            // Client "PC7" and user-side name "Laser" give "PC7~-~Laser~-~PrinterConfig.qvc".
            // Separators in either part are replaced, so the file lands directly in the work
            // folder.
            const std::string name =
                FileNamePart(client + "~-~" + it->userPrinterName + "~-~PrinterConfig.qvc");
            // The record has to be made before the erase below, which ends the life of the printer
            // it reads.
            cJSON* record = PrinterRecord(*it);
            char* text = cJSON_Print(record);
            cJSON_Delete(record);
            // A failed write costs only the reference: the printer is still removed and counted,
            // so the answer can name fewer files than printers.
            if (WriteHostFile(state.dir + "/work/" + name, text))
                references.push_back(WorkReference(name));
            else
                std::fprintf(stderr, "qvprintservice: cannot write parameters file %s\n", name.c_str());
            cJSON_free(text);
        }
        it = state.printers.erase(it);
        ++count;
    }
    std::string answer = DestroyedText(count);
    // The first reference follows a bar and the later ones a semicolon: "2 printer(s)
    // destroyed|first;second". Without references the answer ends after the count.
    for (size_t i = 0; i < references.size(); ++i)
        answer += (i ? ";" : "|") + references[i];
    return Ok(answer);
}

// The archive's record of that SID and id, from "<sid>|<id>".
TArchiveRecord* FindArchived(TServiceState& state, const std::string& text, std::string& failure)
{
    // On failure the result is null and the text explains it, ready to be sent as the refusal; on
    // success the text is left untouched. The pointer leads into the archive vector and holds only
    // while the lock is kept and the vector is unchanged.
    const std::vector<std::string> fields = SplitFields(text, '|');
    if (fields.size() != 2) {
        failure = "Bad request";
        return nullptr;
    }
    const int oid = int(Number(fields[1]));
    for (TArchiveRecord& record : state.archive) {
        // Both parts must match, so an id that exists under another SID is reported as not found.
        if (record.oid == oid && SameCaseBlind(record.sid, fields[0])) {
            // The stored name came from a client through SaveArchiveFileInfos, which takes it as
            // sent. Callers join it to the archive folder, so it must be a single file name before
            // they get the record.
            if (!IsPlainFileName(record.archiveFileName)) {
                failure = "Bad archive file name '" + record.archiveFileName + "'";
                return nullptr;
            }
            return &record;
        }
    }
    failure = "No archived file " + fields[1] + " for SID " + fields[0];
    return nullptr;
}

// "%7C" and the like stand for the characters that would break the record.
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs two hex digits after the sign; otherwise the sign is kept, so "100%" and "%zz"
        // come through unchanged.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit((unsigned char)text[i + 1]) &&
            std::isxdigit((unsigned char)text[i + 2])) {
            out += char(std::strtoul(text.substr(i + 1, 2).c_str(), nullptr, 16));
            // Skips the two digits, and the loop's own step skips the sign. Decoded output is not
            // read again: "%257C" becomes "%7C" and not a bar.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// Builds the printer from the fields, adds its port if that is new, then stores the printer and
// saves. The answer carries the port before the name, which is how the client learns a port name
// chosen here.
TAnswer CreateUserPrinter(TSession&, const std::string& text)
{
    // user|client|session|host|printer|driver|direct|port|parameters file|port type|flag
    const std::vector<std::string> f = SplitFields(text, '|');
    if (f.size() != 11)
        return Ko("Bad request");
    if (f[4].empty())
        return Ko("Empty printer name");
    TServiceState& state = ServiceState();
    std::lock_guard<std::mutex> guard(state.lock);
    TServicePrinter printer;
    printer.user = f[0];
    printer.client = f[1];
    printer.session = Number(f[2]);
    printer.remoteHost = f[3];
    printer.userPrinterName = f[4];
    printer.name = "QV-" + f[4] + " (from " + f[1] + ")";
    printer.driver = f[5];
    printer.directPrinting = Number(f[6]) != 0;
    // Without a port from the client, one is made from the session and a counter: session 3 with
    // the counter at 1 gives "QVS3_1". The counter moves only in that case, and the lock keeps two
    // requests from drawing the same number.
    printer.port = f[7].empty() ? "QVS" + f[2] + "_" + std::to_string(state.nextUserPort++) : f[7];
    std::string parameters;
    // A path that does not map or a file that is not there is no error: the size stays at -1 and
    // the printer is made without parameters. What is stored is the client's path, not the mapped
    // one.
    if (!f[8].empty() && MapWorkPath(f[8], parameters) && FileSize(parameters) >= 0) {
        printer.restoredFile = f[8];
        printer.restoredSize = FileSize(parameters);
    }
    // A port that already exists is used as it stands; its type, description and remote names are
    // not updated from this request.
    if (!state.FindPort(printer.port)) {
        TServicePort port;
        port.name = printer.port;
        port.type = int(Number(f[9]));
        port.description = "Port of " + f[0] + " (" + f[1] + ")";
        port.remoteHost = f[3];
        port.remotePrinter = f[4];
        state.ports.push_back(port);
    }
    // A printer made again replaces the one of the same name.
    if (TServicePrinter* existing = state.FindPrinter(printer.name))
        *existing = printer;
    else
        state.printers.push_back(printer);
    state.Save();
    return Ok(printer.port + "|" + printer.name);
}

TAnswer DestroyUserPrinters(TSession&, const std::string& text)
{
    // user|client|session|text|wait|force|port|save
    const std::vector<std::string> f = SplitFields(text, '|');
    if (f.size() != 8)
        return Ko("Bad request");
    TServiceState& state = ServiceState();
    std::lock_guard<std::mutex> guard(state.lock);
    // The choice goes by port and user, while the client name only goes into the names of the
    // saved parameters files. The lambda captures nothing, as a plain function pointer requires,
    // and so reads its values from the fields handed to it.
    const TAnswer answer = Destroy(
        state,
        [](const TServicePrinter& p, const std::vector<std::string>& r) {
            return SameCaseBlind(p.port, r[6]) && SameCaseBlind(p.user, r[0]);
        },
        f, f[1], Number(f[7]) != 0);
    // A port that still carries another user's printer stays.
    if (!state.PortInUse(f[6])) {
        for (auto it = state.ports.begin(); it != state.ports.end(); ++it) {
            if (SameCaseBlind(it->name, f[6])) {
                state.ports.erase(it);
                // The erase invalidates the iterator, so the loop has to end here.
                break;
            }
        }
    }
    state.Save();
    return answer;
}

TAnswer DestroyUserPrinter(TSession&, const std::string& text)
{
    // user|client|printer|wait|force|save
    const std::vector<std::string> f = SplitFields(text, '|');
    if (f.size() != 6)
        return Ko("Bad request");
    TServiceState& state = ServiceState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Matches the full name that CreateUserPrinter built, such as "QV-Laser (from PC7)", and not
    // the user-side name. The port stays in the list.
    const TAnswer answer = Destroy(
        state, [](const TServicePrinter& p, const std::vector<std::string>& r) { return SameCaseBlind(p.name, r[2]); },
        f, f[1], Number(f[5]) != 0);
    state.Save();
    return answer;
}

TAnswer GetArchiveFileName(TSession&, const std::string& sid)
{
    // The SID becomes part of a file name.
    if (!IsPlainFileName(sid))
        return Ko("Invalid SID '" + sid + "'");
    TServiceState& state = ServiceState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Only hands out a name; the archive list changes later, in SaveArchiveFileInfos. One counter
    // serves all SIDs: with it at 4, SID "S-1-5" gets "archive\S-1-5-4.pdf" and the next caller
    // gets 5.
    return Ok(WorkReference("archive\\" + sid + "-" + std::to_string(state.nextArchiveName++) + ".pdf"));
}

TAnswer SaveArchiveFileInfos(TSession&, const std::string& text)
{
    // Keys that are not sent keep the defaults of the struct, such as a page count of 1, and
    // unknown keys are passed over.
    TArchiveRecord record;
    for (const std::string& pair : SplitFields(text, '|')) {
        // Splits at the first equals sign, so a value may contain more of them.
        const size_t equal = pair.find('=');
        if (equal == std::string::npos)
            continue;
        const std::string key = pair.substr(0, equal);
        // Decoding waits until the text is split, so that an encoded bar ends up inside the value
        // and does not start a new pair.
        const std::string value = PercentDecoded(pair.substr(equal + 1));
        if (key == "SID")
            record.sid = value;
        else if (key == "Owner")
            record.owner = value;
        else if (key == "Server")
            record.server = value;
        else if (key == "Printer")
            record.printer = value;
        else if (key == "Document")
            record.document = value;
        else if (key == "OriginalFileName")
            record.originalFileName = value;
        else if (key == "ArchiveFileName")
            record.archiveFileName = value;
        else if (key == "ArchiveFileSize")
            record.archiveFileSize = Number(value);
        else if (key == "NotifyUser")
            record.notifyUser = Number(value);
        else if (key == "PageCount")
            record.pageCount = Number(value);
        else if (key == "ArchiveDate")
            std::sscanf(value.c_str(), "%u/%u/%u %u:%u:%u", &record.year, &record.month, &record.day, &record.hour,
                        &record.minute, &record.second);
    }
    // Parsing touches only the local record, so the lock is taken just here, for drawing the id
    // and adding the record.
    TServiceState& state = ServiceState();
    std::lock_guard<std::mutex> guard(state.lock);
    record.oid = state.nextOid++;
    state.archive.push_back(record);
    state.Save();
    return Ok("OK");
}

TAnswer GetArchivedFiles(TSession&, const std::string& sid)
{
    TServiceState& state = ServiceState();
    std::lock_guard<std::mutex> guard(state.lock);
    cJSON* list = cJSON_CreateArray();
    for (const TArchiveRecord& record : state.archive) {
        // A SID without records gives an empty JSON array and not a refusal.
        if (SameCaseBlind(record.sid, sid))
            cJSON_AddItemToArray(list, ArchiveRecord(record));
    }
    char* text = cJSON_PrintUnformatted(list);
    cJSON_Delete(list);
    // Copies the text so that cJSON's buffer can be freed before the answer is returned.
    const std::string answer = text;
    cJSON_free(text);
    return Ok(answer);
}

TAnswer GetArchivedFile(TSession&, const std::string& text)
{
    TServiceState& state = ServiceState();
    std::lock_guard<std::mutex> guard(state.lock);
    std::string failure;
    const TArchiveRecord* record = FindArchived(state, text, failure);
    if (!record)
        return Ko(failure);
    // Answers with a reference to the file and not its content, and does not check that the file
    // is still there.
    return Ok(WorkReference("archive\\" + record->archiveFileName));
}

TAnswer DeleteArchivedFile(TSession&, const std::string& text)
{
    TServiceState& state = ServiceState();
    std::lock_guard<std::mutex> guard(state.lock);
    std::string failure;
    TArchiveRecord* record = FindArchived(state, text, failure);
    if (!record)
        return Ko(failure);
    // The result is not looked at, so a file that is already gone does not keep its record in the
    // list.
    std::remove((state.dir + "/work/archive/" + record->archiveFileName).c_str());
    // Built before the erase, after which the pointer no longer leads to this record.
    const std::string answer = "Archived file " + std::to_string(record->oid) + " deleted";
    // The distance from the start of the vector's storage is the index: 2 for the third record.
    state.archive.erase(state.archive.begin() + (record - state.archive.data()));
    state.Save();
    return Ok(answer);
}

TAnswer PrintPdfFile(TSession&, const std::string& text)
{
    // path*printer*copies*user
    const std::vector<std::string> f = SplitFields(text, '*');
    if (f.size() != 4)
        return Ko("Bad request");
    std::string path;
    if (!MapWorkPath(f[0], path))
        return Ko(kOutsideWorkDir);
    TPdfPrint print;
    // Measured before the lock is taken, as it needs only the disk. A folder counts as not found;
    // an empty file is accepted with size 0.
    print.size = FileSize(path);
    if (print.size < 0)
        return Ko("PDF file '" + f[0] + "' not found");
    print.file = f[0];
    print.printer = f[1];
    print.copies = Number(f[2]);
    print.user = f[3];
    TServiceState& state = ServiceState();
    std::lock_guard<std::mutex> guard(state.lock);
    // The request is recorded and nothing is sent to a printer; the printer name is kept as given,
    // without a lookup among the known printers.
    state.pdfPrints.push_back(print);
    state.Save();
    return Ok();
}
