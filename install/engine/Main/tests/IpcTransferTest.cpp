// The engine's transfer over the front-end channel, from another process:
// each operation arrives as the one slot an encoder written from the slot's
// table makes of its kind, text and value, byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "ChannelRecorder.h"
#include "Main/IpcTransfer.h"
#include "testing/ChildProcess.h"
#include "testing/WaitFor.h"

namespace {

// The operation is what the peer is told to do; kind, text and value are what must then stand in
// the slot. Texts travel as hex because a colon separates the fields and a path such as C:\Windows
// has one of its own.
struct SlotCase {
    std::string operation;   // the peer's argument, texts as hex
    int kind;
    std::string text;
    int value;
};

std::string H(const std::string& text)
{
    return Hex(text.data(), text.size());
}

// In this order, so a short text comes after a long one.
std::vector<SlotCase> Cases()
{
    const std::string euro = "\xE2\x82\xAC", eAcute = "\xC3\xA9";
    // A slot carries at most 511 bytes of text, so 600 become 511. 510 bytes and a two-byte
    // character would make 512, so the character is left out. 508 bytes and the three-byte one
    // fill the 511 exactly, and only the "b" is lost.
    return {
        {"range:7", 0, "", 7},
        {"step:1", 1, "", 1},
        {"status:" + H("Ready to install") + ":0", 2, "Ready to install", 0},
        {"message:" + H("Error") + ":" + H("Disk full"), 3, "Error\nDisk full", -1},
        {"send:4:" + H("C:\\Windows\\System32\\cleanup.exe /quiet") + ":0", 4,
         "C:\\Windows\\System32\\cleanup.exe /quiet", 0},
        {"status:" + H(std::string(600, 'x')) + ":0", 2, std::string(511, 'x'), 0},
        {"status:" + H("short") + ":-2147483648", 2, "short", -2147483647 - 1},
        {"status:" + H(std::string(511, 'y')) + ":0", 2, std::string(511, 'y'), 0},
        // Characters the limit would split stay out whole.
        {"status:" + H(std::string(510, 'a') + eAcute) + ":0", 2, std::string(510, 'a'), 0},
        {"status:" + H(std::string(509, 'a') + euro) + ":0", 2, std::string(509, 'a'), 0},
        {"status:" + H(std::string(510, 'a') + euro) + ":0", 2, std::string(510, 'a'), 0},
        {"status:" + H(std::string(508, 'a') + euro + "b") + ":0", 2, std::string(508, 'a') + euro, 0},
    };
}

// Runs the Python encoder once for all cases and returns its output lines, one slot in hex for
// each case and in the same order.
std::vector<std::string> EncodedSlots(const std::vector<SlotCase>& cases)
{
    // The encoder script is looked up in the folder of this source file.
    const std::string here = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/'));
    std::vector<std::string> command = {"/usr/bin/python3", here + "/encode_channel_message.py"};
    for (const SlotCase& c : cases)
        command.push_back(std::to_string(c.kind) + ":" + H(c.text) + ":" + std::to_string(c.value));
    ChildProcess encoder(command);
    // ASSERT_EQ can't be used in a function that returns a value. After a failure the code goes
    // on, and the caller's size check stops the test if lines are missing.
    EXPECT_EQ(0, encoder.WaitExit());
    std::vector<std::string> lines;
    std::istringstream output(encoder.Output());
    for (std::string line; std::getline(output, line);)
        lines.push_back(line);
    return lines;
}

TEST(IpcTransferSlots, ArriveFromAnotherProcessAsTheTablesEncoderMakesThem)
{
    const std::vector<SlotCase> cases = Cases();
    const std::vector<std::string> expected = EncodedSlots(cases);
    // Guards the loop below, which uses one index for all three lists.
    ASSERT_EQ(cases.size(), expected.size());
    ChannelRecorder server;
    ASSERT_TRUE(server.Open(false));
    std::vector<std::string> command = {QV_TRANSFERPEER_PATH};
    for (const SlotCase& c : cases)
        command.push_back(c.operation);
    // One process performs all operations in turn, and the channel must already be open when it
    // starts.
    ChildProcess engine(command);
    ASSERT_EQ(0, engine.WaitExit()) << engine.Output();
    const std::vector<ChannelMessage> received = server.Messages();
    ASSERT_EQ(cases.size(), received.size());
    // Compares the whole slot, including the bytes after the text, so remains of a longer text
    // sent before would show.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(expected[i], Hex(&received[i], sizeof received[i])) << "operation " << i << ": "
                                                                     << cases[i].operation.substr(0, 20);
}

TEST(IpcTransferSlots, AreAllDroppedAtOnceWhenTheFrontEndCameLater)
{
    // The order is the point of the case: the transfer is made while there is no channel, and
    // opening one afterwards doesn't connect it.
    IpcTransfer transfer;
    ChannelRecorder server;
    ASSERT_TRUE(server.Open(false));
    const auto start = std::chrono::steady_clock::now();
    transfer.SetRange(3);
    transfer.Step(1);
    transfer.SetStatus("Copying", 0);
    transfer.ShowMessage("Error", "Disk full");
    transfer.Send(4, "C:\\cleanup.exe", 0);
    // The limit covers all five calls together, so none of them may wait for a front end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(0u, server.Count());
}

} // namespace
