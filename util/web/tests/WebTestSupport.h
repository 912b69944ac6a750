#pragma once
// What the web client tests share: the HTTP logger's lines, the bytes its
// dumps show, settings of the print service's key, and a proxy-free
// environment.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "WebPeers.h"
#include "foundation/Registry.h"
#include "platform/win32/Machine.h"
#include "settings/QuorvaneSettings.h"
#include "testing/LogCapture.h"

namespace webtest {

// Every line of the HTTP logger, at every level, recorded afresh.
inline qvtest::LogCapture& RecordHttpLog()
{
    static qvtest::LogCapture* capture = [] {
        auto* added = new qvtest::LogCapture("WebTestCapture");
        added->Attach("qorlog.common.HTTP");
        return added;
    }();
    capture->Clear();
    return *capture;
}

// The bytes of every dump line of the log ("0010 41 42 ...  'AB...'"), run
// together, so that a test can look for bytes that must never be dumped.
inline std::string DumpedBytes(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines) {
        if (line.size() < 6 || line[4] != ' ' || line.substr(0, 4).find_first_not_of("0123456789ABCDEF") != std::string::npos)
            continue;
        const size_t quote = line.find(" '");
        for (size_t at = 5; at + 2 <= std::min(quote, line.size()); at += 3) {
            while (at < quote && line[at] == ' ')
                ++at;
            if (at + 2 > quote)
                break;
            bytes += (char)std::stoi(line.substr(at, 2), nullptr, 16);
        }
    }
    return bytes;
}

inline void SetSvcValue(const char* name, const std::string& value)
{
    CRegistry key(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY_Svc);
    ASSERT_TRUE(key.Open(TRUE));
    ASSERT_TRUE(key.SetValue(name, value.c_str()));
}

// No proxy from the test's own environment, unless a test sets one.
class ProxyEnvironment
{
public:
    explicit ProxyEnvironment(const char* proxy = nullptr)
    {
        for (const char* name : {"all_proxy", "ALL_PROXY", "HTTPS_PROXY", "NO_PROXY", "no_proxy"})
            m_scopes.push_back(std::make_unique<ScopedEnvironment>(name, nullptr));
        m_scopes.push_back(std::make_unique<ScopedEnvironment>("http_proxy", proxy));
        m_scopes.push_back(std::make_unique<ScopedEnvironment>("https_proxy", proxy));
    }

private:
    std::vector<std::unique_ptr<ScopedEnvironment>> m_scopes;
};

// The test's root in the machine's Root store.
inline void TrustTestRoot()
{
    std::ofstream(QvMachineDir() + "/trusted-roots.pem") << ReadText(Certificates::Get().File("ca.pem"));
}

} // namespace webtest
