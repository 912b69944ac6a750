/*
 * Walks the PPD's printer features in step with the printer data's selection array, one index
 * serving both, and judges the selected option by its name.
 */
#include "OptionInstalled.h"
#include "PpdQuery.h"

#include <cstring>

BOOL IsOptionInstalled(const PPDOBJ* ppd, const PRINTERDATA* printerData, LPCSTR keyword)
{
    if (!ppd || !printerData || !keyword)
        return FALSE;
    const UIGROUP* feature = (const UIGROUP*)LISTOBJ_FindIndexed((LISTOBJ*)ppd->features, ppd->documentFeatures);
    for (WORD i = 0; i < ppd->printerFeatures && feature; ++i, feature = (const UIGROUP*)feature->list.next) {
        if (std::strcmp(feature->list.name, keyword) != 0)
            continue;
        // Only the selections the record holds say anything.
        if (i >= FEATURE_SELECTIONS)
            return FALSE;
        const LISTOBJ* option = LISTOBJ_FindIndexed((LISTOBJ*)feature->options, printerData->features[i]);
        if (!option || printerData->features[i] == PPD_NO_OPTION)
            return FALSE;
        // "True" counts at once; otherwise a name starting with 2 counts, while one starting with
        // 0 or with no number does not.
        DWORD number = 0;
        return std::strcmp(option->name, "True") == 0 || (PpdLeadingNumber(option->name, &number) && number > 0);
    }
    return FALSE;
}
