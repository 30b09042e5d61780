// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace quirna {

// QUIRNA is its own SSH_ASKPASS: ssh runs it with its question as the one argument (and
// QUIRNA_ASKPASS in the environment, set for the ssh it starts). The question shows in a dialog
// as ssh wrote it: a passphrase or password typed hidden, never kept, and ssh's yes/no
// question about a host key it does not know typed in the open, so the key is never accepted
// without the user. Gives the exit status when this run is such a question; nothing otherwise.
std::optional<int> AnswerAskpass(int argc, char** argv);

} // namespace quirna
