/*
 * Repeats socket sends until the whole buffer is out, counting failed sends too.
 */
#include "StreamSend.h"

#include <climits>

BOOL SendContinued(CSock& sock, const void* data, DWORD length, DWORD& sent, DWORD& sendCalls)
{
    const char* bytes = static_cast<const char*>(data);
    sent = 0;
    while (sent < length) {
        // Send takes an int length, so 3000000000 bytes are offered as 2147483647 first, leaving
        // 852516353 if all are taken.
        const int piece = int(length - sent > DWORD(INT_MAX) ? DWORD(INT_MAX) : length - sent);
        int taken = 0;
        ++sendCalls;
        if (!sock.Send(bytes + sent, piece, taken))
            return FALSE;
        // Without this a send that takes nothing would repeat forever; the code gives callers an
        // error to report.
        if (taken <= 0) {
            sock.SetLastErrorCode(WSAECONNABORTED);
            return FALSE;
        }
        sent += DWORD(taken);
    }
    return TRUE;
}
