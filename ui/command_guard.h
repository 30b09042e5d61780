#pragma once

#include "core/ui_services.h"

#include <functional>

namespace quirna {

// Runs one command of the dispatch. A failure that the command does not handle itself is shown
// in a message box (style 0) with its description and ends only that command, never the
// program; a cancelled file dialog that slips through is passed over silently.
void RunCommand(UiServices& ui, const std::function<void()>& command);

} // namespace quirna
