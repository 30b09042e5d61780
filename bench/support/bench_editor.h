// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ui_services.h"
#include "ui/platform/qt_ui_services.h"
#include "ui/text_area/text_area.h"

#include <QApplication>
#include <QByteArray>
#include <QMainWindow>

#include <cstdio>
#include <optional>

namespace quirna::bench {

// A Qt application with one 800 × 600 window showing a text area, shown and painted once: the
// editor as a benchmark drives it, made inside the child process that measures.
class ShownTextArea {
  public:
    explicit ShownTextArea(const char* name)
        : name_(name), argv_{name_.data(), nullptr}, app_(argc_, argv_), area_(new TextArea) {
        window_.setCentralWidget(area_);
        window_.resize(800, 600);
        window_.show();
        QCoreApplication::processEvents();
    }

    QMainWindow& window() { return window_; }
    TextArea& area() { return *area_; }

  private:
    QByteArray name_;
    int argc_ = 1;
    char* argv_[2];
    QApplication app_;
    QMainWindow window_;
    TextArea* area_;
};

// The real interface services, with the dialogs answered by the script.
class ScriptedQtUi : public QtUiServices {
  public:
    using QtUiServices::QtUiServices;
    QString nextPath;                           // what the file dialog gives
    QString folder;                             // the program folder; "" the real one
    QString promptAnswer = QStringLiteral("("); // what the text prompt gives
    int messageAnswer = msg::kYes;              // what every message box answers

    QString ShowFileDialog(const FileDialogRequest&) override { return nextPath; }
    QString PromptText(const QString&, const QString&, const QString&) override {
        return promptAnswer;
    }
    int ShowMessage(const QString& text, int, const std::optional<QString>&) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return messageAnswer;
    }
    QString ProgramFolder() override {
        return folder.isEmpty() ? QtUiServices::ProgramFolder() : folder;
    }
};

} // namespace quirna::bench
