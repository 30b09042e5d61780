// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_area/text_area.h"
#include "ui/text_area/text_area_accessibility.h"
#include "ui/text_area/text_area_history.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QKeyEvent>
#include <QScopedValueRollback>

namespace quirna {

void TextArea::undo() {
    const QScopedValueRollback stepping(steppingHistory_, true);
    const CheapEditNotices notices(*this);
    history_->undo();
}

void TextArea::redo() {
    const QScopedValueRollback stepping(steppingHistory_, true);
    const CheapEditNotices notices(*this);
    history_->redo();
}

bool TextArea::canUndo() const {
    return history_->canUndo();
}

bool TextArea::canRedo() const {
    return history_->canRedo();
}

// Scintilla would undo and redo within its own document for the keys its key map binds to
// undo and redo; they are taken here first, whatever keys the command set gives them, together
// with the desktop's own keys for undo and redo (Ctrl+Shift+Z, which the key map lacks).
bool TextArea::takeHistoryKey(QKeyEvent& event) {
    if (isReadOnly())
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const int key = QKeyCombination(modifiers, Qt::Key(event.key())).toCombined();
    const QsciCommand* command = standardCommands()->boundTo(key);
    const auto is = [&](QsciCommand::Command which, QKeySequence::StandardKey standard) {
        return (command && command->command() == which) || event.matches(standard);
    };
    if (is(QsciCommand::Undo, QKeySequence::Undo))
        undo();
    else if (is(QsciCommand::Redo, QKeySequence::Redo))
        redo();
    else
        return false;
    event.accept();
    return true;
}

} // namespace quirna
