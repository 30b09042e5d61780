// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/journal/journal_format.h"
#include "core/platform/ui_services.h"

#include <functional>

namespace quirna {

class UnsavedWork;

// Runs a rewrite (one of the log transformations, given the services to use) and, once its
// result is shown, journals its name, its argument (what the prompt gave) and a hash of the
// result: replaying the journal runs the same rewrite on the same text and checks the hash.
// A rewrite that fails or is cancelled shows nothing and journals nothing.
void RunJournaledRewrite(UiServices& ui, UnsavedWork& work, JournalRewrite which,
                         const std::function<void(UiServices&)>& rewrite);
// The same for a rewrite whose argument is more than the prompt's answer: `argument` makes it
// from that answer once the rewrite has run.
void RunJournaledRewrite(UiServices& ui, UnsavedWork& work, JournalRewrite which,
                         const std::function<void(UiServices&)>& rewrite,
                         const std::function<QByteArray(const QString& answer)>& argument);

// The rewrite's name in a message.
QString RewriteName(JournalRewrite which);

} // namespace quirna
