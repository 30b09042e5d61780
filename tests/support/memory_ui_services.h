// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ui_services.h"

#include <QString>

namespace quirna::test {

// The least UiServices the commands need, for benchmarks and fuzz targets: the text area is a
// string, the prompt gives a fixed answer and the program folder is a folder of the caller's
// choosing. No widgets, so it runs without a QApplication and times only the commands' work.
class MemoryUiServices : public UiServices {
  public:
    QString text;
    QString promptAnswer = QStringLiteral("(");
    QString programFolder;

    int ShowMessage(const QString&, int, const std::optional<QString>&) override {
        return msg::kOk;
    }
    QString PromptText(const QString&, const QString&, const QString&) override {
        return promptAnswer;
    }
    QString ShowFileDialog(const FileDialogRequest&) override { return {}; }
    void ClipboardClear() override {}
    void ClipboardSetText(const QString&) override {}
    QString ClipboardGetText() override { return {}; }
    void SetCaption(const QString&) override {}
    void ShowModalWindow(QDialog&) override {}
    void EndProgram() override {}
    QString ProgramFolder() override { return programFolder; }
    QString Text() override { return text; }
    void SetText(const QString& t) override { text = t; }
    QString SelText() override { return {}; }
    void SetSelText(const QString&) override {}
    void SetChangeHandler(std::function<void()>) override {}
    void BeginUndoStep() override {}
    void EndUndoStep() override {}
    void ClearUndoHistory() override {}
    void SetBusy(bool) override {}
};

} // namespace quirna::test
