/*
 * Declares QtUiServices over the UiServices interface of ui/ui_services.h. It is bound at
 * construction to a main window and a TextArea, and it overrides the dialog, clipboard, caption,
 * program, text, change-handler, undo and busy calls. It holds both only by reference, so the
 * window and the text area must outlive it.
 */
#pragma once

#include "ui/ui_services.h"

class QWidget;

namespace quirna {

class TextArea;

// UiServices on Qt widgets: message boxes, the text prompt, file dialogs, the clipboard, the
// main window's caption and the text area.
class QtUiServices : public UiServices {
public:
    QtUiServices(QWidget& mainWindow, TextArea& textArea);

    int ShowMessage(const QString& text, int style,
                    const std::optional<QString>& title = std::nullopt) override;
    QString PromptText(const QString& prompt, const QString& title,
                       const QString& defaultText) override;
    QString ShowFileDialog(const FileDialogRequest& request) override;
    void ClipboardClear() override;
    void ClipboardSetText(const QString& text) override;
    QString ClipboardGetText() override;
    void SetCaption(const QString& caption) override;
    void ShowModalWindow(QDialog& window) override;
    void EndProgram() override;
    QString ProgramFolder() override;
    QString Text() override;
    void SetText(const QString& text) override;
    QString SelText() override;
    void SetSelText(const QString& text) override;
    void SetChangeHandler(std::function<void()> handler) override;
    void BeginUndoStep() override;
    void EndUndoStep() override;
    void ClearUndoHistory() override;
    void SetBusy(bool busy) override;

private:
    // Reference members leave the implicit copy assignment deleted: a QtUiServices can be
    // copy-constructed but never assigned.
    QWidget& window_;
    TextArea& textArea_;
};

} // namespace quirna
