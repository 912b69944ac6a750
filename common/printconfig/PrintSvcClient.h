#pragma once
// The client end of the print protocol: a connection to the central print
// service or to a print daemon that sends one request frame at a time and
// takes the next frame that arrives as its reply. Every size a peer announces
// is checked against the connection's buffers before anything is copied or
// inflated. Used by one thread at a time.
#include <initializer_list>
#include <memory>
#include <utility>

#include "foundation/JSon.h"
#include "network/Sock.h"
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
// Maps MoveFile, CopyFile, DeleteFile and GetUserName to their A forms for
// every includer alike, as the members below are named after them.
#include "platform/shell/Windows.h"
// Maps AddPort, DeletePort, EnumPorts, AddPrinter and EnumPrinterDrivers to
// their A forms for every includer alike, for the same reason.
#include "platform/spooler/WinSpool.h"
#include "printconfig/ArchiveFileInfos.h"
#include "printconfig/PortConfig.h"
#include "printconfig/PrintFrame.h"
#include "printconfig/PrintFrameCodec.h"
#include "printconfig/PrintersList.h"

class CFile;
class CLogger;
class CPrinterConfig;

class CPrintSvcClient : public CSock
{
public:
    CPrintSvcClient();
    // Around an accepted or otherwise connected socket.
    CPrintSvcClient(SOCKET socket, LPCTSTR name);
    ~CPrintSvcClient();
    CPrintSvcClient(const CPrintSvcClient&) = delete;
    CPrintSvcClient& operator=(const CPrintSvcClient&) = delete;

    // "host" or "host:port", port 4558 by default; the compression level comes
    // from the machine setting. On failure the last-error text is the socket's.
    BOOL Connect(LPCTSTR server);
    BOOL ConnectAddress(const CSockAddressList& list, const CSockPort& port);
    // Neither reads the compression level nor sets the last-error text.
    BOOL ConnectHostPort(LPCTSTR host, LPCTSTR port);
    BOOL Close();
    // As Close, keeping the socket's error text when the close fails.
    BOOL Disconnect();

    // One frame of at most GetMaxFrameSize() data bytes, compressed unless
    // noCompression is 1, the connection's flag is set or there is no data.
    // wireSize receives header plus payload.
    BOOL SendFrame(int command, const void* data, DWORD size, DWORD* wireSize = NULL, int noCompression = 0);
    // The text with its terminating zero.
    BOOL SendText(int command, LPCTSTR text, DWORD* wireSize = NULL, int noCompression = 0);
    // One send on the socket, without framing.
    BOOL SendRaw(const void* data, DWORD size, DWORD& sent);

    // At most one receive call, after waiting that long for data. TRUE when
    // nothing arrived and when the peer closed (closed set).
    BOOL PumpReceive(long seconds, long microseconds, BOOL& closed);
    // Until a frame is ready or the peer closed (TRUE), an error or the time-out.
    BOOL WaitForReply(DWORD seconds, DWORD milliseconds, BOOL& closed);
    // The next frame is a "Command OK" reply; else "Ack KO (<reply text>)".
    BOOL WaitAck(DWORD seconds, DWORD milliseconds);
    // Copies at most capacity bytes of the ready frame from where the last
    // read stopped; the receive state starts again once all are taken.
    DWORD ReadFrameData(int& command, void* buffer, DWORD capacity, DWORD* connectionNumber = NULL);
    void InitRecvFrame();
    BOOL IsFrameReady() const { return m_codec.IsFrameReady(); }

    const CString& GetLastErrorText() const { return m_lastErrorText; }
    CString GetSocketErrorText() const { return CSock::GetLastErrorText(); }

    DWORD GetReplyTimeout() const { return m_replyTimeout; }
    DWORD SetReplyTimeout(DWORD seconds);
    int GetCompressionLevel() const { return m_compressionLevel; }
    int SetCompressionLevel(int level);
    DWORD SetNoCompression(DWORD flag);
    DWORD GetConnectionNumber() const { return m_connectionNumber; }
    void SetConnectionNumber(DWORD number) { m_connectionNumber = number; }

