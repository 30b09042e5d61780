// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/qt_ui_services.h"

#include "ui/dialogs/qt_dialogs.h"
#include "ui/text_area/text_area.h"
#include "ui/text_area/text_area_load.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>

namespace quirna {

namespace {
// The default title for messages, prompts and the long-work dialog.
const QString kApplicationTitle = QStringLiteral("QUIRNA");
}

// Holds back the text area's change signals while one operation edits the text (a replace is
// a delete and an insert), and raises Change once when it is done.
class QtUiServices::ChangeBatch {
  public:
    // Batches nest through batchDepth_. Only the outermost batch, when it ends, raises the
    // handler, and only if a change happened inside it.
    explicit ChangeBatch(QtUiServices& ui) : ui_(ui) { ++ui_.batchDepth_; }
    ~ChangeBatch() {
        // An inner batch, or a batch in which no text changed, ends here without calling the
        // handler.
        if (--ui_.batchDepth_ > 0 || !ui_.changedInBatch_)
            return;
        ui_.changedInBatch_ = false;
        if (ui_.changeHandler_)
            ui_.changeHandler_();
    }
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;

  private:
    QtUiServices& ui_;
};

// The text area's load, raising Change once when it is shown.
class QtUiServices::AreaTextLoad : public TextLoad {
  public:
    AreaTextLoad(QtUiServices& ui, std::unique_ptr<TextAreaLoad> load)
        : ui_(ui), load_(std::move(load)) {}
    void Append(QByteArrayView utf8) override { load_->append(utf8); }
    // The commit runs inside a batch, so all the text changes it causes give a single handler
    // call.
    void Commit() override {
        ChangeBatch batch(ui_);
        load_->commit();
    }

  private:
    QtUiServices& ui_;
    std::unique_ptr<TextAreaLoad> load_;
};

QtUiServices::QtUiServices(QWidget& mainWindow, TextArea& textArea)
    : window_(mainWindow), textArea_(textArea), exitAction_([] { QCoreApplication::exit(0); }) {
    // The connection has no context object but captures this, so it is kept and cut in the
    // destructor.
    changeConnection_ =
        QObject::connect(&textArea_, &QsciScintilla::textChanged, [this] { onTextChanged(); });
}

QtUiServices::~QtUiServices() {
    // The signal is cut first, so no text change can reach a half-destroyed object.
    QObject::disconnect(changeConnection_);
    // Qt's override cursors form a stack, so each wait cursor still pushed by SetBusy(true) is
    // popped here.
    while (busyDepth_ > 0)
        SetBusy(false);
}

int QtUiServices::ShowMessage(const QString& text, int style, const std::optional<QString>& title) {
    // A missing title falls back to the program title; PromptText does the same for an empty one.
    return ShowMessageBox(&window_, text, style, title.value_or(kApplicationTitle));
}

QString QtUiServices::PromptText(const QString& prompt, const QString& title,
                                 const QString& defaultText) {
    return PromptForText(&window_, prompt, title.isEmpty() ? kApplicationTitle : title,
                         defaultText);
}

QString QtUiServices::ShowFileDialog(const FileDialogRequest& request) {
    return ChooseFile(&window_, request);
}

void QtUiServices::ClipboardClear() {
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

void QtUiServices::ClipboardSetText(const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString QtUiServices::ClipboardGetText() {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void QtUiServices::SetCaption(const QString& caption) {
    window_.setWindowTitle(caption);
}

void QtUiServices::ShowModalWindow(QDialog& window) {
    // exec blocks in a local event loop until the dialog closes.
    window.exec();
}

void QtUiServices::EndProgram() {
    if (exitAction_)
        exitAction_();
}

QString QtUiServices::ProgramFolder() {
    return QCoreApplication::applicationDirPath();
}

QString QtUiServices::Text() {
    return textArea_.wholeText();
}

void QtUiServices::SetText(const QString& text) {
    ChangeBatch batch(*this);
    textArea_.setText(text);
}

QString QtUiServices::SelText() {
    return textArea_.selectedText();
}

void QtUiServices::SetSelText(const QString& text) {
    ChangeBatch batch(*this);
    textArea_.replaceSelectedText(text);
}

void QtUiServices::SetChangeHandler(std::function<void()> handler) {
    changeHandler_ = std::move(handler);
}

void QtUiServices::onTextChanged() {
    // Inside a batch the change is only recorded; ~ChangeBatch reports it once.
    if (batchDepth_ > 0) {
        changedInBatch_ = true;
        return;
    }
    if (changeHandler_)
        changeHandler_();
}

void QtUiServices::BeginUndoStep() {
    textArea_.beginUndoAction();
}

void QtUiServices::EndUndoStep() {
    textArea_.endUndoAction();
}

void QtUiServices::ClearUndoHistory() {
    textArea_.clearUndoHistory();
}

void QtUiServices::SetTextForgettingUndo(const QString& text) {
    ChangeBatch batch(*this);
    textArea_.setTextForgettingUndo(text);
}

QByteArrayView QtUiServices::TextUtf8() {
    return textArea_.textUtf8();
}

void QtUiServices::SetTextUtf8(QByteArrayView utf8) {
    ChangeBatch batch(*this);
    textArea_.setTextUtf8(utf8);
}

std::unique_ptr<TextLoad> QtUiServices::BeginTextLoad(qsizetype sizeHint) {
    return std::make_unique<AreaTextLoad>(*this, textArea_.beginLoad(sizeHint));
}

std::unique_ptr<TextLoad> QtUiServices::BeginTextReplace(qsizetype sizeHint) {
    return std::make_unique<AreaTextLoad>(*this, textArea_.beginReplace(sizeHint));
}

UiServices::Selection QtUiServices::SelectionUtf8() {
    // Scintilla gives both ends as byte positions, with the start never after the end.
    return {qsizetype(textArea_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)),
            qsizetype(textArea_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND))};
}

// The caret's end scrolls into view first and then the start, so that a match wider than the
// view shows from its start.
void QtUiServices::SelectUtf8(qsizetype start, qsizetype end) {
    textArea_.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start),
                            long(end));
    textArea_.SendScintilla(QsciScintillaBase::SCI_SCROLLRANGE, static_cast<unsigned long>(end),
                            long(start));
}

qsizetype QtUiServices::LineCount() {
    // Scintilla counts an empty document as one line.
    return textArea_.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
}

qsizetype QtUiServices::LineOfUtf8(qsizetype position) {
    return textArea_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                   static_cast<unsigned long>(position));
}

qsizetype QtUiServices::LineStartUtf8(qsizetype line) {
    const long start = textArea_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                               static_cast<unsigned long>(line));
    // A line past the last one makes Scintilla return a negative position, which is taken as the
    // end of the text.
    return start >= 0 ? start : textArea_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
}

void QtUiServices::ExtendTextUtf8(qsizetype dropBytes, QByteArrayView utf8, bool followEnd,
                                  bool asEdit) {
    ChangeBatch batch(*this);
    textArea_.extendText(dropBytes, utf8, followEnd, asEdit);
}

void QtUiServices::SetBusy(bool busy) {
    // Each SetBusy(true) pushes one wait cursor and counts it. SetBusy(false) pops one only while
    // the count is above zero, so an extra false call does nothing.
    if (busy) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        ++busyDepth_;
    } else if (busyDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

void QtUiServices::RunLongWork(const QString& label,
                               const std::function<void(WorkProgress&)>& work) {
    // The work gets the program title, its label and the delay before its progress dialog shows;
    // tests can shorten that delay.
    RunOffGuiThread(window_, {kApplicationTitle, label, longWorkDelay_}, work);
}

} // namespace quirna
