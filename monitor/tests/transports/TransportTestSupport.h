#pragma once
// What the transports' tests share: a port as a job's start leaves it, and
// the transports' log lines recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "monitor/PortData.h"
#include "monitor/PortTransports.h"
#include "printconfig/PortConfig.h"
#include "testing/LogCapture.h"
#include "testing/MachineFolder.h"
#include "testing/WaitFor.h"

namespace transporttest {

// One capture for the whole program: the logger keeps it to the end.
inline qvtest::LogCapture& Log()
{
    static qvtest::LogCapture* capture =
        &(new qvtest::LogCapture("TransportLogRecorder"))->Attach("qorlog.Quorvane.QuorvaneMon.MonitorQuorvane");
    return *capture;
}

} // namespace transporttest

namespace {

const char kPortName[] = "QuorvanePort01:";

inline qvtest::LogCapture& TransportLog() { return transporttest::Log(); }

struct PortSetup {
    PortType type;
    std::string remoteHost;
    std::string remotePrinter;
    int netPrinting = 0;
    int noCompression = 0;
};

// A port as a job's start leaves it: its configuration read, its remote
// hosts loaded, a document name and the job's numbers set.
class Transports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CSock::StartupWinsock());
        TransportLog().Clear();
    }
    void TearDown() override { CSock::CleanupWinsock(); }

    std::unique_ptr<CPortData> MakePort(const PortSetup& setup)
    {
        EXPECT_TRUE(WritePortConfig(kPortName, setup.type, "transport test", setup.netPrinting, 0,
                                    setup.noCompression, setup.remoteHost.c_str(), setup.remotePrinter.c_str(), 0,
                                    0, 0, "", 0));
        auto port = std::make_unique<CPortData>(u"QuorvanePort01:");
        EXPECT_TRUE(port->m_portConfig.Read(kPortName, QuorvaneMonitorName));
        port->ReloadRemoteHosts(port->m_portConfig.GetEffectiveRemoteHosts());
        port->m_jobSequence = 7;
        port->m_docName = "report";
        port->m_jobId = 17;
        port->m_sessionId = 2;
        return port;
    }

    static std::string Loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

    MachineFolder m_machine;
};

// The job handed over as the spooler does, in writes of a given size.
DWORD WriteJob(DWORD (*write)(CPortData&, LPBYTE, DWORD, DWORD&), CPortData& port, const std::string& job,
               size_t writeSize = 65536)
{
    for (size_t done = 0; done < job.size();) {
        const DWORD piece = DWORD(std::min(writeSize, job.size() - done));
        DWORD written = 0;
        const DWORD result = write(port, (LPBYTE)job.data() + done, piece, written);
        if (result != 0)
            return result;
        done += piece;
    }
    return 0;
}

} // namespace