    static DWORD GetMaxFrameSize() { return PRINT_FRAME_MAX_DATA; }
    static DWORD GetMaxWireSize() { return PRINT_FRAME_MAX_WIRE; }
    static CString GetZlibErrorText(int status);

    void ResetCounters();
    // Headers included.
    DWORD GetWireBytesSent() const { return m_wireBytesSent; }
    // Before compression.
    DWORD GetDataBytesSent() const { return m_dataBytesSent; }
    DWORD GetWireBytesReceived() const { return m_wireBytesReceived; }
    // After decompression.
    DWORD GetDataBytesReceived() const { return m_dataBytesReceived; }
    DWORD GetRecvCallCount() const { return m_recvCalls; }
    DWORD GetSendCallCount() const { return m_sendCalls; }

    // The text as it is, on the client's logger at Error and at Debug.
    void LogErrorText(LPCTSTR text);
    void LogDebugText(LPCTSTR text);

    // Single-frame requests.
    BOOL CreateRemoteFile(LPCTSTR remotePath);
    BOOL OpenRemoteFile(LPCTSTR remotePath);
    BOOL DeleteRemoteFile(LPCTSTR remotePath);
    BOOL CloseRemoteFile();
    BOOL MoveRemoteFile(LPCTSTR source, LPCTSTR destination);
    BOOL CopyRemoteFile(LPCTSTR source, LPCTSTR destination);
    // Not acknowledged: TRUE once the frame is sent.
    BOOL WriteRemoteFile(const void* data, DWORD size, DWORD* wireSize = NULL);
    // count: the buffer's capacity in, the bytes copied out.
    BOOL ReadRemoteFile(void* buffer, DWORD& count, DWORD* wireSize = NULL);
    BOOL OpenWinPrinter(LPCTSTR userName, LPCTSTR printerName);
    BOOL StartDocWinPrinter(LPCTSTR documentName);
    BOOL WriteWinPrinter(const void* data, DWORD size, DWORD* wireSize = NULL);
    BOOL EndDocWinPrinter();
    BOOL CloseWinPrinter();
    BOOL OpenNetPrinter(LPCTSTR host, LPCTSTR port);
    BOOL WriteNetPrinter(const void* data, DWORD size, DWORD* wireSize = NULL);
    BOOL CloseNetPrinter();
    BOOL SendPDFPrint(LPCTSTR userName, LPCTSTR remotePdfPath, LPCTSTR printerName, DWORD copies);
    BOOL GetVersionText(void* buffer, DWORD& count);
    BOOL GetPrintersListText(void* buffer, DWORD& count);

