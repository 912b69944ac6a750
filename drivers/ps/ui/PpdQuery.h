#pragma once
// The questions the driver asks a loaded PPD (PpdCreate): defaults, options
// by name or translation, invocations, custom page limits, order
// dependencies, and the constraint search behind every conflict check.
//
// A selection is a feature index (document features first) and an option
// index, PPD_NO_OPTION when nothing is selected; a selection array holds one
// byte per document or per printer feature.
#include "BinaryPpd.h"
#include "PpdObj.h"

// A conflict value: bits 0-7 the conflicting option, bits 8-23 its feature
// index OR'ed with one of these.
enum : DWORD { CONFLICT_PRINTER = 0x100, CONFLICT_DOCUMENT = 0x200 };

// The decimal number a keyword starts with ("600dpi", "96MB"); FALSE when none.
BOOL PpdLeadingNumber(LPCSTR name, DWORD* number);
DWORD PpdDefaultResolution(const PPDOBJ* ppd);
RESOPTION* PpdFindResolution(const PPDOBJ* ppd, DWORD dpi, DWORD qualityMark, WORD qualityKind);
struct RESOLUTIONSEARCH
{
    DWORD dpi;
    DWORD qualityMark;
    WORD qualityKind;
    RESOPTION* first;
    RESOPTION* matching;
};
BOOL CompareResolution(LISTOBJ* option, void* search);

OPTIONHEAD* PpdFindUiOptionWithXlation(OPTIONHEAD* first, LPCSTR text, WORD* index);
OPTIONHEAD* PpdFindUiOptionWithName(OPTIONHEAD* first, LPCSTR name, WORD* index);
MEDIAOPTION* PpdFindMediaOption(const PPDOBJ* ppd, LPCSTR text, WORD* index);
SLOTOPTION* PpdFindInputSlot(const PPDOBJ* ppd, LPCSTR text, WORD* index);

LPCSTR FindBooleanOptionCode(const UIGROUP* feature, BOOL flag);
LPCSTR PpdFindManualFeedCode(const PPDOBJ* ppd, BOOL flag);
LPCSTR PpdFindCollateCode(const PPDOBJ* ppd, BOOL flag);
BOOL PpdSupportDuplex(const PPDOBJ* ppd);
LPCSTR PpdFindDuplexCode(const PPDOBJ* ppd, LPCSTR optionName);
LPCSTR MapDevModeDuplexOption(SHORT duplex);

BOOL PpdSupportCustomPageSize(const PPDOBJ* ppd, PSREAL width, PSREAL height);
BOOL EmptyInvocationStr(LPCSTR text);

BOOL PpdFindFeatureSelection(const PPDOBJ* ppd, WORD feature, WORD option, UIGROUP** group, OPTIONHEAD** choice);
BOOL FeatureSelectionNone(const PPDOBJ* ppd, WORD feature, WORD option);
BOOL SearchUiConstraints(const PPDOBJ* ppd, WORD feature1, WORD option1, WORD feature2, WORD option2);
// Document features: feature is its index and documentSelections given;
// printer features: feature is its index among the printer features and
// documentSelections null. 0 when the selection is free.
DWORD PpdFeatureConstrained(const PPDOBJ* ppd, const BYTE* printerSelections, const BYTE* documentSelections,
                            WORD feature, WORD option);
const ORDERDEPENTRY* PpdFindOrderDep(const PPDOBJ* ppd, WORD feature, WORD option);

// The default selections; each returns its count of features. A default
// beyond the 255 options a selection holds selects nothing.
WORD PpdDefaultDocumentStickyFeatures(const PPDOBJ* ppd, BYTE* selections);
// Made free of constraints, moving the other feature of a constraint when
// every option of a feature conflicts.
WORD PpdDefaultPrinterStickyFeatures(const PPDOBJ* ppd, BYTE* selections);
