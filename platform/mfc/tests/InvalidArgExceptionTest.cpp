#include <gtest/gtest.h>

#include "platform/mfc/InvalidArgException.h"

TEST(InvalidArgException, IsThrownAsAPointerAndCaughtAsAnyException)
{
    bool caught = false;
    try {
        AfxThrowInvalidArgException();
    } catch (CException* e) {
        caught = dynamic_cast<CInvalidArgException*>(e) != nullptr;
        // Frees the thrown object; the leak check would see it otherwise.
        e->Delete();
    }
    EXPECT_TRUE(caught);
}
