/*
 * Declares the two halves of a round trip for printer and document settings: functions that write
 * a setting out as a tag, and functions that read it back when the data is parsed. The write side
 * works through a CFGDATACREATECNTRL and the read side through a CFGDATAPARSECNTRL, so the two
 * halves share no argument and meet only in the data itself. A tag or child name changed in a
 * creator therefore has to change in its restorer too, or the setting is written but not taken
 * back. The header defines neither control type, so both must be known before the first prototype.
 */
#pragma once
// The driver's own document settings (those no PPD feature carries) and
// three printer settings as configuration data: one creator and one
// restorer per setting tag. A creator reads the build control's records,
// the printer's data or the user's key; a restorer runs with its setting
// tag open and changes only what a child it knows, in range, asks for.
#include "DrvCfgGroups.h"

// The creators share one signature, so the compiler cannot tell two of them apart when they are
// used through a function pointer: a creator bound to the wrong tag still builds. Each hands an
// int back to its caller, which the restorers do not.
int CreateNumCopiesTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateScaleTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateOrientationTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateNupTag(CFGDATACREATECNTRL* config, DWORD flags);
// This tag does not survive a round trip whole: RestoreOutputTo leaves out a print-and-hold number
// even if the data holds one.
int CreateOutputToTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateMarginsTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateBinaryFormatTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateImageDataCompressionTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateHalftoneTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateFillPatternSpacingTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateClearMemPerPageTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateNegPageTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateAllColorsToBlackTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateImageSmoothingTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateCharSetsTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateDownloadErrHandlerTag(CFGDATACREATECNTRL* config, DWORD flags);
// The start and end settings are separate tags with separate restorers, so data that carries just
// one of them leaves the other as it was.
int CreateCtrlDStartTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateCtrlDEndTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateVirtualMemTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateUseColorTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateCommonColorMatchingTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateJobTimeOutTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateBiDiUpdateTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePrinterBasedCollationTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateSendTTAsTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateListPrtFontsInAppTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateUseFontSubTableTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateDevCharPlacementTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePSPassthroughTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateFormSubstitutionTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateSummaryDlgTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateStatusWindowTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateAccountTrackTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateNotShowAcctMsgTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateNotShowJobMsgTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateNotShowFaxMsgTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateKDDTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateNoOfHolePunchTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateMorePQAdjTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateGrayCorrectionTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateFineLinesTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePQMagicNumberTag(CFGDATACREATECNTRL* config, DWORD flags);

// The restorers return void, so a child that is unknown or out of range is passed over with no
// result for the caller to test. The setting then keeps the value it had before the parse, which
// makes the state set up beforehand the effective default.
void RestoreNumCopies(CFGDATAPARSECNTRL* config);
void RestoreScale(CFGDATAPARSECNTRL* config);
void RestoreOrientation(CFGDATAPARSECNTRL* config);
void RestoreNup(CFGDATAPARSECNTRL* config);
// Never applies a print-and-hold number: one that came with the data would
// go on into every default saved after it.
void RestoreOutputTo(CFGDATAPARSECNTRL* config);
void RestoreMargins(CFGDATAPARSECNTRL* config);
void RestoreBinaryFormat(CFGDATAPARSECNTRL* config);
void RestoreImageDataCompression(CFGDATAPARSECNTRL* config);
void RestoreHalftone(CFGDATAPARSECNTRL* config);
void RestoreFillPatternSpacing(CFGDATAPARSECNTRL* config);
void RestoreClearMemPerPage(CFGDATAPARSECNTRL* config);
void RestoreNegPage(CFGDATAPARSECNTRL* config);
void RestoreAllColorsToBlack(CFGDATAPARSECNTRL* config);
void RestoreImageSmoothing(CFGDATAPARSECNTRL* config);
void RestoreCharSets(CFGDATAPARSECNTRL* config);
void RestoreDownloadErrHandler(CFGDATAPARSECNTRL* config);
void RestoreCtrlDStart(CFGDATAPARSECNTRL* config);
void RestoreCtrlDEnd(CFGDATAPARSECNTRL* config);
void RestoreVirtualMem(CFGDATAPARSECNTRL* config);
// No creator in the list above is named for this setting, while the other restorers each have one.
// When adding or removing a setting, do not expect the two lists to match in number: there are 42
// creators and 43 restorers.
void RestoreInstalledMem(CFGDATAPARSECNTRL* config);
void RestoreUseColor(CFGDATAPARSECNTRL* config);
void RestoreCommonColorMatching(CFGDATAPARSECNTRL* config);
void RestoreJobTimeOut(CFGDATAPARSECNTRL* config);
void RestoreBiDiUpdate(CFGDATAPARSECNTRL* config);
void RestorePrinterBasedCollation(CFGDATAPARSECNTRL* config);
void RestoreSendTTAs(CFGDATAPARSECNTRL* config);
void RestoreListPrtFontsInApp(CFGDATAPARSECNTRL* config);
void RestoreUseFontSubTable(CFGDATAPARSECNTRL* config);
void RestoreDevCharPlacement(CFGDATAPARSECNTRL* config);
void RestorePSPassthrough(CFGDATAPARSECNTRL* config);
void RestoreFormSubstitution(CFGDATAPARSECNTRL* config);
void RestoreSummaryDlg(CFGDATAPARSECNTRL* config);
// This restorer and the next keep the Tag ending that the others drop, so a name built from the
// usual pattern, such as RestoreStatusWindow, is not declared here.
void RestoreStatusWindowTag(CFGDATAPARSECNTRL* config);
void RestoreAccountTrackTag(CFGDATAPARSECNTRL* config);
// The three message settings are restored one by one, so data that holds one of these tags does
// not change the other two.
void RestoreNotShowAcctMsg(CFGDATAPARSECNTRL* config);
void RestoreNotShowJobMsg(CFGDATAPARSECNTRL* config);
void RestoreNotShowFaxMsg(CFGDATAPARSECNTRL* config);
void RestoreKDD(CFGDATAPARSECNTRL* config);
void RestoreNoOfHolePunch(CFGDATAPARSECNTRL* config);
void RestoreMorePQAdj(CFGDATAPARSECNTRL* config);
void RestoreGrayCorrection(CFGDATAPARSECNTRL* config);
void RestoreFineLines(CFGDATAPARSECNTRL* config);
void RestorePQMagicNumber(CFGDATAPARSECNTRL* config);
