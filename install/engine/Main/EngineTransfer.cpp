/*
 * Holds the current engine transfer; a default-built one answers while none is set.
 */
#include "EngineTransfer.h"

namespace {

std::unique_ptr<GuiEngineTransfer>& Current()
{
    static std::unique_ptr<GuiEngineTransfer> current;
    return current;
}

} // namespace

GuiEngineTransfer& GetEngineTransfer()
{
    static GuiEngineTransfer nothing;
    return Current() ? *Current() : nothing;
}

void SetEngineTransfer(std::unique_ptr<GuiEngineTransfer> transfer)
{
    // References to the former transfer end here.
    Current() = std::move(transfer);
}
