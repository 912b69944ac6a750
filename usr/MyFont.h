#pragma once
// A font the agent's windows draw with: one font handle, deleted when
// another is made in its place and at destruction.
#include "platform/mfc/GdiObject.h"

class CMyFont : public CGdiObject
{
public:
    // FALSE, keeping the font held, when no font can be made.
    BOOL CreateFontIndirect(const LOGFONT* font);
    // A font of the same description as the other one.
    BOOL CreateCopy(HFONT font);
    operator HFONT() const { return HFONT(m_hObject); }
};
