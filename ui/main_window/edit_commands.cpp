// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/edit_commands.h"

namespace quirna {

void CopySelection(UiServices& ui) {
    ui.ClipboardClear();
    const QString selected = ui.SelText();
    ui.ClipboardSetText(selected);
}

void CutSelection(UiServices& ui) {
    CopySelection(ui);
    // Empty text deletes the selection, which the copy has already put on the clipboard.
    ui.SetSelText(QString());
}

void PasteClipboard(UiServices& ui) {
    // An empty clipboard text thus deletes the selection, as Cut's second step does.
    ui.SetSelText(ui.ClipboardGetText());
}

QString AboutText() {
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("QUIRNA") + crlf + QStringLiteral("Ver 0.5") + crlf +
           QStringLiteral("BY.ぬるべ");
}

void ShowAboutBox(UiServices& ui) {
    ui.ShowMessage(AboutText(), msg::kInformation, QStringLiteral("アバウト"));
}

} // namespace quirna
