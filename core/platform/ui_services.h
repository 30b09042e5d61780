// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDialog;

namespace quirna {

// Message box styles and answers, as the commands use them.
namespace msg {
inline constexpr int kOkOnly = 0;
inline constexpr int kYesNoCancelQuestion = 35;
inline constexpr int kYesNoQuestion = 36;
inline constexpr int kInformation = 64;
// Added to a question: its second button (いいえ) is the default, taken by Enter.
inline constexpr int kDefaultButton2 = 256;

inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
} // namespace msg

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString dialogTitle;
    QString defaultExt; // added to a typed name without extension
    QString filter;     // "description|pattern|description|pattern"
    QString initDir;    // the folder shown first
};

// How far long work has come, and whether the user has asked to stop it. Work that runs off
// the GUI thread reports through it and looks at it every few megabytes.
class WorkProgress {
  public:
    virtual ~WorkProgress() = default;
    // `done` of `total`, in any unit (bytes, usually). Cheap: call it as often as is handy.
    virtual void Report(qint64 done, qint64 total) = 0;
    // True once the user has pressed キャンセル.
    virtual bool CancelRequested() const = 0;
    // Throws Failure(Failure::kCancelled) once the user has asked to stop.
    void ThrowIfCancelled() const;
    // Marks the point after which the work can no longer be undone (a new file put in place of
    // the old one). Throws Failure(Failure::kCancelled) when the user asked to stop before it;
    // from then on キャンセル is no longer offered, CancelRequested() stays false and the work
    // runs to its end, so a cancel never leaves a change half made.
    void PassPointOfNoReturn();
    // Ends the time in which the work may be cancelled, in one step with the check: false when
    // a cancel came first. The default suits progress that nobody else cancels.
    virtual bool EndCancelling() { return !CancelRequested(); }
};

// Progress of work that nobody watches or stops: it runs on the GUI thread, or checks a file.
class NeverCancelled final : public WorkProgress {
  public:
    void Report(qint64, qint64) override {}
    bool CancelRequested() const override { return false; }
};

// A whole new text for the text area, handed over piece by piece while it is decoded, so that a
// large document never needs a second copy of itself. Append may be called from one thread other
// than the GUI thread; Commit only from the GUI thread. Dropped without Commit, it leaves the
// text area exactly as it was.
class TextLoad {
  public:
    virtual ~TextLoad() = default;
    // Appends UTF-8 bytes (a piece may end inside a character; the next piece continues it).
    virtual void Append(QByteArrayView utf8) = 0;
    // Makes the loaded text the text area's text and raises Change: for a load begun with
    // BeginTextLoad it forgets every undo step, for one begun with BeginTextReplace it is one
    // undo step that brings the text before it back.
    virtual void Commit() = 0;
};

// The boundary between the commands and the windowing platform. The commands call nothing else
// of the platform, so each of them runs against the scripted double in the tests.
class UiServices {
  public:
    virtual ~UiServices() = default;

    // Shows a modal message box and gives the button pressed (msg::kOk, kCancel, kYes, kNo).
    // An absent title shows "QUIRNA".
    virtual int ShowMessage(const QString& text, int style,
                            const std::optional<QString>& title = std::nullopt) = 0;
    // A one-line entry prefilled with the default: its text on OK, "" on Cancel.
    virtual QString PromptText(const QString& prompt, const QString& title,
                               const QString& defaultText) = 0;
    // The chosen file's full path; a cancel throws Failure(Failure::kDialogCancelled).
    virtual QString ShowFileDialog(const FileDialogRequest& request) = 0;

    virtual void ClipboardClear() = 0;
    virtual void ClipboardSetText(const QString& text) = 0;
    virtual QString ClipboardGetText() = 0; // "" when the clipboard holds no text

    virtual void SetCaption(const QString& caption) = 0;
    // Shows the window modally and returns when it has closed.
    virtual void ShowModalWindow(QDialog& window) = 0;
    // Ends the program at once, without the main window's unload step.
    virtual void EndProgram() = 0;
    // The folder that holds the executable.
    virtual QString ProgramFolder() = 0;

    // The text area txtEdit. Setting Text or SelText raises the Change notification.
    virtual QString Text() = 0;
    virtual void SetText(const QString& text) = 0;
    virtual QString SelText() = 0;
    virtual void SetSelText(const QString& text) = 0;
    // The handler that runs after every change of the text area's text.
    virtual void SetChangeHandler(std::function<void()> handler) = 0;

