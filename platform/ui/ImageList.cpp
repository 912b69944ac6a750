// Image lists of the common controls (see CommCtrl.h): a list keeps its
// images' size and, per image, the handle it came from; an icon is drawn
// with its pixels, a bitmap's place is framed. A bitmap's width, known from
// its resource, says how many images it holds. Lists live in a table, so a destroyed or foreign handle is refused.
#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/IconImage.h"
#include "platform/ui/Resource.h"

struct QvImageList {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    std::vector<QvImageListEntry> images;
};

namespace {

struct ImageListTable {
    std::mutex lock;
    std::set<QvImageList*> lists;
};

ImageListTable& Lists()
{
    static ImageListTable* table = new ImageListTable;
    return *table;
}

template <class Result, class What>
Result WithList(HIMAGELIST list, Result failed, What what)
{
    ImageListTable& table = Lists();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!table.lists.count(list))
        return failed;
    return what(*list);
}

int AddBitmap(HIMAGELIST list, HBITMAP image, COLORREF maskColour)
{
    QvImageInfo info;
    if (!QvGetImageInfo(image, &info) || info.type != IMAGE_BITMAP)
        return -1;
    return WithList(list, -1, [&](QvImageList& images) {
        const int first = int(images.images.size());
        const int count = std::max(1, info.width / images.cx);
        for (int part = 0; part < count; ++part)
            images.images.push_back(QvImageListEntry{image, NULL, part, maskColour});
        return first;
    });
}

} // namespace

extern "C" void WINAPI InitCommonControls(void)
{
}

extern "C" BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls)
{
    return controls && controls->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

extern "C" HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    if (cx <= 0 || cy <= 0)
        return NULL;
    auto* list = new QvImageList{cx, cy, flags, {}};
    ImageListTable& table = Lists();
    std::lock_guard<std::mutex> guard(table.lock);
    table.lists.insert(list);
    return list;
}

extern "C" BOOL WINAPI ImageList_Destroy(HIMAGELIST list)
{
    ImageListTable& table = Lists();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!table.lists.erase(list))
        return FALSE;
    delete list;
    return TRUE;
}

extern "C" int WINAPI ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP)
{
    return AddBitmap(list, image, CLR_NONE);
}

extern "C" int WINAPI ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask)
{
    return AddBitmap(list, image, mask);
}

extern "C" int WINAPI ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    QvImageInfo info;
    if (!QvGetImageInfo(icon, &info) || info.type == IMAGE_BITMAP)
        return -1;
    return WithList(list, -1, [&](QvImageList& images) {
        const QvImageListEntry entry{NULL, icon, 0, CLR_NONE};
        if (index == -1) {
            images.images.push_back(entry);
            return int(images.images.size()) - 1;
        }
        if (index < 0 || size_t(index) >= images.images.size())
            return -1;
        images.images[size_t(index)] = entry;
        return index;
    });
}

extern "C" BOOL WINAPI ImageList_Remove(HIMAGELIST list, int index)
{
    return WithList(list, FALSE, [&](QvImageList& images) {
        if (index == -1) {
            images.images.clear();
            return TRUE;
        }
        if (index < 0 || size_t(index) >= images.images.size())
            return FALSE;
        images.images.erase(images.images.begin() + index);
        return TRUE;
    });
}

extern "C" int WINAPI ImageList_GetImageCount(HIMAGELIST list)
{
    return WithList(list, 0, [](QvImageList& images) { return int(images.images.size()); });
}

extern "C" BOOL WINAPI ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    return WithList(list, FALSE, [&](QvImageList& images) {
        if (!cx || !cy)
            return FALSE;
        *cx = images.cx;
        *cy = images.cy;
        return TRUE;
    });
}

extern "C" BOOL WINAPI ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT)
{
    int cx = 0;
    int cy = 0;
    HICON icon = NULL;
    const BOOL known = WithList(list, FALSE, [&](QvImageList& images) {
        if (index < 0 || size_t(index) >= images.images.size())
            return FALSE;
        cx = images.cx;
        cy = images.cy;
        icon = images.images[size_t(index)].icon;
        return TRUE;
    });
    if (!known)
        return FALSE;
    // An icon shows its pixels at the list's size; an image without them
    // shows its place.
    if (icon && DrawIconEx(dc, x, y, icon, cx, cy, 0, NULL, DI_NORMAL))
        return TRUE;
    HBRUSH outline = CreateSolidBrush(RGB(128, 128, 128));
    const RECT box{x, y, x + cx, y + cy};
    FrameRect(dc, &box, outline);
    DeleteObject(outline);
    return TRUE;
}

BOOL QvGetImageListEntry(HIMAGELIST list, int index, QvImageListEntry* entry)
{
    return WithList(list, FALSE, [&](QvImageList& images) {
        if (!entry || index < 0 || size_t(index) >= images.images.size())
            return FALSE;
        *entry = images.images[size_t(index)];
        return TRUE;
    });
}
