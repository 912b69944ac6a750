// The administration requests of the print service stand-in: one JSON
// object in, one JSON object out with "result" and, on failure, "msg", on
// the ports, printers, rights, server configuration and registry values it
// keeps. Members of a request are found by name without regard to case.
#include <cstdio>
#include <map>

#include "PrintService.h"
#include "PrintServiceState.h"

namespace {

// These names are what EnumPrinterDrivers lists and what AddPrinter checks before it falls back on
// the substitution driver.
const char* const kDrivers[] = {"Hallvik R880 PS3(Quorvane-FR)", "Hallvik R880 PCL6", "Generic / Text Only"};

// The KEY_QUERY_VALUE and KEY_SET_VALUE bits of an access mask.
const int kQueryValue = 0x0001;
// The bits are tested one by one, so a mask of 0x0003 allows both reading and writing, and 0x0002
// alone does not allow reading.
const int kSetValue = 0x0002;

// A missing member and one of another type both give an empty text, so callers that must tell
// "absent" from "empty" ask Has first.
std::string Text(const cJSON* request, const char* name)
{
    const cJSON* item = cJSON_GetObjectItem(request, name);
    return cJSON_IsString(item) ? item->valuestring : "";
}

// A missing or non-numeric member gives 0. cJSON holds valueint within the range of int, so a
// number beyond it arrives as the nearest limit.
int Int(const cJSON* request, const char* name)
{
    const cJSON* item = cJSON_GetObjectItem(request, name);
    return cJSON_IsNumber(item) ? item->valueint : 0;
}

// Only the JSON literal true counts; 1 and "true" read as false.
bool Flag(const cJSON* request, const char* name)
{
    return cJSON_IsTrue(cJSON_GetObjectItem(request, name));
}

// A member whose value is null is present too: "Comment": null makes SetPrinterAttributes empty
// the comment.
bool Has(const cJSON* request, const char* name)
{
    return cJSON_GetObjectItem(request, name) != nullptr;
}

// Elements that are not strings are skipped, and a missing member gives an empty list: ["a", 5,
// "b"] becomes "a" and "b".
std::vector<std::string> Texts(const cJSON* request, const char* name)
{
    std::vector<std::string> texts;
    const cJSON* item;
    cJSON_ArrayForEach(item, cJSON_GetObjectItem(request, name))
    {
        if (cJSON_IsString(item))
            texts.push_back(item->valuestring);
    }
    return texts;
}

// The array belongs to the reply and is freed with it. cJSON copies the strings, so the texts need
// not outlive the call; an empty vector still adds an empty array.
void AddTexts(cJSON* reply, const char* name, const std::vector<std::string>& texts)
{
    cJSON* list = cJSON_AddArrayToObject(reply, name);
    for (const std::string& text : texts)
        cJSON_AddItemToArray(list, cJSON_CreateString(text.c_str()));
}

// Handlers call this once nothing can fail any more and add their own members to the object it
// returns.
cJSON* Succeeded()
{
    cJSON* reply = cJSON_CreateObject();
    cJSON_AddTrueToObject(reply, "result");
    return reply;
}

cJSON* Failed(const std::string& message)
{
    cJSON* reply = cJSON_CreateObject();
    cJSON_AddFalseToObject(reply, "result");
    cJSON_AddStringToObject(reply, "msg", message.c_str());
    return reply;
}

// The name is quoted as the request gave it, so an absent member shows as ''.
cJSON* NoPort(const std::string& name)
{
    return Failed("Port '" + name + "' doesn't exist");
}

cJSON* NoPrinter(const std::string& name)
{
    return Failed("Printer '" + name + "' doesn't exist");
}

// Numbers outside the table, such as 5 or the 999 of AddPrinterAttributes, get the fallback text.
// The returned pointers are to string literals and stay valid.
const char* PortTypeName(int type)
{
    static const std::map<int, const char*> names = {
        {0, "QuorvaneNull"},    {21, "QorLPD"},           {1, "QuorvaneThin"},         {2, "QuorvanePDF"},
        {3, "QuorvaneMapping"}, {4, "QuorvaneD"},         {6, "QuorvaneS"},            {7, "QuorvaneChannel"},
        {8, "QuorvaneArchive"}, {9, "QuorvaneThinDirect"}, {10, "QuorvaneThinMappingDirect"}};
    auto name = names.find(type);
    return name == names.end() ? "[Unknown port type]" : name->second;
}

// Fills an object the caller has already made, so GetPortConfig can put the attributes next to
// "result" and GetPortsPrintersConfig into a list item. The names match those SetPortConfig reads,
// except that DynamicHostsList and Leased are worked out here and cannot be set.
void AddPortAttributes(cJSON* reply, const TServicePort& port)
{
    cJSON_AddNumberToObject(reply, "PortType", port.type);
    cJSON_AddStringToObject(reply, "Description", port.description.c_str());
    cJSON_AddBoolToObject(reply, "NetPrinting", port.netPrinting);
    cJSON_AddBoolToObject(reply, "UseLocalPrinterName", port.useLocalPrinterName);
    cJSON_AddBoolToObject(reply, "NoCompression", port.noCompression);
    cJSON_AddStringToObject(reply, "RemoteHost", port.remoteHost.c_str());
    cJSON_AddStringToObject(reply, "RemotePrinter", port.remotePrinter.c_str());
    cJSON_AddBoolToObject(reply, "Archived", port.archived);
    cJSON_AddNumberToObject(reply, "MaxBandwidth", port.maxBandwidth);
    cJSON_AddBoolToObject(reply, "DynamicHosting", port.dynamicHosting);
    cJSON_AddStringToObject(reply, "DynamicIdentifier", port.dynamicIdentifier.c_str());
    // The stand-in keeps no hosts list: a dynamic port's list is its host.
    cJSON_AddStringToObject(reply, "DynamicHostsList", port.dynamicHosting ? port.remoteHost.c_str() : "");
    cJSON_AddBoolToObject(reply, "CreateSpoolFile", port.createSpoolFile);
    cJSON_AddBoolToObject(reply, "Leased", false);
}

// The port's type is looked up at the time of the request rather than kept with the printer, so a
// change made by SetPortConfig shows at once.
void AddPrinterAttributes(TServiceState& state, cJSON* reply, const TServicePrinter& printer)
{
    const TServicePort* port = state.FindPort(printer.port);
    // 999 marks a printer whose port is not found; it is not in PortTypeName's table, so the reply
    // says "[Unknown port type]" instead of failing.
    const int type = port ? port->type : 999;
    cJSON_AddStringToObject(reply, "PrinterName", printer.name.c_str());
    cJSON_AddStringToObject(reply, "Comment", printer.comment.c_str());
    cJSON_AddStringToObject(reply, "Location", printer.location.c_str());
    cJSON_AddStringToObject(reply, "DriverName", printer.driver.c_str());
    cJSON_AddStringToObject(reply, "PortName", printer.port.c_str());
    // The reply carries fixed zeros for Jobs and Status; neither is taken from the printer.
    cJSON_AddNumberToObject(reply, "Jobs", 0);
    cJSON_AddNumberToObject(reply, "Status", 0);
    cJSON_AddNumberToObject(reply, "PortType", type);
    cJSON_AddStringToObject(reply, "PortTypeStr", PortTypeName(type));
    cJSON_AddStringToObject(reply, "LocalPrinterName", printer.localPrinterName.c_str());
    cJSON_AddBoolToObject(reply, "IsDirectPrinting", printer.directPrinting);
    cJSON_AddBoolToObject(reply, "IsDirectNetUSB", printer.directNetUSB);
    cJSON_AddStringToObject(reply, "RemoteHost", printer.remoteHost.c_str());
}

// The attributes the request carries replace the printer's.
void SetPrinterAttributes(TServicePrinter& printer, const cJSON* request)
{
    // Has is asked before each assignment because Text and Flag cannot tell an absent member from
    // an empty or false one; without it a request with just a Comment would wipe the rest. The
    // port name is stored unchecked, so AddPrinter and SetPrinterConfig verify it afterwards.
    if (Has(request, "Comment"))
        printer.comment = Text(request, "Comment");
    if (Has(request, "Location"))
        printer.location = Text(request, "Location");
    if (Has(request, "DriverName"))
        printer.driver = Text(request, "DriverName");
    if (Has(request, "PortName"))
        printer.port = Text(request, "PortName");
    if (Has(request, "LocalPrinterName"))
        printer.localPrinterName = Text(request, "LocalPrinterName");
    if (Has(request, "IsDirectPrinting"))
        printer.directPrinting = Flag(request, "IsDirectPrinting");
    if (Has(request, "IsDirectNetUSB"))
        printer.directNetUSB = Flag(request, "IsDirectNetUSB");
    if (Has(request, "RemoteHost"))
        printer.remoteHost = Text(request, "RemoteHost");
}

bool KnownDriver(const std::string& name)
{
    for (const char* driver : kDrivers) {
        if (SameCaseBlind(name, driver))
            return true;
    }
    return false;
}

// The root keys have the top bit set, so as int they are negative: -2147483646 is 0x80000002 and
// gives HKEY_LOCAL_MACHINE. Any other key is written as its decimal number.
std::string RootName(int key)
{
    switch (key) {
    case int(0x80000000u): return "HKEY_CLASSES_ROOT";
    case int(0x80000001u): return "HKEY_CURRENT_USER";
    case int(0x80000002u): return "HKEY_LOCAL_MACHINE";
    case int(0x80000003u): return "HKEY_USERS";
    default: return std::to_string(key);
    }
}

// Builds the one string under which a value is stored, so reading and writing must both go through
// here. Key -2147483646, subKey "Software\Demo" and valueName "Mode" give
// "HKEY_LOCAL_MACHINE\Software\Demo\Mode".
std::string RegistryPath(const cJSON* request)
{
    return RootName(Int(request, "key")) + "\\" + Text(request, "subKey") + "\\" + Text(request, "valueName");
}

// A handler runs with the state's lock held and returns a new object that passes to the caller of
// AnswerJsonCommand. One that changes the state calls Save before it reports success.
typedef cJSON* (*JsonHandler)(TServiceState&, const cJSON*);

cJSON* AddPort(TServiceState& state, const cJSON*)
{
    // Named as the monitor names the ports it adds: the smallest free number.
    std::string name;
    // The empty name forces the first pass; after that the loop goes on while the name is taken.
    // With ports 01 and 03 present, "QuorvanePort01:" is found, "QuorvanePort02:" is not, and the
    // gap is filled. %02u pads to two digits but does not cut, so number 100 gives
    // "QuorvanePort100:".
    for (unsigned number = 1; name.empty() || state.FindPort(name); ++number) {
        char text[32];
        std::snprintf(text, sizeof text, "QuorvanePort%02u:", number);
        name = text;
    }
    TServicePort port;
    port.name = name;
    state.ports.push_back(port);
    state.Save();
    cJSON* reply = Succeeded();
    cJSON_AddStringToObject(reply, "portName", name.c_str());
    return reply;
}

// A port that a printer uses stays, which keeps printers from pointing at a port that is gone. The
// use is checked after the port is found, so an unknown name is reported as such.
cJSON* DeletePort(TServiceState& state, const cJSON* request)
{
    const std::string name = Text(request, "portName");
    for (auto it = state.ports.begin(); it != state.ports.end(); ++it) {
        if (!SameCaseBlind(it->name, name))
            continue;
        if (state.PortInUse(name))
            return Failed("Port '" + name + "' is used by a printer");
        // Erasing invalidates the iterator, so the loop must not go on after this.
        state.ports.erase(it);
        state.Save();
        return Succeeded();
    }
    return NoPort(name);
}

// An unknown port is not a failure here: "result" is true and "exist" is false.
cJSON* IsPortExist(TServiceState& state, const cJSON* request)
{
    cJSON* reply = Succeeded();
    cJSON_AddBoolToObject(reply, "exist", state.FindPort(Text(request, "portName")) != nullptr);
    return reply;
}

// Gives a shorter set of attributes than AddPortAttributes; the full one comes from GetPortConfig.
cJSON* EnumPorts(TServiceState& state, const cJSON*)
{
    cJSON* reply = Succeeded();
    cJSON* list = cJSON_AddArrayToObject(reply, "ports");
    for (const TServicePort& port : state.ports) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddStringToObject(item, "PortName", port.name.c_str());
        cJSON_AddStringToObject(item, "RemotePrinter", port.remotePrinter.c_str());
        cJSON_AddBoolToObject(item, "DynamicHosting", port.dynamicHosting);
        cJSON_AddStringToObject(item, "DynamicIdentifier", port.dynamicIdentifier.c_str());
        cJSON_AddStringToObject(item, "RemoteHost", port.remoteHost.c_str());
        cJSON_AddStringToObject(item, "Description", port.description.c_str());
        cJSON_AddNumberToObject(item, "PortType", port.type);
        cJSON_AddBoolToObject(item, "Archived", port.archived);
        // The list takes ownership of the item, so it must not be deleted separately.
        cJSON_AddItemToArray(list, item);
    }
    return reply;
}

