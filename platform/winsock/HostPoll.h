#pragma once
// The host's poll(2) flags under names of their own. WinSock.h gives POLLIN,
// POLLOUT... Windows' values, so code that polls host descriptors with
// poll(2) in a translation unit that also sees WinSock.h (the stand-in itself,
// tests that watch a child's pipe) takes the host's values from here.
// WinSock.h includes this header before it replaces the flags, so the values
// are the host's whichever of the two a file includes first.
#include <poll.h>

namespace QvHostPoll {
inline constexpr short In = POLLIN;
inline constexpr short Pri = POLLPRI;
inline constexpr short Out = POLLOUT;
inline constexpr short Err = POLLERR;
inline constexpr short Hup = POLLHUP;
inline constexpr short Nval = POLLNVAL;
inline constexpr short RdHup = POLLRDHUP;
} // namespace QvHostPoll
