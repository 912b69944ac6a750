#pragma once
// What the agent's conversions need of a test: the Ghostscript folder C:\GS
// with the agent's converter batch, named in the user's settings, and the
// host variables that a conversion leaves set in the process, as the agent
// keeps them, set back once the case ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Machine.h"
#include "settings/QuorvaneSettings.h"
#include "testing/HostFiles.h"

namespace {

// Call it in ASSERT_NO_FATAL_FAILURE.
inline void MakeGhostscriptFolder()
{
    namespace fs = std::filesystem;
    const fs::path batch = fs::path(__FILE__).parent_path().parent_path() / "gs" / "lib" / "ps2pdf14.bat";
    WriteHost(QvHostPath("C:\\GS\\lib\\ps2pdf14.bat"), ReadHost(batch.string()));
    fs::create_directories(QvHostPath("C:\\GS\\fonts"));
    fs::create_directories(QvHostPath("C:\\GS\\bin"));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRGSPath("C:\\GS"));
}

// The variables as they were when the object was made, set back when it
// goes; TMPDIR is where the tests' host folders are made.
class SavedVariables
{
public:
    explicit SavedVariables(std::initializer_list<const char*> names = {"TMPDIR", "PATH", "GS_LIB"})
    {
        for (const char* name : names) {
            const char* value = ::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }

    ~SavedVariables()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    SavedVariables(const SavedVariables&) = delete;
    SavedVariables& operator=(const SavedVariables&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace
