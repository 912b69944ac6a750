#pragma once
// Base64 of RFC 4648: the standard alphabet, "=" filling a short last group,
// no line breaks.
#include "platform/win32/Types.h"

// Writes 4 x ceil(length / 3) characters and a zero, so the output holds that
// plus one; a length below 1 writes the zero alone. Returns the characters
// written, the zero not counted.
int Base64Encode(const BYTE* data, int length, char* output);
// Decodes the text four characters at a time; a group holding a character
// outside the alphabet, or "=" where it may not stand, gives no bytes and the
// decoding goes on with the next group. The output holds up to 3 bytes per 4
// characters. The length % 4 characters of the incomplete tail are moved to the
// start of the text, ended by a zero, and counted in rest, so that a caller
// can append the next chunk of text to them. Returns the bytes written.
int Base64Decode(char* text, BYTE* output, int& rest);
// One group of 1 to 3 bytes as four characters, without a terminating zero.
void Base64EncodeGroup(const BYTE* data, int count, char* output);
// The 0 to 3 bytes of four characters; 0 for a group that is not valid.
int Base64DecodeGroup(const char* group, BYTE* output);
