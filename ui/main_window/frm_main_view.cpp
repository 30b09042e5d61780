// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's view menu (line numbers, zoom, font) and recent files, and what of them
// the program's own settings file keeps.
#include "core/platform/failure.h"
#include "core/platform/ui_services.h"
#include "document/files/file_commands.h"
#include "document/settings/recent_files.h"
#include "ui/main_window/frm_main.h"
#include "ui/main_window/main_menus.h"
#include "ui/main_window/recent_files_menu.h"
#include "ui/main_window/view_settings_keeper.h"
#include "ui/text_area/line_number_margin.h"
#include "ui/text_area/text_appearance.h"
#include "ui/text_area/text_area.h"

#include <QAction>
#include <QFontDialog>
#include <QMenu>

namespace quirna {

namespace {

// mnu_view_sub
constexpr qint16 kLineNumbersItem = 0;
constexpr qint16 kZoomInItem = 2;
constexpr qint16 kZoomOutItem = 3;
constexpr qint16 kZoomResetItem = 4;
constexpr qint16 kFontItem = 6;
// mnu_file_sub
constexpr qint16 kRecentFilesItem = 8;

} // namespace

void frm_Main::buildView() {
    lineNumbers_ = new LineNumberMargin(*txtEdit_);
    appearance_ = new TextAppearance(*txtEdit_);
    viewSettings_ = new ViewSettingsKeeper(ui_->ProgramFolder(), this);
    viewSettings_->setFailureHandler([this](const QString& path, const QString& error) {
        return tellSettingsNotWritten(path, error);
    });
    connect(appearance_, &TextAppearance::changed, this, [this] {
        lineNumbers_->restyle();
        viewSettings_->setZoom(appearance_->zoom());
        const QFont font = appearance_->font();
        viewSettings_->setFont(font == TextAppearance::defaultFont() ? QString() : font.toString());
    });
}

void frm_Main::buildViewMenu(QMenu& viewMenu, QMenu& fileMenu) {
    lineNumbersAction_ = MenuAction(viewMenu, kLineNumbersItem);
    QAction* recentItem = MenuAction(fileMenu, kRecentFilesItem);
    recentMenu_ = recentItem ? recentItem->menu() : nullptr;
    if (!recentMenu_)
        return;
    const auto fill = [this] {
        FillRecentFilesMenu(*recentMenu_, viewSettings_->recentFiles(),
                            [this](qint16 index) { mnu_recent_sub_Click(index); });
    };
    connect(viewSettings_, &ViewSettingsKeeper::recentFilesChanged, recentMenu_, fill);
    fill();
}

// What the settings file kept; a font it names that the system lacks comes as Qt's nearest.
void frm_Main::applyViewSettings() {
    const ViewSettings settings = viewSettings_->settings(); // a copy: applying it changes it
    QFont font;
    if (!settings.font.isEmpty() && font.fromString(settings.font))
        appearance_->setFont(font);
    appearance_->setZoom(settings.zoom);
    lineNumbers_->setShown(settings.lineNumbers);
    lineNumbersAction_->setChecked(settings.lineNumbers);
}

void frm_Main::rememberDocument() {
    viewSettings_->addRecent(state_.strFilePath);
}

void frm_Main::mnu_view_sub_Click(qint16 index) {
    switch (index) {
    case kLineNumbersItem:
        dispatch([this] { toggleLineNumbers(); });
        // The item checks itself when chosen; it shows the mode whether or not it changed.
        lineNumbersAction_->setChecked(lineNumbers_->shown());
        return;
    case kZoomInItem:
        return dispatch([this] { appearance_->zoomIn(); });
    case kZoomOutItem:
        return dispatch([this] { appearance_->zoomOut(); });
    case kZoomResetItem:
        return dispatch([this] { appearance_->setZoom(0); });
    case kFontItem:
        return dispatch([this] { chooseFont(); });
    default:
        return;
    }
}

void frm_Main::mnu_recent_sub_Click(qint16 index) {
    if (index == kClearRecentIndex)
        return dispatch([this] { viewSettings_->clearRecent(); });
    openRecent(index);
}

void frm_Main::toggleLineNumbers() {
    lineNumbers_->setShown(!lineNumbers_->shown());
    viewSettings_->setLineNumbers(lineNumbers_->shown());
}

// As Open with the path already chosen: the unsaved-changes question first. A file gone since
// gets Open's message and leaves the list, local or remote alike: only when the file system or
// the server says there is no such file, not when a host could not be reached.
void frm_Main::openRecent(qint16 position) {
    const QStringList& recent = viewSettings_->recentFiles();
    if (position < 0 || position >= recent.size())
        return;
    const QString path = recent[position];
    dispatch([this, &path] {
        if (!commands_->MaybeSave())
            return;
        if (commands_->OpenDocument(path) == Failure::kFileNotFound)
            viewSettings_->removeRecent(path);
    });
}

void frm_Main::chooseFont() {
    bool chosen = false;
    const QFont font =
        QFontDialog::getFont(&chosen, appearance_->font(), this, QStringLiteral("フォント"));
    if (chosen)
        appearance_->setFont(font);
}

// Once a run, and never over another command's dialog: the settings are only a comfort.
bool frm_Main::tellSettingsNotWritten(const QString& path, const QString& error) {
    return commandGate_.Run(*ui_, [this, &path, &error] {
        ui_->ShowMessage(QStringLiteral("表示の設定と最近使ったファイルの一覧を %1 に保存できません"
                                        "でした。次に変更したときにもう一度保存します。\n\n%2")
                             .arg(path, error),
                         msg::kOkOnly);
    });
}

} // namespace quirna
