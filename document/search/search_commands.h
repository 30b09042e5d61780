// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/available_memory.h"
#include "core/platform/ui_services.h"
#include "core/search/text_search.h"

#include <QString>

namespace quirna {

// What the user last looked for, kept for the whole run: the Find and Replace windows edit it,
// F3 repeats it and Keep/Drop lines offer it.
struct SearchState {
    QString text;
    QString replacement;
    SearchOptions options;
};

// What a search tells the user, in the Find window's result line (or a message box where the
// window is closed).
struct SearchReport {
    enum class Kind {
        Found,     // a match is selected
        Wrapped,   // found after going round the end (or start) of the text
        NotFound,  // nothing matched; nothing changed
        Counted,   // every match counted
        Replaced,  // matches were replaced
        Failed,    // the search text cannot be searched (a bad regular expression, say)
        Cancelled, // the user stopped the work; nothing changed
    };
    Kind kind = Kind::NotFound;
    QString message; // "" for Found and Cancelled

    bool failed() const { return kind == Kind::Failed; }
};

enum class SearchDirection { Forward, Backward };

// Looks for the next match from the caret (Forward: from the selection's end; Backward: the last
// match before the selection's start), going round the text's end once, and selects it, scrolled
// into view. Every search, count and rewrite runs as long work, which the user may cancel.
SearchReport FindNext(UiServices& ui, const SearchState& state, SearchDirection direction);
// Counts every match of the text ("12,345 件").
SearchReport CountAll(UiServices& ui, const SearchState& state);
// Replaces the selection when it is exactly a match, then finds the next match.
SearchReport ReplaceSelection(UiServices& ui, const SearchState& state);
// Replaces every match as one undo step through a new document, as the transformations do, and
// tells how many were replaced. A text without a match stays as it was.
SearchReport ReplaceAll(UiServices& ui, const SearchState& state,
                        const MemoryProbe& availableMemory = AvailableMemoryBytes);

// The two line filters of the log-editing menu: each asks for the search text (the last one
// offered; the search options as they stand), keeps or deletes every line that holds a match,
// with CR LF line ends, as one undo step. An empty answer or キャンセル changes nothing; so does
// a text in which no line matches, which is told in a message. The answer becomes the last
// search text.
void subKeepLines(UiServices& ui, SearchState& state,
                  const MemoryProbe& availableMemory = AvailableMemoryBytes);
void subDropLines(UiServices& ui, SearchState& state,
                  const MemoryProbe& availableMemory = AvailableMemoryBytes);

// Asks for a line number and puts the caret at the start of that line, scrolled into view; a
// number out of range or not a number gets a message and changes nothing.
void GoToLine(UiServices& ui);

} // namespace quirna
