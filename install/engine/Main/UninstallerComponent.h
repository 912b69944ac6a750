#pragma once
// The component of the section named Uninstaller: the package's own
// uninstaller, made from the same settings as any script component.
#include "Main/GenericComponent.h"

class UninstallerComponent : public GenericComponent
{
public:
    using GenericComponent::GenericComponent;
};
