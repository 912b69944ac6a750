#pragma once
// The Dynamic Data Exchange Management Library (DDEML) of the Windows API, as
// a client that sends execute commands and a server that answers them use it.
//
// Transport: DDE reaches the programs of one desktop only, so the services
// live in a folder private to the session and the account,
// <machine folder>/dde/<session id> (0700, refused when it is a link or
// another account's): each registered service is a listening Unix socket
// there, and each conversation one connection. Socket files of another
// account are never connected to.
//
// What callers rely on:
// - Instances: DdeInitializeA takes *pidInst 0 and a callback; the last error
//   (DdeGetLastError, which resets it) is kept per instance. An unknown
//   instance gives DMLERR_DLL_NOT_INITIALIZED; an unknown or freed string,
//   data or conversation handle gives DMLERR_INVALIDPARAMETER (to the
//   instances of the calling thread when the handle names none).
//   APPCMD_CLIENTONLY instances cannot register services (DMLERR_DLL_USAGE).
// - String handles: equal texts, without regard to case, give equal handles
//   within the process (DdeCmpStringHandles gives 0); the empty text is the
//   null handle; at most 255 characters.
// - DdeConnect: DMLERR_NO_CONV_ESTABLISHED when no server of the session offers
//   the service or every one refuses the topic (its callback answers
//   XTYP_CONNECT with FALSE).
// - DdeClientTransaction (XTYP_EXECUTE only): a data handle given as pData
//   with cbData (DWORD)-1 passes to the system, whatever the outcome; else
//   pData and cbData are the bytes. The server's answer: DDE_FACK succeeds
//   (nonzero result, the flags in *pdwResult), DDE_FBUSY gives DMLERR_BUSY,
//   anything else DMLERR_NOTPROCESSED. No answer within dwTimeout ms gives
//   DMLERR_EXECACKTIMEOUT (a late answer is dropped); a server that went away
//   before the transaction gives DMLERR_NO_CONV_ESTABLISHED, one that goes
//   away during it DMLERR_SERVER_DIED.
// - Server side: DdeNameService with DNS_REGISTER offers the service;
//   DNS_UNREGISTER with a null handle withdraws all of them. The callback
//   gets XTYP_CONNECT (hsz1 the topic, hsz2 the service, dwData2 1 when the
//   client is the same instance) and XTYP_EXECUTE (hsz1 the topic, hdata the
//   command, read with DdeGetData). String and data handles given to the
//   callback are the system's and valid until it returns.
// - DdeUninitialize ends the instance's conversations and services, frees its
//   handles and makes its id unknown.
//
// Differences from Windows: the callbacks of an instance run on a thread of
// its own that the first registration starts, one at a time, where Windows
// dispatches them through the instance's message loop; DdeUninitialize from
// within that callback is refused (DMLERR_REENTRANCY). Only the default
// conversation context is taken (pCC NULL; dwData1 of XTYP_CONNECT is 0); a
// null service or topic in DdeConnect (wildcards) is refused
// (DMLERR_INVALIDPARAMETER), as are asynchronous transactions (TIMEOUT_ASYNC),
// transaction types other than XTYP_EXECUTE, code pages other than 0 and
// CP_WINANSI, a reinitialisation (*pidInst not 0), afCmd flags other than
// APPCMD_CLIENTONLY, and data handle flags. A data handle holds at most
// 512 KiB (DMLERR_MEMORY_ERROR), as its message must fit a socket's buffer.
// A server has at most 5 seconds to answer a connection. No XTYP_REGISTER,
// XTYP_CONNECT_CONFIRM or XTYP_DISCONNECT notifications are sent. Time-outs
// run on the host's clock, not on the test clock.
#include "platform/win32/Types.h"

typedef struct QvDdeString* HSZ;
typedef struct QvDdeConversation* HCONV;
typedef struct QvDdeData* HDDEDATA;
// Only the default context exists here: callers pass NULL.
typedef struct tagCONVCONTEXT CONVCONTEXT, *PCONVCONTEXT;

