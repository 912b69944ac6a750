// winctl: drives the windows of a running program of this machine as a
// person would, through the program's window-command socket.
//   winctl <pid|title> dump
//   winctl <pid|title> click <target>
//   winctl <pid|title> type|replace <target> <text...>
//   winctl <pid|title> select <target> <item...>
//   winctl <pid|title> hold on|off
//   winctl <pid|title> answer <button>
//   winctl <pid|title> snapshot <target> <file.png>
// With "hold on", the program's message boxes stay up until "answer" gives
// one its button ("Yes", "No", "Cancel"...), "dump" showing each with its text
// and buttons; without, they take their default button at once.
// A target is "#<control id>", "@<handle>", or a text or class name. A title
// names the top-level window of a program of this session (QUORVANE_SESSION).
// A snapshot's file is taken from this program's folder when it is relative,
// as the program that paints it runs elsewhere.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: winctl <pid|title> dump|click|type|replace|select|hold|answer|snapshot ...\n");
        return 2;
    }
    const std::string who = argv[1];
    DWORD processId = 0;
    if (who.find_first_not_of("0123456789") == std::string::npos) {
        processId = DWORD(std::stoul(who));
    } else {
        HWND window = FindWindowA(NULL, who.c_str());
        if (!window || !GetWindowThreadProcessId(window, &processId)) {
            std::fprintf(stderr, "winctl: no window titled '%s' in this session\n", who.c_str());
            return 1;
        }
    }
    std::string line;
    const bool snapshot = std::string(argv[2]) == "snapshot";
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        char folder[PATH_MAX];
        if (snapshot && i == argc - 1 && i > 3 && !word.empty() && word[0] != '/' && ::getcwd(folder, sizeof folder))
            word = std::string(folder) + "/" + word;
        // Words before the last that hold spaces stay one word.
        if (i + 1 < argc && word.find(' ') != std::string::npos)
            word = "\"" + word + "\"";
        line += (line.empty() ? "" : " ") + word;
    }
    TUiCommand command;
    std::string answer;
    if (!QvParseUiCommand(line, command, answer)) {
        std::fprintf(stderr, "winctl: %s\n", answer.c_str());
        return 2;
    }
    if (!QvUiRequest(processId, line, answer)) {
        std::fprintf(stderr, "winctl: %s\n", answer.c_str());
        return 1;
    }
    std::fputs(answer.c_str(), stdout);
    return 0;
}
