#pragma once
// The example files that Debian's Ghostscript ships in its lib folder, for
// tests that need a real PostScript job.
#include <glob.h>

#include <string>

// The host path of the named file ("align.ps"), empty when none is installed.
inline std::string GhostscriptSample(const std::string& name)
{
    glob_t found;
    std::string path;
    if (::glob(("/usr/share/ghostscript/*/lib/" + name).c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        path = found.gl_pathv[0];
    ::globfree(&found);
    return path;
}
