#pragma once
// What a printed page says, for tests of the programs' GDI pages: the text
// calls of a DC's display list (platform/gdi/WinGdi.h QvGdiDisplayList) with
// where they went and in which colour, and the text that Ghostscript reads
// back from a PostScript job.
#include <algorithm>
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

// Where Ghostscript prints each character of a PostScript file at the host
// path on a paper of the given size in points (its txtwrite positions: points
// from the paper's top left corner), in the order drawn; empty when it cannot
// be run.
struct TPrintedChar {
    double left = 0;
    double right = 0;
    double baseline = 0;
    std::string font;
    std::string c;
};

inline std::vector<TPrintedChar> GhostscriptChars(const std::string& hostPath, int width, int height)
{
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -dDEVICEWIDTHPOINTS=" + std::to_string(width) +
                                " -dDEVICEHEIGHTPOINTS=" + std::to_string(height) +
                                " -dFIXEDMEDIA -sDEVICE=txtwrite -dTextFormat=0 -sOutputFile=- '" + hostPath +
                                "' 2>/dev/null";
    std::vector<TPrintedChar> chars;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return chars;
    std::string font;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        char name[256] = {};
        char c[32] = {};
        double left = 0, top = 0, right = 0, bottom = 0;
        if (std::sscanf(line, "<span bbox=\"%*f %*f %*f %*f\" font=\"%255[^\"]\"", name) == 1)
            font = name;
        else if (std::sscanf(line, "<char bbox=\"%lf %lf %lf %lf\" c=\"%31[^\"]\"", &left, &top, &right, &bottom,
                             c) == 5)
            chars.push_back({left, right, bottom, font, c});
    }
    ::pclose(pipe);
    return chars;
}

// The first character of the first run of printed characters that spells
// the text, the end when none does.
inline std::vector<TPrintedChar>::const_iterator FindPrinted(const std::vector<TPrintedChar>& chars,
                                                             const std::string& text)
{
    return std::search(chars.begin(), chars.end(), text.begin(), text.end(),
                       [](const TPrintedChar& printed, char c) { return printed.c == std::string(1, c); });
}

} // namespace qvtest
