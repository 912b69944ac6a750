// Test helper started by the process tests: writes its working directory and
// then each of its arguments, one a line, to the host file named by
// QV_PRINTARGS_OUT, and exits with the number of arguments.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const char* out = std::getenv("QV_PRINTARGS_OUT");
    if (!out)
        return 100;
    FILE* file = std::fopen(out, "w");
    if (!file)
        return 101;
    char cwd[4096];
    std::fprintf(file, "%s\n", ::getcwd(cwd, sizeof cwd) ? cwd : "");
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    std::fclose(file);
    return argc - 1;
}
