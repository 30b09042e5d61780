#pragma once

#include "core/record_files.h"
#include "document/mdl_function.h"
#include "ui/command_guard.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QToolBar;

namespace quirna {

class FileCommands;
class QtUiServices;
class TextArea;
class UiServices;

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
    // Opens a file dropped on the window as Open does, unsaved-changes prompt first; several
    // files are refused with a message. This runs once the drop has ended, so the drag's source
    // is not kept waiting on the prompt.
    void openDroppedFiles(const QStringList& paths);

    // The dispatch: one handler per menu item array and one for the toolbar. An index or key
    // that names no item does nothing, nor does anything that arrives while a command runs.
    void mnu_file_sub_Click(qint16 index);
    void mnu_quirna_sub_Click(qint16 index);
    void mnu_edit_sub_Click(qint16 index);
    void mnu_extra_sub_Click(qint16 index);
    // The encoding menu's two arrays (ui/encoding_menu.h): the document's encoding, and
    // reading its file again in another.
    void mnu_encoding_sub_Click(qint16 index);
    void mnu_reopen_sub_Click(qint16 index);
    void tb_Menubar_ButtonClick(const QString& key);

    TextArea* txtEdit() const { return txtEdit_; }
    QToolBar* tb_Menubar() const { return tb_Menubar_; }
    const mdl_Function& state() const { return state_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildWindow();
    void buildMenus();
    void dispatch(const std::function<void()>& command);
    void showFolderChooser();

    mdl_Function state_;
    RecordFiles files_;
    TextArea* txtEdit_ = nullptr;
    QToolBar* tb_Menubar_ = nullptr;
    std::unique_ptr<QtUiServices> qtServices_;
    UiServices* ui_ = nullptr;
    std::unique_ptr<FileCommands> commands_;
    CommandGate commandGate_;
};

} // namespace quirna
