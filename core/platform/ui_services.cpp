// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/ui_services.h"

#include "core/platform/failure.h"

#include <QStringDecoder>

#include <algorithm>

namespace quirna {

namespace {

// The text of UTF-8 bytes as decodeText gives it (core/encoding/text_encoding.h, which this
// family stands below): QString::fromUtf8 would drop a U+FEFF at the start, which is text here
// (a log's first line may begin with one, e.g. after Reverse).
QString textOfUtf8(QByteArrayView utf8) {
    QStringDecoder fromUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                      QStringDecoder::Flag::Stateless);
    return fromUtf8.decode(utf8);
}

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
            ui_.SetTextForgettingUndo(textOfUtf8(bytes_));
        }
        bytes_ = QByteArray();
    }

  private:
    UiServices& ui_;
    bool undoable_;
    QByteArray bytes_;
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

void UiServices::SetTextUtf8(QByteArrayView utf8) {
    SetText(textOfUtf8(utf8));
}

std::unique_ptr<TextLoad> UiServices::BeginTextLoad(qsizetype sizeHint) {
    return std::make_unique<WholeTextLoad>(*this, sizeHint, false);
}

std::unique_ptr<TextLoad> UiServices::BeginTextReplace(qsizetype sizeHint) {
    return std::make_unique<WholeTextLoad>(*this, sizeHint, true);
}

UiServices::Selection UiServices::SelectionUtf8() {
    const qsizetype size = TextUtf8().size();
    return {std::min(selection_.start, size), std::min(selection_.end, size)};
}

void UiServices::SelectUtf8(qsizetype start, qsizetype end) {
    selection_ = {start, end};
}

namespace {

// Gives `stop` where each line after the first starts, until it returns true.
template <typename Stop> void eachLineStart(QByteArrayView text, Stop&& stop) {
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
            ++at;
        if ((text[at] == '\r' || text[at] == '\n') && stop(at + 1))
            return;
    }
}

} // namespace

qsizetype UiServices::LineCount() {
    qsizetype lines = 1;
    eachLineStart(TextUtf8(), [&](qsizetype) {
        ++lines;
        return false;
    });
    return lines;
}

qsizetype UiServices::LineOfUtf8(qsizetype position) {
    qsizetype line = 0;
    eachLineStart(TextUtf8(), [&](qsizetype start) {
        if (start > position)
            return true;
        ++line;
        return false;
    });
    return line;
}

qsizetype UiServices::LineStartUtf8(qsizetype line) {
    if (line <= 0)
        return 0;
    qsizetype seen = 0;
    qsizetype found = TextUtf8().size();
    eachLineStart(TextUtf8(), [&](qsizetype start) {
        found = start;
        return ++seen == line;
    });
    return found;
}

void UiServices::ExtendTextUtf8(qsizetype dropBytes, QByteArrayView utf8, bool, bool) {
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
