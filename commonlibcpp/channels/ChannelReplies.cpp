/*
 * Parses the client's text answers into records: a command outcome from JSON, and USB mounts by
 * splitting at '|' and then at ';'. Numbers are read as decimals.
 */
#include "ChannelReplies.h"

#include <cstdlib>

#include "foundation/JSon.h"
#include "foundation/StringSplitter.h"

TCommandOutcome ParseCommandOutcome(LPCTSTR text)
{
    TCommandOutcome outcome;
    CJSon json(text);
    outcome.Result = json.GetString("result");
    outcome.StdOut = json.GetString("stdout");
    outcome.StdErr = json.GetString("stderr");
    outcome.ResultNumber = atoi(outcome.Result);
    return outcome;
}

void ParseUsbMountList(LPCTSTR text, UsbMountEntryArray& entries)
{
    CStringSplitter pieces(text, '|');
    for (INT_PTR i = 0; i < pieces.GetCount(); ++i) {
        CString piece = pieces.GetAt(i);
        // Doubled or trailing separators give empty pieces; "a||b|" yields two entries.
        if (piece.IsEmpty())
            continue;
        CStringSplitter fields(piece, ';');
        UsbMountEntry entry;
        entry.Field1 = fields.GetAt(0);
        entry.Field2 = fields.GetAt(1);
        entry.Field3 = fields.GetAt(2);
        entry.Field4 = strtoll(fields.GetAt(3), nullptr, 10);
        entry.Field5 = strtoll(fields.GetAt(4), nullptr, 10);
        entry.Field6 = fields.GetAt(5);
        entry.Field7 = fields.GetAt(6);
        entry.Field8 = fields.GetAt(7);
        // Entries already in the array stay, so a caller wanting a fresh list empties it first.
        entries.Add(entry);
    }
}