    // Text changes between these two calls form one undo step.
    virtual void BeginUndoStep() = 0;
    virtual void EndUndoStep() = 0;
    // Forgets every undo step (a new or freshly opened document).
    virtual void ClearUndoHistory() = 0;
    // Sets the text of a new or freshly opened document and forgets every undo step; the text
    // area may skip recording a step that is forgotten at once.
    virtual void SetTextForgettingUndo(const QString& text) {
        SetText(text);
        ClearUndoHistory();
    }

    // A wait cursor while a command works on files.
    virtual void SetBusy(bool busy) = 0;

    // Whole-text work in UTF-8, the text area's own form. The defaults convert through Text()
    // and SetText(); the real text area overrides them to work on its buffer in place.
    //
    // The whole text as UTF-8, line ends as they stand; valid until the text next changes.
    virtual QByteArrayView TextUtf8();
    // Replaces the whole text with UTF-8 bytes, raising Change, within the current undo step.
    virtual void SetTextUtf8(QByteArrayView utf8);
    // A new document's text, loaded piece by piece (see TextLoad). sizeHint: the expected
    // number of UTF-8 bytes, or -1. Like BeginTextReplace, it may be called from within
    // RunLongWork's work.
    virtual std::unique_ptr<TextLoad> BeginTextLoad(qsizetype sizeHint);
    // A whole new text that replaces the present one as one undo step when committed. Unlike
    // every other operation here, it may be called from within RunLongWork's work.
    virtual std::unique_ptr<TextLoad> BeginTextReplace(qsizetype sizeHint);

    // The selection and the caret, in bytes of TextUtf8(): the selection is [start, end), the
    // caret at `end`. The defaults keep them here, for doubles without a text area.
    struct Selection {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    virtual Selection SelectionUtf8();
    // Selects [start, end), the caret at `end`, and scrolls it into view.
    virtual void SelectUtf8(qsizetype start, qsizetype end);
    // Lines as the text area shows them, split at CR LF, CR or LF and counted from 0; a text
    // that ends in a line end shows an empty last line. The defaults count in TextUtf8().
    virtual qsizetype LineCount();
    virtual qsizetype LineOfUtf8(qsizetype position);
    virtual qsizetype LineStartUtf8(qsizetype line);
    // Text that the document's file gained at its end: replaces the last `dropBytes` bytes of
    // the text (the end that was unfinished) with `utf8`, raising Change. It is no undo step and
    // leaves the undo history as it is, every step of which lies before the end. The caret and
    // the view stay, but with `followEnd` a caret on the last line goes to the new end, in view.
    // `asEdit`: the lines join a document with unsaved changes, and whoever keeps its journal is
    // told of them as of any insert (and of the dropped end as of a delete).
    virtual void ExtendTextUtf8(qsizetype dropBytes, QByteArrayView utf8, bool followEnd,
                                bool asEdit = false);

    // Runs `work` off the GUI thread and returns when it has ended, throwing what it threw.
    // Meanwhile the window repaints and can be moved but takes no input, so no other command
    // can start and the text cannot change; after half a second a progress dialog shows the
    // label, a percentage and キャンセル, which asks the work to stop (WorkProgress). `work`
    // must not call any other operation of this interface but BeginTextReplace (and
    // BeginTextLoad, for recovery). The default runs it at once, on this thread, never cancelled.
    virtual void RunLongWork(const QString& label, const std::function<void(WorkProgress&)>& work);

  private:
    QByteArray textUtf8_; // what the default TextUtf8() points into
    Selection selection_; // what the default SelectionUtf8() gives
};

// Shows the wait cursor for the life of the object.
class BusyScope {
  public:
    explicit BusyScope(UiServices& ui) : ui_(ui) { ui_.SetBusy(true); }
    ~BusyScope() { ui_.SetBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    UiServices& ui_;
};

// One undo step for the life of the object.
class UndoStepScope {
  public:
    explicit UndoStepScope(UiServices& ui) : ui_(ui) { ui_.BeginUndoStep(); }
    ~UndoStepScope() { ui_.EndUndoStep(); }
    UndoStepScope(const UndoStepScope&) = delete;
    UndoStepScope& operator=(const UndoStepScope&) = delete;

  private:
    UiServices& ui_;
};

} // namespace quirna
