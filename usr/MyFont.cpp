/*
 * Makes a font from a LOGFONT, CreateCopy reading it from another font, and hands the handle to
 * Replace.
 */
#include "MyFont.h"

BOOL CMyFont::CreateFontIndirect(const LOGFONT* font)
{
    return font ? Replace(::CreateFontIndirectA(font)) : FALSE;
}

BOOL CMyFont::CreateCopy(HFONT font)
{
    LOGFONT description{};
    if (!font || ::GetObjectA(font, sizeof(description), &description) != int(sizeof(description)))
        return FALSE;
    return CreateFontIndirect(&description);
}
