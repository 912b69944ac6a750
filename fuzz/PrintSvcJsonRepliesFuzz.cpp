// The print service's replies that the client's administration, user-printer
// and archive requests read, on one text: the ports list, a port's and a
// printer's configuration, the special rights, the archived files list and
// the destroy reply with its parameters files. Each reader keeps the promise
// its callers rely on: every element read, records that write back as they
// were read, and file names that stay inside the folder they are fetched to.
#include <string>

#include "FuzzSupport.h"
#include "foundation/JSon.h"
#include "logging/LogLevel.h"
#include "printconfig/PrintSvcClient.h"
#include "printconfig/PrinterConfig.h"

namespace {

// Gives 0 for a member that is not an array, so the count of an object's members never passes for
// the length of a list.
int ArraySize(const CJSon& json, LPCTSTR name)
{
    CJSon member;
    member.AttachMember(json, name);
    return member.IsArray() ? member.GetCount() : 0;
}

// Compares field by field through the getters: a field missing here can be lost between writing
// and reading without the round trip noticing.
bool SamePort(const CPortConfig& a, const CPortConfig& b)
{
    return a.GetPortName() == b.GetPortName() && a.GetPortType() == b.GetPortType() &&
           a.GetDescription() == b.GetDescription() && a.GetNetPrinting() == b.GetNetPrinting() &&
           a.GetUseLocalPrinterName() == b.GetUseLocalPrinterName() && a.GetNoCompression() == b.GetNoCompression() &&
           a.GetRemoteHost() == b.GetRemoteHost() && a.GetRemotePrinter() == b.GetRemotePrinter() &&
           a.GetArchived() == b.GetArchived() && a.GetMaxBandwidth() == b.GetMaxBandwidth() &&
           a.GetDynamicHosting() == b.GetDynamicHosting() && a.GetDynamicIdentifier() == b.GetDynamicIdentifier() &&
           a.GetCreateSpoolFile() == b.GetCreateSpoolFile() && a.GetLeased() == b.GetLeased() &&
           a.GetDynamicHostsList() == b.GetDynamicHostsList();
}

// The share name is not compared but must be empty on both sides, so a reading that fills it from
// the reply fails the check too.
bool SamePrinter(const CPrinterConfig& a, const CPrinterConfig& b)
{
    return a.GetPrinterName() == b.GetPrinterName() && a.GetComment() == b.GetComment() &&
           a.GetLocation() == b.GetLocation() && a.GetDriverName() == b.GetDriverName() &&
           a.GetPortName() == b.GetPortName() && a.GetJobs() == b.GetJobs() && a.GetStatus() == b.GetStatus() &&
           a.GetPortType() == b.GetPortType() && a.GetLocalPrinterName() == b.GetLocalPrinterName() &&
           a.GetIsDirectPrinting() == b.GetIsDirectPrinting() && a.GetIsDirectNetUSB() == b.GetIsDirectNetUSB() &&
           a.GetRemoteHost() == b.GetRemoteHost() && a.GetShareName().IsEmpty() && b.GetShareName().IsEmpty();
}

// A path that GetReplyFileName refuses is a good outcome and ends the check; only a name it
// accepts is judged.
void CheckFileName(LPCTSTR remotePath)
{
    CString name;
    if (!CPrintSvcClient::GetReplyFileName(remotePath, name))
        return;
    QvFuzzExpect(!name.IsEmpty() && name != "." && name != "..", "a file name is a name");
    bool plain = true;
    for (int i = 0; i < name.GetLength(); ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and fail the 0x20 test; as
        // unsigned it passes, so accented names count as plain.
        const unsigned char c = (unsigned char)name[i];
        plain = plain && c >= 0x20 && c != 0x7F && c != '\\' && c != '/' && c != ':';
    }
    QvFuzzExpect(plain, "a file name names no other folder, drive or stream");
}

// Every reader gets the same reply whatever its shape, so each also meets members that are absent
// or of another type.
void ReadJsonReplies(const CJSon& reply)
{
    CArray<TPort> ports;
    CPrintSvcClient::ReadEnumPortsReply(reply, ports);
    QvFuzzExpect(ports.GetSize() == ArraySize(reply, "ports"), "one port per element of the list");

    CPortConfig port;
    CPrintSvcClient::ReadPortConfigReply(reply, port);
    QvFuzzExpect(!port.GetDynamicHosting() || port.GetRemoteHost() == port.GetDynamicHostsList(),
                 "a dynamic port's remote hosts are its host list");
    // The round trip starts from the port as read, not from the reply, so members the reader
    // ignores or changes do not count as differences.
    CJSon written;
    port.WriteJson(written);
    CPortConfig again;
    again.ReadJson(written);
    QvFuzzExpect(SamePort(port, again), "a port reads back as it was written");

    CPrinterConfig printer;
    printer.ReadJson(reply);
    CJSon printerWritten;
    printer.WriteJson(printerWritten);
    CPrinterConfig printerAgain;
    printerAgain.ReadJson(printerWritten);
    QvFuzzExpect(SamePrinter(printer, printerAgain), "a printer reads back as it was written");

    CStringArray users, subnets, units, stations;
    CPrintSvcClient::ReadSpecialRightsReply(reply, users, subnets, units, stations);
    // Only the users are counted, and only when the member is an array; the other three lists are
    // just read.
    QvFuzzExpect(users.GetSize() == ArraySize(reply, "users") || !CJSon(reply, "users").IsArray(),
                 "one user per element of the list");
}

// The reader parses the text itself; the parsed reply serves only to work out how many records to
// expect.
void ReadArchivedFiles(const std::string& text, const CJSon& reply)
{
    CArray<CArchiveFileInfos> list;
    // A record already in the list shows that the reader appends: a reply of three elements must
    // leave four, and one that is no array leaves this one.
    list.Add(CArchiveFileInfos());
    CPrintSvcClient::ReadArchivedFilesReply(text.c_str(), list);
    const INT_PTR expected = 1 + (reply.IsArray() ? reply.GetCount() : 0);
    QvFuzzExpect(list.GetSize() == expected, "the list grows by one record per element");
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        const CString record = list[i].Format();
        int bars = 0;
        for (int j = 0; j < record.GetLength(); ++j)
            bars += record[j] == '|';
        // A bar or line break let through from a field's value shows here: one extra bar makes
        // twelve.
        QvFuzzExpect(bars == 11 && record.FindOneOf("\r\n") < 0, "a record's text has its eleven pairs and no more");
        QvFuzzExpect(list[i].NotifyUser == 0, "a listed record does not notify");
    }
}

void ReadDestroyReply(const std::string& text)
{
    CString infos;
    CStringArray files;
    CPrintSvcClient::ReadDestroyReply(text.c_str(), infos, files);
    QvFuzzExpect(infos.Find('|') < 0, "the information text ends at the first bar");
    // Holds one way only: a text with a bar may still name no files.
    QvFuzzExpect(text.find('|') != std::string::npos || files.IsEmpty(), "no bar, no files");
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        CheckFileName(files[i]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The client reads a reply's text up to its first zero.
    const std::string whole((const char*)data, size);
    // Without a zero, find gives npos and substr keeps the whole text. The cut matters to the
    // checks: a bar behind a zero would be found by the search in ReadDestroyReply, though the
    // reader, given a C string, never sees it.
    const std::string text = whole.substr(0, whole.find('\0'));
    const CJSon reply(text.c_str());
    ReadJsonReplies(reply);
    ReadArchivedFiles(text, reply);
    ReadDestroyReply(text);
    // The text also serves directly as a remote path, so the name check is reached without a
    // well-formed destroy reply.
    CheckFileName(text.c_str());
    return 0;
}
