#pragma once
// Names used to reach remote computers: the credential fields of a
// computer's section, the setting that holds their scramble alphabets and
// what is read and made on the remote side.

namespace RemoteNames {
// Ends with an empty text; a field's position selects its alphabets.
inline constexpr const char* CredentialFields[] = {"computername", "username", "password", ""};
// Put before a field's name when the field is stored scrambled, as
// hexadecimal text.
inline constexpr char ScrambledPrefix[] = "E";

// The alphabets are secrets of the machine: a key that only administrators
// and the system read, with one value per table, each three strings of 50
// characters in the order of the credential fields.
inline constexpr char ScrambleKey[] = "SOFTWARE\\Hallvik\\Install\\CredentialScramble";
inline constexpr char FirstScrambleTable[] = "Alphabets1";
inline constexpr char SecondScrambleTable[] = "Alphabets2";

inline constexpr char SystemRootKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";
inline constexpr char SystemRootValue[] = "SystemRoot";
inline constexpr char RemoteInstallFolder[] = "instdir.tmp";
} // namespace RemoteNames
