// Stands in for the console key input of the C runtime of Windows; see Conio.h.
#include "platform/win32/Conio.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// _kbhit cannot look at a pipe's next byte without taking it, so it keeps
// the byte it took for the next _getch.
struct KeyState {
    std::mutex lock;
    int pending = -1;
    bool atEnd = false;
    bool rawTerminal = false;
    struct termios saved {};
};

KeyState& Keys()
{
    static KeyState* state = new KeyState;  // outlives the atexit restore
    return *state;
}

void RestoreTerminal()
{
    KeyState& keys = Keys();
    if (keys.rawTerminal)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &keys.saved);
}

struct termios RawMode(const struct termios& mode)
{
    struct termios raw = mode;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// One byte of standard input, -1 at the end of input or on an error.
int ReadByte()
{
    unsigned char key = 0;
    ssize_t n;
    do
        n = ::read(STDIN_FILENO, &key, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? key : -1;
}

} // namespace

extern "C" int _kbhit(void)
{
    KeyState& keys = Keys();
    std::lock_guard<std::mutex> guard(keys.lock);
    if (keys.pending >= 0)
        return 1;
    if (keys.atEnd)
        return 0;
    if (!keys.rawTerminal && ::tcgetattr(STDIN_FILENO, &keys.saved) == 0) {
        struct termios raw = RawMode(keys.saved);
        if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
            keys.rawTerminal = true;
            std::atexit(RestoreTerminal);
        }
    }
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0)
        return 0;
    if (input.revents & POLLNVAL) {
        keys.atEnd = true;
        return 0;
    }
    keys.pending = ReadByte();
    if (keys.pending < 0)
        keys.atEnd = true;
    return keys.pending >= 0;
}

extern "C" int _getch(void)
{
    KeyState& keys = Keys();
    std::lock_guard<std::mutex> guard(keys.lock);
    if (keys.pending >= 0) {
        int key = keys.pending;
        keys.pending = -1;
        return key;
    }
    if (keys.atEnd)
        return EOF;
    struct termios saved;
    bool switchMode = !keys.rawTerminal && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (switchMode) {
        struct termios raw = RawMode(saved);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    int key = ReadByte();
    if (switchMode)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (key < 0)
        keys.atEnd = true;
    return key < 0 ? EOF : key;
}
