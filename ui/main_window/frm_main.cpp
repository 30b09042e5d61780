// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/frm_main.h"

#include "core/fields/log_transformations.h"
#include "core/files/remote/remote_location.h"
#include "core/journal/recovery_files.h"
#include "document/files/encoding_commands.h"
#include "document/files/file_changes.h"
#include "document/files/file_commands.h"
#include "document/journal/journal_recovery.h"
#include "document/journal/journaled_rewrite.h"
#include "document/journal/journaled_search.h"
#include "document/journal/unsaved_work.h"
#include "document/search/search_commands.h"
#include "document/settings/settings_file.h"
#include "ui/dialogs/dir_sel_dialog.h"
#include "ui/main_window/app_icons.h"
#include "ui/main_window/command_guard.h"
#include "ui/main_window/edit_commands.h"
#include "ui/main_window/encoding_menu.h"
#include "ui/main_window/file_drop.h"
#include "ui/main_window/main_menus.h"
#include "ui/main_window/main_toolbar.h"
#include "ui/main_window/view_settings_keeper.h"
#include "ui/platform/qt_ui_services.h"
#include "ui/remote/remote_log_command.h"
#include "ui/search/search_windows.h"
#include "ui/text_area/text_area.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

namespace quirna {

namespace {

const QString kOneFileAtATime =
    QStringLiteral("一度に開けるファイルは 1 つです。ファイルを 1 つだけドロップしてください。");

// The window's Qt services, optionally with another program folder.
class WindowServices : public QtUiServices {
  public:
    WindowServices(QWidget& window, TextArea& textArea, QString programFolder)
        : QtUiServices(window, textArea), programFolder_(std::move(programFolder)) {}

    QString ProgramFolder() override {
        return programFolder_.isEmpty() ? QtUiServices::ProgramFolder() : programFolder_;
    }

  private:
    QString programFolder_;
};

} // namespace

frm_Main::frm_Main(QWidget* parent) : frm_Main(Setup{}, parent) {}

frm_Main::frm_Main(const Setup& setup, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("ＱＵＩＲＮＡ"));
    buildWindow();
    qtServices_ = std::make_unique<WindowServices>(*this, *txtEdit_, setup.programFolder);
    if (setup.exitAction)
        qtServices_->setExitAction(setup.exitAction);
    ui_ = setup.services ? setup.services : qtServices_.get();
    commands_ = std::make_unique<FileCommands>(*ui_, files_, state_);
    fileChanges_ = std::make_unique<FileChanges>(*ui_, state_, *commands_);
    ui_->SetChangeHandler([this] { commands_->OnTextChange(); });
    search_ =
        new SearchWindows(*this, *txtEdit_, *ui_,
                          [this](const std::function<void()>& command) { dispatch(command); });
    keepJournal();
    buildView();
    buildMenus();
    buildFileWatch();
    applyViewSettings();
    // The load step, which ends by setting the new-document caption.
    dispatch([this] { LoadSettings(*ui_, files_, state_); });
}

frm_Main::~frm_Main() {
    // Services given in Setup outlive the window: they must not keep a handler into it.
    if (ui_)
        ui_->SetChangeHandler({});
    txtEdit_->setChangeListener(nullptr);
}

// The text area tells the journal of every edit; the file commands tell it where the document
// now begins.
void frm_Main::keepJournal() {
    unsavedWork_ = std::make_unique<UnsavedWork>(RecoveryFolder(ui_->ProgramFolder()), ui_);
    txtEdit_->setChangeListener(unsavedWork_.get());
    search_->setUnsavedWork(unsavedWork_.get());
    // What a growing log takes in is the file's, not unsaved work: the journal starts again
    // from the file as it now is.
    fileChanges_->SetGrownHandler([this] { unsavedWork_->DocumentOpened(state_); });
    commands_->SetDocumentEvents([this](DocumentEvent event) {
        if (event == DocumentEvent::Opened || event == DocumentEvent::Saved)
            rememberDocument();
        switch (event) {
        case DocumentEvent::Opened:
            return unsavedWork_->DocumentOpened(state_);
        case DocumentEvent::New:
            return unsavedWork_->DocumentNew();
        case DocumentEvent::Saving:
            return unsavedWork_->DocumentSaving(state_, ui_->TextUtf8());
        case DocumentEvent::Saved:
            return unsavedWork_->DocumentSaved(state_, ui_->TextUtf8());
        }
    });
}

