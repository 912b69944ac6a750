// The process's current transfer: none chosen sends nothing, a chosen one is
// what the engine reports through, and choosing again releases the one
// before with its channel.
#include <gtest/gtest.h>

#include "ChannelRecorder.h"
#include "Main/EngineTransfer.h"
#include "Main/HwndTransfer.h"
#include "Main/IpcTransfer.h"

namespace {

void ReportEverything()
{
    GuiEngineTransfer& transfer = GetEngineTransfer();
    transfer.SetRange(4);
    transfer.Step(1);
    transfer.SetStatus("Ready to install", 0);
    transfer.ShowMessage("Error", "Disk full");
    transfer.Send(4, "C:\\cleanup.exe", 0);
}

TEST(EngineTransfer, NoneChosenSendsNothing)
{
    ChannelRecorder server;
    ASSERT_TRUE(server.Open(false));
    ReportEverything();
    EXPECT_EQ(0u, server.Count());
    // Nor does an explicit choice of none after another transfer.
    SetEngineTransfer(std::make_unique<IpcTransfer>());
    SetEngineTransfer(nullptr);
    ReportEverything();
    EXPECT_EQ(0u, server.Count());
}

TEST(EngineTransfer, ReportsThroughTheChosenOneAndReleasesItWhenAnotherIsChosen)
{
    {
        ChannelRecorder server;
        ASSERT_TRUE(server.Open(false));
        SetEngineTransfer(std::make_unique<IpcTransfer>());
        ReportEverything();
        ASSERT_EQ(5u, server.Count());
        for (int kind = 0; kind < 5; ++kind)
            EXPECT_EQ(kind, server.Messages()[kind].kind);
        SetEngineTransfer(std::make_unique<HwndTransfer>((HWND)NULL));
    }
    // The released transfer holds the channel no more: a new front end
    // makes it again.
    ChannelRecorder next;
    EXPECT_TRUE(next.Open(false));
    EXPECT_EQ((HWND)NULL, dynamic_cast<HwndTransfer&>(GetEngineTransfer()).GetHwnd());
}

} // namespace
