// CallCompstui from a program with a planted module named compstui beside
// it: prints "init" when the sheet's function is called and then the answer.
#include <cstdio>

#include "ui/PropSheetServices.h"

namespace {

LONG CALLBACK Sheet(PPROPSHEETUI_INFO info, LPARAM)
{
    if (info->Reason == PROPSHEETUI_REASON_INIT)
        std::printf("init\n");
    return 1;
}

} // namespace

int main()
{
    DWORD result = 0;
    std::printf("answer %ld\n", static_cast<long>(CallCompstui(nullptr, &Sheet, 0, &result)));
    return 0;
}
