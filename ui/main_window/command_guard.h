// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ui_services.h"

#include <functional>

namespace quirna {

// Runs one command of the dispatch. A failure that the command does not handle itself is shown
// in a message box (style 0) with its description and ends only that command, never the
// program; a cancelled file dialog or long work that slips through is passed over silently.
void RunCommand(UiServices& ui, const std::function<void()>& command);

// Lets one command run at a time. A command that arrives while another runs (from an event
// loop that the running one waits in: a dialog's, or long work's) does nothing.
class CommandGate {
  public:
    // Runs `command` through RunCommand unless another one runs; false if it did not run.
    bool Run(UiServices& ui, const std::function<void()>& command);
    bool running() const { return running_; }

  private:
    bool running_ = false;
};

} // namespace quirna
