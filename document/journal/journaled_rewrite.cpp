// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/journal/journaled_rewrite.h"

#include "document/forwarding_ui_services.h"
#include "document/journal/unsaved_work.h"

namespace quirna {

namespace {

// A text load that notes its commit.
class NotedLoad final : public TextLoad {
  public:
    // Passes every call to the window's load. `committed_` is set only after the inner Commit
    // returns, so a Commit that throws leaves it false.
    NotedLoad(std::unique_ptr<TextLoad> load, bool& committed)
        : load_(std::move(load)), committed_(committed) {}
    void Append(QByteArrayView utf8) override { load_->Append(utf8); }
    void Commit() override {
        load_->Commit();
        committed_ = true;
    }

  private:
    std::unique_ptr<TextLoad> load_;
    bool& committed_;
};

// The window's services, noting what the prompt answered and whether a result was shown.
class RecordingServices final : public ForwardingUiServices {
  public:
    using ForwardingUiServices::ForwardingUiServices;

    // Each answer overwrites the last, so a rewrite that prompts more than once journals only its
    // final answer.
    QString PromptText(const QString& prompt, const QString& title,
                       const QString& defaultText) override {
        answer = inner().PromptText(prompt, title, defaultText);
        return answer;
    }
    // Every result load is wrapped, so a commit on any of them is noticed.
    std::unique_ptr<TextLoad> BeginTextReplace(qsizetype sizeHint) override {
        return std::make_unique<NotedLoad>(inner().BeginTextReplace(sizeHint), committed);
    }

    QString answer;
    bool committed = false;
};

} // namespace

// The argument is the prompt's answer as UTF-8.
void RunJournaledRewrite(UiServices& ui, UnsavedWork& work, JournalRewrite which,
                         const std::function<void(UiServices&)>& rewrite) {
    RunJournaledRewrite(ui, work, which, rewrite,
                        [](const QString& answer) { return answer.toUtf8(); });
}

void RunJournaledRewrite(UiServices& ui, UnsavedWork& work, JournalRewrite which,
                         const std::function<void(UiServices&)>& rewrite,
                         const std::function<QByteArray(const QString& answer)>& argument) {
    RecordingServices recording(ui);
    rewrite(recording);
    // Journals only a committed result, hashing the text now shown. A rewrite that throws leaves
    // the exception to the caller and journals nothing.
    if (recording.committed)
        work.Rewritten(which, argument(recording.answer), ui.TextUtf8());
}

QString RewriteName(JournalRewrite which) {
    switch (which) {
    case JournalRewrite::Reverse:
        return QStringLiteral("前後逆転");
    case JournalRewrite::Tailcut:
        return QStringLiteral("テイルカット");
    case JournalRewrite::Lineins:
        return QStringLiteral("ライン挿入");
    case JournalRewrite::ReplaceAll:
        return QStringLiteral("すべて置換");
    case JournalRewrite::KeepLines:
        return QStringLiteral("一致する行を残す");
    case JournalRewrite::DropLines:
        return QStringLiteral("一致する行を削除");
    }
    // Reached only for a value outside the enumerators; the message then has an empty name.
    return QString();
}

} // namespace quirna