cJSON* GetPortConfig(TServiceState& state, const cJSON* request)
{
    const TServicePort* port = state.FindPort(Text(request, "portName"));
    if (!port)
        return NoPort(Text(request, "portName"));
    cJSON* reply = Succeeded();
    AddPortAttributes(reply, *port);
    return reply;
}

// Members that are absent keep their values, and the port's own name cannot be changed here. A
// member of the wrong type still counts as present and is stored as 0, false or an empty text,
// according to its field.
cJSON* SetPortConfig(TServiceState& state, const cJSON* request)
{
    TServicePort* port = state.FindPort(Text(request, "portName"));
    if (!port)
        return NoPort(Text(request, "portName"));
    if (Has(request, "PortType"))
        port->type = Int(request, "PortType");
    if (Has(request, "Description"))
        port->description = Text(request, "Description");
    if (Has(request, "NetPrinting"))
        port->netPrinting = Flag(request, "NetPrinting");
    if (Has(request, "UseLocalPrinterName"))
        port->useLocalPrinterName = Flag(request, "UseLocalPrinterName");
    if (Has(request, "NoCompression"))
        port->noCompression = Flag(request, "NoCompression");
    if (Has(request, "RemoteHost"))
        port->remoteHost = Text(request, "RemoteHost");
    if (Has(request, "RemotePrinter"))
        port->remotePrinter = Text(request, "RemotePrinter");
    if (Has(request, "Archived"))
        port->archived = Flag(request, "Archived");
    if (Has(request, "MaxBandwidth"))
        port->maxBandwidth = Int(request, "MaxBandwidth");
    if (Has(request, "DynamicHosting"))
        port->dynamicHosting = Flag(request, "DynamicHosting");
    if (Has(request, "DynamicIdentifier"))
        port->dynamicIdentifier = Text(request, "DynamicIdentifier");
    if (Has(request, "CreateSpoolFile"))
        port->createSpoolFile = Flag(request, "CreateSpoolFile");
    // Saved once after all the members, so the request is stored as one change.
    state.Save();
    return Succeeded();
}

