// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ui_services.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace quirna::test {

// A scripted UiServices: dialogs answer from queues, the text area and the clipboard are plain
// strings, and every call is recorded so a test can check what a command showed and asked.
class FakeUiServices : public UiServices {
  public:
    struct Message {
        QString text;
        int style;
        std::optional<QString> title;
    };
    struct Prompt {
        QString prompt, title, defaultText;
    };

    // --- script: answers taken in order; an unscripted dialog fails the test ---
    std::deque<int> messageAnswers;
    std::deque<std::optional<QString>> promptAnswers;     // nullopt: Cancel
    std::deque<std::optional<QString>> fileDialogAnswers; // nullopt: Cancel
    std::function<void(QDialog&)> onModalWindow;          // runs while the window is "shown"
    QString programFolder = QStringLiteral("/opt/quirna");

    // --- record ---
    std::vector<Message> messages;
    std::vector<Prompt> prompts;
    std::vector<FileDialogRequest> fileDialogs;
    QStringList calls; // operation names in call order ("ShowMessage", "SetText", ...)
    QString caption;
    int changeCount = 0; // Change notifications raised
    int undoSteps = 0;   // completed BeginUndoStep/EndUndoStep pairs
    int undoClears = 0;
    int busyDepth = 0; // must be 0 once a command has returned
    int busyCount = 0; // how often the wait cursor was shown
    bool programEnded = false;
    int modalWindowsShown = 0;

    // --- the text area and clipboard ---
    QString text;
    qsizetype selStart = 0, selEnd = 0; // selection [selStart, selEnd) in code units
    std::optional<QString> clipboard;   // nullopt: holds no text

    // Sets the text without raising Change (the state before a command runs).
    void PresetText(const QString& t);
    void Select(qsizetype start, qsizetype end);

    int ShowMessage(const QString& text, int style,
                    const std::optional<QString>& title = std::nullopt) override;
    QString PromptText(const QString& prompt, const QString& title,
                       const QString& defaultText) override;
    QString ShowFileDialog(const FileDialogRequest& request) override;
    void ClipboardClear() override;
    void ClipboardSetText(const QString& t) override;
    QString ClipboardGetText() override;
    void SetCaption(const QString& c) override;
    void ShowModalWindow(QDialog& window) override;
    void EndProgram() override;
    QString ProgramFolder() override;
    QString Text() override;
    void SetText(const QString& t) override;
    QString SelText() override;
    void SetSelText(const QString& t) override;
    void SetChangeHandler(std::function<void()> handler) override;
    void BeginUndoStep() override;
    void EndUndoStep() override;
    void ClearUndoHistory() override;
    void SetBusy(bool busy) override;
    // The selection above, told in bytes of the text's UTF-8.
    Selection SelectionUtf8() override;
    void SelectUtf8(qsizetype start, qsizetype end) override;

    // --- long work: runs inline, at once; recorded as "RunLongWork" in calls and its label in
    // longWorkLabels. CancelRequested turns true after cancelLongWorkAfter Report calls of each
    // work (0: from the start; -1: never). Work that calls a recorded operation fails the test.
    int cancelLongWorkAfter = -1;
    QStringList longWorkLabels;
    void RunLongWork(const QString& label, const std::function<void(WorkProgress&)>& work) override;

  private:
    void raiseChange();
    std::function<void()> changeHandler_;
    int undoDepth_ = 0;
};

} // namespace quirna::test
