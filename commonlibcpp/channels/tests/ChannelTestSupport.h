#pragma once
// The world of the channel tests: a session of the stand-in machine that is
// the test process's own, the session libraries found in the build tree, and
// the workstation's client program serving that session's channels with a
// work directory of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/HostTempDir.h"
#include "testing/WaitFor.h"
#include "platform/win32/Machine.h"
#include "platform/wts/Session.h"

namespace {

const DWORD TestSession = 2;

inline std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteHostFile(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

// Bytes that deflate well (text with repeats), or not at all (random).
inline std::string SampleData(size_t size, bool compressible, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::string data;
    data.reserve(size);
    static const char* words[] = {"%!PS-Adobe-3.0 ", "showpage ", "moveto ", "lineto ", "stroke ", "\n", "0 0 ", "72 "};
    while (data.size() < size) {
        if (compressible)
            data += words[random() % 8];
        else
            data += char(random());
    }
    data.resize(size);
    return data;
}

// Makes the test process's own session one of the given client protocol,
// with the libraries of the build tree.
inline bool MakeSession(USHORT protocolType, USHORT vmwareProtocol = 0, DWORD latency = 0)
{
    setenv("QUORVANE_LIB_PATH", QV_WTS_LIB_DIR, 1);
    setenv("QUORVANE_SESSION", std::to_string(TestSession).c_str(), 1);
    QvEndSession(TestSession);
    TQvSession session;
    session.id = TestSession;
    session.user = QvAccountName();
    session.protocolType = protocolType;
    session.vmwareProtocol = vmwareProtocol;
    session.clientName = "WKS-07";
    session.clientDirectory = "C:\\Program Files\\Client";
    session.clientAddress = "192.168.10.77";
    session.clientProductId = 81;
    session.clientHardwareId = 0x1234;
    session.clientBuildNumber = 1907;
    session.clientFixedDrives = "CD";
    session.channelLatency = latency;
    return QvCreateSession(session);
}

// The client program, serving the test session until the object goes.
class Workstation
{
public:
    explicit Workstation(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> arguments = {QV_WORKSTATION_PATH, "--session", std::to_string(TestSession), "--dir",
                                              m_dir.Path()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        m_process = std::make_unique<ChildProcess>(arguments);
        m_ready = m_process->Started() && !m_process->WaitFor("ready").empty();
    }

    bool Ready() const { return m_ready; }
    const std::string& Dir() const { return m_dir.Path(); }
    std::string File(const std::string& name) const { return m_dir.File(name); }
    std::string Journal() const { return ReadHostFile(m_dir.File("journal.txt")); }
    // Whether the journal comes to hold the text, polling up to five
    // seconds: requests of other connections are served in their own time.
    bool JournalGets(const std::string& text) const
    {
        return qvtest::WaitFor([&] { return Journal().find(text) != std::string::npos; }, 5);
    }
    // Ends the client at once, as a workstation that goes away.
    void Vanish() { m_process.reset(); }

private:
    HostTempDir m_dir;
    std::unique_ptr<ChildProcess> m_process;
    bool m_ready = false;
};

// The Windows path of a host file, for the system's own file functions.
inline std::string WindowsPath(const std::string& host)
{
    std::string path = "Z:" + host;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

} // namespace
