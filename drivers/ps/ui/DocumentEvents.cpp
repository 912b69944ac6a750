#include "DocumentEvents.h"

#include "Placeholders.h"
#include "platform/spooler/WinDdiUi.h"

int PsDocumentEvent(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID)
{
    return EntryPlaceholder("DrvDocumentEvent", MB_OK) == IDOK ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_FAILURE;
}

INT_PTR PsPromptOutputFileName(DOCUMENTDATA*)
{
    return EntryPlaceholder("PromptOutputFileName", MB_OKCANCEL);
}
