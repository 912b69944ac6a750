#include "ErrorMessages.h"

#include "Placeholders.h"

int PSError(int, std::initializer_list<TFormatArg>)
{
    return EntryPlaceholder("PSError", MB_OK | MB_ICONEXCLAMATION);
}

void BuildFormatMessage(LPWSTR result, LPCWSTR, const TFormatArg*, size_t)
{
    if (result)
        result[0] = 0;
}