    // Composite operations.
    BOOL PutFile(LPCTSTR localPath, LPCTSTR remotePath, DWORD* dataBytes = NULL, DWORD* wireBytes = NULL);
    // The local file takes the remote one's contents only once all of it has
    // come: a get that fails leaves what the local file held.
    BOOL GetFile(LPCTSTR localPath, LPCTSTR remotePath, DWORD* dataBytes = NULL, DWORD* wireBytes = NULL);
    BOOL MoveFile(LPCTSTR source, LPCTSTR destination);
    BOOL CopyFile(LPCTSTR source, LPCTSTR destination);
    BOOL DeleteFile(LPCTSTR remotePath);
    BOOL RAWPrintFile(LPCTSTR userName, LPCTSTR localPath, LPCTSTR printerName, LPCTSTR documentName,
                      DWORD* dataBytes = NULL);
    BOOL NetPrintFile(LPCTSTR localPath, LPCTSTR host, LPCTSTR port, DWORD* dataBytes = NULL,
                      DWORD* wireBytes = NULL);
    // Puts the PDF to %QUORVANESVCWORKDIR%\<user>-<file name> and prints it there.
    BOOL PDFPrintFile(LPCTSTR userName, LPCTSTR localPdfPath, LPCTSTR printerName, DWORD copies,
                      DWORD* dataBytes = NULL);
    BOOL GetVersion(CString& version, CString& fileDate, CString& computerName, DWORD& upTime);
    BOOL RemoteExit(DWORD exitCode, DWORD restartHidden);
    BOOL GetPrintersList(TPrinterArray& printers);
    BOOL GetUserPrintersList(LPCTSTR userName, LPCTSTR domain, TPrinterArray& printers, DWORD productPrintersOnly,
                             LPCTSTR clientAddress, LPCTSTR workstation, DWORD enumFlags);
    BOOL ZOdozeVIdent(LPCTSTR identifier, LPCTSTR address, LPCTSTR port, CString& attachedPort);
    BOOL ExecuteCommand(LPCTSTR command, LPCTSTR parameters, int wait, UINT show);
    BOOL GetUserName(CString& userName);
    BOOL SetUserName(LPCTSTR userName);
    BOOL RegisterUser(LPCTSTR sid, LPCTSTR userName, LPCTSTR deviceId, LPCTSTR deviceText, DWORD languageId,
                      int& registerId, CString& lastLogin, CStringArray& texts);
    BOOL UnregisterDevice(LPCTSTR sid, LPCTSTR userName, LPCTSTR deviceId, LPCTSTR deviceText);

    // One JSON administration request; TRUE when the reply's "result" is true.
    BOOL JsonRequest(const CJSon& request, CJSon& reply);
    // Registry values of the service's machine; value type 1 (text) or 4
    // (number as decimal text). Outputs change only on success.
    BOOL GetRegistryValue(HKEY root, LPCTSTR subKey, DWORD valueType, LPCTSTR valueName, REGSAM access,
                          CString& value);
    BOOL SetRegistryValue(HKEY root, LPCTSTR subKey, DWORD valueType, LPCTSTR valueName, REGSAM access,
                          LPCTSTR value);
    BOOL GetRegistryString(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access, CString& value);
    BOOL GetRegistryDword(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access, DWORD& value);
    BOOL GetRegistryInt(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access, int& value);
    BOOL GetRegistryWord(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access, WORD& value);
    BOOL SetRegistryString(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access, LPCTSTR value);
    BOOL SetRegistryDword(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access, DWORD value);
    BOOL SetRegistryWord(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access, WORD value);

    // JSON administration of the service's machine: its ports, printers,
    // drivers and whole configuration. Outputs change only on success, but
    // for the exists flag, which is 0 after a failure.
    BOOL AddPort(CString& portName);
    BOOL DeletePort(LPCTSTR portName);
    BOOL IsPortExist(LPCTSTR portName, DWORD& exists);
    BOOL EnumPorts(CArray<TPort>& ports, LPCTSTR monitorName);
    BOOL GetPortConfig(LPCTSTR portName, CPortConfig& config, LPCTSTR monitorName);
    BOOL SetPortConfig(LPCTSTR portName, const CPortConfig& config);
    BOOL SetPortConfig(LPCTSTR portName, PortType portType, LPCTSTR description, int netPrinting,
                       int useLocalPrinterName, int noCompression, LPCTSTR remoteHost, LPCTSTR remotePrinter,
                       int archived, DWORD maxBandwidth, int dynamicHosting, LPCTSTR dynamicIdentifier,
                       int createSpoolFile);
    // The substitution driver name is empty when there is none.
    BOOL AddPrinter(LPCTSTR printerName, LPCTSTR localPrinterName, LPCTSTR remoteHost, LPCTSTR portName,
                    LPCTSTR driverName, LPCTSTR substitutionDriverName, DWORD directPrinting, DWORD directNetUSB,
                    LPCTSTR location, LPCTSTR comment);
    // The configuration's fields under the given name, without substitution driver.
    BOOL AddPrinter(LPCTSTR printerName, const CPrinterConfig& config);
    BOOL DeletePrinter(LPCTSTR printerName, DWORD maxWaitTimeForCancelJob, DWORD forcePrinterDeletion);
    BOOL GetPrinterConfig(LPCTSTR printerName, CPrinterConfig& config);
    BOOL SetPrinterConfig(LPCTSTR printerName, LPCTSTR newPrinterName, LPCTSTR localPrinterName, LPCTSTR remoteHost,
                          LPCTSTR portName, LPCTSTR driverName, DWORD directPrinting, DWORD directNetUSB,
                          LPCTSTR comment, LPCTSTR location);
    BOOL GetPrinterSpecialRights(LPCTSTR printerName, CStringArray& users, CStringArray& subnets,
                                 CStringArray& adOUs, CStringArray& workstations);
    BOOL SetPrinterSpecialRights(LPCTSTR printerName, const CStringArray& users, const CStringArray& subnets,
                                 const CStringArray& adOUs, const CStringArray& workstations);
    BOOL EnumPrinterDrivers(CStringArray& drivers);
    // The objects travel as they are: their members are the service's.
    BOOL GetPortsPrintersConfig(BOOL wantAllPrinters, BOOL excludeSharedPorts, int printersCount, CJSon& config);
    BOOL GetServerConfig(BOOL withODBCSources, CJSon& config);
    BOOL SetServerConfig(const CJSon& config);

