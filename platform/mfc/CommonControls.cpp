/*
 * Turns calls into Win32 common-control messages and image-list functions. The tree and tab
 * methods fill a zeroed item structure, set mask bits for the fields that count, and send it to
 * the control, which holds the items and their text. The image list is different: it owns a
 * handle, which creating again, deleting or destruction releases. A list reaches a tree through
 * SetImageList, which passes on only the handle.
 */
#include "platform/mfc/CommonControls.h"

#include "platform/mfc/DC.h"
#include "platform/mfc/Dialog.h"
#include "platform/ui/Resource.h"

CImageList::~CImageList()
{
    DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    // The old list goes first, so a failed creation leaves the object empty rather than with its
    // former images.
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != NULL;
}

// Cuts a bitmap strip into images cx wide and as high as the bitmap: a 64 by 16 bitmap with cx 16
// gives four images. Pixels of the mask colour become transparent, which is why the list is made
// with ILC_MASK.
BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    HBITMAP bitmap = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(bitmapId));
    if (!bitmap)
        return FALSE;
    // The list keeps copies of the images, so the loaded bitmap is ours to
    // delete whatever happens.
    QvImageInfo size{};
    // The height must be known before the list is made. If it can't be read, Create is not reached
    // and a previous list stays in place.
    BOOL made = QvGetImageInfo(bitmap, &size) && Create(cx, size.height, ILC_COLOR | ILC_MASK, 0, grow);
    if (made && ImageList_AddMasked(m_hImageList, bitmap, mask) < 0) {
        // A list without its images is of no use to the caller, so a failed add drops it and the
        // object ends up empty.
        DeleteImageList();
        made = FALSE;
    }
    DeleteObject(bitmap);
    return made;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    ImageList_Destroy(m_hImageList);
    // Clearing the handle makes a second call, or the destructor after it, return without
    // destroying the list again.
    m_hImageList = NULL;
    return TRUE;
}

int CImageList::GetImageCount() const
{
    return m_hImageList ? ImageList_GetImageCount(m_hImageList) : 0;
}

int CImageList::Add(HICON icon)
{
    return ImageList_AddIcon(m_hImageList, icon);
}

// The dc is dereferenced, so it must not be null.
BOOL CImageList::Draw(CDC* dc, int index, POINT point, UINT style)
{
    return ImageList_Draw(m_hImageList, index, dc->GetSafeHdc(), point.x, point.y, style);
}

int CImageList::Add(HBITMAP bitmap, COLORREF mask)
{
    return ImageList_AddMasked(m_hImageList, bitmap, mask);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCT insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT;
    // TVITEM has one non-const text pointer for reading and writing; an insert only reads through
    // it, so the cast changes nothing of the caller's.
    insert.item.pszText = const_cast<LPSTR>(text);
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCT insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    // Without the two image bits the control would ignore the indexes set below.
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPSTR>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* insert)
{
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(insert)));
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    return BOOL(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    return BOOL(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
    return reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
    return BOOL(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    char text[1024] = "";
    TVITEM query{};
    query.mask = TVIF_TEXT | TVIF_HANDLE;
    query.hItem = item;
    query.pszText = text;
    // The size includes the terminator, so at most 1023 characters of a label come back.
    query.cchTextMax = int(sizeof(text));
    if (!::SendMessageA(m_hWnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query)))
        return CString();
    return CString(text);
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCTSTR text)
{
    TVITEM change{};
    change.mask = TVIF_TEXT | TVIF_HANDLE;
    change.hItem = item;
    change.pszText = const_cast<LPSTR>(text);
    return BOOL(SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change)));
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEM query{};
    query.mask = TVIF_PARAM | TVIF_HANDLE;
    query.hItem = item;
    // A failed query gives 0, which a caller can't tell from an item whose stored data is 0.
    if (!::SendMessageA(m_hWnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query)))
        return 0;
    return DWORD_PTR(query.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    TVITEM change{};
    change.mask = TVIF_PARAM | TVIF_HANDLE;
    change.hItem = item;
    change.lParam = LPARAM(data);
    return BOOL(SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change)));
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    TVITEM change{};
    change.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    change.hItem = item;
    change.iImage = image;
    change.iSelectedImage = selectedImage;
    return BOOL(SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change)));
}

// Returns the list the tree used before. Null images takes the list away; otherwise the CImageList
// keeps ownership and must outlive its use by the tree.
HIMAGELIST CTreeCtrl::SetImageList(CImageList* images, int kind)
{
    return reinterpret_cast<HIMAGELIST>(
        SendMessage(TVM_SETIMAGELIST, WPARAM(kind), reinterpret_cast<LPARAM>(images ? images->m_hImageList : NULL)));
}

LONG CTabCtrl::InsertItem(int index, LPCTSTR text)
{
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(text);
    return LONG(SendMessage(TCM_INSERTITEMA, WPARAM(index), reinterpret_cast<LPARAM>(&item)));
}

// The caller sets the mask, and for text also the buffer and its size, before the call.
BOOL CTabCtrl::GetItem(int index, TCITEM* item) const
{
    return BOOL(::SendMessageA(m_hWnd, TCM_GETITEMA, WPARAM(index), reinterpret_cast<LPARAM>(item)));
}

CString CTabCtrl::GetItemText(int index) const
{
    char text[1024] = "";
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = int(sizeof(text));
    return GetItem(index, &item) ? CString(text) : CString();
}

BOOL CTabCtrl::SetItemText(int index, LPCTSTR text)
{
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(text);
    return SetItem(index, &item);
}
