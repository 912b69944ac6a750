#pragma once
// What the programs say about the product and the system it runs on: the
// legal notice of their banners and whether the computer is to be treated as
// a XenDesktop one.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

namespace CQuorvaneCommon {

// The product's legal notice with the edition of this build.
CString GetCopyrightText();
// TRUE when the session is a XenDesktop one, or the machine setting
// SimulXenDesktop says to act as if it were.
BOOL IsXenDesktopOrSimulated();

} // namespace CQuorvaneCommon