// The printer is built in a local variable and joins the list after the checks, so a refused
// request changes nothing.
cJSON* AddPrinter(TServiceState& state, const cJSON* request)
{
    TServicePrinter printer;
    printer.name = Text(request, "PrinterName");
    if (printer.name.empty())
        return Failed("No printer name");
    if (state.FindPrinter(printer.name))
        return Failed("Printer '" + printer.name + "' already exists");
    // This must come before the port and driver checks, which look at the values it takes from the
    // request.
    SetPrinterAttributes(printer, request);
    if (!state.FindPort(printer.port))
        return NoPort(printer.port);
    // The substitution driver stands in for a driver the service lacks.
    const std::string substitution = Text(request, "substitutionDriverName");
    // With substitution "Hallvik R880 PCL6", an unlisted driver becomes that one, while "generic /
    // text only" is known without regard to case and stays as written. Without a substitution an
    // unlisted driver is accepted as it is, and the substitution itself is not checked against the
    // list.
    if (!substitution.empty() && !KnownDriver(printer.driver))
        printer.driver = substitution;
    // Starts out equal to the name; a later rename through SetPrinterConfig changes the name
    // alone.
    printer.userPrinterName = printer.name;
    state.printers.push_back(printer);
    state.Save();
    return Succeeded();
}

