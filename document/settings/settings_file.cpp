// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/settings/settings_file.h"

#include "core/platform/failure.h"
#include "core/platform/program_folder.h"

namespace quirna {

namespace {

// Closes whatever a failed step left open, so the next command starts with no file open.
void dropOpenFiles(RecordFiles& files) {
    try {
        files.DiscardAllFiles();
    } catch (const Failure&) {
    }
}

QString readSaveDir(RecordFiles& files, const QString& path) {
    const RecordFiles::Handle handle = files.OpenForReading(path);
    QString saveDir;
    try {
        saveDir = files.InputField(handle);
    } catch (const Failure& failure) {
        // An empty file holds no field: it means no save folder, as a missing file does.
        if (failure.number() != Failure::kInputPastEnd)
            throw;
    }
    files.CloseAllFiles();
    return saveDir;
}

} // namespace

void LoadSettings(UiServices& ui, RecordFiles& files, mdl_Function& state) {
    const QString path = SettingsFileToRead(ui.ProgramFolder());
    if (RecordFiles::FileExists(path)) {
        try {
            state.strSaveDir = readSaveDir(files, path);
        } catch (const Failure& failure) {
            dropOpenFiles(files);
            state.strSaveDir.clear();
            ui.ShowMessage(QStringLiteral("保存フォルダの設定を読み込めませんでした。"
                                          "保存フォルダは未設定のまま起動します。\n\n") +
                               failure.description(),
                           msg::kOkOnly);
        }
    }
    ui.SetCaption(kNewDocumentCaption);
}

void UnloadSettings(UiServices& ui, RecordFiles& files, const mdl_Function& state) {
    const QString path = SettingsFileToWrite(ui.ProgramFolder());
    if (countUnmappable(state.strSaveDir, TextEncoding::Cp932) > 0) {
        // Written as "?" the folder would come back as a path that does not exist.
        ui.ShowMessage(QStringLiteral("保存フォルダ「%1」の名前には設定ファイル %2 に書けない"
                                      "文字が含まれているため、保存フォルダの設定を保存しません"
                                      "でした。設定ファイルは前のままです。")
                           .arg(state.strSaveDir, path),
                       msg::kOkOnly);
        return;
    }
    try {
        const RecordFiles::Handle handle = files.OpenForWriting(path);
        files.PrintLine(handle, state.strSaveDir);
        files.CloseAllFiles();
    } catch (const Failure& failure) {
        dropOpenFiles(files);
        ui.ShowMessage(QStringLiteral("保存フォルダの設定を保存できませんでした。"
                                      "設定ファイルは前のままです。\n\n") +
                           failure.description(),
                       msg::kOkOnly);
    }
}

} // namespace quirna
