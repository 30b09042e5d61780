// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fake_ui_services.h"

#include "core/platform/failure.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace quirna::test {

// Seeds the area without a Change or an entry in calls, and moves the selection to the start so an
// old selection cannot point past the new text.
void FakeUiServices::PresetText(const QString& t) {
    text = t;
    selStart = selEnd = 0;
}

void FakeUiServices::Select(qsizetype start, qsizetype end) {
    selStart = start;
    selEnd = end;
}

// OK-only and information notices answer OK without using a scripted answer; any other style takes
// the next entry of messageAnswers, and an empty queue fails the test but still answers Cancel so
// the command can unwind.
int FakeUiServices::ShowMessage(const QString& t, int style, const std::optional<QString>& title) {
    calls << QStringLiteral("ShowMessage");
    messages.push_back({t, style, title});
    if (style == msg::kOkOnly || style == msg::kInformation)
        return msg::kOk;
    if (messageAnswers.empty()) {
        ADD_FAILURE() << "unscripted question: " << t.toStdString();
        return msg::kCancel;
    }
    const int answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

// A scripted Cancel and an unscripted prompt both come back as an empty string.
QString FakeUiServices::PromptText(const QString& prompt, const QString& title,
                                   const QString& defaultText) {
    calls << QStringLiteral("PromptText");
    prompts.push_back({prompt, title, defaultText});
    if (promptAnswers.empty()) {
        ADD_FAILURE() << "unscripted prompt: " << prompt.toStdString();
        return QString();
    }
    const std::optional<QString> answer = promptAnswers.front();
    promptAnswers.pop_front();
    return answer.value_or(QString());
}

// Unlike the prompt, a cancel here is thrown as Failure::dialogCancelled, for a scripted nullopt
// and for an empty queue alike, instead of coming back as an empty path.
QString FakeUiServices::ShowFileDialog(const FileDialogRequest& request) {
    calls << QStringLiteral("ShowFileDialog");
    fileDialogs.push_back(request);
    if (fileDialogAnswers.empty()) {
        ADD_FAILURE() << "unscripted file dialog: " << request.dialogTitle.toStdString();
        throw Failure::dialogCancelled();
    }
    const std::optional<QString> answer = fileDialogAnswers.front();
    fileDialogAnswers.pop_front();
    if (!answer)
        throw Failure::dialogCancelled();
    return *answer;
}

void FakeUiServices::ClipboardClear() {
    calls << QStringLiteral("ClipboardClear");
    clipboard.reset();
}

void FakeUiServices::ClipboardSetText(const QString& t) {
    calls << QStringLiteral("ClipboardSetText");
    clipboard = t;
}

QString FakeUiServices::ClipboardGetText() {
    calls << QStringLiteral("ClipboardGetText");
    return clipboard.value_or(QString());
}

void FakeUiServices::SetCaption(const QString& c) {
    calls << QStringLiteral("SetCaption");
    caption = c;
}

void FakeUiServices::ShowModalWindow(QDialog& window) {
    calls << QStringLiteral("ShowModalWindow");
    ++modalWindowsShown;
    if (onModalWindow)
        onModalWindow(window);
}

void FakeUiServices::EndProgram() {
    calls << QStringLiteral("EndProgram");
    programEnded = true;
}

QString FakeUiServices::ProgramFolder() {
    return programFolder;
}

QString FakeUiServices::Text() {
    return text;
}

// Like the real text area, setting an empty text on an empty area changes nothing and raises
// no Change; any other setting does, also when the new text equals the old one.
void FakeUiServices::SetText(const QString& t) {
    calls << QStringLiteral("SetText");
    const bool changes = !(text.isEmpty() && t.isEmpty());
    text = t;
    selStart = selEnd = 0;
    if (changes)
        raiseChange();
}

QString FakeUiServices::SelText() {
    return text.mid(selStart, selEnd - selStart);
}

// Replaces the selection and leaves an empty selection after the inserted text: "abcd" with [1,3)
// and "X" becomes "aXd" with both ends at 2. Only an empty selection with empty text raises no
// Change.
void FakeUiServices::SetSelText(const QString& t) {
    calls << QStringLiteral("SetSelText");
    const bool changes = selEnd > selStart || !t.isEmpty();
    text.replace(selStart, selEnd - selStart, t);
    selStart = selEnd = selStart + t.size();
    if (changes)
        raiseChange();
}

void FakeUiServices::SetChangeHandler(std::function<void()> handler) {
    changeHandler_ = std::move(handler);
}

void FakeUiServices::BeginUndoStep() {
    ++undoDepth_;
}

// Nested steps count once: only the End that brings the depth back to zero adds to undoSteps, so
// Begin, Begin, End, End counts one step.
void FakeUiServices::EndUndoStep() {
    if (--undoDepth_ == 0)
        ++undoSteps;
}

void FakeUiServices::ClearUndoHistory() {
    ++undoClears;
}

void FakeUiServices::SetBusy(bool busy) {
    busyDepth += busy ? 1 : -1;
    if (busy)
        ++busyCount;
}

// Each end is the UTF-8 byte length of the text before it: in "äb" with [1,2) the result is {2,
// 3}, since "ä" takes two bytes.
UiServices::Selection FakeUiServices::SelectionUtf8() {
    return {text.left(selStart).toUtf8().size(), text.left(selEnd).toUtf8().size()};
}

// Goes the other way, taking the UTF-16 length of the first start and end bytes, so bytes 2 and 3
// of "äb" select [1,2).
void FakeUiServices::SelectUtf8(qsizetype start, qsizetype end) {
    calls << QStringLiteral("SelectUtf8");
    const QByteArray utf8 = text.toUtf8();
    selStart = QString::fromUtf8(utf8.first(start)).size();
    selEnd = QString::fromUtf8(utf8.first(end)).size();
}

namespace {

// Asks to stop after a scripted number of reports.
class ScriptedProgress final : public WorkProgress {
  public:
    explicit ScriptedProgress(int cancelAfter) : cancelAfter_(cancelAfter) {}
    void Report(qint64, qint64) override { ++reports_; }
    bool CancelRequested() const override {
        return !closed_ && cancelAfter_ >= 0 && reports_ >= cancelAfter_;
    }
    // Once no cancel is pending when the work ends its cancelling, closed_ sticks, and from then
    // on CancelRequested stays false whatever the count of reports.
    bool EndCancelling() override {
        closed_ = closed_ || !CancelRequested();
        return closed_;
    }

  private:
    int cancelAfter_;
    int reports_ = 0;
    bool closed_ = false; // past the work's point of no return
};

} // namespace

void FakeUiServices::RunLongWork(const QString& label,
                                 const std::function<void(WorkProgress&)>& work) {
    calls << QStringLiteral("RunLongWork");
    longWorkLabels << label;
    const qsizetype callsBefore = calls.size();
    // The guard runs on every exit, also when the work throws, so a recorded call made inside the
    // work is reported either way.
    const auto alone = qScopeGuard([&] {
        if (calls.size() != callsBefore)
            ADD_FAILURE() << "long work called "
                          << calls.mid(callsBefore).join(QStringLiteral(", ")).toStdString();
    });
    ScriptedProgress progress(cancelLongWorkAfter);
    work(progress);
}

void FakeUiServices::raiseChange() {
    ++changeCount;
    if (changeHandler_)
        changeHandler_();
}

} // namespace quirna::test
