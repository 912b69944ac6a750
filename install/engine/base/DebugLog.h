#pragma once
// The installer's one debug log: a stream whose characters are collected a
// line at a time and appended to the log file, so the file is whole after
// every line even when the process ends abruptly. One per process.
#include <ostream>
#include <streambuf>

#include "StdStr.h"

class DebugBufLog : public std::streambuf
{
public:
    DebugBufLog() = default;
    ~DebugBufLog() override;

    // Text before a file name is set is dropped line by line.
    void SetFileName(const char* name);
    void Flush();

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    CStdStr m_fileName;
    CStdStr m_line;
};

class DebugLog : public std::ostream
{
public:
    DebugLog();
    ~DebugLog() override;

    // The file is appended to, never emptied, whatever it held before.
    void SetFileName(const CStdStr& name);
    const CStdStr& GetFileName() const { return m_fileName; }

    void WriteHeader(const CStdStr& program, const CStdStr& version, const CStdStr& title,
                     const CStdStr& description);
    void WriteFooter(const CStdStr& title);
    // The current local time through the C library's formatter.
    static CStdStr FormatTime(const char* pattern);

private:
    DebugBufLog m_buffer;
    CStdStr m_fileName;
};

DebugLog& GetDebugLog();

// The system's message text for the code without its final line feed (a
// carriage return before it stays); empty for a code without a text.
CStdStr SystemErrorToText(DWORD code);
