// The engine's side of the channel tests in a process of its own: makes an
// IpcTransfer and calls its operations in the order of the arguments, texts
// given as hexadecimal digits:
//   range:<n>  step:<n>  status:<text>:<n>  message:<title>:<text>
//   send:<kind>:<text>:<n>
// then prints "done".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Main/IpcTransfer.h"

namespace {

std::vector<std::string> Fields(const std::string& argument)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at = argument.find(':'); at != std::string::npos; at = argument.find(':', start)) {
        fields.push_back(argument.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(argument.substr(start));
    return fields;
}

CStdStr Text(const std::string& hex)
{
    CStdStr text;
    for (size_t at = 0; at + 1 < hex.size(); at += 2)
        text += (char)std::strtoul(hex.substr(at, 2).c_str(), nullptr, 16);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    IpcTransfer transfer;
    for (int i = 1; i < argc; ++i) {
        const std::vector<std::string> f = Fields(argv[i]);
        if (f[0] == "range" && f.size() == 2)
            transfer.SetRange(std::atoi(f[1].c_str()));
        else if (f[0] == "step" && f.size() == 2)
            transfer.Step(std::atoi(f[1].c_str()));
        else if (f[0] == "status" && f.size() == 3)
            transfer.SetStatus(Text(f[1]), std::atoi(f[2].c_str()));
        else if (f[0] == "message" && f.size() == 3)
            transfer.ShowMessage(Text(f[1]), Text(f[2]));
        else if (f[0] == "send" && f.size() == 4)
            transfer.Send(std::atoi(f[1].c_str()), Text(f[2]), std::atoi(f[3].c_str()));
        else
            return 2;
    }
    std::printf("done\n");
    return 0;
}
