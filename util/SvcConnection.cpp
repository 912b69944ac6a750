#include "SvcConnection.h"

#include "UtilCommon.h"
#include "network/SockAddressList.h"
#include "network/SockPort.h"
#include "platform/win32/Time.h"
#include "printconfig/PrintSvcClient.h"

BOOL ConnectSvcClient(CPrintSvcClient& client, LPCTSTR argument, CString& host, CString& port)
{
    SplitHostPortArgument(argument, "4558", host, port);
    CSockAddressList addresses;
    addresses.Resolve(host);
    client.SetReplyTimeout(kSvcReplyTimeout);
    if (client.ConnectAddress(addresses, CSockPort(port, "tcp")))
        return TRUE;
    // The client keeps the socket's error text as its last-error text.
    UtilLog().Error("error while connecting to %s:%s (%s)", (LPCTSTR)host, (LPCTSTR)port,
                    (LPCTSTR)client.GetLastErrorText());
    return FALSE;
}

namespace {

LPCTSTR OrUnknown(const CString& text)
{
    return text.IsEmpty() ? "[Unknown]" : (LPCTSTR)text;
}

} // namespace

BOOL DescribeServiceVersion(CPrintSvcClient& client, const CString& host, const CString& port, CString& description)
{
    CString version, fileDate, computerName;
    DWORD upTime = 0;
    if (!client.GetVersion(version, fileDate, computerName, upTime)) {
        UtilLog().Error("error while getting version on %s:%s (%s)", (LPCTSTR)host, (LPCTSTR)port,
                        (LPCTSTR)client.GetLastErrorText());
        return FALSE;
    }
    description.Format("Version: %s, FileDate: %s, RemoteComputerName: %s, UpTime:%u sec.", (LPCTSTR)version,
                       OrUnknown(fileDate), OrUnknown(computerName), (unsigned)upTime);
    return TRUE;
}

TTransferFigures GetTransferFigures(DWORD startTick, DWORD endTick, DWORD bytesRead, DWORD wireBytes)
{
    TTransferFigures figures;
    figures.Milliseconds = endTick == startTick ? 1 : endTick - startTick;
    // An empty file has no ratio to show; 0 rather than the NaN of 0/0.
    figures.Compression = bytesRead ? (double)wireBytes * 100.0 / (double)bytesRead : 0.0;
    figures.Speed = (double)bytesRead / (double)figures.Milliseconds;
    return figures;
}

void LogTransferReport(const CPrintSvcClient& client, LPCTSTR format, LPCTSTR file, LPCTSTR target, DWORD startTick,
                       DWORD bytesRead, DWORD wireBytes)
{
    const TTransferFigures figures = GetTransferFigures(startTick, GetTickCount(), bytesRead, wireBytes);
    UtilLog().Info(format, file, target, (unsigned)bytesRead, (unsigned)wireBytes, (unsigned)figures.Milliseconds,
                   figures.Compression, client.GetCompressionLevel(), figures.Speed);
}
