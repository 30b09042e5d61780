// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/search/search_commands.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace quirna {

class FindDialog;
class MatchMarker;
class TextArea;
class UiServices;
class UnsavedWork;

// The search side of the main window: the last search (SearchState), the Find and Replace
// windows, the marks of the matches on screen while either window is open, and the commands of
// the 検索 menu. Every command runs through the window's dispatch, so nothing starts while
// another command runs.
class SearchWindows : public QObject {
    Q_OBJECT
  public:
    using Dispatch = std::function<void(const std::function<void()>&)>;

    SearchWindows(QWidget& window, TextArea& textArea, UiServices& ui, Dispatch dispatch);
    ~SearchWindows() override;

    SearchState& state() { return state_; }
    // The journal that Replace all tells of its result; none: not journaled.
    void setUnsavedWork(UnsavedWork* work) { unsavedWork_ = work; }

    // 検索(&F)… and 置換(&R)…: open the window, prefilled with a one-line selection.
    void showFind();
    void showReplace();
    // 次を検索 and 前を検索 (F3, Shift+F3): repeat the last search; before any search, open
    // the Find window. With no window open, what it finds nothing or cannot search is told in
    // a message box.
    void findAgain(SearchDirection direction);
    // 行へ移動(&G)…
    void goToLine();

    // The windows, once shown; null before.
    FindDialog* findDialog() const { return find_; }
    FindDialog* replaceDialog() const { return replace_; }

  private:
    FindDialog* dialog(bool replace);
    void show(bool replace);
    void run(FindDialog* from, const std::function<SearchReport()>& command);
    FindDialog* openDialog() const;
    void updateMarks();
    SearchReport replaceAll();

    QWidget& window_;
    TextArea& textArea_;
    UiServices& ui_;
    Dispatch dispatch_;
    SearchState state_;
    FindDialog* find_ = nullptr;
    FindDialog* replace_ = nullptr;
    MatchMarker* marker_ = nullptr;
    UnsavedWork* unsavedWork_ = nullptr;
};

} // namespace quirna
