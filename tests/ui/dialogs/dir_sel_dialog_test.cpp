// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/qt_printers.h"
#include "ui/dialogs/dir_sel_dialog.h"

#include "ui/dialogs/mounted_drives.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <ostream>

namespace quirna {
namespace {

using namespace Qt::StringLiterals;

// Closes the next modal message box as soon as it shows, and keeps its text.
class MessageCatcher {
  public:
    // The zero-delay timer fires from the event loop the modal box itself runs, so the box is the
    // active modal widget and gets accepted; if no message box is active then, text stays empty.
    MessageCatcher() {
        QTimer::singleShot(0, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                box->accept();
            }
        });
    }
    QString text;
};

class DirSelTest : public ::testing::Test {
  protected:
    // Uses the canonical path so expected paths equal the ones the dialog reports even when the
    // temporary folder lies behind a symlink; the current folder is set to logs because the
    // chooser opens there, and strSaveDir gets a value the tests check stays untouched.
    void SetUp() override {
        ASSERT_TRUE(tree.isValid());
        root = QDir(tree.path()).canonicalPath();
        for (const char* sub : {"logs/2001", "logs/2002", "other"})
            ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(sub)));
        previous = QDir::currentPath();
        QDir::setCurrent(root + QStringLiteral("/logs"));
        state.strSaveDir = QStringLiteral("/kept");
    }
    // Puts the current folder back so later tests do not start inside this test's temporary tree.
    void TearDown() override { QDir::setCurrent(previous); }

    // A missing child fails the check and comes back as null.
    template <typename T> static T* child(QWidget& dialog, const char* name) {
        auto* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QListWidget* folders(frmDirSel& dialog) {
        return child<QListWidget>(dialog, "dirSeldir");
    }
    // Compares trimmed item text, so padding around a folder name in the list does not matter.
    static QListWidgetItem* itemNamed(frmDirSel& dialog, const QString& name) {
        QListWidget* list = folders(dialog);
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().trimmed() == name)
                return list->item(row);
        ADD_FAILURE() << "no folder item " << name.toStdString();
        return nullptr;
    }
    // A double click is sent after a single click on the same spot, as a real double click
    // delivers a press first.
    static void click(frmDirSel& dialog, const QString& name, bool twice = false) {
        dialog.show(); // items have a place on the screen only once shown
        QListWidget* list = folders(dialog);
        const QPoint place = list->visualItemRect(itemNamed(dialog, name)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place);
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, place);
    }
    static void doubleClick(frmDirSel& dialog, const QString& name) { click(dialog, name, true); }
    // Key clicks and focus changes reach the controls only once the dialog is the active window,
    // so the keyboard tests wait for that.
    static void showActive(frmDirSel& dialog) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    QTemporaryDir tree;
    QString root;
    QString previous;
    mdl_Function state;
};

// Checks the fixed frame: the expected caption, 285 × 213 with equal minimum and maximum size, a
// plain dialog with title and close button but no minimize or maximize, and no deletion on close
// so a dialog on the stack stays valid.
TEST_F(DirSelTest, WindowFrameCaptionAndSize) {
    frmDirSel dialog(state);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("保存フォルダの設定"));
    EXPECT_EQ(dialog.size(), QSize(285, 213));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(dialog.testAttribute(Qt::WA_DeleteOnClose));
}

// Qt would centre the chooser on the main window and hand that to the window manager as the
// user's choice; the chooser asks for no position, and stays modal and transient for the window.
TEST_F(DirSelTest, AsksForNoPositionAndStaysModalOverTheMainWindow) {
    QWidget window;
    window.setGeometry(100, 100, 600, 400); // within the offscreen screen of 800 × 600
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    frmDirSel dialog(state, &window);
    dialog.setWindowModality(Qt::ApplicationModal); // as exec() shows it
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.testAttribute(Qt::WA_Moved));
    EXPECT_GT((dialog.geometry().center() - window.geometry().center()).manhattanLength(), 50)
        << "centred on the main window";
    EXPECT_TRUE(dialog.isModal());
    ASSERT_NE(dialog.windowHandle(), nullptr);
    EXPECT_EQ(dialog.windowHandle()->transientParent(), window.windowHandle());
    EXPECT_EQ(dialog.size(), QSize(285, 213));
}

// Neither button may be default or auto-default, so Return in another control presses nothing.
TEST_F(DirSelTest, ControlsSitAtTheirPlacesWithoutDefaultButton) {
    frmDirSel dialog(state);
    const struct {
        const char* name;
        QRect place;
    } controls[] = {{"drvSelDrv", {8, 8, 161, 20}},
                    {"dirSeldir", {8, 40, 161, 160}},
                    {"cmdDecide", {184, 8, 89, 33}},
                    {"cmdCancel", {184, 56, 89, 33}}};
    for (const auto& control : controls)
        EXPECT_EQ(child<QWidget>(dialog, control.name)->geometry(), control.place) << control.name;
    auto* decide = child<QPushButton>(dialog, "cmdDecide");
    auto* cancel = child<QPushButton>(dialog, "cmdCancel");
    EXPECT_EQ(decide->text(), QStringLiteral("決定"));
    EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
    for (QPushButton* button : {decide, cancel}) {
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
    }
}

