#pragma once
// Words and names that single script actions use on their own.

namespace ActionNames {
// Operations of the Monitor action.
inline constexpr char MonitorCreate[] = "Create";
inline constexpr char MonitorDelete[] = "Delete";
inline constexpr char MonitorAssociate[] = "Associate";
inline constexpr char MonitorDisassociate[] = "Disassociate";

// A File action whose line gives this word leaves no trace in the uninstall
// log.
inline constexpr char NotLogIt[] = "NotLogIt";

// The registered window message that the WindowsMessage action's
// ShutdownApps operation broadcasts.
inline constexpr char ShutdownAppMessage[] = "UWM_SHUTDOWN_APP-{DA1BECB7-4D99-4c99-9445-224AD08104ED}";
} // namespace ActionNames
