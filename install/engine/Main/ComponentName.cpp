/*
 * Cuts a component name at its last "#", then the part before that at its last dot.
 */
#include "Main/ComponentName.h"

void SplitComponentName(const CStdStr& componentName, CStdStr& sectionName, CStdStr& instanceName)
{
    const size_t hash = componentName.rfind('#');
    const CStdStr scriptPart = hash == CStdStr::npos ? componentName : CStdStr(componentName.substr(0, hash));
    const size_t dot = scriptPart.rfind('.');
    sectionName = dot == CStdStr::npos ? scriptPart : CStdStr(scriptPart.substr(dot + 1));
    instanceName = hash == CStdStr::npos ? CStdStr() : CStdStr(componentName.substr(hash + 1));
    // "A.B" and "A.B#" both give "B" for section and instance.
    if (instanceName.empty())
        instanceName = sectionName;
}
