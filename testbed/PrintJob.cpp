// The client side of a print job through a print daemon: asks the daemon's
// version, then opens the network printer through it, sends the file and
// closes the printer, as the print-service client does.
//
// qvprintjob <daemon host[:port]> <printer host:port> <file> [--no-compression]
// Prints "version <reply fields>" and "printed <data bytes> <wire bytes>", or
// "failed <reason>" with exit code 1.
#include <cstdio>
#include <cstring>

#include "platform/win32/Machine.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/PrintSvcClient.h"

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5 || (argc == 5 && std::strcmp(argv[4], "--no-compression") != 0)) {
        std::fprintf(stderr, "usage: qvprintjob <daemon host[:port]> <printer host:port> <file> [--no-compression]\n");
        return 2;
    }
    CString printer = argv[2];
    int colon = printer.ReverseFind(':');
    CString printerHost = colon < 0 ? printer : printer.Left(colon);
    CString printerPort = colon < 0 ? CString("9100") : printer.Mid(colon + 1);
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    int rc = 1;
    {
        CPrintSvcClient client;
        client.SetReplyTimeout(60);
        CString version, fileDate, computer;
        DWORD upTime = 0, dataBytes = 0, wireBytes = 0;
        if (!client.Connect(argv[1])) {
            std::printf("failed %s\n", (LPCTSTR)client.GetLastErrorText());
        } else if (!client.GetVersion(version, fileDate, computer, upTime)) {
            std::printf("failed %s\n", (LPCTSTR)client.GetLastErrorText());
        } else {
            std::printf("version %s|%s|%s|%u\n", (LPCTSTR)version, (LPCTSTR)fileDate, (LPCTSTR)computer, upTime);
            if (argc == 5)
                client.SetNoCompression(1);
            std::string local = QvWindowsPath(argv[3]);
            if (client.NetPrintFile(local.c_str(), printerHost, printerPort, &dataBytes, &wireBytes)) {
                std::printf("printed %u %u\n", dataBytes, wireBytes);
                rc = 0;
            } else {
                std::printf("failed %s\n", (LPCTSTR)client.GetLastErrorText());
            }
        }
        client.Close();
    }
    WSACleanup();
    return rc;
}
