// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialogs/dir_sel_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include <dirent.h>

namespace quirna {

namespace {

constexpr int kClientWidth = 285; // 4275 × 3195 twips at 15 twips a pixel
constexpr int kClientHeight = 213;
constexpr int kIndentPerLevel = 2;
constexpr int kPathRole = Qt::UserRole;

QPushButton* makeButton(const QString& caption, const QString& name, const QRect& place,
                        QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    // Enter and Esc act only through the focused control, never through a default button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// Whether the folder's entries can be read. QDir gives an empty list for a folder it cannot
// read, so ask the system itself.
bool canList(const QString& path) {
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

// "/", then every folder down to the path: "/", "/home", "/home/user".
QStringList chainTo(const QString& path) {
    QStringList chain{QStringLiteral("/")};
    QString sofar;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        sofar += QLatin1Char('/') + part;
        chain.append(sofar);
    }
    return chain;
}

QString nameOf(const QString& path) {
    const QString name = QDir(path).dirName();
    return name.isEmpty() ? QStringLiteral("/") : name;
}

} // namespace

frmDirSel::frmDirSel(mdl_Function& state, QWidget* parent)
    : frmDirSel(state, mountedDrives(), parent) {}

frmDirSel::frmDirSel(mdl_Function& state, QList<Drive> drives, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      state_(state), drives_(std::move(drives)) {
    setWindowTitle(QStringLiteral("保存フォルダの設定"));
    setFixedSize(kClientWidth, kClientHeight);
    buildControls();

    // Opening asks nothing: an unreadable current folder just shows no subfolders.
    const QString start = QDir::currentPath();
    listFolder(start.isEmpty() ? QStringLiteral("/") : start);
    drvSelDrv_->setFocus();
}

void frmDirSel::buildControls() {
    drvSelDrv_ = new QComboBox(this);
    drvSelDrv_->setObjectName(QStringLiteral("drvSelDrv"));
    drvSelDrv_->setGeometry(8, 8, 161, 20);
    for (const Drive& drive : drives_)
        drvSelDrv_->addItem(drive.label, drive.rootPath);

    dirSeldir_ = new QListWidget(this);
    dirSeldir_->setObjectName(QStringLiteral("dirSeldir"));
    dirSeldir_->setGeometry(8, 40, 161, 160);

    cmdDecide_ = makeButton(QStringLiteral("決定"), QStringLiteral("cmdDecide"),
                            QRect(184, 8, 89, 33), this);
    cmdCancel_ = makeButton(QStringLiteral("キャンセル"), QStringLiteral("cmdCancel"),
                            QRect(184, 56, 89, 33), this);

    setTabOrder(drvSelDrv_, dirSeldir_);
    setTabOrder(dirSeldir_, cmdDecide_);
    setTabOrder(cmdDecide_, cmdCancel_);

    connect(drvSelDrv_, &QComboBox::currentIndexChanged, this, &frmDirSel::onDriveChanged);
    connect(dirSeldir_, &QListWidget::itemActivated, this, &frmDirSel::onFolderActivated);
    connect(cmdDecide_, &QPushButton::clicked, this, &frmDirSel::onDecide);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void frmDirSel::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        // The chooser has no cancel button: Esc closes nothing.
        event->accept();
        return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        // Enter presses the focused button, as Space does; elsewhere the control has had it.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// QDialog::showEvent would centre the chooser on its parent, and on X11 that position goes to
// the window manager as one the user asked for. Skipping it leaves the position unset (no
// Qt::WA_Moved either, which would ask for 0,0), so the window manager places the chooser; it
// stays modal and transient for the main window.
void frmDirSel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
}

void frmDirSel::onDriveChanged(int index) {
    if (index < 0 || index >= drives_.size())
        return;
    if (!tryOpen(drives_[index].rootPath, QStringLiteral("ドライブ")))
        selectDriveOf(currentFolder_);
}

void frmDirSel::onFolderActivated(QListWidgetItem* item) {
    if (item)
        tryOpen(item->data(kPathRole).toString(), QStringLiteral("フォルダ"));
}

void frmDirSel::onDecide() {
    state_.strSaveDir = currentFolder_;
    accept();
}

bool frmDirSel::tryOpen(const QString& path, const QString& kind) {
    if (!canList(path)) {
        showReadError(kind, path);
        return false;
    }
    listFolder(path);
    return true;
}

void frmDirSel::listFolder(const QString& path) {
    currentFolder_ = QDir::cleanPath(QDir(path).absolutePath());
    subfolders_ = QDir(currentFolder_)
                      .entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                 QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    fillFolderList();
    selectDriveOf(currentFolder_);
}

void frmDirSel::fillFolderList() {
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    dirSeldir_->clear();

    const QStringList chain = chainTo(currentFolder_);
    for (int level = 0; level < chain.size(); ++level) {
        auto* item = new QListWidgetItem(
            openIcon, QString(level * kIndentPerLevel, QLatin1Char(' ')) + nameOf(chain[level]),
            dirSeldir_);
        item->setData(kPathRole, chain[level]);
    }
    dirSeldir_->setCurrentRow(static_cast<int>(chain.size()) - 1);

    const QString childIndent(chain.size() * kIndentPerLevel, QLatin1Char(' '));
    const QString base = currentFolder_ == QStringLiteral("/") ? QString() : currentFolder_;
    for (const QString& name : subfolders_) {
        auto* item = new QListWidgetItem(closedIcon, childIndent + name, dirSeldir_);
        item->setData(kPathRole, base + QLatin1Char('/') + name);
    }
    dirSeldir_->setToolTip(currentFolder_);
}

void frmDirSel::selectDriveOf(const QString& path) {
    const int index = driveHolding(drives_, path);
    const QSignalBlocker blocker(drvSelDrv_);
    drvSelDrv_->setCurrentIndex(index);
}

void frmDirSel::showReadError(const QString& kind, const QString& path) {
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("%1 %2 を読み込めません。\n"
                                        "媒体が入っていないか、読み取る権限がないか、"
                                        "もう存在しません。")
                             .arg(kind, path));
}

} // namespace quirna
