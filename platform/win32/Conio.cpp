// Stands in for the console key input of the C runtime of Windows; see Conio.h.
#include "platform/win32/Conio.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

extern "C" int _getch(void)
{
    struct termios saved;
    bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        struct termios raw = saved;
        raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    unsigned char key = 0;
    ssize_t n = ::read(STDIN_FILENO, &key, 1);
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return n == 1 ? key : EOF;
}
