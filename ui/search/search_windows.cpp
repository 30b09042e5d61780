// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/search_windows.h"

#include "core/platform/ui_services.h"
#include "document/journal/journaled_rewrite.h"
#include "document/journal/journaled_search.h"
#include "ui/search/find_dialog.h"
#include "ui/search/match_marker.h"
#include "ui/search/search_window_place.h"
#include "ui/text_area/text_area.h"

namespace quirna {

SearchWindows::SearchWindows(QWidget& window, TextArea& textArea, UiServices& ui, Dispatch dispatch)
    : QObject(&window), window_(window), textArea_(textArea), ui_(ui),
      dispatch_(std::move(dispatch)), marker_(new MatchMarker(textArea, state_)) {}

SearchWindows::~SearchWindows() = default;

// Each mode's window is made on first use and kept, with the main window as its parent. The
// reference lets the new dialog be stored in the member for its mode.
FindDialog* SearchWindows::dialog(bool replace) {
    FindDialog*& dialog = replace ? replace_ : find_;
    if (dialog)
        return dialog;
    dialog = new FindDialog(replace ? FindDialog::Mode::Replace : FindDialog::Mode::Find, state_,
                            &window_);
    FindDialog* made = dialog;
    // Every request passes `made` to run(), so the report goes to the window that asked.
    connect(made, &FindDialog::findRequested, this, [this, made](SearchDirection direction) {
        run(made, [this, direction] { return FindNext(ui_, state_, direction); });
    });
    connect(made, &FindDialog::countRequested, this,
            [this, made] { run(made, [this] { return CountAll(ui_, state_); }); });
    connect(made, &FindDialog::replaceRequested, this,
            [this, made] { run(made, [this] { return ReplaceSelection(ui_, state_); }); });
    connect(made, &FindDialog::replaceAllRequested, this,
            [this, made] { run(made, [this] { return replaceAll(); }); });
    // Any change of search, and any showing or hiding, redraws or stops the marks.
    connect(made, &FindDialog::searchChanged, this, [this] { updateMarks(); });
    return made;
}

void SearchWindows::show(bool replace) {
    // Only one of the two is open at a time; the other takes over its fields.
    if (FindDialog* other = replace ? find_ : replace_)
        other->hide();
    // Only a short selection can be one line worth searching for; a long one is not copied.
    constexpr qsizetype kLongestPrefill = 4096;
    const UiServices::Selection selected = ui_.SelectionUtf8();
    const QString selection =
        selected.end - selected.start <= kLongestPrefill ? ui_.SelText() : QString();
    FindDialog* shown = dialog(replace);
    // Placed only when it opens, so a window that is already shown stays where the user put it.
    if (!shown->isVisible())
        PlaceOpeningSearchWindow(*shown, window_, textArea_);
    shown->showWith(selection);
}

void SearchWindows::showFind() {
    show(false);
}

void SearchWindows::showReplace() {
    show(true);
}

FindDialog* SearchWindows::openDialog() const {
    if (find_ && find_->isVisible())
        return find_;
    if (replace_ && replace_->isVisible())
        return replace_;
    return nullptr;
}

void SearchWindows::findAgain(SearchDirection direction) {
    // With nothing to search for, F3 opens the Find window instead.
    if (state_.text.isEmpty()) {
        showFind();
        return;
    }
    // openDialog() may be null; run() then reports a failure in a message box instead.
    run(openDialog(), [this, direction] { return FindNext(ui_, state_, direction); });
}

void SearchWindows::goToLine() {
    dispatch_([this] { GoToLine(ui_); });
}

// The window that asked shows the outcome; without one, a message box tells what went wrong.
void SearchWindows::run(FindDialog* from, const std::function<SearchReport()>& command) {
    dispatch_([this, from, &command] {
        const SearchReport report = command();
        // After a report, the window moves off the selection so it does not cover the match.
        if (from) {
            from->showReport(report);
            MoveSearchWindowOffSelection(*from, window_, textArea_);
            return;
        }
        // Without a window, only NotFound and Failed are shown; other kinds show nothing.
        if (report.kind == SearchReport::Kind::NotFound ||
            report.kind == SearchReport::Kind::Failed)
            ui_.ShowMessage(report.message, msg::kInformation, QStringLiteral("検索"));
    });
}

SearchReport SearchWindows::replaceAll() {
    // Without unsavedWork_, this is a plain ReplaceAll. With it, the replacement runs inside
    // RunJournaledRewrite as a ReplaceAll rewrite with the state's search argument, and the report
    // is taken out of the callback by reference.
    if (!unsavedWork_)
        return ReplaceAll(ui_, state_);
    SearchReport report;
    RunJournaledRewrite(
        ui_, *unsavedWork_, JournalRewrite::ReplaceAll,
        [this, &report](UiServices& ui) { report = ReplaceAll(ui, state_); },
        [this](const QString&) { return JournalSearchArgument(state_); });
    return report;
}

void SearchWindows::updateMarks() {
    // The marks are on exactly while one of the two windows is visible.
    marker_->refresh(openDialog() != nullptr);
}

} // namespace quirna