// The port the printer used is left in place; it takes a deletePort request to remove it.
cJSON* DeletePrinter(TServiceState& state, const cJSON* request)
{
    const std::string name = Text(request, "printerName");
    for (auto it = state.printers.begin(); it != state.printers.end(); ++it) {
        if (SameCaseBlind(it->name, name)) {
            // The iterator is invalid from here on, hence the return within the loop.
            state.printers.erase(it);
            state.Save();
            return Succeeded();
        }
    }
    return NoPrinter(name);
}

cJSON* GetPrinterConfig(TServiceState& state, const cJSON* request)
{
    const TServicePrinter* printer = state.FindPrinter(Text(request, "printerName"));
    if (!printer)
        return NoPrinter(Text(request, "printerName"));
    cJSON* reply = Succeeded();
    AddPrinterAttributes(state, reply, *printer);
    return reply;
}

// "PrinterName" selects the printer and "newPrinterName", when not empty, renames it; the other
// attributes follow SetPrinterAttributes.
cJSON* SetPrinterConfig(TServiceState& state, const cJSON* request)
{
    const std::string name = Text(request, "PrinterName");
    TServicePrinter* printer = state.FindPrinter(name);
    if (!printer)
        return NoPrinter(name);
    const std::string newName = Text(request, "newPrinterName");
    // A new name that differs only in case is let through without the lookup, which could
    // otherwise find this very printer: "office" can become "Office".
    if (!newName.empty() && !SameCaseBlind(newName, name) && state.FindPrinter(newName))
        return Failed("Printer '" + newName + "' already exists");
    // The changes go to a copy, so a request that names an unknown port leaves the printer wholly
    // as it was, including attributes that were valid.
    TServicePrinter changed = *printer;
    SetPrinterAttributes(changed, request);
    if (!state.FindPort(changed.port))
        return NoPort(changed.port);
    if (!newName.empty())
        changed.name = newName;
    *printer = changed;
    state.Save();
    return Succeeded();
}