    // The user's printers on the service. Names that would end their field
    // of the request ("|", CR, LF) are refused before anything is sent. With
    // the save flag and a backup directory, each printer's parameters file
    // goes to the service at creation and comes back at removal; what comes
    // back is fetched under its own base name only, and only once whole.
    BOOL CreateUserPrinter(LPCTSTR userName, LPCTSTR clientName, DWORD sessionId, LPCTSTR hostName,
                           LPCTSTR printerName, LPCTSTR driverName, DWORD directPrinting, DWORD flag,
                           LPCTSTR portProvided, PortType portType, DWORD savePrinterParameters,
                           LPCTSTR backupDirectory, CString& infos, CString& secondField);
    BOOL DestroyUserPrinters(LPCTSTR userName, LPCTSTR clientName, DWORD sessionId, LPCTSTR text, DWORD maxWait,
                             DWORD forceDeletion, LPCTSTR portName, DWORD savePrinterParameters,
                             LPCTSTR backupDirectory, CString& infos);
    BOOL DestroyUserPrinter(LPCTSTR userName, LPCTSTR clientName, LPCTSTR printerName, DWORD maxWait,
                            DWORD forceDeletion, DWORD savePrinterParameters, LPCTSTR backupDirectory,
                            CString& infos);

    // The archive. The record's SID, owner, server, printer, document,
    // original name, notify flag and page count are the caller's; the put
    // fills the archive name, size and date.
    BOOL GetArchiveFileName(LPCTSTR sid, LPCTSTR localPath, CArchiveFileInfos& infos);
    BOOL GetUserArchivedFileFromId(LPCTSTR sid, DWORD fileId, LPCTSTR localDirectory, CString& localPath);
    // Appends to the list.
    BOOL GetUserArchivedFilesFromSid(LPCTSTR sid, CArray<CArchiveFileInfos>& list);
    BOOL DeleteUserArchivedFileFromSid(LPCTSTR sid, DWORD fileId);
    // The service offers no such list: FALSE, and nothing is sent.
    BOOL GetArchiveUsersList();

