/*
 * Gives every QtUiServices call a body that touches neither the window nor the text area. Each
 * query returns an empty string, ShowMessage returns 1, and each command returns at once. The
 * constructor only keeps the two references, so no Qt signal is connected and no change handler is
 * ever stored or run.
 */
#include "ui/qt_ui_services.h"

#include "ui/text_area.h"

namespace quirna {

QtUiServices::QtUiServices(QWidget& mainWindow, TextArea& textArea)
    : window_(mainWindow), textArea_(textArea) {}

// Every message reads as answered with 1, whatever its text, style or title.
int QtUiServices::ShowMessage(const QString&, int, const std::optional<QString>&) { return 1; }
QString QtUiServices::PromptText(const QString&, const QString&, const QString&) { return {}; }
QString QtUiServices::ShowFileDialog(const FileDialogRequest&) { return {}; }
void QtUiServices::ClipboardClear() {}
void QtUiServices::ClipboardSetText(const QString&) {}
QString QtUiServices::ClipboardGetText() { return {}; }
void QtUiServices::SetCaption(const QString&) {}
void QtUiServices::ShowModalWindow(QDialog&) {}
void QtUiServices::EndProgram() {}
QString QtUiServices::ProgramFolder() { return {}; }
QString QtUiServices::Text() { return {}; }
void QtUiServices::SetText(const QString&) {}
QString QtUiServices::SelText() { return {}; }
void QtUiServices::SetSelText(const QString&) {}
void QtUiServices::SetChangeHandler(std::function<void()>) {}
void QtUiServices::BeginUndoStep() {}
void QtUiServices::EndUndoStep() {}
void QtUiServices::ClearUndoHistory() {}
void QtUiServices::SetBusy(bool) {}

} // namespace quirna
