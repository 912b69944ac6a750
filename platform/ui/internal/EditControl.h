#pragma once
// The "EDIT" window class: the text, the read-only style, the line count and
// the vertical scroll of an edit control. Lines end at "\r\n" only: the line
// count and the scroll go by those, and horizontal scrolling does nothing. A
// multi-line control without ES_AUTOHSCROLL wraps its lines at its width in
// its font only for EM_FMTLINES, which marks the wraps in the text it gives.
#include <memory>
#include <string>

#include "platform/ui/WindowObject.h"

// What typing leaves of a text in an edit control of the style: only the
// digits with ES_NUMBER, where Windows refuses any other character.
std::string QvEditTyped(DWORD style, const std::string& typed);

class QvEditControl : public QvWindowObject
{
public:
    static std::unique_ptr<QvWindowObject> Make();

    // WM_SETTEXT shows the new text from its top. EM_GETLINECOUNT gives at least
    // 1. EM_LINESCROLL scrolls a multi-line control by lParam lines, at most
    // until its last line is the top one (FALSE for a single-line control).
    // EM_GETFIRSTVISIBLELINE gives the top line (0 for a single-line control).
    // EM_SETREADONLY sets or clears ES_READONLY. WM_CHAR types a character
    // (backspace takes the last one back, return is a line break of a
    // multi-line control) unless the control is read-only, and tells the
    // parent EN_CHANGE. EM_LIMITTEXT bounds what typing may add (0: the
    // largest limit), not what WM_SETTEXT puts in; a character over the limit
    // is refused with EN_MAXTEXT. EM_GETLIMITTEXT gives the limit. ES_NUMBER
    // refuses a typed character that is no digit. EM_SETPASSWORDCHAR sets the
    // character that hides the text, '*' until set, 0 ending ES_PASSWORD;
    // EM_GETPASSWORDCHAR gives it (0 without ES_PASSWORD). Typing sets the
    // modified flag of EM_GETMODIFY, WM_SETTEXT and EM_SETMODIFY clear or set
    // it. The parent hears EN_SETFOCUS and EN_KILLFOCUS as the focus comes
    // and goes. WM_GETFONT gives the font WM_SETFONT gave it. EM_SETSEL
    // selects from the start to the end position (the lower one first; an end
    // of -1 or past the text is the text's end, a start of -1 leaves only the
    // caret at the selection's end); EM_GETSEL gives both through its
    // pointers, when given, and as its result (-1 when one exceeds 65535).
    // WM_SETTEXT puts the caret before the text, typing after it.
    // EM_FMTLINES TRUE has WM_GETTEXT and WM_GETTEXTLENGTH of a multi-line
    // control give each soft line break (where a line too long for the
    // control's width in its font wraps, after the last space that fits, or
    // within a word longer than the width) as "\r\r\n"; FALSE gives the
    // text as typed again. It answers its wParam.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int LineCount() const;
    std::string TextWithSoftBreaks() const;

    int m_firstVisibleLine = 0;
    DWORD m_limit = 32767;
    char m_passwordChar = '*';
    bool m_modified = false;
    bool m_markSoftBreaks = false;
    DWORD m_selectionStart = 0;
    DWORD m_selectionEnd = 0;
    WPARAM m_font = 0;
};
