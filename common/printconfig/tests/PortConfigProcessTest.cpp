// The port configuration that another program of the machine writes is the
// one this program reads, and the reverse.
#include <gtest/gtest.h>

#include "printconfig/PortConfig.h"
#include "testing/ChildProcess.h"

namespace {

TEST(PortConfigOtherProcess, AConfigurationWrittenByOneProgramReadsBackInTheOther)
{
    const char* port = "\\\\server\\queue";
    ChildProcess writer({QV_PORTCONFIGHOST_PATH, "write", port, "QuorvaneD", "from the child", "h1:4558,h2"});
    ASSERT_EQ(0, writer.WaitExit()) << writer.Output();
    CPortConfig config;
    ASSERT_TRUE(config.Read(port));
    EXPECT_EQ(PortTypeQuorvaneD, config.GetPortType());
    EXPECT_STREQ("from the child", config.GetDescription());
    EXPECT_STREQ("h1:4558,h2", config.GetRemoteHost());

    ASSERT_TRUE(WritePortConfig(port, PortTypeQuorvanePDF, "from the test", 0, 0, 0, "pdfhost", "", 0, 0, 0, "", 0));
    ChildProcess reader({QV_PORTCONFIGHOST_PATH, "read", port});
    ASSERT_EQ(0, reader.WaitExit()) << reader.Output();
    EXPECT_EQ("type=QuorvanePDF description=from the test remoteHost=pdfhost\n", reader.Output());
}

} // namespace
