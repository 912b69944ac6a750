#pragma once
// What a printed page says, for tests of the programs' GDI pages: the text
// calls of a DC's display list (platform/gdi/WinGdi.h QvGdiDisplayList) with
// where they went and in which colour, and the text that Ghostscript reads
// back from a PostScript job.
#include <cstdio>
#include <string>
#include <vector>

namespace qvtest {

struct TTextCall {
    int x = 0;
    int y = 0;
    std::string text;
    std::string colour;   // "#RRGGBB"
    std::string font;     // "\"Arial\",-75,0" and the marks that follow
};

// The TextOut lines of the display list, in the order drawn.
inline std::vector<TTextCall> TextCalls(const std::string& displayList)
{
    std::vector<TTextCall> calls;
    size_t start = 0;
    while (start < displayList.size()) {
        size_t end = displayList.find('\n', start);
        if (end == std::string::npos)
            end = displayList.size();
        const std::string line = displayList.substr(start, end - start);
        start = end + 1;
        TTextCall call;
        int used = 0;
        if (std::sscanf(line.c_str(), "TextOut %d %d \"%n", &call.x, &call.y, &used) != 2 || used == 0)
            continue;
        size_t at = size_t(used);
        for (; at < line.size() && line[at] != '"'; ++at) {
            if (line[at] == '\\' && at + 1 < line.size()) {
                const char escaped = line[++at];
                call.text += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
            } else {
                call.text += line[at];
            }
        }
        const size_t font = line.find(" font=", at);
        const size_t colour = line.find(" color=", at);
        if (font != std::string::npos && colour != std::string::npos && colour > font)
            call.font = line.substr(font + 6, colour - font - 6);
        if (colour != std::string::npos)
            call.colour = line.substr(colour + 7, 7);
        calls.push_back(call);
    }
    return calls;
}

// Ghostscript's text of the PostScript or PDF file at the host path, empty
// when it cannot be run.
inline std::string GhostscriptText(const std::string& hostPath)
{
    const std::string command =
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- '" + hostPath + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

} // namespace qvtest
