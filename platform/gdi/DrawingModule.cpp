// Finds GDI's drawing module (platform/gdi/internal/Drawing.h).
#include "platform/gdi/internal/Drawing.h"

#include "platform/win32/PlatformModule.h"

IGdiDrawing* QvGdiDrawing()
{
    // The module object is built on the first call and shared by later ones.
    static CPlatformModule module("qvgdidraw", "QvGdiDrawingModule");
    return static_cast<IGdiDrawing*>(module.Interface());
}