// The four lists are present in the reply even when empty.
cJSON* GetPrinterSpecialRights(TServiceState& state, const cJSON* request)
{
    const TServicePrinter* printer = state.FindPrinter(Text(request, "printerName"));
    if (!printer)
        return NoPrinter(Text(request, "printerName"));
    cJSON* reply = Succeeded();
    AddTexts(reply, "users", printer->users);
    AddTexts(reply, "subnets", printer->subnets);
    AddTexts(reply, "adOUs", printer->adOUs);
    AddTexts(reply, "workstations", printer->workstations);
    return reply;
}

// All four lists are replaced, unlike the attributes in SetPrinterConfig: a list the request
// leaves out becomes empty. To change one, a client must send the other three back as
// GetPrinterSpecialRights gave them.
cJSON* SetPrinterSpecialRights(TServiceState& state, const cJSON* request)
{
    TServicePrinter* printer = state.FindPrinter(Text(request, "printerName"));
    if (!printer)
        return NoPrinter(Text(request, "printerName"));
    printer->users = Texts(request, "users");
    printer->subnets = Texts(request, "subnets");
    printer->adOUs = Texts(request, "adOUs");
    printer->workstations = Texts(request, "workstations");
    state.Save();
    return Succeeded();
}

cJSON* EnumPrinterDrivers(TServiceState&, const cJSON*)
{
    cJSON* reply = Succeeded();
    AddTexts(reply, "printerDrivers", std::vector<std::string>(std::begin(kDrivers), std::end(kDrivers)));
    return reply;
}

// Every printer of the stand-in is on one of its own ports, so the flags
// that leave out other printers and shared ports change nothing here; a
// count of 0 or more keeps that many printers.
cJSON* GetPortsPrintersConfig(TServiceState& state, const cJSON* request)
{
    // An absent count reads as 0, so such a request gets the ports and an empty list of printers;
    // a negative count gives every printer.
    const int count = Int(request, "printersCount");
    cJSON* reply = Succeeded();
    cJSON* config = cJSON_AddObjectToObject(reply, "ConfigPortsPrinters");
    cJSON* ports = cJSON_AddArrayToObject(config, "ports");
    for (const TServicePort& port : state.ports) {
        cJSON* item = cJSON_CreateObject();
        // The port's name goes out under two members, as AddPortAttributes adds neither.
        cJSON_AddStringToObject(item, "name", port.name.c_str());
        cJSON_AddStringToObject(item, "PortName", port.name.c_str());
        AddPortAttributes(item, port);
        cJSON_AddItemToArray(ports, item);
    }
    cJSON* printers = cJSON_AddArrayToObject(config, "printers");
    // With five printers and a count of 2, the first two in the order of the state are listed. The
    // sign is tested first, so a negative count never limits the loop.
    for (size_t i = 0; i < state.printers.size() && (count < 0 || int(i) < count); ++i) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddStringToObject(item, "name", state.printers[i].name.c_str());
        cJSON_AddStringToObject(item, "portName", state.printers[i].port.c_str());
        AddPrinterAttributes(state, item, state.printers[i]);
        cJSON_AddItemToArray(printers, item);
    }
    return reply;
}