    // Readers of the service's replies, apart from the requests so that any
    // reply can be tried on them.
    // Empties the list, then one port per element of "ports".
    static void ReadEnumPortsReply(const CJSon& reply, CArray<TPort>& ports);
    // A dynamic port's remote hosts become its host list.
    static void ReadPortConfigReply(const CJSon& reply, CPortConfig& config);
    static void ReadSpecialRightsReply(const CJSon& reply, CStringArray& users, CStringArray& subnets,
                                       CStringArray& adOUs, CStringArray& workstations);
    // Appends one record per element of the JSON array; a text that is no
    // array appends nothing.
    static void ReadArchivedFilesReply(LPCTSTR text, CArray<CArchiveFileInfos>& list);
    // The information text before the first "|", and the files of the
    // ";"-list behind it (none without a second field).
    static void ReadDestroyReply(LPCTSTR text, CString& infos, CStringArray& files);
    // The name after the last "\" or "/" of a path the service gives: FALSE
    // for an empty name, "." or "..", or one with a control character or a
    // ":", which would name a drive or a stream here.
    static BOOL GetReplyFileName(LPCTSTR remotePath, CString& fileName);

private:
    void Construct();
    template <typename T>
    BOOL GetRegistryNumber(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access, T (*convert)(LPCTSTR),
                           T& value);
    // A text request cut to maxLength characters, then its acknowledgement.
    BOOL SendTextAck(int command, LPCTSTR text, int maxLength);
    BOOL SendEmptyAck(int command);
    // Sends the request and waits for its reply within the reply time-out.
    BOOL Request(int command, LPCTSTR text, int maxLength, BOOL& closed);
    // The ready frame's data as text, cut at its first zero (at most 262143
    // characters); the whole frame is taken.
    CString ReadReplyText(int& command);
    // A typed request's reply text: FALSE with "Connection closed by remote
    // host" when the peer closed.
    BOOL RequestText(int command, LPCTSTR text, int maxLength, int& replyCommand, CString& reply);
    // A request without payload whose reply's data is copied into the
    // buffer (count: its capacity in, the bytes copied out); what does not
    // fit is dropped.
    BOOL RequestData(int command, void* buffer, DWORD& count, int& replyCommand, DWORD* wireSize);
    BOOL FailPump();
    // One recv into the codec's space: FALSE on a socket error, closed when
    // the peer ended the connection.
    BOOL ReceiveSome(BYTE* space, DWORD missing, int& received, BOOL& closed);
    BOOL SendFileChunks(CFile& file, int command, DWORD* dataBytes, DWORD* wireBytes);
    // The remote file's pieces into the temporary file of a get of localPath.
    BOOL ReceiveFile(LPCTSTR temporaryPath, LPCTSTR localPath, LPCTSTR remotePath, DWORD* dataBytes,
                     DWORD* wireBytes);
    // The last-error text becomes the format around it, logged as an error.
    BOOL FailWrapped(LPCTSTR format);
    // Logs "<operation>: error (<last-error text>)." and keeps the text.
    BOOL FailLogged(LPCTSTR operation);
    // Sets the last-error text naming the first field that holds "|", CR or
    // LF; the fields are (what, value) pairs.
    BOOL CheckRequestFields(std::initializer_list<std::pair<LPCTSTR, LPCTSTR>> fields);
    // 61 and 62: the request, its information text and the parameters files.
    BOOL DestroyRequest(int command, const CString& text, LPCTSTR failureFormat, LPCTSTR operation,
                        LPCTSTR infosLine, DWORD savePrinterParameters, LPCTSTR backupDirectory, CString& infos);
    // The folder joined with the reply's file name; FALSE, logged, for a
    // name GetReplyFileName refuses.
    BOOL ReplyFilePath(LPCTSTR remotePath, LPCTSTR folder, CString& localPath);

    CLogger* m_log = nullptr;
    DWORD m_wireBytesSent = 0;
    DWORD m_dataBytesSent = 0;
    DWORD m_wireBytesReceived = 0;
    DWORD m_dataBytesReceived = 0;
    DWORD m_recvCalls = 0;
    DWORD m_sendCalls = 0;
    DWORD m_replyTimeout = 20;
    int m_compressionLevel = -1;
    DWORD m_noCompression = 0;
    CPrintFrameCodec m_codec{kPrintClientFrameLimits};
    DWORD m_connectionNumber = 0xFFFFFFFF;
    CString m_lastErrorText;
};
