#pragma once
// The common controls of the Windows API that the programs use, headless: the
// tree view ("SysTreeView32"), the tab control ("SysTabControl32"), the list
// view ("SysListView32"), the up-down control ("msctls_updown32"), the track
// bar ("msctls_trackbar32"), the progress bar ("msctls_progress32"), the
// header control ("SysHeader32") and image lists. They keep what their messages
// set (items, texts, item data, images by index, expansion, the selection,
// ranges and positions) and notify their parent with WM_NOTIFY, WM_HSCROLL
// or WM_VSCROLL as Windows does; a parent refuses a selection change by
// answering TVN_SELCHANGING, TCN_SELCHANGING or LVN_ITEMCHANGING with TRUE,
// and a step of an up-down control by answering UDN_DELTAPOS with TRUE. An
// image list keeps icons by their handles and its own copies of bitmaps, and
// draws both through GDI.
// Differences from Windows: deleting the selected tree item leaves no
// selection rather than selecting a neighbour, and TVM_EXPAND, as on
// Windows, sends no expansion notifications.
#include "platform/ui/Controls.h"

#define WC_TREEVIEWA "SysTreeView32"
#define WC_TABCONTROLA "SysTabControl32"
#define WC_LISTVIEWA "SysListView32"
#define UPDOWN_CLASSA "msctls_updown32"
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define WC_HEADERA "SysHeader32"
#define PROGRESS_CLASSA "msctls_progress32"
inline constexpr char WC_TREEVIEW[] = WC_TREEVIEWA;
inline constexpr char WC_TABCONTROL[] = WC_TABCONTROLA;
inline constexpr char WC_LISTVIEW[] = WC_LISTVIEWA;
inline constexpr char UPDOWN_CLASS[] = UPDOWN_CLASSA;
inline constexpr char TRACKBAR_CLASS[] = TRACKBAR_CLASSA;
inline constexpr char WC_HEADER[] = WC_HEADERA;
inline constexpr char PROGRESS_CLASS[] = PROGRESS_CLASSA;

// The notifications every common control may send.
#define NM_FIRST (0U - 0U)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// A control asks its parent which form of notifications it takes when it is
// made; the parent may tell it to ask again.
#define WM_NOTIFYFORMAT 0x0055
#define NFR_ANSI 1
#define NFR_UNICODE 2
#define NF_QUERY 3
#define NF_REQUERY 4

// ---- image lists -----------------------------------------------------------
typedef struct QvImageList* HIMAGELIST;

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L

// ---- tree view ---------------------------------------------------------------
typedef struct QvTreeItem* HTREEITEM;

#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_NOTOOLTIPS 0x0080
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_FULLROWSELECT 0x1000

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040

#define TVIS_SELECTED 0x0002
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
inline constexpr UINT TVM_INSERTITEM = TVM_INSERTITEMA;
inline constexpr UINT TVM_GETITEM = TVM_GETITEMA;
inline constexpr UINT TVM_SETITEM = TVM_SETITEMA;

#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
#define TVN_DELETEITEMA (TVN_FIRST - 9)
inline constexpr UINT TVN_SELCHANGING = TVN_SELCHANGINGA;
inline constexpr UINT TVN_SELCHANGED = TVN_SELCHANGEDA;
inline constexpr UINT TVN_ITEMEXPANDING = TVN_ITEMEXPANDINGA;
inline constexpr UINT TVN_ITEMEXPANDED = TVN_ITEMEXPANDEDA;
inline constexpr UINT TVN_DELETEITEM = TVN_DELETEITEMA;

typedef struct tagTVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
} TVITEMA, *LPTVITEMA;
typedef TVITEMA TVITEM;
typedef TVITEMA TV_ITEM;

typedef struct tagTVINSERTSTRUCTA {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMA item;
} TVINSERTSTRUCTA, *LPTVINSERTSTRUCTA;
typedef TVINSERTSTRUCTA TVINSERTSTRUCT;
typedef TVINSERTSTRUCTA TV_INSERTSTRUCT;

typedef struct tagNMTREEVIEWA {
    NMHDR hdr;
    UINT action;
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
} NMTREEVIEWA, *LPNMTREEVIEWA;
typedef NMTREEVIEWA NMTREEVIEW;
typedef LPNMTREEVIEWA LPNMTREEVIEW;

