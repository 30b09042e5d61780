// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/search/search_commands.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace quirna {

// What a journal keeps of a search rewrite (Replace all, Keep or Drop lines): the search text,
// the replacement and both options, so that replaying runs the same rewrite on the same text.
QByteArray JournalSearchArgument(const SearchState& state);
// The search again; nothing when the bytes are not an argument that JournalSearchArgument made.
std::optional<SearchState> SearchFromJournalArgument(QByteArrayView argument);

} // namespace quirna
