#pragma once
// Helpers of the mail tests: host programs started without a shell, the
// capturing SMTP server from Debian's aiosmtpd, and Python's email package
// as the judge of what was delivered.
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace smtptest {

// A fresh host folder below the folder given.
std::string MakeFolder(const std::string& parent, const std::string& name);
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);
// Files of a folder whose names end with the suffix, sorted.
std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix);

// Runs a host program to its end; its standard output, or a failed test when
// it cannot be run or exits non-zero.
std::string RunProgram(const std::vector<std::string>& arguments);

// The aiosmtpd server of data/smtp-server.py on a free loopback port, stopped
// when the object goes.
class CaptureServer
{
public:
    CaptureServer(const std::string& folder, const std::vector<std::string>& refused);
    ~CaptureServer();
    CaptureServer(const CaptureServer&) = delete;
    CaptureServer& operator=(const CaptureServer&) = delete;

    unsigned short Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    unsigned short m_port = 0;
};

// What data/smtp-inspect.py says of a mail file; the decoded parts are the
// files part-N of the folder given.
std::map<std::string, std::string> InspectMail(const std::string& emlPath, const std::string& partsFolder);

} // namespace smtptest
