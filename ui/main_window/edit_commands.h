// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ui_services.h"

namespace quirna {

// The clipboard commands of the edit menu and the About box, all through UiServices.

// Empties the clipboard, then puts the selected text on it (the empty text when nothing is
// selected, so the clipboard's earlier content is gone either way).
void CopySelection(UiServices& ui);
// Copy, then deletes the selection.
void CutSelection(UiServices& ui);
// Replaces the selection with the clipboard's text, or inserts it at the caret.
void PasteClipboard(UiServices& ui);

// "QUIRNA", "Ver 0.5" and "BY.ぬるべ" joined by CRLF.
QString AboutText();
void ShowAboutBox(UiServices& ui);

} // namespace quirna
