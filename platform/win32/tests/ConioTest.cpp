#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "platform/win32/Conio.h"

namespace {

// Standard input replaced by a pipe the test types into.
class ConsoleKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(0, ::pipe(fds));
        m_savedInput = ::dup(STDIN_FILENO);
        ASSERT_EQ(STDIN_FILENO, ::dup2(fds[0], STDIN_FILENO));
        ::close(fds[0]);
        m_keyboard = fds[1];
    }
    void TearDown() override
    {
        if (m_keyboard >= 0)
            ::close(m_keyboard);
        ::dup2(m_savedInput, STDIN_FILENO);
        ::close(m_savedInput);
    }
    void Type(const char* keys) { ASSERT_EQ((ssize_t)strlen(keys), ::write(m_keyboard, keys, strlen(keys))); }
    void EndInput()
    {
        ::close(m_keyboard);
        m_keyboard = -1;
    }

    int m_savedInput = -1;
    int m_keyboard = -1;
};

TEST_F(ConsoleKeys, TestsWithoutWaitingAndReadsEachKeyOnce)
{
    EXPECT_EQ(0, _kbhit());
    Type("a ");
    EXPECT_NE(0, _kbhit());
    EXPECT_NE(0, _kbhit());  // the key stays until it is read
    EXPECT_EQ('a', _getch());
    EXPECT_NE(0, _kbhit());
    EXPECT_EQ(' ', _getch());
    EXPECT_EQ(0, _kbhit());
    Type("z");
    EXPECT_EQ('z', _getch());  // without a test first
    EndInput();
    EXPECT_EQ(0, _kbhit());
    EXPECT_EQ(0, _kbhit());
    EXPECT_EQ(EOF, _getch());
}

} // namespace
