// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/record_files.h"
#include "document/files/file_commands.h"
#include "document/mdl_function.h"
#include "support/fake_ui_services.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quirna::test {

// One running editor: the document state, the file commands and the scripted window, with the
// text area's Change wired to the commands as the main window wires it, and a fresh folder.
struct DocumentSession {
    QTemporaryDir dir;
    FakeUiServices ui;
    RecordFiles files;
    mdl_Function state;
    FileCommands commands{ui, files, state};

    DocumentSession() {
        ui.SetChangeHandler([this] { commands.OnTextChange(); });
        ui.programFolder = dir.path();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QString fileWith(const QString& name, const QByteArray& bytes) const {
        WriteBytes(path(name), bytes);
        return path(name);
    }

    void open(const QString& filePath) {
        ui.fileDialogAnswers.push_back(filePath);
        commands.subOpen();
    }

    void saveAs(const std::optional<QString>& filePath) {
        ui.fileDialogAnswers.push_back(filePath);
        commands.subSave(1);
    }

    // The document as the user left it: typed text that is not saved yet.
    void type(const QString& text) { ui.SetText(text); }

    // Names of the entries in a folder, to find temporary files left behind.
    static QStringList entries(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

} // namespace quirna::test
