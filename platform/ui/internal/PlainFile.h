#pragma once
// A module's resource files are read whole, never through a link and only
// while they are plain files of a bounded size, so that a resource text
// cannot make a program read a device or a file of any size.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/win32/Types.h"

enum class QvPlainFileRead { Read, Unreadable, NotPlainOrTooLarge };

QvPlainFileRead QvReadPlainFile(const std::string& hostPath, off_t maxSize, std::vector<BYTE>& bytes);
