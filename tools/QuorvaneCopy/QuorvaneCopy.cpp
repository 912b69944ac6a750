// The copy program: one file, unchanged, to a printer of the spooler as one
// raw document.
#include <cstdio>

#include "RawPrinter.h"
#include "foundation/ErrorText.h"
#include "foundation/PathUtil.h"
#include "platform/mfc/File.h"
#include "printconfig/QuorvaneCommonProduct.h"

namespace {

const TCHAR kCoreVersion[] = "4.7.0220";
const UINT BlockSize = 4096;

// Hands the whole block to the printer: the spooler may take less than it
// is offered, and the rest is offered again.
BOOL WriteBlock(RawPrinter& printer, const BYTE* block, DWORD size, DWORD& total)
{
    for (DWORD done = 0; done < size;) {
        DWORD written = 0;
        if (!printer.Write(block + done, size - done, written))
            return FALSE;
        if (written == 0) {
            // A spooler that takes nothing would be offered the same bytes
            // for ever.
            SetLastError(ERROR_WRITE_FAULT);
            return FALSE;
        }
        done += written;
        total += written;
    }
    return TRUE;
}

int CopyToPrinter(LPCTSTR fileName, LPCTSTR printerName)
{
    std::printf("Copying file '%s' to printer '%s'...\n", fileName, printerName);
    CFile file;
    if (!file.Open(fileName, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
        std::printf("Error: unable to open file '%s' (%s)\n", fileName, GetSystemErrorText(GetLastError()));
        return 1;
    }
    RawPrinter printer;
    if (!printer.Open(printerName, NULL)) {
        std::printf("Error: unable to open printer '%s' (%s)\n", printerName, GetSystemErrorText(GetLastError()));
        return 1;
    }
    CString documentName;
    documentName.Format("QuorvaneDirect - %s", (LPCTSTR)GetPathPart(fileName, PathPartBaseName));
    if (!printer.StartDocument(documentName, NULL, "RAW")) {
        std::printf("Error: unable to start document printer (%s)\n", GetSystemErrorText(GetLastError()));
        return 1;
    }
    DWORD total = 0;
    BYTE block[BlockSize];
    for (;;) {
        UINT read = 0;
        try {
            read = file.Read(block, sizeof(block));
        } catch (CFileException* error) {
            const DWORD code = (DWORD)error->m_lOsError;
            error->Delete();
            std::printf("Error: unable to read file '%s' (%s)\n", fileName, GetSystemErrorText(code));
            return 1;
        }
        if (read == 0)
            break;
        if (!WriteBlock(printer, block, read, total)) {
            std::printf("Error: unable to write to printer '%s' (%s)\n", printerName,
                        GetSystemErrorText(GetLastError()));
            return 1;
        }
    }
    // The document is only printed once the spooler has ended it.
    if (!printer.EndDocument()) {
        std::printf("Error: unable to end document printer (%s)\n", GetSystemErrorText(GetLastError()));
        return 1;
    }
    std::printf("File '%s' successfully copied to printer '%s' (%u bytes).\n", fileName, printerName,
                (unsigned)total);
    printer.Close();
    file.Close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const CString program = GetProgramName();
    std::printf("%s version %s\n%s\n", (LPCTSTR)program, kCoreVersion, (LPCTSTR)CQuorvaneCommon::GetCopyrightText());
    if (argc < 3) {
        std::printf("Usage: %s <FileName> <PrinterName>\n", (LPCTSTR)program);
        return 1;
    }
    return CopyToPrinter(argv[1], argv[2]);
}
