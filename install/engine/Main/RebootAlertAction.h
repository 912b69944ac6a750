#pragma once
// The action of the keyword Reboot: asks for a restart of the computer at
// the end of the run.
#include "Main/Action.h"

class RebootAlertAction : public Action
{
public:
    // Sets the engine's reboot flag.
    bool Perform() override;
    // Every reboot action does the same.
    bool IsSameAs(const Action& other) const override;
};
