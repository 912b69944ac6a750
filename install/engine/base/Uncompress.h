#pragma once
// Source files of install media stored compressed by COMPRESS.EXE (the last
// character of the extension replaced by "_"): expanded under the name the
// compressed file keeps, with the version and time rules of a plain copy.
#include "base/PathObject.h"

class Uncompress
{
public:
    static bool IsCompressedName(const PathObject& path);
    // The destination's file name becomes the expanded name; installedName
    // is its full path once it is installed. A destination newer than the
    // source is left as it is and still gives true.
    static bool UncompressFile(const PathObject& source, PathObject& destination, CStdStr& installedName,
                               bool checkVersion);
};
