// One line of the window-command socket, as a process's server reads it from
// winctl or another process: parsed, and a command taken is whole. Commands
// are not run: a line may name any window.
#include <string>

#include "FuzzSupport.h"
#include "platform/ui/UiTest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line((const char*)data, size);
    TUiCommand command;
    std::string error;
    if (!QvParseUiCommand(line, command, error)) {
        QvFuzzExpect(!error.empty(), "a refused line says why");
        return 0;
    }
    QvFuzzExpect(!command.verb.empty(), "a command has a verb");
    // What the server hands on comes from the line itself.
    QvFuzzExpect(command.target.size() <= line.size(), "the target is part of the line");
    for (const std::string& argument : command.arguments)
        QvFuzzExpect(argument.size() <= line.size(), "an argument is part of the line");
    TUiCommand again;
    QvFuzzExpect(QvParseUiCommand(line, again, error) && again.verb == command.verb &&
                     again.arguments == command.arguments,
                 "parsing is the same every time");
    return 0;
}
