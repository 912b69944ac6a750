#pragma once
// The snapshot that a window tree is painting into, inside the platform
// library only: the DCs of its windows draw into the snapshot's DC.
#include "platform/gdi/internal/DeviceContext.h"

struct TSnapshotTarget {
    HWND root = NULL;
    HDC dc = NULL;
    TDevicePoint origin{0, 0};   // the root's client origin on the snapshot
};

// The snapshot of the window root (and its children) being taken, if any.
bool QvSnapshotTargetOf(HWND root, TSnapshotTarget& target);
