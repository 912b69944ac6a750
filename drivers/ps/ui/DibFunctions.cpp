#include "DibFunctions.h"

WORD GetDibWidth(LPCVOID)
{
    return 0;
}

WORD GetDibHeight(LPCVOID)
{
    return 0;
}

WORD GetDibNumColors(LPCVOID)
{
    return 0;
}

LPCVOID GetDibColorTable(LPCVOID dib)
{
    return dib;
}

LPCVOID GetDibBitsAddr(LPCVOID dib)
{
    return dib;
}
