// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/record_files.h"
#include "core/journal/journal_format.h"
#include "document/mdl_function.h"
#include "ui/main_window/command_guard.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QFileSystemWatcher;
class QMenu;
class QTimer;
class QToolBar;

namespace quirna {

class FileChanges;
class FileCommands;
class LineNumberMargin;
class QtUiServices;
class SearchWindows;
class TextAppearance;
class TextArea;
class UiServices;
class UnsavedWork;
class ViewSettingsKeeper;

// The main window: the menus, the toolbar tb_Menubar, the text area txtEdit and the dispatch
// that turns a menu item, an accelerator or a toolbar button into one command.
class frm_Main : public QMainWindow {
    Q_OBJECT
  public:
    // What a test puts in place of the real surroundings; every part is optional.
    struct Setup {
        UiServices* services = nullptr;   // a double in place of the window's Qt services
        QString programFolder;            // in place of the executable's folder
        std::function<void()> exitAction; // in place of leaving the event loop on Exit
    };

    explicit frm_Main(QWidget* parent = nullptr);
    explicit frm_Main(const Setup& setup, QWidget* parent = nullptr);
    ~frm_Main() override;

    // The commands that the dispatch calls.
    void subNewDoc();
    void subOpen();
    void subSave(qint16 inSaveMode);
    void subExit();
    void subReverse();
    void subTailcut();
    void subLineins();

    // Opens `path` as Open does once its dialog has given a path: the file named at start.
    void openFile(const QString& path);
    // Offers the unsaved work that an earlier run left behind when it crashed or was killed;
    // true when a document came back.
    bool offerLeftWork();

    // Opens a file dropped on the window as Open does, unsaved-changes prompt first; several
    // files are refused with a message. This runs once the drop has ended, so the drag's source
    // is not kept waiting on the prompt.
    void openDroppedFiles(const QStringList& paths);

    // The dispatch: one handler per menu item array and one for the toolbar. An index or key
    // that names no item does nothing, nor does anything that arrives while a command runs.
    void mnu_file_sub_Click(qint16 index);
    void mnu_quirna_sub_Click(qint16 index);
    void mnu_edit_sub_Click(qint16 index);
    void mnu_search_sub_Click(qint16 index);
    void mnu_view_sub_Click(qint16 index);
    void mnu_extra_sub_Click(qint16 index);
    // The submenu 最近使ったファイル (ui/main_window/recent_files_menu.h): a recent file, or
    // clearing the list.
    void mnu_recent_sub_Click(qint16 index);
    // The encoding menu's two arrays (ui/encoding_menu.h): the document's encoding, and
    // reading its file again in another.
    void mnu_encoding_sub_Click(qint16 index);
    void mnu_reopen_sub_Click(qint16 index);
    void tb_Menubar_ButtonClick(const QString& key);

    TextArea* txtEdit() const { return txtEdit_; }
    SearchWindows* searchWindows() const { return search_; }
    QToolBar* tb_Menubar() const { return tb_Menubar_; }
    const mdl_Function& state() const { return state_; }
    // Whether 追従 is on: the document's file is watched, and what it gains comes in.
    bool following() const { return following_; }

    // How often a followed file is looked at besides what the watcher tells (it misses appends
    // on some file systems): within a second of a write, the new lines show.
    static constexpr int kFollowIntervalMs = 500;
    static constexpr int kRemoteFollowIntervalMs = 1000;
    UnsavedWork& unsavedWork() const { return *unsavedWork_; }

    // The view menu's state and what is remembered of it and of the recent files.
    LineNumberMargin& lineNumbers() const { return *lineNumbers_; }
    TextAppearance& textAppearance() const { return *appearance_; }
    ViewSettingsKeeper& viewSettings() const { return *viewSettings_; }
    QMenu* recentFilesMenu() const { return recentMenu_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    // The window made active again looks at the document's file.
    void changeEvent(QEvent* event) override;

  private:
    void buildWindow();
    void buildMenus();
    void buildFileWatch();
    void dispatch(const std::function<void()>& command);
    void showFolderChooser();
    void toggleFollow();
    void checkDocumentFile();
    void watchDocumentFile();

    mdl_Function state_;
    RecordFiles files_;
    TextArea* txtEdit_ = nullptr;
    QToolBar* tb_Menubar_ = nullptr;
    std::unique_ptr<QtUiServices> qtServices_;
    UiServices* ui_ = nullptr;
    std::unique_ptr<FileCommands> commands_;
    SearchWindows* search_ = nullptr;
    std::unique_ptr<FileChanges> fileChanges_;
    CommandGate commandGate_;
    QAction* followAction_ = nullptr;
    QFileSystemWatcher* fileWatcher_ = nullptr;
    QTimer* followTimer_ = nullptr;
    QTimer* watcherCheck_ = nullptr; // gathers the watcher's reports of a burst of writes
    bool following_ = false;
    std::unique_ptr<UnsavedWork> unsavedWork_;
    void keepJournal();
    void keepOrDropLines(JournalRewrite which);

    // The view menu and the recent files (ui/main_window/frm_main_view.cpp).
    void buildView();
    void buildViewMenu(QMenu& viewMenu, QMenu& fileMenu);
    void applyViewSettings();
    void rememberDocument();
    void openRecent(qint16 position);
    void chooseFont();
    void toggleLineNumbers();
    bool tellSettingsNotWritten(const QString& path, const QString& error);
    LineNumberMargin* lineNumbers_ = nullptr;
    TextAppearance* appearance_ = nullptr;
    ViewSettingsKeeper* viewSettings_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QAction* lineNumbersAction_ = nullptr;
};

} // namespace quirna
