/*
 * Declares thin wrappers whose state lives in the window, next to an image list that holds a
 * resource of its own. Most tree navigation goes through GetNextItem with a different relation
 * code, and both insert overloads that take text end in the one that takes a structure. A wrapper
 * needs a window in m_hWnd before its calls mean anything.
 */
#pragma once
// The MFC wrappers of the common controls the programs use: CTreeCtrl,
// CTabCtrl and CImageList. The control wrappers forward to the control's
// messages (platform/ui/CommCtrl.h); CImageList owns its image list.
#include "platform/mfc/Wnd.h"
#include "platform/ui/CommCtrl.h"

class CDC;

class QVAPI CImageList : public CObject
{
public:
    CImageList() = default;
    ~CImageList() override;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // The images of a bitmap resource of the application, cx pixels each.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    // FALSE means there was no list to delete, not that deleting failed.
    BOOL DeleteImageList();
    int GetImageCount() const;
    int Add(HICON icon);
    int Add(HBITMAP bitmap, COLORREF mask);
    BOOL Draw(CDC* dc, int index, POINT point, UINT style);
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    // Lets the object stand where a handle is expected. Ownership stays here, so the receiver must
    // not destroy the handle.
    operator HIMAGELIST() const { return m_hImageList; }

    // NULL while there is no list. Assigning to it directly would lose the list it held, as only
    // DeleteImageList and the destructor release one.
    HIMAGELIST m_hImageList = NULL;
};

class QVAPI CTreeCtrl : public CWnd
{
public:
    HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const TVINSERTSTRUCT* insert);
    BOOL DeleteItem(HTREEITEM item);
    // TVI_ROOT stands for the invisible parent of the top-level items, so deleting it empties the
    // tree.
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    BOOL Expand(HTREEITEM item, UINT code);
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    // The first top-level item, or NULL for an empty tree; the relation code needs no starting
    // item.
    HTREEITEM GetRootItem() const { return GetNextItem(NULL, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(NULL, TVGN_CARET); }
    // Asks for a real first child, so an item whose children have not been inserted yet counts as
    // having none.
    BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != NULL; }
    BOOL SelectItem(HTREEITEM item);
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCTSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    UINT GetCount() const { return UINT(::SendMessageA(m_hWnd, TVM_GETCOUNT, 0, 0)); }
    HIMAGELIST SetImageList(CImageList* images, int kind);
};

class QVAPI CTabCtrl : public CWnd
{
public:
    LONG InsertItem(int index, LPCTSTR text);
    // Changes only the fields named in the item's mask.
    BOOL SetItem(int index, TCITEM* item) { return BOOL(SendMessage(TCM_SETITEMA, WPARAM(index), LPARAM(item))); }
    BOOL GetItem(int index, TCITEM* item) const;
    // The tab's text; empty for an index that is no tab.
    CString GetItemText(int index) const;
    BOOL SetItemText(int index, LPCTSTR text);
    int GetItemCount() const { return int(::SendMessageA(m_hWnd, TCM_GETITEMCOUNT, 0, 0)); }
    // The index is -1 when no tab is selected.
    int GetCurSel() const { return int(::SendMessageA(m_hWnd, TCM_GETCURSEL, 0, 0)); }
    int SetCurSel(int index) { return int(SendMessage(TCM_SETCURSEL, WPARAM(index))); }
    BOOL DeleteItem(int index) { return BOOL(SendMessage(TCM_DELETEITEM, WPARAM(index))); }
    BOOL DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
};
