// Until the real controls come, "multiplecatbox" is a recording window and
// "listofcomboboxes" records its creation.
#include "OptionLists.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "OptionControlMessages.h"
#include "Placeholders.h"
#include "platform/ui/Controls.h"
#include "platform/win32/Utf16.h"

// The option controls' recording windows: a record per window, made with
// it and freed with it, in its user data.
namespace {

TControlRecord* RecordOf(HWND window)
{
    // Null before WM_NCCREATE has stored the record and again once WM_NCDESTROY has cleared it.
    return (TControlRecord*)GetWindowLongPtrA(window, GWLP_USERDATA);
}

bool IsRecorded(UINT message)
{
    return (message >= MCSB_ADD_ROW && message <= MCSB_RESET) || message == WM_SIZE || message == WM_SETREDRAW;
}

std::string WideText(LPARAM lParam)
{
    return lParam ? QvUtf8((LPCWSTR)lParam) : std::string();
}

void Note(TControlRecord& record, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsRecorded(message))
        return;
    // The texts are copied because the sender's pointer need not outlive the call; lParam is then
    // zeroed so that no stale pointer stays in the list.
    TControlMessage note{message, wParam, lParam, std::string()};
    if (message == MCSB_ADD_ROW || message == MCSB_ADD_OPTION) {
        note.text = WideText(lParam);
        note.lParam = 0;
    } else if (message == MCSB_FIND_EXACT) {
        const TMcsbFind* find = (const TMcsbFind*)lParam;
        note.text = find && find->text ? find->text : "";
        note.lParam = 0;
    }
    record.messages.push_back(note);
}

LRESULT RowMessage(TControlRecord& record, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Used only below the first switch: MCSB_ADD_ROW and MCSB_RESET change the vector and may
    // leave this pointer dangling. A wParam of -1 is unsigned, so it gives null too.
    TControlRow* row = wParam < record.rows.size() ? &record.rows[wParam] : nullptr;
    switch (message) {
    case MCSB_ADD_ROW:
        record.rows.emplace_back();
        record.rows.back().label = WideText(lParam);
        return LRESULT(record.rows.size() - 1);
    case MCSB_ROW_COUNT:
        return LRESULT(record.rows.size());
    case MCSB_MARK_ALL:
        for (TControlRow& each : record.rows)
            each.marks.assign(each.options.size(), HIWORD(lParam) != 0);
        return 0;
    case MCSB_RESET:
        record.rows.clear();
        return 0;
    default:
        break;
    }
    // From here on each message needs an existing row; an unknown row answers -1, whatever the
    // message.
    if (!row)
        return -1;
    switch (message) {
    case MCSB_ADD_OPTION:
        row->options.push_back(WideText(lParam));
        // Marks grow in step with options, so that one index serves both and MCSB_MARK can check
        // its bound on the marks.
        row->marks.push_back(false);
        return LRESULT(row->options.size() - 1);
    case MCSB_GET_CURRENT:
        return row->current;
    case MCSB_SET_CURRENT:
        // The cast turns a negative index into a huge one, so it is refused as well and the
        // current option stays.
        if (size_t(lParam) >= row->options.size())
            return -1;
        return row->current = int(lParam);
    case MCSB_FIND_EXACT: {
        const TMcsbFind* find = (const TMcsbFind*)lParam;
        if (!find || !find->text)
            return -1;
        // The search begins after start and does not wrap: start 2 looks at options 3 and up. A
        // hit also becomes the current option; a miss changes nothing.
        const size_t first = find->start == MCSB_FIND_FROM_START ? 0 : size_t(find->start) + 1;
        for (size_t i = first; i < row->options.size(); ++i) {
            if (row->options[i] == find->text)
                return row->current = int(i);
        }
        return -1;
    }
    case MCSB_SET_VALUE:
        row->value = DWORD(lParam);
        return 1;
    case MCSB_GET_VALUE:
        return LRESULT(row->value);
    case MCSB_MARK:
        if (LOWORD(lParam) >= row->marks.size())
            return 0;
        // An lParam of 0x00010003 marks option 3, and 0x00000003 clears it.
        row->marks[LOWORD(lParam)] = HIWORD(lParam) != 0;
        return 1;
    default:
        return 0;
    }
}

typedef LRESULT (*TControlHandler)(TControlRecord& record, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT RecordingWindow(const char* service, TControlHandler handler, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        EntryPlaceholder(service, MB_OK);
        // The record must exist before later messages come; returning FALSE when memory runs out
        // makes the window's creation fail.
        TControlRecord* record = new (std::nothrow) TControlRecord;
        if (!record)
            return FALSE;
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)record);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    TControlRecord* record = RecordOf(window);
    if (message == WM_NCDESTROY) {
        // Cleared before the delete, so that a later message finds no record instead of a freed
        // one. A null record is harmless to delete.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete record;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // Windows may send messages, such as WM_GETMINMAXINFO, before WM_NCCREATE; they get the
    // default handling and are not noted.
    if (!record)
        return DefWindowProcA(window, message, wParam, lParam);
    // Noted before handling, so messages the handler refuses are listed too.
    Note(*record, message, wParam, lParam);
    return handler(*record, window, message, wParam, lParam);
}

LRESULT McsbMessage(TControlRecord& record, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= MCSB_ADD_ROW && message <= MCSB_RESET)
        return RowMessage(record, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK MCSBControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RecordingWindow("MCSBControl", &McsbMessage, window, message, wParam, lParam);
}

const TControlRecord* RecordedControl(HWND window)
{
    // By class: the window may be one of the copy in the loaded module.
    char name[32] = {};
    // Another class may keep something else in its user data, which must not be read as a record.
    // The window owns the result, which dies with it.
    if (!window || !GetClassNameA(window, name, sizeof(name)) ||
        strcasecmp(name, "multiplecatbox") != 0)
        return nullptr;
    return RecordOf(window);
}

LRESULT CALLBACK LCBControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        EntryPlaceholder("LCBControl", MB_OK);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The placeholder list keeps neither the flag nor the names.
BOOL LcbLabelFocus(HWND)
{
    return FALSE;
}

BOOL LcbRowName(HWND, int, LPWSTR buffer, int size)
{
    // The terminator needs room for one unit, hence the size test; the caller then reads an empty
    // name.
    if (buffer && size > 0)
        buffer[0] = 0;
    return FALSE;
}
