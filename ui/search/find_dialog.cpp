// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/find_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quirna {

// replacementField_ is made only in Replace mode and stays null in Find mode; every later use
// checks it for that reason.
FindDialog::FindDialog(Mode mode, SearchState& state, QWidget* parent)
    : QDialog(parent), mode_(mode), state_(state) {
    const bool replace = mode == Mode::Replace;
    setWindowTitle(replace ? QStringLiteral("置換") : QStringLiteral("検索"));
    // Non-modal, so the main window stays usable while this one is open.
    setModal(false);
    setObjectName(replace ? QStringLiteral("frmReplace") : QStringLiteral("frmFind"));

    auto* fields = new QFormLayout;
    searchField_ = new QLineEdit(this);
    searchField_->setMinimumWidth(260);
    fields->addRow(QStringLiteral("検索する文字列(&N):"), searchField_);
    if (replace) {
        replacementField_ = new QLineEdit(this);
        fields->addRow(QStringLiteral("置換後の文字列(&P):"), replacementField_);
    }
    caseBox_ = new QCheckBox(QStringLiteral("大文字と小文字を区別する"), this);
    regexBox_ = new QCheckBox(QStringLiteral("正規表現"), this);
    resultLine_ = new QLabel(this);
    resultLine_->setObjectName(QStringLiteral("resultLine"));
    resultLine_->setWordWrap(true);
    // Reserves two lines of height so that a report which wraps still fits.
    resultLine_->setMinimumHeight(resultLine_->fontMetrics().height() * 2);

    buttons_ = new QWidget(this);
    auto* buttonColumn = new QVBoxLayout(buttons_);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    QPushButton* next = addButton(QStringLiteral("次を検索"),
                                  [this] { emit findRequested(SearchDirection::Forward); });
    // As the default button, 次を検索 is what plain Enter triggers from the fields.
    next->setDefault(true);
    addButton(QStringLiteral("前を検索"),
              [this] { emit findRequested(SearchDirection::Backward); });
    if (replace) {
        addButton(QStringLiteral("置換"), [this] { emit replaceRequested(); });
        addButton(QStringLiteral("すべて置換"), [this] { emit replaceAllRequested(); });
    } else {
        // Find mode gets すべて数える in place of the two replace buttons.
        addButton(QStringLiteral("すべて数える"), [this] { emit countRequested(); });
    }
    buttonColumn->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(caseBox_);
    left->addWidget(regexBox_);
    left->addWidget(resultLine_);
    left->addStretch();
    auto* columns = new QHBoxLayout(this);
    // Stretch factor 1 gives any extra width to the fields' column, while the button column keeps
    // its own width.
    columns->addLayout(left, 1);
    columns->addWidget(buttons_);

    // F3 and Shift+F3 work here too, as in the main window.
    const auto addKey = [this](const QKeySequence& key, SearchDirection direction) {
        // Each action is added to the dialog, so its shortcut fires while the focus is anywhere in
        // this window.
        auto* action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this,
                [this, direction] { emit findRequested(direction); });
        addAction(action);
    };
    addKey(QKeySequence(Qt::Key_F3), SearchDirection::Forward);
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_F3), SearchDirection::Backward);

    // Changing the search text or an option stores the state and emits searchChanged so the marks
    // are redrawn. Edits to the replacement only store, because the replacement does not change
    // what matches.
    const auto changed = [this] {
        storeState();
        emit searchChanged();
    };
    // textEdited fires only for the user's edits, not for setText, so loadState() and showWith()
    // do not echo back into the state.
    connect(searchField_, &QLineEdit::textEdited, this, changed);
    if (replacementField_)
        connect(replacementField_, &QLineEdit::textEdited, this, [this] { storeState(); });
    connect(caseBox_, &QCheckBox::toggled, this, changed);
    connect(regexBox_, &QCheckBox::toggled, this, changed);
}

QPushButton* FindDialog::addButton(const QString& caption, const std::function<void()>& click) {
    // Every command button first copies the fields into the shared state, so the command always
    // sees what is on screen.
    auto* button = new QPushButton(caption, buttons_);
    // The field keeps the focus, so Enter stays with it and the default button.
    button->setAutoDefault(false);
    // `click` is captured by value because the reference argument dies when addButton returns.
    connect(button, &QPushButton::clicked, this, [this, click] {
        storeState();
        click();
    });
    buttons_->layout()->addWidget(button);
    return button;
}

void FindDialog::showWith(const QString& selection) {
    // Loads first because the other mode's window may have changed the shared state since this one
    // was last shown.
    loadState();
    // A selection holding \n or \r cannot be a one-line search, so it is ignored and the stored
    // text stays. A one-line selection replaces the text and is stored at once.
    if (!selection.isEmpty() && !selection.contains(QLatin1Char('\n')) &&
        !selection.contains(QLatin1Char('\r'))) {
        searchField_->setText(selection);
        storeState();
    }
    // Clears any report left from the last time the window was open.
    resultLine_->clear();
    show();
    raise();
    activateWindow();
    searchField_->setFocus();
    searchField_->selectAll();
    // Emitted even when the window was already visible, where showEvent does not run again, so the
    // marks follow a text newly taken from the selection.
    emit searchChanged();
}

void FindDialog::showReport(const SearchReport& report) {
    resultLine_->setText(report.message);
}

// Shift+Enter finds backwards; Enter alone goes to the default button (次を検索).
void FindDialog::keyPressEvent(QKeyEvent* event) {
    // Counts both Return and the keypad's Enter.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ShiftModifier)) {
        storeState();
        emit findRequested(SearchDirection::Backward);
        return;
    }
    // Everything else goes to QDialog, including plain Enter for the default button and Escape,
    // which closes the window.
    QDialog::keyPressEvent(event);
}

// Showing and hiding both emit searchChanged, so the match marks start and stop with the window.
void FindDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    emit searchChanged();
}

void FindDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    emit searchChanged();
}

void FindDialog::loadState() {
    searchField_->setText(state_.text);
    if (replacementField_)
        replacementField_->setText(state_.replacement);
    // Without the blockers, checking caseBox_ would run storeState(), which reads regexBox_ before
    // it is loaded. That would overwrite the state's regular-expression option with the box's old
    // value.
    const QSignalBlocker caseBlocker(caseBox_);
    const QSignalBlocker regexBlocker(regexBox_);
    caseBox_->setChecked(state_.options.caseSensitive);
    regexBox_->setChecked(state_.options.regularExpression);
}

void FindDialog::storeState() {
    state_.text = searchField_->text();
    if (replacementField_)
        state_.replacement = replacementField_->text();
    state_.options.caseSensitive = caseBox_->isChecked();
    state_.options.regularExpression = regexBox_->isChecked();
}

} // namespace quirna
