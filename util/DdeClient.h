#pragma once
// One DDE conversation with the PDF reader: the reader started through the
// shell, its service chosen from its path, the topic "control", and execute
// commands sent with the retries the reader needs while it is busy.
#include "platform/dde/Ddeml.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CDdeClient
{
public:
    explicit CDdeClient(DWORD transactionTimeout);
    ~CDdeClient();
    CDdeClient(const CDdeClient&) = delete;
    CDdeClient& operator=(const CDdeClient&) = delete;

    // Call in this order: initialise, connect, any number of executes,
    // disconnect, uninitialise. Each FALSE leaves its reason in the last error.
    BOOL DdeClientInitialize();
    // Starts the reader, also when it already runs, and opens the conversation.
    BOOL DdeClientConnect(LPCTSTR readerPath);
    BOOL DdeClientExecute(LPCTSTR command);
    BOOL DdeClientDisconnect();
    // Disconnects and ends the instance.
    void DdeClientUninitialize();

    const CString& GetLastErrorText() const { return m_lastError; }

    // The reader's DDE service: named after the version its path holds.
    static CString GetServiceName(LPCTSTR readerPath);
    static CString DdeErrorText(UINT code);
    // Answers every transaction with no data.
    static HDDEDATA CALLBACK DdeClientCallback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                               HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

private:
    DWORD m_instance = 0;
    HCONV m_conversation = NULL;
    CString m_lastError = "No error";
    DWORD m_transactionTimeout;
};
