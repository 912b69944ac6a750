// The common-dialog extended error is the calling thread's own, as on Windows.
#include <gtest/gtest.h>

#include <thread>

#include "platform/shell/CommDlg.h"

// Sets an error on this thread, lets a second thread read and set its own, and then checks that
// the first value is unchanged.
TEST(CommDlgExtendedError, IsKeptPerThread)
{
    EXPECT_EQ(0u, CommDlgExtendedError());
    QvSetCommDlgExtendedError(PDERR_NODEFAULTPRN);

    // Starts at 1 so that the 0 expected below must have been read by the thread.
    DWORD seenByOther = 1;
    DWORD setByOther = 0;
    std::thread other([&] {
        seenByOther = CommDlgExtendedError();
        QvSetCommDlgExtendedError(CDERR_DIALOGFAILURE);
        setByOther = CommDlgExtendedError();
    });
    other.join();

    EXPECT_EQ(0u, seenByOther);
    EXPECT_EQ(DWORD{CDERR_DIALOGFAILURE}, setByOther);
    EXPECT_EQ(DWORD{PDERR_NODEFAULTPRN}, CommDlgExtendedError());
}