// Five steps cover the four controls and the wrap back to the drive list.
TEST_F(DirSelTest, FocusStartsOnDriveListAndTabWalksTheControlsInOrder) {
    frmDirSel dialog(state);
    showActive(dialog);
    QStringList order;
    for (int step = 0; step < 5; ++step) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, QStringList({u"drvSelDrv"_s, u"dirSeldir"_s, u"cmdDecide"_s, u"cmdCancel"_s,
                                  u"drvSelDrv"_s}));
}

// The selected drive is the one mountedDrives says holds the current folder that SetUp moved into
// the temporary tree.
TEST_F(DirSelTest, DriveListHasRootFirstAndTheCurrentDriveSelected) {
    frmDirSel dialog(state);
    auto* drives = child<QComboBox>(dialog, "drvSelDrv");
    ASSERT_GT(drives->count(), 0);
    EXPECT_EQ(drives->itemData(0).toString(), QStringLiteral("/"));
    const QList<Drive> machine = mountedDrives();
    const int holding = driveHolding(machine, QDir::currentPath());
    ASSERT_GE(holding, 0);
    EXPECT_EQ(drives->currentData().toString(), machine[holding].rootPath);
}

// The timer clicks Decide once exec's event loop runs; the inner scope ends that dialog first.
// After logs/2002 is saved, the third chooser still opens in logs, not in the folder just saved.
TEST_F(DirSelTest, DecideAtOnceTakesTheCurrentFolderAndReopeningStartsThereAgain) {
    {
        frmDirSel dialog(state);
        EXPECT_TRUE(itemNamed(dialog, QStringLiteral("2001")));
        EXPECT_EQ(folders(dialog)->currentItem()->text().trimmed(), QStringLiteral("logs"));
        QTimer::singleShot(0, child<QPushButton>(dialog, "cmdDecide"), &QPushButton::click);
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    }
    EXPECT_EQ(state.strSaveDir, root + QStringLiteral("/logs"));

    frmDirSel again(state);
    doubleClick(again, QStringLiteral("2002"));
    child<QPushButton>(again, "cmdDecide")->click();
    EXPECT_EQ(state.strSaveDir, root + QStringLiteral("/logs/2002"));

    frmDirSel third(state);
    EXPECT_EQ(third.currentFolder(), root + QStringLiteral("/logs"));
}

// Double-clicking logs, listed above the opened 2001, goes back up; a single click on 2002 only
// highlights it, so Decide saves the opened logs.
TEST_F(DirSelTest, DecideTakesTheOpenedFolderNotTheHighlightedOne) {
    frmDirSel dialog(state);
    doubleClick(dialog, QStringLiteral("2001"));
    EXPECT_EQ(dialog.currentFolder(), root + QStringLiteral("/logs/2001"));
    // Going up: the parent is listed above the opened folder.
    doubleClick(dialog, QStringLiteral("logs"));
    EXPECT_EQ(dialog.currentFolder(), root + QStringLiteral("/logs"));
    click(dialog, QStringLiteral("2002"));
    EXPECT_EQ(folders(dialog)->currentItem()->text().trimmed(), QStringLiteral("2002"));
    child<QPushButton>(dialog, "cmdDecide")->click();
    EXPECT_EQ(state.strSaveDir, root + QStringLiteral("/logs"));
}

