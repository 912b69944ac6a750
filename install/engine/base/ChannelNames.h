#pragma once
// Names of the objects of the shared-memory channel to a setup front end.

namespace ChannelNames {
inline constexpr char SharedSection[] = "ApplicationSpecificSharedMem";
inline constexpr char SendLock[] = "ApplicationSpecificFree";
inline constexpr char RequestSignal[] = "ApplicationSpecificExec";
inline constexpr char DoneSignal[] = "ApplicationSpecificDone";
} // namespace ChannelNames