cJSON* GetServerConfig(TServiceState& state, const cJSON*)
{
    cJSON* reply = Succeeded();
    // The reply gets a deep copy because its owner will delete it; handing out the state's own
    // object would leave the state with a freed pointer. Before any configuration is set, the
    // answer is an empty object.
    cJSON_AddItemToObject(reply, "ConfigServer",
                          state.serverConfig ? cJSON_Duplicate(state.serverConfig, true) : cJSON_CreateObject());
    return reply;
}

cJSON* SetServerConfig(TServiceState& state, const cJSON* request)
{
    // A request without a configuration leaves the one there is.
    const cJSON* config = cJSON_GetObjectItem(request, "ConfigServer");
    if (!cJSON_IsObject(config))
        return Succeeded();
    // The whole configuration is replaced, not merged, so members missing from the new one are
    // lost. cJSON_Delete accepts null, which covers the first call.
    cJSON_Delete(state.serverConfig);
    // Copied because the request still belongs to the caller, who may free it after the answer.
    state.serverConfig = cJSON_Duplicate(config, true);
    state.Save();
    return Succeeded();
}

cJSON* GetRegistryValue(TServiceState& state, const cJSON* request)
{
    const std::string path = RegistryPath(request);
    // Access is judged before the lookup, so a mask without the query bit gets "Access denied"
    // whether or not the value exists.
    if (!(Int(request, "desiredAccess") & kQueryValue))
        return Failed("Access denied to '" + path + "'");
    auto value = state.registry.find(path);
    if (value == state.registry.end())
        return Failed("Registry value '" + path + "' not found");
    cJSON* reply = Succeeded();
    // The value goes out as text whatever its type; the stored type is not part of the reply.
    cJSON_AddStringToObject(reply, "value", value->second.value.c_str());
    return reply;
}

cJSON* SetRegistryValue(TServiceState& state, const cJSON* request)
{
    const std::string path = RegistryPath(request);
    if (!(Int(request, "desiredAccess") & kSetValue))
        return Failed("Access denied to '" + path + "'");
    // Creates the entry if there is none, and otherwise overwrites type and text. It has to follow
    // the access check, or a denied request would leave an empty value behind.
    TRegistryValue& value = state.registry[path];
    value.type = Int(request, "valueType");
    value.value = Text(request, "value");
    state.Save();
    return Succeeded();
}

// The lookup is exact, so "AddPort" is unknown although the members of a request are matched
// without regard to case. A new command needs its handler and an entry here. The map is const, so
// it can be searched without the state's lock.
const std::map<std::string, JsonHandler> kJsonHandlers = {
    {"addPort", AddPort},
    {"deletePort", DeletePort},
    {"isPortExist", IsPortExist},
    {"enumPorts", EnumPorts},
    {"getPortConfig", GetPortConfig},
    {"setPortConfig", SetPortConfig},
    {"addPrinter", AddPrinter},
    {"deletePrinter", DeletePrinter},
    {"getPrinterConfig", GetPrinterConfig},
    {"setPrinterConfig", SetPrinterConfig},
    {"getPrinterSpecialRights", GetPrinterSpecialRights},
    {"setPrinterSpecialRights", SetPrinterSpecialRights},
    {"enumPrinterDrivers", EnumPrinterDrivers},
    {"getPortsPrintersConfig", GetPortsPrintersConfig},
    {"getServerConfig", GetServerConfig},
    {"setServerConfig", SetServerConfig},
    {"getRegistryValue", GetRegistryValue},
    {"setRegistryValue", SetRegistryValue},
};

} // namespace

// The reply is a new object in every case, an unknown command included, so the caller deletes it
// the same way each time.
cJSON* AnswerJsonCommand(const std::string& command, const cJSON* request)
{
    auto handler = kJsonHandlers.find(command);
    if (handler == kJsonHandlers.end())
        return Failed("Unknown command '" + command + "'");
    TServiceState& state = ServiceState();
    // Held until the handler has returned, Save included, so that the pointers from FindPort and
    // FindPrinter stay valid and no other holder of the lock sees half a change. std::mutex cannot
    // be locked twice by one thread: a handler must neither take this lock nor call
    // AnswerJsonCommand.
    std::lock_guard<std::mutex> guard(state.lock);
    return handler->second(state, request);
}
