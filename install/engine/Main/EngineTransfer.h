#pragma once
// The process's current progress transfer, which the engine's flows and the
// components and actions they run report through. One per process, as one
// engine run is active at a time; none chosen is the transfer that sends
// nothing.
#include <memory>

#include "Main/GuiEngineTransfer.h"

GuiEngineTransfer& GetEngineTransfer();
// Releases the previous transfer; null puts the one that sends nothing.
void SetEngineTransfer(std::unique_ptr<GuiEngineTransfer> transfer);
