#pragma once
// What the plug-in asks the core driver of the printer's description: the
// features it defines and the current option of one in the sheet's settings.
#include <string>

#include "platform/pscore/PrintOemUI.h"

// A feature is defined when the core knows options for it.
bool FeatureDefined(IPrintCoreUI2* core, POEMUIOBJ object, PCSTR feature);
// The current option's keyword; empty when the core has none.
std::string CurrentOption(IPrintCoreUI2* core, POEMUIOBJ object, PCSTR feature);