typedef HDDEDATA(CALLBACK* PFNCALLBACK)(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                         HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

#define APPCLASS_STANDARD 0x00000000
#define APPCMD_CLIENTONLY 0x00000010

#define CP_WINANSI 1004

#define XCLASS_BOOL 0x1000
#define XCLASS_FLAGS 0x4000
#define XTYPF_NOBLOCK 0x0002
#define XTYP_CONNECT (0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK)
#define XTYP_EXECUTE (0x0050 | XCLASS_FLAGS)

#define TIMEOUT_ASYNC 0xFFFFFFFF

#define DNS_REGISTER 0x0001
#define DNS_UNREGISTER 0x0002

#define DDE_FACK 0x8000
#define DDE_FBUSY 0x4000
#define DDE_FNOTPROCESSED 0x0000

#define DMLERR_NO_ERROR 0
#define DMLERR_FIRST 0x4000
#define DMLERR_ADVACKTIMEOUT 0x4000
#define DMLERR_BUSY 0x4001
#define DMLERR_DATAACKTIMEOUT 0x4002
#define DMLERR_DLL_NOT_INITIALIZED 0x4003
#define DMLERR_DLL_USAGE 0x4004
#define DMLERR_EXECACKTIMEOUT 0x4005
#define DMLERR_INVALIDPARAMETER 0x4006
#define DMLERR_LOW_MEMORY 0x4007
#define DMLERR_MEMORY_ERROR 0x4008
#define DMLERR_NOTPROCESSED 0x4009
#define DMLERR_NO_CONV_ESTABLISHED 0x400A
#define DMLERR_POKEACKTIMEOUT 0x400B
#define DMLERR_POSTMSG_FAILED 0x400C
#define DMLERR_REENTRANCY 0x400D
#define DMLERR_SERVER_DIED 0x400E
#define DMLERR_SYS_ERROR 0x400F
#define DMLERR_UNADVACKTIMEOUT 0x4010
#define DMLERR_UNFOUND_QUEUE_ID 0x4011
#define DMLERR_LAST 0x4011

extern "C" {
// DMLERR_NO_ERROR with the new id in *pidInst, else the error.
QVAPI UINT WINAPI DdeInitializeA(LPDWORD pidInst, PFNCALLBACK callback, DWORD afCmd, DWORD ulRes);
QVAPI BOOL WINAPI DdeUninitialize(DWORD idInst);
// The instance's last error, which this call resets to DMLERR_NO_ERROR.
QVAPI UINT WINAPI DdeGetLastError(DWORD idInst);

QVAPI HSZ WINAPI DdeCreateStringHandleA(DWORD idInst, LPCSTR text, int codePage);
QVAPI BOOL WINAPI DdeFreeStringHandle(DWORD idInst, HSZ hsz);
// 0 when both name the same text (case aside), else -1 or 1.
QVAPI int WINAPI DdeCmpStringHandles(HSZ hsz1, HSZ hsz2);

QVAPI HCONV WINAPI DdeConnect(DWORD idInst, HSZ service, HSZ topic, PCONVCONTEXT context);
QVAPI BOOL WINAPI DdeDisconnect(HCONV conversation);

// cbOff bytes of room before the cb bytes of source (zeros without source).
QVAPI HDDEDATA WINAPI DdeCreateDataHandle(DWORD idInst, LPBYTE source, DWORD cb, DWORD cbOff, HSZ item, UINT format,
                                          UINT afCmd);
// Without a destination, the size of the data; else the bytes copied from
// offset on, at most cbMax.
QVAPI DWORD WINAPI DdeGetData(HDDEDATA data, LPBYTE destination, DWORD cbMax, DWORD cbOff);
QVAPI HDDEDATA WINAPI DdeClientTransaction(LPBYTE data, DWORD cbData, HCONV conversation, HSZ item, UINT format,
                                           UINT type, DWORD timeout, LPDWORD result);

// Nonzero on success.
QVAPI HDDEDATA WINAPI DdeNameService(DWORD idInst, HSZ service, HSZ reserved, UINT afCmd);
}

inline UINT DdeInitialize(LPDWORD pidInst, PFNCALLBACK callback, DWORD afCmd, DWORD ulRes)
{
    return DdeInitializeA(pidInst, callback, afCmd, ulRes);
}
inline HSZ DdeCreateStringHandle(DWORD idInst, LPCSTR text, int codePage)
{
    return DdeCreateStringHandleA(idInst, text, codePage);
}
