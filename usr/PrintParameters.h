#pragma once
// The parameter strings of a print request to the workstation, built from the
// user's print settings: the options pair, the print configuration and the
// reader with the file's path there, and the paths of a file written to the
// server's drive that maps a drive of the workstation. Only reads settings.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CPrintParameters
{
public:
    // Reports come in the session's language.
    explicit CPrintParameters(DWORD language) : m_language(language) {}

    BOOL BuildMappedPdfPaths(LPCTSTR fileName, CString& serverPath, CString& stationPath);
    BOOL BuildPrintParameters(LPCTSTR fileName, CString& options, CString& printConfig, CString& reader,
                              CString& serverPath, CString& stationPath);
    BOOL BuildStationPrintParameters(LPCTSTR stationPath, CString& options, CString& printConfig, CString& reader);

    // The folder of a ClientOptions mode: 0 the machine's drive and folder, 2
    // the user's (empty when absent), any other an empty drive.
    static CString GetServerPdfDirectory(int mode);
    static CString GetStationPdfDirectory(int mode);

private:
    // Options and print configuration by PrintOptions, the reader code by
    // ClientOptions; gives ClientOptions for the paths.
    int ReadPrintOptions(CString& options, CString& printConfig, int& readerCode);

    DWORD m_language;
};
