// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_area/text_area.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace quirna {

// QScintilla's own context menu, in Japanese (QScintilla comes without a Japanese translation),
// with Undo and Redo enabled by the whole history rather than the shown document's alone. Its
// Cut, Copy and Paste stay the component's own, as the menu had them.
void TextArea::contextMenuEvent(QContextMenuEvent* event) {
    if (!contextMenuNeeded(event->pos().x(), event->pos().y()))
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool editable = !isReadOnly();
    const bool selection = hasSelectedText();
    const auto add = [&](const QString& text, void (TextArea::*slot)(), bool enabled) {
        menu->addAction(text, this, slot)->setEnabled(enabled);
    };
    if (editable) {
        add(QStringLiteral("元に戻す(&U)\tCtrl+Z"), &TextArea::undo, canUndo());
        add(QStringLiteral("やり直し(&R)\tCtrl+Y"), &TextArea::redo, canRedo());
        menu->addSeparator();
        add(QStringLiteral("カット(&T)"), &TextArea::cut, selection);
    }
    add(QStringLiteral("コピー(&C)"), &TextArea::copy, selection);
    if (editable) {
        add(QStringLiteral("ペースト(&P)"), &TextArea::paste, SendScintilla(SCI_CANPASTE) != 0);
        add(QStringLiteral("削除(&D)"), &TextArea::removeSelectedText, selection);
    }
    menu->addSeparator();
    add(QStringLiteral("すべて選択(&A)"), &TextArea::selectAllText, length() > 0);
    menu->popup(event->globalPos());
}

void TextArea::selectAllText() {
    selectAll(true);
}

} // namespace quirna