// The line filters take the search as it stands, so the journal keeps all of it, not only the
// prompt's answer.
void frm_Main::keepOrDropLines(JournalRewrite which) {
    SearchState& search = search_->state();
    RunJournaledRewrite(
        *ui_, *unsavedWork_, which,
        [&](UiServices& ui) {
            if (which == JournalRewrite::KeepLines)
                subKeepLines(ui, search);
            else
                subDropLines(ui, search);
        },
        [&](const QString&) { return JournalSearchArgument(search); });
}

bool frm_Main::offerLeftWork() {
    bool recovered = false;
    dispatch(
        [this, &recovered] { recovered = OfferLeftJournals(*ui_, files_, state_, *unsavedWork_); });
    return recovered;
}

void frm_Main::buildMenus() {
    QMenuBar& bar = *menuBar();
    QMenu* fileMenu = AddMenu(bar, FileMenu(), [this](qint16 index) { mnu_file_sub_Click(index); });
    for (QAction* action : fileMenu->actions())
        if (action->isCheckable())
            followAction_ = action;
    AddEncodingMenu(
        *fileMenu, [this] { return state_.encoding; },
        [this](qint16 index) { mnu_encoding_sub_Click(index); },
        [this](qint16 index) { mnu_reopen_sub_Click(index); });
    AddMenu(bar, QuirnaMenu(), [this](qint16 index) { mnu_quirna_sub_Click(index); });
    AddMenu(bar, EditMenu(), [this](qint16 index) { mnu_edit_sub_Click(index); });
    AddMenu(bar, SearchMenu(), [this](qint16 index) { mnu_search_sub_Click(index); });
    buildViewMenu(*AddMenu(bar, ViewMenu(), [this](qint16 index) { mnu_view_sub_Click(index); }),
                  *fileMenu);
    AddMenu(bar, ExtraMenu(), [this](qint16 index) { mnu_extra_sub_Click(index); });
}

void frm_Main::subNewDoc() {
    commands_->subNewDoc();
}
void frm_Main::subOpen() {
    commands_->subOpen();
}
void frm_Main::subSave(qint16 inSaveMode) {
    commands_->subSave(inSaveMode);
}
void frm_Main::subExit() {
    commands_->subExit();
}
void frm_Main::subReverse() {
    RunJournaledRewrite(*ui_, *unsavedWork_, JournalRewrite::Reverse, [this](UiServices& ui) {
        quirna::subReverse(ui, files_, state_.encoding);
    });
}
void frm_Main::subTailcut() {
    RunJournaledRewrite(*ui_, *unsavedWork_, JournalRewrite::Tailcut, [this](UiServices& ui) {
        quirna::subTailcut(ui, files_, state_.encoding);
    });
}
void frm_Main::subLineins() {
    RunJournaledRewrite(*ui_, *unsavedWork_, JournalRewrite::Lineins, [this](UiServices& ui) {
        quirna::subLineins(ui, files_, state_.encoding);
    });
}

void frm_Main::openFile(const QString& path) {
    dispatch([this, &path] { commands_->OpenDocument(path); });
}

void frm_Main::openDroppedFiles(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, paths] {
            dispatch([this, &paths] {
                if (paths.size() > 1)
                    ui_->ShowMessage(kOneFileAtATime, msg::kOkOnly);
                else if (commands_->MaybeSave())
                    commands_->OpenDocument(paths.front());
            });
        },
        Qt::QueuedConnection);
}

// A composition still open in the text area is committed first, as a click elsewhere would, so
// that every command reads, saves and replaces exactly the text the user committed. Not while
// another command runs: that one may be reading the text in place, and this one will not run.
void frm_Main::dispatch(const std::function<void()>& command) {
    if (!commandGate_.running())
        txtEdit_->commitComposition();
    if (commandGate_.Run(*ui_, command))
        watchDocumentFile();
}

void frm_Main::mnu_encoding_sub_Click(qint16 index) {
    if (const std::optional<TextEncoding> encoding = EncodingOfIndex(index))
        dispatch([this, encoding] {
            const TextEncoding before = state_.encoding;
            EncodingCommands(*ui_, *commands_, state_).ChooseEncoding(*encoding);
            if (state_.encoding != before)
                unsavedWork_->EncodingChosen(state_.encoding);
        });
}