// ---- tab control -------------------------------------------------------------
#define TCS_TABS 0x0000
#define TCS_BUTTONS 0x0100
#define TCS_MULTILINE 0x0200
#define TCS_FOCUSNEVER 0x8000

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010

#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
inline constexpr UINT TCM_GETITEM = TCM_GETITEMA;
inline constexpr UINT TCM_SETITEM = TCM_SETITEMA;
inline constexpr UINT TCM_INSERTITEM = TCM_INSERTITEMA;

#define TCN_FIRST (0U - 550U)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

typedef struct tagTCITEMA {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMA, *LPTCITEMA;
typedef TCITEMA TCITEM;
typedef TCITEMA TC_ITEM;

// ---- list view ---------------------------------------------------------------
// Rows of texts under columns, as the report view shows them: a row's first
// text is its item, the others its subitems by column, each row with its
// item data and its state (selected, focused). Changing a row's state asks
// the parent with LVN_ITEMCHANGING and tells it with LVN_ITEMCHANGED; a
// view with LVS_SINGLESEL keeps at most one row selected. It has no icons;
// it sorts rows as they are inserted by their item's text with
// LVS_SORTASCENDING or LVS_SORTDESCENDING, and on LVM_SORTITEMS by the
// caller's comparison.
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_STATEIMAGEMASK 0xF000

#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002

#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008

#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_FINDITEMA (LVM_FIRST + 13)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_SETCOLUMNA (LVM_FIRST + 26)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_FINDITEMW (LVM_FIRST + 83)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
inline constexpr UINT LVM_GETITEM = LVM_GETITEMA;
inline constexpr UINT LVM_SETITEM = LVM_SETITEMA;
inline constexpr UINT LVM_INSERTITEM = LVM_INSERTITEMA;
inline constexpr UINT LVM_FINDITEM = LVM_FINDITEMA;
inline constexpr UINT LVM_INSERTCOLUMN = LVM_INSERTCOLUMNA;
inline constexpr UINT LVM_GETCOLUMN = LVM_GETCOLUMNA;
inline constexpr UINT LVM_SETCOLUMN = LVM_SETCOLUMNA;
inline constexpr UINT LVM_GETITEMTEXT = LVM_GETITEMTEXTA;
inline constexpr UINT LVM_SETITEMTEXT = LVM_SETITEMTEXTA;

#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)

typedef struct tagLVCOLUMNA {
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
} LVCOLUMNA, *LPLVCOLUMNA;
typedef struct tagLVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
} LVCOLUMNW, *LPLVCOLUMNW;
typedef LVCOLUMNA LVCOLUMN;
typedef LVCOLUMNA LV_COLUMN;

typedef struct tagLVITEMA {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
} LVITEMA, *LPLVITEMA;
typedef struct tagLVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
} LVITEMW, *LPLVITEMW;
typedef LVITEMA LVITEM;
typedef LVITEMA LV_ITEM;

typedef struct tagLVFINDINFOA {
    UINT flags;
    LPCSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
} LVFINDINFOA, *LPFINDINFOA;
typedef struct tagLVFINDINFOW {
    UINT flags;
    LPCWSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
} LVFINDINFOW, *LPFINDINFOW;
typedef LVFINDINFOA LVFINDINFO;

// What LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_INSERTITEM, LVN_DELETEITEM and
// LVN_DELETEALLITEMS carry: the row (-1 for all of them), its states before
// and after, what changed (LVIF_STATE) and the row's item data.
typedef struct tagNMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;
typedef NMLISTVIEW NM_LISTVIEW;

// The comparison of LVM_SORTITEMS: negative when the row of the first item
// data goes first.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM first, LPARAM second, LPARAM sortParam);

