#pragma once
// The testbed's central print service, started for one case on a folder of
// its own: the requests it received, by command, and the state it keeps.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/JSon.h"
#include "platform/mfc/String.h"
#include "testing/ChildProcess.h"
#include "testing/HostFiles.h"
#include "testing/HostTempDir.h"

namespace {

class PrintServiceProcess
{
public:
    explicit PrintServiceProcess(std::vector<std::string> options = {}) : m_service(Arguments(m_dir, options))
    {
        const std::vector<std::string> port = m_service.WaitFor("port (\\d+)");
        if (port.size() == 2)
            m_port = std::stoi(port[1]);
    }

    bool Started() const { return m_port > 0; }
    int Port() const { return m_port; }
    // "127.0.0.1:<port>", as a setting or a port names a server.
    CString Server() const
    {
        CString server;
        server.Format("127.0.0.1:%d", m_port);
        return server;
    }
    const HostTempDir& Dir() const { return m_dir; }

    // The texts of the requests of the command received so far, in order.
    std::vector<std::string> Requests(int command)
    {
        std::vector<std::string> texts;
        std::istringstream lines(m_service.Output());
        const std::string code = " " + std::to_string(command) + " ";
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("request ", 0) != 0)
                continue;
            // "request <connection> <command> <compressed> <size> <text>"
            const size_t afterConnection = line.find(' ', 8);
            if (afterConnection == std::string::npos || line.compare(afterConnection, code.size(), code) != 0)
                continue;
            size_t at = afterConnection + code.size();
            for (int field = 0; field < 2 && at != std::string::npos; ++field)
                at = line.find(' ', at) == std::string::npos ? std::string::npos : line.find(' ', at) + 1;
            texts.push_back(at == std::string::npos ? std::string() : line.substr(at));
        }
        return texts;
    }
    // Whether any request came.
    bool AnyRequest() { return m_service.Output().find("request ") != std::string::npos; }

    // What the service keeps: its ports, printers, archive and prints.
    CJSon State()
    {
        CJSon state;
        state.Parse(ReadHost(m_dir.File("state.json")).c_str());
        return state;
    }

private:
    static std::vector<std::string> Arguments(const HostTempDir& dir, const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {QV_PRINTSERVICE_PATH, "--dir", dir.Path()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    }

    HostTempDir m_dir;
    ChildProcess m_service;
    int m_port = 0;
};

} // namespace
