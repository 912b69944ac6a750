#include "PrintDatasUSR.h"

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/LoggerUtility.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"

namespace {
CLogger& Log() { static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PrintDatas"); return logger; }
}

CPrintDatasUSR::CPrintDatasUSR()
    : socketId(INVALID_SOCKET), HeaderReceived(0), Ready(0), IsSendTo(0), SpoolFile(std::make_shared<CFileEx>()),
      TotalBytes(0), Header(UsrEmptyHeader())
{
}

BOOL CPrintDatasUSR::DecodeHeader()
{
    if (!m_headerReader.Decode(&Header)) {
        m_lastError = m_headerReader.GetLastErrorText();
        return FALSE;
    }
    return TRUE;
}

BOOL CPrintDatasUSR::CreateSpoolFile(const CString& path)
{
    CFileException error;
    if (!SpoolFile->Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error)) {
        m_lastError = CLoggerUtility::GetErrorCodeText(GetLastError());
        return FALSE;
    }
    spoolFileName = path;
    return TRUE;
}

BOOL CPrintDatasUSR::WriteData(const BYTE* data, size_t size)
{
    if (!SpoolFile->IsOpen() || size == 0)
        return TRUE;
    try {
        SpoolFile->Write(data, (UINT)size);
    } catch (CFileException* e) {
        m_lastError = CLoggerUtility::GetErrorCodeText(GetLastError());
        e->Delete();
        QV_LOG(Log(), LogLevelError, "CPrintDatasUSR::WriteData '%s': %s", (LPCTSTR)spoolFileName,
               (LPCTSTR)m_lastError);
        return FALSE;
    }
    TotalBytes += (int)size;
    return TRUE;
}

void CPrintDatasUSR::CloseSpoolFile()
{
    if (SpoolFile->IsOpen())
        SpoolFile->Abort();
}

void CPrintDatasUSR::DiscardSpoolFile()
{
    if (!SpoolFile->IsOpen())
        return;
    SpoolFile->Abort();
    if (!DeleteFileA(spoolFileName))
        QV_LOG(Log(), LogLevelWarn, "Unable to remove the job file '%s' (%s)", (LPCTSTR)spoolFileName,
               (LPCTSTR)CLoggerUtility::GetErrorCodeText(GetLastError()));
}
