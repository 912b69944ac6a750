#pragma once
// System metrics of the Windows API: the size of the primary display, the
// sizes of the classic desktop's frames and scroll bars, and the system
// colours of tool tips and buttons. There is no display, so the size is a fixed
// 1920 x 1080 unless the environment variable QUORVANE_SCREEN_SIZE gives
// another one as "<width>x<height>" (read at every call, so a test may change
// it between calls). Every other index gives 0, as Windows does for an index
// it does not know. A test fixes a metric its layout depends on with
// QvSetSystemMetric, and restores it after. The colours are those of the
// classic Windows desktop, the palette the window pictures are painted in.
#include "platform/win32/Types.h"

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME

#define COLOR_ACTIVECAPTION 2
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24

extern "C" {
QVAPI int WINAPI GetSystemMetrics(int index);
// What GetSystemMetrics gives for the index from now on, in every thread;
// -1 gives back the default.
QVAPI void QvSetSystemMetric(int index, int value);
// 0 for an index it does not know.
QVAPI DWORD WINAPI GetSysColor(int index);
}
