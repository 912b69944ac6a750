// Test main: the whole test program runs on a machine folder of its own, so
// nothing reaches the developer's own machine folder.
#include <gmock/gmock.h>

#include "platform/testing/MachineFolder.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    MachineFolder machine;
    return RUN_ALL_TESTS();
}
