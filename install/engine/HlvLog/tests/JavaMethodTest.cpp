// The native method of util.RuntimeFile: a Java program compiled here by
// javac loads HlvLog.so by its absolute path and records a file and a
// directory whose names hold letters beyond ASCII and a character beyond
// the first 65536; the log holds their names in UTF-8, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "HlvLogFile.h"
#include "platform/win32/Machine.h"
#include "testing/ChildProcess.h"

namespace {

// Sets a variable for the programs the case starts, and puts it back.
class ChildEnvironment
{
public:
    ChildEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = ::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
    ~ChildEnvironment()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

TEST(HlvLogJava, TheNativeMethodRecordsItsNamesInUtf8)
{
    const std::string classes = QvMachineDir() + "/java-classes";
    ChildProcess javac({QV_JAVAC, "-encoding", "UTF-8", "-d", classes,
                        std::string(QV_JAVA_SOURCES) + "/util/RuntimeFile.java"});
    ASSERT_EQ(0, javac.WaitExit(120)) << javac.Output();
    {
        // The sanitized library needs its runtime first in the JVM, which
        // keeps its own signal handlers and memory the leak checker would
        // report as lost.
        ChildEnvironment preload("LD_PRELOAD", QV_ASAN_RUNTIME);
        ChildEnvironment options("ASAN_OPTIONS", *QV_ASAN_RUNTIME ? "detect_leaks=0:handle_segv=0:"
                                                                   "allow_user_segv_handler=1:use_sigaltstack=0"
                                                                 : "");
        ChildProcess java({QV_JAVA, "-Xshare:off", "-cp", classes, "util.RuntimeFile", QV_HLVLOG_PATH});
        ASSERT_EQ(0, java.WaitExit(120)) << java.Output();
    }
    EXPECT_EQ("[Java_Files]\n"
              "C:\\Java\\Gr\xC3\xBC\xC3\x9F" "e-\xC4\x8D\xC5\xA1 \xF0\x9F\x96\xA8.txt=1\n"
              "C:\\Java\\\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 \xF0\x9F\x96\xA8=2\n",
              HlvLogText());
}

} // namespace
