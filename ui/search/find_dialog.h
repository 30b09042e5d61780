// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/search/search_commands.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quirna {

// The small non-modal window over the main window in which the user looks for a text: "検索"
// (search text, the two options, 次を検索, 前を検索, すべて数える) or "置換" (a replacement and
// 置換, すべて置換 besides). Enter finds the next match, Shift+Enter the previous one, F3 and
// Shift+F3 too; Escape closes it. The fields edit the shared SearchState as they change; a line
// at the bottom shows what the last command found. The window only asks: the main window runs
// the commands, through its dispatch.
class FindDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Mode { Find, Replace };

    FindDialog(Mode mode, SearchState& state, QWidget* parent);

    // Shows the window (or brings it forward) with the state's fields, the search text replaced
    // by `selection` when that is one line, and the focus in the search text, all selected.
    void showWith(const QString& selection);
    // Shows a command's outcome in the result line.
    void showReport(const SearchReport& report);

    Mode mode() const { return mode_; }
    QLineEdit* searchField() const { return searchField_; }
    QLineEdit* replacementField() const { return replacementField_; }
    QCheckBox* caseBox() const { return caseBox_; }
    QCheckBox* regexBox() const { return regexBox_; }
    QLabel* resultLine() const { return resultLine_; }

  signals:
    void findRequested(quirna::SearchDirection direction);
    void countRequested();
    void replaceRequested();
    void replaceAllRequested();
    // The search text or an option changed, or the window was shown or hidden.
    void searchChanged();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QPushButton* addButton(const QString& caption, const std::function<void()>& click);
    void loadState();
    void storeState();

    Mode mode_;
    SearchState& state_;
    QLineEdit* searchField_ = nullptr;
    QLineEdit* replacementField_ = nullptr;
    QCheckBox* caseBox_ = nullptr;
    QCheckBox* regexBox_ = nullptr;
    QLabel* resultLine_ = nullptr;
    QWidget* buttons_ = nullptr;
};

} // namespace quirna
