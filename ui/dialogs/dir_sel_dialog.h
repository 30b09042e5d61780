// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/mdl_function.h"
#include "ui/dialogs/mounted_drives.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace quirna {

// The folder chooser: a drive list, a folder list, "決定" and "キャンセル". It opens on the
// process's current drive and folder; only "決定" touches strSaveDir, taking the folder that
// the user has opened in the folder list (not merely highlighted). The caller builds it anew
// for every opening, usually on the stack, and shows it modally. It asks for no position: the
// window manager places it as it places any new window.
class frmDirSel : public QDialog {
    Q_OBJECT
  public:
    explicit frmDirSel(mdl_Function& state, QWidget* parent = nullptr);
    // With a given drive list in place of the machine's mounted drives.
    frmDirSel(mdl_Function& state, QList<Drive> drives, QWidget* parent = nullptr);

    // The folder the folder list shows: an absolute path with "/" separators.
    QString currentFolder() const { return currentFolder_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildControls();
    void onDriveChanged(int index);
    void onFolderActivated(QListWidgetItem* item);
    void onDecide();
    // Lists the folder; on a folder that cannot be read it says so and changes nothing.
    bool tryOpen(const QString& path, const QString& kind);
    void listFolder(const QString& path);
    void fillFolderList();
    void selectDriveOf(const QString& path);
    void showReadError(const QString& kind, const QString& path);

    mdl_Function& state_;
    QList<Drive> drives_;
    QString currentFolder_;
    QStringList subfolders_;

    QComboBox* drvSelDrv_ = nullptr;
    QListWidget* dirSeldir_ = nullptr;
    QPushButton* cmdDecide_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};

} // namespace quirna
