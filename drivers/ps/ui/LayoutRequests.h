#pragma once
// The request handlers of the page size, paper source, orientation, duplex,
// page layout, finishing, print quality, toner saving, print and hold,
// PostScript output, memory, media and bin names, the printer's web address
// and the PPD features and installable options the component addresses by
// their node. Each takes the request and answers as RequestHandler.h says.
#include "CommonUi.h"
#include "platform/win32/Types.h"

LONG doPagesize(UiRequest* request);
LONG doPaperSource(UiRequest* request);
LONG doOrientation(UiRequest* request);
LONG doDuplex(UiRequest* request);
LONG doPrintQuality(UiRequest* request);
LONG doLastPageFirst(UiRequest* request);
LONG doMultiPage(UiRequest* request);
LONG doPageLayout(UiRequest* request);
LONG doHolePunch(UiRequest* request);
LONG doBooklet(UiRequest* request);
LONG doPoster(UiRequest* request);
LONG doSheetsPerBundle(UiRequest* request);
LONG doBindingEdge(UiRequest* request);
LONG doPosterSize(UiRequest* request);
LONG doTintkeep(UiRequest* request);
LONG doPrinterMultiPage(UiRequest* request);
LONG doPQMagicNumber(UiRequest* request);
LONG doFillRes(UiRequest* request);
LONG doMargins(UiRequest* request);
LONG doSubForms(UiRequest* request);
LONG doDataCompress(UiRequest* request);
LONG doBinary(UiRequest* request);
LONG do_VirtualMemory(UiRequest* request);
LONG doPrintHold(UiRequest* request);
LONG do_CustomPaperTypeName(UiRequest* request);
LONG do_CustomBinName(UiRequest* request);
LONG do_InstalledMemory(UiRequest* request);
LONG do_WebIP(UiRequest* request);
LONG doFinisherOptions(UiRequest* request);
// A PPD feature (installable 0) or installable option (1) of the node.
LONG doOptFeat(UiRequest* request, BOOL installable);
// A driver setting whose choices carry the attribute "psId".
LONG doOption_psId(UiRequest* request, int (*getter)(const UiData*), BOOL (*setter)(UiData*, int));
