#pragma once
// A component as the install script names it: group.section#instance, the
// group and the instance optional. The section picks the component's
// sections of its script, the instance names the component made from them.
#include "base/StdStr.h"

void SplitComponentName(const CStdStr& componentName, CStdStr& sectionName, CStdStr& instanceName);
