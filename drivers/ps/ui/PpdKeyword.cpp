#include "PpdKeyword.h"

DWORD HashKeyword(LPCSTR text)
{
    DWORD hash = 0;
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c)
        hash = (hash << 1) ^ *c;
    return hash;
}
