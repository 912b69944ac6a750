// A second process on the same machine: "add <printer> <port> <driver>" adds
// a printer, "list" prints each printer's name and port as "name|port",
// "print <printer> <bytes> <hold>" spools a document of that many bytes and
// prints "job <id>" (with hold set, it then waits for a line on its input
// before it ends the document), "control <printer> <job> <command>" sends a
// job control command, "owner <printer> <job>" prints the job's user.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/spooler/WinSpool.h"

// Exits with 0 on success, 1 after printing "error <code>" for a failed spooler call, and 2 when
// the command or its number of arguments does not match.
int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "add") == 0) {
        PRINTER_INFO_2A info = {};
        info.pPrinterName = argv[2];
        info.pPortName = argv[3];
        info.pDriverName = argv[4];
        HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        if (!printer) {
            std::printf("error %u\n", (unsigned)GetLastError());
            return 1;
        }
        ClosePrinter(printer);
        std::printf("ok\n");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        DWORD needed = 0, count = 0;
        // Asks only for the size. If the list grows before the second call, that call fails and is
        // reported as an error.
        EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed);
        if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
            std::printf("error %u\n", (unsigned)GetLastError());
            return 1;
        }
        auto* printers = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
        for (DWORD i = 0; i < count; ++i)
            std::printf("%s|%s\n", printers[i].pPrinterName, printers[i].pPortName);
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "print") == 0) {
        HANDLE printer = nullptr;
        // The casts are needed because the structure's fields are not const. No output file is
        // named, so the job goes to the printer's port.
        DOC_INFO_1A doc = {const_cast<char*>("peer.prn"), nullptr, const_cast<char*>("RAW")};
        DWORD id = 0;
        // The document is started only if the printer opened; a job id of 0 means the start
        // failed.
        if (!OpenPrinterA(argv[2], &printer, nullptr)
            || (id = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc))) == 0) {
            std::printf("error %u\n", (unsigned)GetLastError());
            return 1;
        }
        // The content is just the letter x repeated, so only its length matters. An argument that
        // is no number counts as 0 bytes.
        std::string data(std::strtoul(argv[3], nullptr, 10), 'x');
        DWORD written = 0;
        if (!WritePrinter(printer, data.data(), (DWORD)data.size(), &written) || written != data.size()) {
            std::printf("error %u\n", (unsigned)GetLastError());
            return 1;
        }
        std::printf("job %u\n", (unsigned)id);
        // Output to a pipe is buffered, so without the flush the parent would not see the job id
        // while this process waits below.
        std::fflush(stdout);
        if (std::atoi(argv[4]) != 0) {
            // Returns on a line or when the input is closed, so a parent that goes away also ends
            // the wait.
            char line[16];
            (void)!::read(STDIN_FILENO, line, sizeof line);
        }
        if (!EndDocPrinter(printer)) {
            std::printf("error %u\n", (unsigned)GetLastError());
            return 1;
        }
        ClosePrinter(printer);
        std::printf("done\n");
        return 0;
    }
    // Both commands start by opening the printer; from here on the argument count tells them
    // apart, 5 for control and 4 for owner.
    if ((argc == 5 && std::strcmp(argv[1], "control") == 0) || (argc == 4 && std::strcmp(argv[1], "owner") == 0)) {
        HANDLE printer = nullptr;
        if (!OpenPrinterA(argv[2], &printer, nullptr)) {
            std::printf("error %u\n", (unsigned)GetLastError());
            return 1;
        }
        const DWORD id = (DWORD)std::strtoul(argv[3], nullptr, 10);
        if (argc == 5) {
            // The command is given as its number: "3" is JOB_CONTROL_CANCEL.
            if (!SetJobA(printer, id, 0, nullptr, (DWORD)std::strtoul(argv[4], nullptr, 10))) {
                std::printf("error %u\n", (unsigned)GetLastError());
                return 1;
            }
            std::printf("ok\n");
            return 0;
        }
        DWORD needed = 0;
        // Expected to fail for want of a buffer; it only fills in needed. For an unknown job the
        // second call fails as well and prints the error.
        GetJobA(printer, id, 1, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        if (!GetJobA(printer, id, 1, buffer.data(), needed, &needed)) {
            std::printf("error %u\n", (unsigned)GetLastError());
            return 1;
        }
        std::printf("owner %s\n", reinterpret_cast<JOB_INFO_1A*>(buffer.data())->pUserName);
        return 0;
    }
    return 2;
}
