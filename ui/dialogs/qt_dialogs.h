// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ui_services.h"

class QWidget;

namespace quirna {

// The modal dialogs behind QtUiServices, each modal to `parent`, with Japanese button texts
// (no Qt translation is loaded).

// A message box of the given style: buttons in the low four bits (0 OK, 1 OK/Cancel,
// 3 Yes/No/Cancel, 4 Yes/No), icon in the next bits (16 critical, 32 question, 48 warning,
// 64 information). Gives msg::kOk, kCancel, kYes or kNo; Escape or the close button answers
// Cancel where there is one, else No, else OK. Line ends in the text may be CRLF.
int ShowMessageBox(QWidget* parent, const QString& text, int style, const QString& title);

// A one-line entry prefilled with `defaultText`: its text on OK, "" on Cancel.
QString PromptForText(QWidget* parent, const QString& prompt, const QString& title,
                      const QString& defaultText);

// Qt's own file dialog (never the native one, so it behaves alike on every desktop and under
// test). Gives the absolute path of the chosen file; a save dialog asks before replacing an
// existing file. Throws Failure::dialogCancelled() on cancel.
QString ChooseFile(QWidget* parent, const FileDialogRequest& request);

} // namespace quirna
