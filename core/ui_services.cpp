#include "core/ui_services.h"

#include "core/encoding/text_encoding.h"
#include "core/failure.h"

namespace quirna {

namespace {

// Gathers the pieces and sets them as one text on Commit.
class WholeTextLoad : public TextLoad {
  public:
    WholeTextLoad(UiServices& ui, qsizetype sizeHint, bool undoable)
        : ui_(ui), undoable_(undoable) {
        if (sizeHint > 0)
            bytes_.reserve(sizeHint);
    }
    void Append(QByteArrayView utf8) override { bytes_.append(utf8); }
    // A replace empties the text first, so that it is a delete and an insert, as where the text
    // area replaces its text in place.
    void Commit() override {
        if (undoable_) {
            UndoStepScope step(ui_);
            ui_.SetTextUtf8({});
            ui_.SetTextUtf8(bytes_);
        } else {
            ui_.SetTextForgettingUndo(decodeText(bytes_, TextEncoding::Utf8));
        }
        bytes_ = QByteArray();
    }

  private:
    UiServices& ui_;
    bool undoable_;
    QByteArray bytes_;
};

class NeverCancelled : public WorkProgress {
  public:
    void Report(qint64, qint64) override {}
    bool CancelRequested() const override { return false; }
};

} // namespace

namespace {

Failure cancelled() {
    return Failure(Failure::kCancelled, QStringLiteral("キャンセルしました。"));
}

} // namespace

void WorkProgress::ThrowIfCancelled() const {
    if (CancelRequested())
        throw cancelled();
}

void WorkProgress::PassPointOfNoReturn() {
    if (!EndCancelling())
        throw cancelled();
}

QByteArrayView UiServices::TextUtf8() {
    textUtf8_ = Text().toUtf8();
    return textUtf8_;
}

// QString::fromUtf8 would drop a U+FEFF at the start, which is text here (a log's first line
// may begin with one, e.g. after Reverse); decodeText keeps it.
void UiServices::SetTextUtf8(QByteArrayView utf8) {
    SetText(decodeText(utf8, TextEncoding::Utf8));
}

std::unique_ptr<TextLoad> UiServices::BeginTextLoad(qsizetype sizeHint) {
    return std::make_unique<WholeTextLoad>(*this, sizeHint, false);
}

std::unique_ptr<TextLoad> UiServices::BeginTextReplace(qsizetype sizeHint) {
    return std::make_unique<WholeTextLoad>(*this, sizeHint, true);
}

void UiServices::ExtendTextUtf8(qsizetype dropBytes, QByteArrayView utf8, bool) {
    QByteArray text = TextUtf8().toByteArray();
    text.chop(dropBytes);
    text.append(utf8);
    SetTextUtf8(text);
}

void UiServices::RunLongWork(const QString&, const std::function<void(WorkProgress&)>& work) {
    NeverCancelled progress;
    work(progress);
}

} // namespace quirna
