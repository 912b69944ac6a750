#pragma once
// Message boxes of the Windows API, headless: nothing is drawn. A box is
// answered by the next reply scripted with QvScriptMessageBox; else, while
// boxes are held (QvHoldMessageBoxes, which the served command "hold on" of
// platform/ui/UiTest.h calls for someone driving the program from another
// process), it stays up as a window of class "QvMessageBox"
// owned by its owner, in a modal loop that keeps dispatching the thread's
// messages, until QvAnswerMessageBox answers it; else its default button
// answers, as when no one is there to press another. A held box whose owner
// is destroyed, or whose loop meets WM_QUIT (posted again for the outer
// loop), gives 0. Every box asked for is recorded for tests to read back.
#include <string>
#include <vector>

#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

extern "C" {
// 0 with ERROR_INVALID_PARAMETER for an unknown button set.
QVAPI int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The A form's box of the UTF-16 texts.
QVAPI int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// Nothing is heard: the sound's type (MB_OK, MB_ICONHAND...) is recorded for
// QvTakeBeeps. TRUE.
QVAPI BOOL WINAPI MessageBeep(UINT type);
}

inline int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    return MessageBoxA(owner, text, caption, type);
}

struct QvMessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    int reply;
};

// Queues the reply of a coming message box, whatever its buttons.
QVAPI void QvScriptMessageBox(int reply);
// Whether boxes without a scripted reply stay up until answered.
QVAPI void QvHoldMessageBoxes(BOOL hold);
// The window of the newest box still up (of any thread), NULL when none.
QVAPI HWND QvPendingMessageBox();
// Answers the newest box still up with the reply (IDOK...); FALSE when none
// is up or its buttons have no such reply.
QVAPI BOOL QvAnswerMessageBox(int reply);
// The reply of a button caption of a box ("OK", "Cancel", "&Yes"... any case,
// without "&"), 0 when it is none.
QVAPI int QvMessageBoxReplyOf(const std::string& caption);
// The boxes asked for since the last call, oldest first; clears the record
// and the replies not used.
QVAPI std::vector<QvMessageBoxRecord> QvTakeMessageBoxes();
// The types of the beeps asked for since the last call, oldest first; clears
// the record.
QVAPI std::vector<UINT> QvTakeBeeps();
