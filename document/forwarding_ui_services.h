// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ui_services.h"

namespace quirna {

// UiServices that passes every call on to another, for a class that changes a few of them.
// The change handler is the exception: the inner services' handler belongs to the window and
// stays as it is.
class ForwardingUiServices : public UiServices {
  public:
    // Only a reference is kept, so the inner services must outlive this object and every call made
    // on it.
    explicit ForwardingUiServices(UiServices& inner) : inner_(inner) {}

    // A default argument on an override is chosen by the static type of the call, so a call
    // through a UiServices reference uses the base's default, not this one.
    int ShowMessage(const QString& text, int style,
                    const std::optional<QString>& title = std::nullopt) override {
        return inner_.ShowMessage(text, style, title);
    }
    QString PromptText(const QString& prompt, const QString& title,
                       const QString& defaultText) override {
        return inner_.PromptText(prompt, title, defaultText);
    }
    QString ShowFileDialog(const FileDialogRequest& request) override {
        return inner_.ShowFileDialog(request);
    }
    void ClipboardClear() override { inner_.ClipboardClear(); }
    void ClipboardSetText(const QString& text) override { inner_.ClipboardSetText(text); }
    QString ClipboardGetText() override { return inner_.ClipboardGetText(); }
    void SetCaption(const QString& caption) override { inner_.SetCaption(caption); }
    void ShowModalWindow(QDialog& window) override { inner_.ShowModalWindow(window); }
    void EndProgram() override { inner_.EndProgram(); }
    QString ProgramFolder() override { return inner_.ProgramFolder(); }
    QString Text() override { return inner_.Text(); }
    void SetText(const QString& text) override { inner_.SetText(text); }
    QString SelText() override { return inner_.SelText(); }
    void SetSelText(const QString& text) override { inner_.SetSelText(text); }
    // The handler given here is dropped, never stored or called, so a subclass that needs change
    // notices must arrange them itself, and the window's handler on the inner services keeps
    // getting every change.
    void SetChangeHandler(std::function<void()>) override {}
    void BeginUndoStep() override { inner_.BeginUndoStep(); }
    void EndUndoStep() override { inner_.EndUndoStep(); }
    void ClearUndoHistory() override { inner_.ClearUndoHistory(); }
    void SetTextForgettingUndo(const QString& text) override { inner_.SetTextForgettingUndo(text); }
    void SetBusy(bool busy) override { inner_.SetBusy(busy); }
    QByteArrayView TextUtf8() override { return inner_.TextUtf8(); }
    void SetTextUtf8(QByteArrayView utf8) override { inner_.SetTextUtf8(utf8); }
    // The load object the inner services create goes to the caller, who owns it; its Append and
    // Commit act on the inner text area.
    std::unique_ptr<TextLoad> BeginTextLoad(qsizetype sizeHint) override {
        return inner_.BeginTextLoad(sizeHint);
    }
    std::unique_ptr<TextLoad> BeginTextReplace(qsizetype sizeHint) override {
        return inner_.BeginTextReplace(sizeHint);
    }
    // The work runs wherever and however the inner services run it, with their WorkProgress and
    // cancel.
    void RunLongWork(const QString& label,
                     const std::function<void(WorkProgress&)>& work) override {
        inner_.RunLongWork(label, work);
    }

  protected:
    // A subclass that overrides a call reaches the inner services through this, for instance to do
    // its own step and then pass the call on.
    UiServices& inner() { return inner_; }

  private:
    UiServices& inner_;
};

} // namespace quirna
