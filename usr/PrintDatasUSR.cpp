#include "PrintDatasUSR.h"

#include "foundation/SecurityDescriptor.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/LoggerUtility.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/SystemVersion.h"
#include "printconfig/QuorvaneCommonText.h"

namespace {
CLogger& Log() { static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PrintDatas"); return logger; }

// The most of a document's name that a job file's name takes: a header's
// name of up to 511 bytes would pass what a file system allows one name, and
// the PDF made of the job is named after the job file.
const int kJobFileDocChars = 128;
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

CString CPrintDatasUSR::JobFilePath(LPCTSTR workDir, LPCTSTR docName, unsigned jobNumber)
{
    CString path;
    path.Format("%s\\%s-%u.~vtp", workDir, (LPCTSTR)CQuorvaneCommon::SanitizeName(docName).Left(kJobFileDocChars),
                jobNumber);
    return path;
}

BOOL CPrintDatasUSR::CreateSpoolFile(const CString& path)
{
    // Other accounts of the host must not read a job while it arrives, and a
    // file left by an earlier run keeps its own mode when truncated: the file
    // is made new, the user's alone.
    char user[257];
    DWORD userLength = sizeof(user);
    CSecurityDescriptor descriptor;
    if (!GetUserName(user, &userLength) || !descriptor.AddAccessAllowedAceForAccount(user, GENERIC_ALL)) {
        m_lastError = CLoggerUtility::GetErrorCodeText(GetLastError());
        return FALSE;
    }
    if (!DeleteFileA(path) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        m_lastError = CLoggerUtility::GetErrorCodeText(GetLastError());
        return FALSE;
    }
    SECURITY_ATTRIBUTES security = {sizeof(security), descriptor.GetDescriptor(), FALSE};
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, &security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        m_lastError = CLoggerUtility::GetErrorCodeText(GetLastError());
        return FALSE;
    }
    if (!SpoolFile->Attach(file)) {
        CloseHandle(file);
        m_lastError = CLoggerUtility::GetErrorCodeText(ERROR_ALREADY_EXISTS);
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