// Return in the list acts like a double click: it opens the highlighted folder, and neither closes
// the dialog nor saves.
TEST_F(DirSelTest, EnterOpensTheHighlightedFolderAndKeepsTheChooserOpen) {
    frmDirSel dialog(state);
    showActive(dialog);
    QListWidget* list = folders(dialog);
    list->setFocus();
    list->setCurrentItem(itemNamed(dialog, QStringLiteral("2002")));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dialog.currentFolder(), root + QStringLiteral("/logs/2002"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(state.strSaveDir, QStringLiteral("/kept"));
}

// Escape in each control leaves the dialog open, and so does Return on the drive list since no
// button is default; Return on a focused Decide accepts and saves the opened folder.
TEST_F(DirSelTest, EscClosesNothingAndEnterActsOnlyOnAFocusedButton) {
    frmDirSel dialog(state);
    showActive(dialog);
    for (const char* name : {"drvSelDrv", "dirSeldir", "cmdCancel"}) {
        auto* control = child<QWidget>(dialog, name);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible()) << name;
    }
    auto* drives = child<QWidget>(dialog, "drvSelDrv");
    drives->setFocus();
    QTest::keyClick(drives, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(state.strSaveDir, QStringLiteral("/kept"));

    auto* decide = child<QPushButton>(dialog, "cmdDecide");
    decide->setFocus();
    QTest::keyClick(decide, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(state.strSaveDir, root + QStringLiteral("/logs"));
}

// Cancel and closing the window both reject, and strSaveDir keeps SetUp's value even after another
// folder was opened.
TEST_F(DirSelTest, CancelAndCloseButtonChangeNothing) {
    {
        frmDirSel dialog(state);
        doubleClick(dialog, QStringLiteral("2001"));
        QTimer::singleShot(0, child<QPushButton>(dialog, "cmdCancel"), &QPushButton::click);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    }
    {
        frmDirSel dialog(state);
        QTimer::singleShot(0, &dialog, &QWidget::close);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    }
    EXPECT_EQ(state.strSaveDir, QStringLiteral("/kept"));
}

// A drive list passed in replaces the machine's mounts; choosing its second entry opens that
// drive's root.
TEST_F(DirSelTest, DriveChangeListsThatDrivesRoot) {
    const QString drive = root + QStringLiteral("/other");
    frmDirSel dialog(state, {{u"/"_s, u"/"_s}, {drive, QStringLiteral("other")}});
    auto* drives = child<QComboBox>(dialog, "drvSelDrv");
    EXPECT_EQ(drives->currentIndex(), 0);
    drives->setCurrentIndex(1);
    EXPECT_EQ(dialog.currentFolder(), drive);
    child<QPushButton>(dialog, "cmdDecide")->click();
    EXPECT_EQ(state.strSaveDir, drive);
}

// A drive whose root does not exist brings a message naming it, then the drive list goes back to
// the previous entry and the listed folder stays; the catcher is made just before the change so
// its timer fires inside the message box's loop.
TEST_F(DirSelTest, UnreadableDriveIsReportedAndChangesNothing) {
    const QString missing = root + QStringLiteral("/unplugged");
    frmDirSel dialog(state, {{u"/"_s, u"/"_s}, {missing, QStringLiteral("usb")}});
    showActive(dialog);
    auto* drives = child<QComboBox>(dialog, "drvSelDrv");
    MessageCatcher message;
    drives->setCurrentIndex(1);
    EXPECT_TRUE(message.text.contains(missing)) << message.text.toStdString();
    EXPECT_EQ(dialog.currentFolder(), root + QStringLiteral("/logs"));
    EXPECT_EQ(drives->currentIndex(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(state.strSaveDir, QStringLiteral("/kept"));
}

// The input mixes system and runtime mounts, a duplicate /home and volume labels; the result keeps
// / first, then the rest in path order without duplicates, and shows a volume label only when the
// path lacks it.
TEST(MountedDrives, KeepsRootFirstAndTheDrivesAUserWouldPick) {
    const QList<MountedVolume> volumes = {
        {u"/proc"_s, u"proc"_s, u""_s},
        {u"/mnt/data"_s, u"ext4"_s, u""_s},
        {u"/"_s, u"overlay"_s, u""_s},
        {u"/sys/fs/cgroup"_s, u"cgroup2"_s, u""_s},
        {u"/dev/shm"_s, u"tmpfs"_s, u""_s},
        {u"/run/user/1000"_s, u"tmpfs"_s, u""_s},
        {u"/media/usb"_s, u"vfat"_s, u"STICK"_s},
        {u"/home"_s, u"ext4"_s, u""_s},
        {u"/home"_s, u"ext4"_s, u""_s},
        {u"/boot/efi"_s, u"vfat"_s, u""_s},
        {u"/snap/core/1"_s, u"squashfs"_s, u""_s},
        {u"/run/media/user/CARD"_s, u"exfat"_s, u"CARD"_s},
        {u"/tmp"_s, u"tmpfs"_s, u""_s},
    };
    QStringList roots, labels;
    for (const Drive& drive : userDrives(volumes)) {
        roots << drive.rootPath;
        labels << drive.label;
    }
    EXPECT_EQ(roots, QStringList({u"/"_s, u"/home"_s, u"/media/usb"_s, u"/mnt/data"_s,
                                  u"/run/media/user/CARD"_s}));
    EXPECT_EQ(labels[2], u"/media/usb [STICK]"_s);
    EXPECT_EQ(labels[4], u"/run/media/user/CARD"_s); // the name is already in the path
}

// Indices count from / at 0, then /home and /media/usb in path order; matching goes by whole path
// segments, so /media/usbx falls back to /.
TEST(MountedDrives, TheDriveHoldingAPathIsTheLongestMountPoint) {
    const QList<Drive> drives =
        userDrives({{u"/media/usb"_s, u"vfat"_s, u""_s}, {u"/home"_s, u"ext4"_s, u""_s}});
    EXPECT_EQ(driveHolding(drives, u"/media/usb/logs"_s), 2);
    EXPECT_EQ(driveHolding(drives, u"/media/usb"_s), 2);
    EXPECT_EQ(driveHolding(drives, u"/media/usbx"_s), 0);
    EXPECT_EQ(driveHolding(drives, u"/home/user"_s), 1);
    EXPECT_EQ(driveHolding(drives, u"/"_s), 0);
}

} // namespace
} // namespace quirna