inline int ListView_GetItemCount(HWND view) { return int(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0)); }
inline int ListView_InsertColumn(HWND view, int at, const LVCOLUMNA* column)
{
    return int(SendMessageA(view, LVM_INSERTCOLUMNA, WPARAM(at), reinterpret_cast<LPARAM>(column)));
}
inline int ListView_InsertItem(HWND view, const LVITEMA* item)
{
    return int(SendMessageA(view, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL ListView_GetItem(HWND view, LVITEMA* item)
{
    return BOOL(SendMessageA(view, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL ListView_SetItem(HWND view, const LVITEMA* item)
{
    return BOOL(SendMessageA(view, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL ListView_DeleteItem(HWND view, int index) { return BOOL(SendMessageA(view, LVM_DELETEITEM, WPARAM(index), 0)); }
inline BOOL ListView_DeleteAllItems(HWND view) { return BOOL(SendMessageA(view, LVM_DELETEALLITEMS, 0, 0)); }
inline int ListView_GetNextItem(HWND view, int start, UINT flags)
{
    return int(SendMessageA(view, LVM_GETNEXTITEM, WPARAM(start), LPARAM(flags)));
}
inline UINT ListView_GetSelectedCount(HWND view) { return UINT(SendMessageA(view, LVM_GETSELECTEDCOUNT, 0, 0)); }
inline DWORD ListView_SetExtendedListViewStyle(HWND view, DWORD style)
{
    return DWORD(SendMessageA(view, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(style)));
}
inline UINT ListView_GetItemState(HWND view, int index, UINT mask)
{
    return UINT(SendMessageA(view, LVM_GETITEMSTATE, WPARAM(index), LPARAM(mask)));
}
// Sets the given states of a row (-1: of every row), as Windows' macro does.
inline BOOL ListView_SetItemState(HWND view, int index, UINT state, UINT mask)
{
    LVITEMA item = {};
    item.stateMask = mask;
    item.state = state;
    return BOOL(SendMessageA(view, LVM_SETITEMSTATE, WPARAM(index), reinterpret_cast<LPARAM>(&item)));
}
inline void ListView_SetItemText(HWND view, int index, int subItem, LPSTR text)
{
    LVITEMA item = {};
    item.iSubItem = subItem;
    item.pszText = text;
    SendMessageA(view, LVM_SETITEMTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}
inline void ListView_GetItemText(HWND view, int index, int subItem, LPSTR text, int size)
{
    LVITEMA item = {};
    item.iSubItem = subItem;
    item.pszText = text;
    item.cchTextMax = size;
    SendMessageA(view, LVM_GETITEMTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

// ---- header control ----------------------------------------------------------
// A row of items (HDS_HORZ, the only kind), each with a text, a width, a
// format and item data, laid out left to right from the control's left edge;
// HDM_LAYOUT gives it the top of a rectangle, one line of the dialog font
// high (none with HDS_HIDDEN). A press of the left button within a few pixels
// of an item's right edge starts dragging that item's divider: HDN_BEGINTRACK
// first, which the parent refuses with a nonzero answer; each mouse move
// then sends HDN_TRACK with the width the item would have, and the release
// sends HDN_ENDTRACK and changes the width with HDN_ITEMCHANGING (refused by
// a nonzero answer, as for HDM_SETITEM) and HDN_ITEMCHANGED. Windows documents
// only that a nonzero answer to HDN_TRACK ends tracking; here the drag then
// ends as though it had not begun: no HDN_ENDTRACK, and the width stays as it
// was before the press. Each notification is NMHEADER with iButton 0 and
// pitem the item with the fields of its mask (HDI_WIDTH for the drag's).
// Which codes and item form the parent gets: the W ones when it answers
// WM_NOTIFYFORMAT with NFR_UNICODE as the control is made, else the A ones;
// windows of the platform have no Unicode state, so a parent that leaves the
// question to DefWindowProc gets the A ones. Both forms of the HDM_ messages
// are taken.
#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HIDDEN 0x0008

#define HDI_WIDTH 0x0001
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008

#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
#define HDF_JUSTIFYMASK 0x0003
#define HDF_STRING 0x4000

#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_INSERTITEMA (HDM_FIRST + 1)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEMA (HDM_FIRST + 3)
#define HDM_SETITEMA (HDM_FIRST + 4)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_INSERTITEMW (HDM_FIRST + 10)
#define HDM_GETITEMW (HDM_FIRST + 11)
#define HDM_SETITEMW (HDM_FIRST + 12)
inline constexpr UINT HDM_INSERTITEM = HDM_INSERTITEMA;
inline constexpr UINT HDM_GETITEM = HDM_GETITEMA;
inline constexpr UINT HDM_SETITEM = HDM_SETITEMA;

#define HDN_FIRST (0U - 300U)
#define HDN_ITEMCHANGINGA (HDN_FIRST - 0)
#define HDN_ITEMCHANGEDA (HDN_FIRST - 1)
#define HDN_BEGINTRACKA (HDN_FIRST - 6)
#define HDN_ENDTRACKA (HDN_FIRST - 7)
#define HDN_TRACKA (HDN_FIRST - 8)
#define HDN_ITEMCHANGINGW (HDN_FIRST - 20)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_BEGINTRACKW (HDN_FIRST - 26)
#define HDN_ENDTRACKW (HDN_FIRST - 27)
#define HDN_TRACKW (HDN_FIRST - 28)
inline constexpr UINT HDN_ITEMCHANGING = HDN_ITEMCHANGINGA;
inline constexpr UINT HDN_ITEMCHANGED = HDN_ITEMCHANGEDA;
inline constexpr UINT HDN_BEGINTRACK = HDN_BEGINTRACKA;
inline constexpr UINT HDN_ENDTRACK = HDN_ENDTRACKA;
inline constexpr UINT HDN_TRACK = HDN_TRACKA;

typedef struct _HD_ITEMA {
    UINT mask;
    int cxy;
    LPSTR pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
} HDITEMA, *LPHDITEMA;
typedef struct _HD_ITEMW {
    UINT mask;
    int cxy;
    LPWSTR pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
} HDITEMW, *LPHDITEMW;
typedef HDITEMA HDITEM;
typedef HDITEMA HD_ITEM;

typedef struct tagNMHEADERA {
    NMHDR hdr;
    int iItem;
    int iButton;
    HDITEMA* pitem;
} NMHEADERA, *LPNMHEADERA;
typedef struct tagNMHEADERW {
    NMHDR hdr;
    int iItem;
    int iButton;
    HDITEMW* pitem;
} NMHEADERW, *LPNMHEADERW;
typedef NMHEADERA NMHEADER;
typedef LPNMHEADERA LPNMHEADER;
typedef NMHEADERA HD_NOTIFY;

typedef struct _HD_LAYOUT {
    RECT* prc;
    WINDOWPOS* pwpos;
} HDLAYOUT, *LPHDLAYOUT;

inline int Header_GetItemCount(HWND header) { return int(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)); }
inline int Header_InsertItem(HWND header, int at, const HDITEMA* item)
{
    return int(SendMessageA(header, HDM_INSERTITEMA, WPARAM(at), reinterpret_cast<LPARAM>(item)));
}
inline BOOL Header_SetItem(HWND header, int index, const HDITEMA* item)
{
    return BOOL(SendMessageA(header, HDM_SETITEMA, WPARAM(index), reinterpret_cast<LPARAM>(item)));
}
inline BOOL Header_GetItem(HWND header, int index, HDITEMA* item)
{
    return BOOL(SendMessageA(header, HDM_GETITEMA, WPARAM(index), reinterpret_cast<LPARAM>(item)));
}
inline BOOL Header_Layout(HWND header, HDLAYOUT* layout)
{
    return BOOL(SendMessageA(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(layout)));
}

// ---- up-down control ---------------------------------------------------------
// A position within a range, stepped by the user's arrows, or with
// UDS_ARROWKEYS by the Up and Down keys pressed in its buddy; with
// UDS_SETBUDDYINT its buddy window's text shows the position (grouped by the
// user's thousands separator unless UDS_NOTHOUSANDS), and with
// UDS_AUTOBUDDY the control takes the window before it as its buddy;
// UDS_ALIGNRIGHT or UDS_ALIGNLEFT sets it against that edge of the buddy,
// which gives up the control's width. A step asks the parent with
// UDN_DELTAPOS first (a nonzero answer refuses it), then tells it with
// WM_VSCROLL (or WM_HSCROLL with UDS_HORZ) and SB_THUMBPOSITION.
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDS_HOTTRACK 0x0100

#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)

#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)

typedef struct _UDACCEL {
    UINT nSec;
    UINT nInc;
} UDACCEL, *LPUDACCEL;

typedef struct _NM_UPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
} NMUPDOWN, *LPNMUPDOWN;
typedef NMUPDOWN NM_UPDOWN;

// ---- track bar ---------------------------------------------------------------
// A position within a range, moved by lines and pages of the sizes set; a
// move by the user tells the parent with WM_HSCROLL (WM_VSCROLL with
// TBS_VERT), its code one of TB_ below and the track bar as lParam. The
// ticks are only kept: TBM_SETTICFREQ's frequency and TBM_GETNUMTICS's count.
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_FIXEDLENGTH 0x0040
#define TBS_NOTHUMB 0x0080
#define TBS_TOOLTIPS 0x0100

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)

#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- progress bar ------------------------------------------------------------
// A position within a range of 0 to 100 until set, kept within it; it
// tells no one. PBM_SETRANGE gives the old range (low word the lower end),
// PBM_SETPOS the old position; PBM_GETRANGE's TRUE asks for the lower end.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)

typedef struct {
    int iLow;
    int iHigh;
} PBRANGE, *PPBRANGE;

typedef struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_WIN95_CLASSES 0x000000FF

extern "C" {
// The classes exist from the start: nothing to do but answer TRUE.
QVAPI void WINAPI InitCommonControls(void);
QVAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls);

// NULL for a size that is not positive.
QVAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
QVAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST list);
// A bitmap adds as many images as its width holds (at least one), each a
// copy of its cx-wide part in the list, so the caller may delete the bitmap
// at once. A list made with ILC_MASK keeps a monochrome mask of each: the
// white pixels of the mask bitmap (none: no pixel is transparent), or the
// pixels of the mask colour (CLR_DEFAULT: the top-left pixel's), which turn
// black in the list's copy; the caller's bitmap stays as it was, where
// Windows blackens those pixels in it too. The index of the first, -1 for a
// list or bitmap that is not one, or with ERROR_NOT_ENOUGH_MEMORY when the
// copies together would pass the pixels of the largest bitmap
// (QvBitmapPixelLimit).
QVAPI int WINAPI ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
QVAPI int WINAPI ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
// index -1 appends the icon; else it replaces that image. The image's index,
// -1 when it is not one.
QVAPI int WINAPI ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
// -1 removes every image.
QVAPI BOOL WINAPI ImageList_Remove(HIMAGELIST list, int index);
QVAPI int WINAPI ImageList_GetImageCount(HIMAGELIST list);
QVAPI BOOL WINAPI ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// A bitmap's image shows its pixels where its mask is clear and leaves the
// device context's elsewhere; a list has no background colour of its own, so
// ILD_NORMAL draws through the mask as ILD_TRANSPARENT does; an image without
// a mask covers its whole box. An icon is drawn at the list's size
// (DrawIconEx), or as an outline of its box when it has no pixels, so a
// picture shows where it stands. FALSE for a list, index or DC that is none.
QVAPI BOOL WINAPI ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
}
#define ImageList_AddIcon(list, icon) ImageList_ReplaceIcon(list, -1, icon)

// What an image list holds of one image, to copy it to another list: the
// icon's handle, or the list's own bitmaps of it, valid while the image is
// in the list.
struct QvImageListEntry {
    HICON icon;          // NULL for a bitmap's image
    HBITMAP image;       // the image's pixels, black under its mask
    HBITMAP mask;        // 1 where transparent; NULL in a list without ILC_MASK
};
QVAPI BOOL QvGetImageListEntry(HIMAGELIST list, int index, QvImageListEntry* entry);

// A user's choice of a tree item (TVC_BYMOUSE); FALSE when the parent refuses
// it, or for a control or item that is not one.
QVAPI BOOL QvUserChooseTreeItem(HWND tree, HTREEITEM item);
// A user's click on an up-down control's arrow (up: TRUE) or press of an
// arrow key on a track bar (a TB_ code): the move of the position with its
// notifications; FALSE when the parent refuses the step, the control is no
// such control or is disabled.
QVAPI BOOL QvUserStepUpDown(HWND upDown, BOOL up);
QVAPI BOOL QvUserMoveTrackBar(HWND trackBar, UINT code);
