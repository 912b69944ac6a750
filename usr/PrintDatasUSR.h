#pragma once
// One job of the user agent as its connection delivers it: the header, then
// the data into the job file, ready once the connection has closed.
#include <memory>

#include "foundation/FileEx.h"
#include "platform/mfc/String.h"
#include "platform/winsock/WinSock.h"
#include "usrheader/UsrHeaderInfos.h"

class CPrintDatasUSR
{
public:
    CPrintDatasUSR();

    // Takes received bytes: the header's until it is whole, then the job's,
    // written to the job file when one is open (else dropped). FALSE when the
    // file cannot take them; the reason is in GetLastErrorText.
    size_t TakeHeaderBytes(const BYTE* data, size_t size) { return m_headerReader.Append(data, size); }
    BOOL HeaderComplete() const { return m_headerReader.IsComplete(); }
    size_t HeaderBytes() const { return m_headerReader.GetSize(); }
    // Decodes the whole header into Header; FALSE when it is no valid header.
    BOOL DecodeHeader();
    // The job file of a print job in the work directory: the document's
    // name made safe for a file name, then the agent's job number, which
    // keeps it unique when a long name is cut.
    static CString JobFilePath(LPCTSTR workDir, LPCTSTR docName, unsigned jobNumber);
    // Creates the job file anew, the agent's user's alone to read, written
    // alone while data arrive.
    BOOL CreateSpoolFile(const CString& path);
    BOOL WriteData(const BYTE* data, size_t size);
    void CloseSpoolFile();
    // Closes the file and removes it: a job that failed leaves nothing behind.
    void DiscardSpoolFile();
    const CString& GetLastErrorText() const { return m_lastError; }

    SOCKET socketId;
    int HeaderReceived;
    unsigned Ready;
    int IsSendTo;
    std::shared_ptr<CFileEx> SpoolFile;   // shared: records are copied by value with their file
    int TotalBytes;
    UsrHeaderInfos Header;
    CString spoolFileName;
    CString senderAccount;   // the account of the process that connected

private:
    CUsrHeaderReader m_headerReader;
    CString m_lastError;
};
