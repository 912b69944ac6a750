/*
 * Holds the one process-wide service state, looks up its ports and printers by name, and turns it
 * into JSON on disk. The lookups walk the lists from the front and compare names without regard to
 * case. The record builders each return a new cJSON tree that the caller owns; Save hangs them
 * under one root object, prints that and replaces state.json with the result. No function here
 * takes the lock, so a caller must hold it from its first lookup until Save returns.
 */
#include "PrintServiceState.h"

#include <strings.h>

#include <cstdio>

// Orders the registry map. Two paths that differ only in case are neither less nor greater than
// each other, so the map treats them as one key: "Software\A" and "SOFTWARE\a" share an entry,
// which keeps the spelling it was first inserted with. It must stay in step with SameCaseBlind,
// which uses the same comparison.
bool TCaseBlindLess::operator()(const std::string& a, const std::string& b) const
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool SameCaseBlind(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

TServiceState& ServiceState()
{
    // Built on the first call and shared by all later ones; the language makes that first
    // construction happen once even when several threads arrive together.
    static TServiceState state;
    return state;
}

// The pointer leads into the vector itself, so it is good only until ports grows or shrinks. Null
// means that no port has the name.
TServicePort* TServiceState::FindPort(const std::string& name)
{
    for (TServicePort& port : ports) {
        if (SameCaseBlind(port.name, name))
            return &port;
    }
    return nullptr;
}

// Returns the first match as a pointer into printers, through which a caller can overwrite the
// entry in place; adding or erasing a printer invalidates it.
TServicePrinter* TServiceState::FindPrinter(const std::string& name)
{
    for (TServicePrinter& printer : printers) {
        if (SameCaseBlind(printer.name, name))
            return &printer;
    }
    return nullptr;
}

bool TServiceState::PortInUse(const std::string& name) const
{
    // Looks at the port names the printers carry and not at the ports list, so a listed port
    // without a printer counts as free.
    for (const TServicePrinter& printer : printers) {
        if (SameCaseBlind(printer.port, name))
            return true;
    }
    return false;
}

namespace {

// The caller owns the array until it adds it to a parent. An empty vector gives an empty array,
// not null, so the key is present in the output either way.
cJSON* StringList(const std::vector<std::string>& texts)
{
    cJSON* list = cJSON_CreateArray();
    for (const std::string& text : texts)
        cJSON_AddItemToArray(list, cJSON_CreateString(text.c_str()));
    return list;
}

} // namespace

cJSON* PortRecord(const TServicePort& port)
{
    cJSON* record = cJSON_CreateObject();
    cJSON_AddStringToObject(record, "name", port.name.c_str());
    cJSON_AddNumberToObject(record, "type", port.type);
    cJSON_AddStringToObject(record, "description", port.description.c_str());
    cJSON_AddStringToObject(record, "remoteHost", port.remoteHost.c_str());
    cJSON_AddStringToObject(record, "remotePrinter", port.remotePrinter.c_str());
    cJSON_AddBoolToObject(record, "netPrinting", port.netPrinting);
    cJSON_AddBoolToObject(record, "useLocalPrinterName", port.useLocalPrinterName);
    cJSON_AddBoolToObject(record, "noCompression", port.noCompression);
    cJSON_AddBoolToObject(record, "archived", port.archived);
    cJSON_AddNumberToObject(record, "maxBandwidth", port.maxBandwidth);
    cJSON_AddBoolToObject(record, "dynamicHosting", port.dynamicHosting);
    cJSON_AddStringToObject(record, "dynamicIdentifier", port.dynamicIdentifier.c_str());
    cJSON_AddBoolToObject(record, "createSpoolFile", port.createSpoolFile);
    return record;
}

cJSON* PrinterRecord(const TServicePrinter& printer)
{
    cJSON* record = cJSON_CreateObject();
    cJSON_AddStringToObject(record, "name", printer.name.c_str());
    cJSON_AddStringToObject(record, "port", printer.port.c_str());
    cJSON_AddStringToObject(record, "driver", printer.driver.c_str());
    cJSON_AddStringToObject(record, "comment", printer.comment.c_str());
    cJSON_AddStringToObject(record, "user", printer.user.c_str());
    cJSON_AddStringToObject(record, "client", printer.client.c_str());
    cJSON_AddNumberToObject(record, "session", printer.session);
    // A negative size is the mark for "made without a parameters file" and becomes a JSON null.
    // Size 0 is a real, empty file and still gets the object with file and size.
    if (printer.restoredSize < 0) {
        cJSON_AddNullToObject(record, "restoredParameters");
    } else {
        cJSON* restored = cJSON_AddObjectToObject(record, "restoredParameters");
        cJSON_AddStringToObject(restored, "file", printer.restoredFile.c_str());
        // cJSON keeps numbers as doubles, which hold whole numbers exactly up to 2 to the power of
        // 53, far above the size of a parameters file.
        cJSON_AddNumberToObject(restored, "size", double(printer.restoredSize));
    }
    cJSON_AddStringToObject(record, "userPrinterName", printer.userPrinterName.c_str());
    cJSON_AddStringToObject(record, "location", printer.location.c_str());
    cJSON_AddStringToObject(record, "localPrinterName", printer.localPrinterName.c_str());
    cJSON_AddStringToObject(record, "remoteHost", printer.remoteHost.c_str());
    cJSON_AddBoolToObject(record, "directPrinting", printer.directPrinting);
    cJSON_AddBoolToObject(record, "directNetUSB", printer.directNetUSB);
    // Each list passes to the rights object as it is added, so deleting the record frees all four
    // as well.
    cJSON* rights = cJSON_AddObjectToObject(record, "specialRights");
    cJSON_AddItemToObject(rights, "users", StringList(printer.users));
    cJSON_AddItemToObject(rights, "subnets", StringList(printer.subnets));
    cJSON_AddItemToObject(rights, "adOUs", StringList(printer.adOUs));
    cJSON_AddItemToObject(rights, "workstations", StringList(printer.workstations));
    return record;
}

cJSON* ArchiveRecord(const TArchiveRecord& r)
{
    cJSON* record = cJSON_CreateObject();
    cJSON_AddNumberToObject(record, "oid", r.oid);
    cJSON_AddStringToObject(record, "SID", r.sid.c_str());
    cJSON_AddStringToObject(record, "ownerName", r.owner.c_str());
    cJSON_AddStringToObject(record, "serverName", r.server.c_str());
    cJSON_AddStringToObject(record, "printerName", r.printer.c_str());
    cJSON_AddStringToObject(record, "documentName", r.document.c_str());
    cJSON_AddStringToObject(record, "originalFileName", r.originalFileName.c_str());
    cJSON_AddStringToObject(record, "archiveFileName", r.archiveFileName.c_str());
    cJSON_AddNumberToObject(record, "archiveFileSize", r.archiveFileSize);
    cJSON_AddNumberToObject(record, "year", r.year);
    cJSON_AddNumberToObject(record, "month", r.month);
    cJSON_AddNumberToObject(record, "day", r.day);
    cJSON_AddNumberToObject(record, "hour", r.hour);
    cJSON_AddNumberToObject(record, "minute", r.minute);
    cJSON_AddNumberToObject(record, "second", r.second);
    cJSON_AddNumberToObject(record, "pageCount", r.pageCount);
    cJSON_AddNumberToObject(record, "notifyUser", r.notifyUser);
    return record;
}

void TServiceState::Save() const
{
    // The whole state is rebuilt and written on each call, so the cost grows with all the lists
    // and not with the size of the change.
    cJSON* root = cJSON_CreateObject();
    cJSON* list = cJSON_AddArrayToObject(root, "ports");
    for (const TServicePort& port : ports)
        cJSON_AddItemToArray(list, PortRecord(port));
    list = cJSON_AddArrayToObject(root, "printers");
    for (const TServicePrinter& printer : printers)
        cJSON_AddItemToArray(list, PrinterRecord(printer));
    list = cJSON_AddArrayToObject(root, "archive");
    for (const TArchiveRecord& record : archive)
        cJSON_AddItemToArray(list, ArchiveRecord(record));
    list = cJSON_AddArrayToObject(root, "pdfPrints");
    for (const TPdfPrint& print : pdfPrints) {
        cJSON* record = cJSON_CreateObject();
        cJSON_AddStringToObject(record, "file", print.file.c_str());
        cJSON_AddStringToObject(record, "printer", print.printer.c_str());
        cJSON_AddNumberToObject(record, "copies", print.copies);
        cJSON_AddStringToObject(record, "user", print.user.c_str());
        cJSON_AddNumberToObject(record, "size", double(print.size));
        cJSON_AddItemToArray(list, record);
    }
    // An object keyed by path, unlike the arrays above; the map's case-blind keys keep two
    // spellings of one path from appearing side by side.
    cJSON* values = cJSON_AddObjectToObject(root, "registry");
    for (const auto& [path, value] : registry) {
        cJSON* record = cJSON_AddObjectToObject(values, path.c_str());
        cJSON_AddNumberToObject(record, "type", value.type);
        cJSON_AddStringToObject(record, "value", value.value.c_str());
    }
    if (serverConfig)
        cJSON_AddItemToObject(root, "serverConfig", cJSON_Duplicate(serverConfig, true));
    // The printed text is an allocation of its own, so the tree can go at once, while the text
    // needs cJSON_free after the write.
    char* text = cJSON_Print(root);
    cJSON_Delete(root);

    const std::string path = dir + "/state.json";
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    // Stays false when the file could not be opened. The later fclose result counts too, because
    // buffered data may reach the disk only then and a full disk can show up first at that point.
    bool written = file && std::fputs(text, file) >= 0;
    if (file)
        written = std::fclose(file) == 0 && written;
    cJSON_free(text);
    // The rename runs only after a complete write; on failure the previous state.json stays as it
    // was and the caller gets no error, just the line on stderr.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0)
        std::fprintf(stderr, "qvprintservice: cannot write %s\n", path.c_str());
}
