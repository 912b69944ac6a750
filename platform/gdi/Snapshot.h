#pragma once
// Pictures of windows: a top-level window and its children painted into one
// memory DC, the standard controls by a classic painter that reads their
// state (in the font a control was given, a static's text in the colour its
// parent's WM_CTLCOLORSTATIC sets), the other windows by their own WM_PAINT (and owner-drawn controls by
// their parent's WM_DRAWITEM), whose DCs draw into the picture, over the
// background that WM_ERASEBKGND left them or the dialog face; then rendered
// to PNG for a person to look at.
#include <string>

#include "platform/gdi/WinGdi.h"

// A memory DC holding the painting of the window and its visible children
// (its frame and caption too, for a top-level window with WS_CAPTION); the
// caller deletes it; GetPixel reads the picture's pixels. NULL for a window
// that is none.
QVAPI HDC QvSnapshotDC(HWND window);
// The window painted into a PNG file at a host path; FALSE with the reason.
QVAPI BOOL QvSnapshotWindow(HWND window, const std::string& pngPath, std::string& error);
