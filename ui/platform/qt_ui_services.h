// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ui_services.h"
#include "ui/dialogs/long_work.h"

#include <QMetaObject>

class QWidget;

namespace quirna {

class TextArea;

// UiServices on Qt widgets: message boxes, the text prompt, file dialogs, the clipboard, the
// main window's caption and the text area. Every dialog is modal to the main window.
class QtUiServices : public UiServices {
  public:
    // How EndProgram leaves; replaceable so that tests survive it.
    using ExitAction = std::function<void()>;

    QtUiServices(QWidget& mainWindow, TextArea& textArea);
    ~QtUiServices() override;
    QtUiServices(const QtUiServices&) = delete;
    QtUiServices& operator=(const QtUiServices&) = delete;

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
    // Leaves the event loop with QCoreApplication::exit(0): once the running command returns,
    // no further event is handled (a dialog opened after this call returns at once) and exec()
    // returns to main(). No window is closed, so no closeEvent and no unload step runs.
    void EndProgram() override;
    QString ProgramFolder() override;
    QString Text() override;
    void SetText(const QString& text) override;
    QString SelText() override;
    void SetSelText(const QString& text) override;
    // The handler runs once after every change: once a typed key, once a SetText or SetSelText.
    void SetChangeHandler(std::function<void()> handler) override;
    void BeginUndoStep() override;
    void EndUndoStep() override;
    void ClearUndoHistory() override;
    void SetTextForgettingUndo(const QString& text) override;
    void SetBusy(bool busy) override;
    // On a thread of its own behind a progress dialog: see RunOffGuiThread
    // (ui/dialogs/long_work.h).
    void RunLongWork(const QString& label, const std::function<void(WorkProgress&)>& work) override;
    // In place, on the text area's own buffer: no QString and no copy of the whole text.
    QByteArrayView TextUtf8() override;
    void SetTextUtf8(QByteArrayView utf8) override;
    std::unique_ptr<TextLoad> BeginTextLoad(qsizetype sizeHint) override;
    std::unique_ptr<TextLoad> BeginTextReplace(qsizetype sizeHint) override;
    // The editor's own positions, which count UTF-8 bytes.
    Selection SelectionUtf8() override;
    void SelectUtf8(qsizetype start, qsizetype end) override;
    qsizetype LineCount() override;
    qsizetype LineOfUtf8(qsizetype position) override;
    qsizetype LineStartUtf8(qsizetype line) override;
    void ExtendTextUtf8(qsizetype dropBytes, QByteArrayView utf8, bool followEnd,
                        bool asEdit = false) override;

    void setExitAction(ExitAction action) { exitAction_ = std::move(action); }
    // How long work runs before its progress dialog shows; tests shorten it.
    void setLongWorkDialogDelay(std::chrono::milliseconds delay) { longWorkDelay_ = delay; }

  private:
    class ChangeBatch;
    class AreaTextLoad;

    void onTextChanged();

    QWidget& window_;
    TextArea& textArea_;
    std::function<void()> changeHandler_;
    QMetaObject::Connection changeConnection_;
    int batchDepth_ = 0;
    bool changedInBatch_ = false;
    int busyDepth_ = 0;
    ExitAction exitAction_;
    std::chrono::milliseconds longWorkDelay_ = LongWorkDisplay().delay;
};

} // namespace quirna
