#pragma once

#include "ui/ui_services.h"

namespace quirna::bench {

// A UiServices whose text area is a plain string: the benchmarks time the commands' own work,
// not a widget's. Tail cut's prompt answers `promptAnswer`.
class MemoryUiServices : public UiServices {
  public:
    QString text;
    QString programFolder;
    QString promptAnswer = QStringLiteral("(");

    int ShowMessage(const QString&, int, const std::optional<QString>&) override { return 1; }
    QString PromptText(const QString&, const QString&, const QString&) override {
        return promptAnswer;
    }
    QString ShowFileDialog(const FileDialogRequest&) override { return QString(); }
    void ClipboardClear() override {}
    void ClipboardSetText(const QString&) override {}
    QString ClipboardGetText() override { return QString(); }
    void SetCaption(const QString&) override {}
    void ShowModalWindow(QDialog&) override {}
    void EndProgram() override {}
    QString ProgramFolder() override { return programFolder; }
    QString Text() override { return text; }
    void SetText(const QString& t) override { text = t; }
    QString SelText() override { return QString(); }
    void SetSelText(const QString&) override {}
    void SetChangeHandler(std::function<void()>) override {}
    void BeginUndoStep() override {}
    void EndUndoStep() override {}
    void ClearUndoHistory() override {}
    void SetBusy(bool) override {}
};

} // namespace quirna::bench
