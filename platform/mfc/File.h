#pragma once
// CException, CFileException, CFile and CStdioFile of MFC over the Windows
// file API of the platform (platform/win32/File.h), so Windows paths, drive
// mapping, case-blind names and share modes hold as for CreateFile. As in MFC,
// exceptions are thrown as pointers (throw new CFileException(...)), caught as
// CFileException* and released with Delete(). CStdioFile does its own
// buffering instead of a C run-time stream; its text mode turns "\n" into
// CR LF on writing and CR LF back into "\n" on reading, as Windows' text mode
// does, but does not treat Ctrl-Z as the end of the file.
#include <string>
#include <vector>

#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/File.h"

class QVAPI CException : public CObject
{
public:
    CException() = default;
    ~CException() override;

    // Frees an exception that was thrown with new; one on the stack is left.
    void Delete();
    // FALSE and an empty text: the base class has no message.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const;

    static void* operator new(size_t size);
    static void operator delete(void* block);
};

class QVAPI CFileException : public CException
{
public:
    enum {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszFileName = NULL);
    ~CFileException() override;

    // The system text of m_lOsError (without its line end) when the system has
    // one, else a plain text of the cause; truncated to fit nMaxError.
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;

    static int OsErrorToException(LONG lOsError);
    [[noreturn]] static void ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = NULL);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class QVAPI CFile : public CObject
{
public:
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

    static const HANDLE hFileNull;

    CFile();
    // Attaches an open handle; the destructor leaves it open, Close closes it.
    explicit CFile(HANDLE hFile);
    // Opens the file or throws the CFileException that Open would fill.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;

    // FALSE with pError filled and the last error set when the file does not open.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);
    virtual void Close();
    // Closes without throwing, whatever the state.
    virtual void Abort();

    virtual UINT Read(void* lpBuf, UINT nCount);
    // A short write throws diskFull with ERROR_DISK_FULL.
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin();
    ULONGLONG SeekToEnd();
    virtual ULONGLONG GetLength() const;
    // Also moves the position to the new end, as MFC does.
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual ULONGLONG GetPosition() const;
    virtual void Flush();

    // The full Windows path given to Open; the name and the name without its
    // extension are taken from it.
    virtual CString GetFilePath() const;
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual void SetFilePath(LPCTSTR lpszNewName);

    static void Remove(LPCTSTR lpszFileName);
    static void Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);

    HANDLE m_hFile;

protected:
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};

class QVAPI CStdioFile : public CFile
{
public:
    CStdioFile();
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CStdioFile() override;

    // Text mode unless nOpenFlags holds typeBinary.
    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL) override;
    void Close() override;
    void Abort() override;

    // The next line without its "\n"; FALSE at the end of the file.
    virtual BOOL ReadString(CString& rString);
    // At most nMax - 1 characters, up to and with the "\n", and a NUL; NULL at
    // the end of the file.
    virtual LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
    virtual void WriteString(LPCTSTR lpsz);

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetPosition() const override;
    // Writes out what is buffered, as fflush does; FlushFileBuffers is not called.
    void Flush() override;

private:
    int ReadByte();
    int ReadChar();
    void PutBytes(const char* data, size_t count);
    void WriteOut();
    void DropReadAhead();

    BOOL m_bText = TRUE;
    // Bytes read from the file and not yet handed out: [m_readPos, size()).
    std::vector<char> m_readBuffer;
    size_t m_readPos = 0;
    // Bytes handed in, already in the file's form, not yet written.
    std::string m_writeBuffer;
};
