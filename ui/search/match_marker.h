// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/search/search_commands.h"

#include <QObject>

#include <memory>

class QsciScintillaBase;

namespace quirna {

class TextSearch;

// Marks every match in the part of the text area that is on screen with an indicator, while
// it is switched on (the Find or Replace window is open). The marks are made afresh whenever
// the view scrolls, the text changes or the search does, and only for the lines on screen
// (a few megabytes at most on very long lines): never for the whole log at once.
class MatchMarker : public QObject {
    Q_OBJECT
  public:
    MatchMarker(QsciScintillaBase& editor, const SearchState& state);
    ~MatchMarker() override;

    // Marks (active) or stops marking, with the search as it now stands.
    void refresh(bool active);

    // The indicator that marks a match.
    static constexpr int kIndicator = 8; // the first of those left to applications

  private:
    void update();
    void clear();
    const TextSearch* search();

    QsciScintillaBase& editor_;
    const SearchState& state_;
    bool active_ = false;
    // The compiled search and what it was compiled from; null where it does not compile.
    std::unique_ptr<TextSearch> search_;
    SearchState compiledFrom_;
    bool compiled_ = false;
    qsizetype markedStart_ = 0, markedEnd_ = 0;
};

} // namespace quirna