void frm_Main::mnu_reopen_sub_Click(qint16 index) {
    if (const std::optional<TextEncoding> encoding = EncodingOfIndex(index))
        dispatch(
            [this, encoding] { EncodingCommands(*ui_, *commands_, state_).Reopen(*encoding); });
}

void frm_Main::mnu_file_sub_Click(qint16 index) {
    switch (index) {
    case 0:
        return dispatch([this] { subNewDoc(); });
    case 1:
        return dispatch([this] { subOpen(); });
    case 2:
        return dispatch([this] { subSave(0); });
    case 3:
        return dispatch([this] { subSave(1); });
    case 5:
        return dispatch([this] { subExit(); });
    case 7:
        return dispatch([this] {
            OpenRemoteLog(*commands_, RemoteNamesIn(viewSettings_->recentFiles()),
                          RemoteLogDialog(this));
        });
    case 6:
        dispatch([this] { toggleFollow(); });
        // The item checks itself when chosen; it shows the mode whether or not it changed.
        followAction_->setChecked(following_);
        return;
    default:
        return;
    }
}

void frm_Main::mnu_quirna_sub_Click(qint16 index) {
    switch (index) {
    case 0:
        return dispatch([this] { subReverse(); });
    case 1:
        return dispatch([this] { subTailcut(); });
    case 2:
        return dispatch([this] { subLineins(); });
    case 4:
        return dispatch([this] { keepOrDropLines(JournalRewrite::KeepLines); });
    case 5:
        return dispatch([this] { keepOrDropLines(JournalRewrite::DropLines); });
    default:
        return;
    }
}

void frm_Main::mnu_edit_sub_Click(qint16 index) {
    switch (index) {
    case 0:
        return dispatch([this] { CopySelection(*ui_); });
    case 1:
        return dispatch([this] { CutSelection(*ui_); });
    case 2:
        return dispatch([this] { PasteClipboard(*ui_); });
    default:
        return;
    }
}

// The windows and the repeated searches run their commands through the dispatch themselves.
void frm_Main::mnu_search_sub_Click(qint16 index) {
    switch (index) {
    case 0:
        return search_->showFind();
    case 1:
        return search_->findAgain(SearchDirection::Forward);
    case 2:
        return search_->findAgain(SearchDirection::Backward);
    case 3:
        return search_->showReplace();
    case 4:
        return search_->goToLine();
    default:
        return;
    }
}

void frm_Main::mnu_extra_sub_Click(qint16 index) {
    switch (index) {
    case 0:
        return dispatch([this] { ShowAboutBox(*ui_); });
    case 1:
        return dispatch([this] { showFolderChooser(); });
    default:
        return;
    }
}

void frm_Main::tb_Menubar_ButtonClick(const QString& key) {
    if (key == QLatin1String("tb_NewDoc"))
        dispatch([this] { subNewDoc(); });
    else if (key == QLatin1String("tb_Open"))
        dispatch([this] { subOpen(); });
    else if (key == QLatin1String("tb_Save"))
        dispatch([this] { subSave(0); });
    else if (key == QLatin1String("tb_Reverse"))
        dispatch([this] { subReverse(); });
    else if (key == QLatin1String("tb_Tailcut"))
        dispatch([this] { subTailcut(); });
    else if (key == QLatin1String("tb_Line"))
        dispatch([this] { subLineins(); });
}

void frm_Main::showFolderChooser() {
    // Built anew at every opening, so it always starts on the current folder.
    frmDirSel chooser(state_, this);
    ui_->ShowModalWindow(chooser);
}

void frm_Main::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        checkDocumentFile();
}

void frm_Main::closeEvent(QCloseEvent* event) {
    // Closing asks about unsaved changes as Exit does; a failure in the prompt keeps the window.
    bool mayClose = false;
    dispatch([this, &mayClose] { mayClose = commands_->MaybeSave(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    // The user saved the work or let it go: nothing is left to recover.
    unsavedWork_->Discard();
    dispatch([this] { UnloadSettings(*ui_, files_, state_); });
    event->accept();
}

} // namespace quirna
