// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/journal/journal_replay.h"

#include "core/fields/log_transformations.h"
#include "core/journal/content_hash.h"
#include "core/journal/edited_text.h"
#include "core/platform/failure.h"
#include "document/forwarding_ui_services.h"
#include "document/journal/journal_base.h"
#include "document/journal/journaled_rewrite.h"
#include "document/journal/journaled_search.h"
#include "document/search/search_commands.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace quirna {

namespace {

// The documents of the history as the journal rebuilds them; a document the journal cannot
// rebuild is absent. The last rewrite's result, when nothing after it changes the text, goes
// straight into the text area's next document (`loaded_`) and is then the shown one.
class Documents {
  public:
    EditedText& shown() {
        if (loaded_ || shown_ >= texts_.size() || !texts_[shown_])
            throw JournalMismatch(QStringLiteral("記録が壊れています。"));
        return *texts_[shown_];
    }
    void set(std::size_t index, EditedText text) {
        if (index >= texts_.size())
            texts_.resize(index + 1);
        texts_[index] = std::move(text);
        shown_ = index;
    }
    void show(std::size_t index) {
        shown_ = index;
        shown();
    }
    // A rewrite's result: the document after the shown one, those after it gone.
    void pushAfterShown(EditedText text) {
        texts_.resize(shown_ + 1);
        set(shown_ + 1, std::move(text));
    }
    void pushLoadedAfterShown(std::unique_ptr<TextLoad> load, QByteArray hash) {
        texts_.resize(shown_ + 1);
        shown_ += 1;
        loaded_ = std::move(load);
        loadedHash_ = std::move(hash);
    }
    void collapse() {
        if (loaded_) {
            texts_.clear();
            shown_ = 0;
            return;
        }
        EditedText kept = std::move(shown());
        texts_.clear();
        set(0, std::move(kept));
    }
    QByteArray shownHash() { return loaded_ ? loadedHash_ : ContentHash(shown().view()); }
    // The shown document as the text area's next one.
    std::unique_ptr<TextLoad> takeShown(UiServices& ui);

    // The document's encoding: the base's, or the one chosen since.
    TextEncoding encoding = TextEncoding::Cp932;

  private:
    std::vector<std::optional<EditedText>> texts_;
    std::size_t shown_ = 0;
    std::unique_ptr<TextLoad> loaded_;
    QByteArray loadedHash_;
};

// Text goes to the text area in pieces of this size, so that the progress moves and a cancel
// is soon seen.
constexpr qsizetype kLoadPieceBytes = qsizetype(16) * 1024 * 1024;

std::unique_ptr<TextLoad> Documents::takeShown(UiServices& ui) {
    if (loaded_)
        return std::move(loaded_);
    EditedText& text = shown();
    std::unique_ptr<TextLoad> load = ui.BeginTextLoad(qsizetype(text.size()));
    ui.RunLongWork(kRecovering, [&](WorkProgress& progress) {
        const QByteArrayView whole = text.view();
        for (qsizetype done = 0; done < whole.size(); done += kLoadPieceBytes) {
            progress.ThrowIfCancelled();
            load->Append(whole.sliced(done, std::min(kLoadPieceBytes, whole.size() - done)));
            progress.Report(done, whole.size());
        }
    });
    return load;
}

// A rewrite's result goes into a new document of the replay.
class ReplayLoad final : public TextLoad {
  public:
    ReplayLoad(Documents& documents, bool& committed, qsizetype sizeHint)
        : documents_(documents), committed_(committed) {
        text_.reserve(sizeHint);
    }
    void Append(QByteArrayView utf8) override { text_.append(utf8); }
    void Commit() override {
        documents_.pushAfterShown(std::move(text_));
        committed_ = true;
    }

  private:
    Documents& documents_;
    bool& committed_;
    EditedText text_;
};

// The last rewrite's result goes straight into the text area's next document, hashed on its
// way, as the rewrite itself loads it: no copy of it is made here, nor loaded afterwards.
class ShownLoad final : public TextLoad {
  public:
    ShownLoad(UiServices& ui, Documents& documents, bool& committed, qsizetype sizeHint)
        : load_(ui.BeginTextLoad(sizeHint)), documents_(documents), committed_(committed) {}
    void Append(QByteArrayView utf8) override {
        hasher_.add(utf8);
        load_->Append(utf8);
    }
    void Commit() override {
        documents_.pushLoadedAfterShown(std::move(load_), hasher_.digest());
        committed_ = true;
    }

  private:
    std::unique_ptr<TextLoad> load_;
    FileHasher hasher_;
    Documents& documents_;
    bool& committed_;
};

// Where a replayed rewrite puts its result.
enum class ResultPlace {
    Replay,   // a document of the replay, for the records after it
    TextArea, // the text area's next document: nothing after it changes the text
};

// The window's services, with the replayed documents in place of the text area and the
// journaled argument in place of the prompt.
class ReplayServices final : public ForwardingUiServices {
  public:
    ReplayServices(UiServices& ui, Documents& documents, QString argument, ResultPlace place)
        : ForwardingUiServices(ui), ui_(ui), documents_(documents), argument_(std::move(argument)),
          place_(place) {}

    QString PromptText(const QString&, const QString&, const QString&) override {
        return argument_;
    }
    QByteArrayView TextUtf8() override { return documents_.shown().view(); }
    QString Text() override { return QString::fromUtf8(TextUtf8()); }
    std::unique_ptr<TextLoad> BeginTextReplace(qsizetype sizeHint) override {
        if (place_ == ResultPlace::TextArea)
            return std::make_unique<ShownLoad>(ui_, documents_, committed, sizeHint);
        return std::make_unique<ReplayLoad>(documents_, committed, sizeHint);
    }

    bool committed = false;

  private:
    UiServices& ui_;
    Documents& documents_;
    QString argument_;
    ResultPlace place_;
};

// Replace all and the line filters, run again with the search they were given.
void replaySearchRewrite(UiServices& ui, Documents& documents, const JournalRecord& record,
                         ResultPlace place) {
    std::optional<SearchState> search = SearchFromJournalArgument(record.bytes);
    if (!search) {
        throw JournalMismatch(
            QStringLiteral("%1 の記録が読めません。").arg(RewriteName(record.rewrite)));
    }
    ReplayServices replay(ui, documents, search->text, place);
    switch (record.rewrite) {
    case JournalRewrite::ReplaceAll:
        ReplaceAll(replay, *search);
        break;
    case JournalRewrite::KeepLines:
        subKeepLines(replay, *search);
        break;
    default:
        subDropLines(replay, *search);
        break;
    }
    if (!replay.committed)
        throw Failure(Failure::kCancelled, QString());
}

void replayRewrite(UiServices& ui, RecordFiles& files, TextEncoding encoding, Documents& documents,
                   const JournalRecord& record, ResultPlace place) {
    ReplayServices replay(ui, documents, QString::fromUtf8(record.bytes), place);
    switch (record.rewrite) {
    case JournalRewrite::Reverse:
        subReverse(replay, files, encoding);
        break;
    case JournalRewrite::Tailcut:
        subTailcut(replay, files, encoding);
        break;
    case JournalRewrite::Lineins:
        subLineins(replay, files, encoding);
        break;
    case JournalRewrite::ReplaceAll:
    case JournalRewrite::KeepLines:
    case JournalRewrite::DropLines:
        replaySearchRewrite(ui, documents, record, place);
        replay.committed = true;
        break;
    }
    // The transformations pass a cancel over silently; here it stops the recovery.
    if (!replay.committed)
        throw Failure(Failure::kCancelled, QString());
    if (documents.shownHash() != record.resultHash) {
        throw JournalMismatch(QStringLiteral("%1 をやり直した結果が記録と違います。")
                                  .arg(RewriteName(record.rewrite)));
    }
}

void applyEdit(Documents& documents, const JournalRecord& record) {
    bool applied = true;
    switch (record.kind) {
    case JournalKind::Insert:
        applied = documents.shown().insert(record.position, record.bytes);
        break;
    case JournalKind::Delete:
        applied = documents.shown().erase(record.position, record.length);
        break;
    case JournalKind::Show:
        documents.show(record.index);
        break;
    case JournalKind::Snapshot:
        documents.set(record.index, EditedText(record.bytes.toByteArray()));
        break;
    case JournalKind::Collapse:
        documents.collapse();
        break;
    case JournalKind::Encoding:
        documents.encoding = record.encoding;
        break;
    case JournalKind::Base:
    case JournalKind::Rewrite:
    case JournalKind::Saving:
        break;
    }
    if (!applied)
        throw JournalMismatch(QStringLiteral("記録の編集が文書に合いません。"));
}

// Applies records [from, to), none of them a rewrite, as long work.
void applyEdits(UiServices& ui, Documents& documents, const JournalContents& journal,
                std::size_t from, std::size_t to) {
    ui.RunLongWork(kRecovering, [&](WorkProgress& progress) {
        for (std::size_t i = from; i < to; ++i) {
            if ((i - from) % 4096 == 0) {
                progress.ThrowIfCancelled();
                progress.Report(qint64(i - from), qint64(to - from));
            }
            applyEdit(documents, journal.records[i]);
        }
    });
}

// The record after which the shown text no longer changes (Collapse, Saving and Encoding leave
// it as it is); 0 for the base.
std::size_t lastChange(const JournalContents& journal) {
    for (std::size_t i = journal.records.size(); i-- > 1;) {
        switch (journal.records[i].kind) {
        case JournalKind::Insert:
        case JournalKind::Delete:
        case JournalKind::Rewrite:
        case JournalKind::Show:
        case JournalKind::Snapshot:
            return i;
        case JournalKind::Base:
        case JournalKind::Collapse:
        case JournalKind::Saving:
        case JournalKind::Encoding:
            break;
        }
    }
    return 0;
}

} // namespace

RecoveredDocument ReplayJournal(UiServices& ui, RecordFiles& files,
                                const JournalContents& journal) {
    if (!journal.valid)
        throw JournalMismatch(QStringLiteral("記録が壊れています。"));
    const JournalRecord& base = journal.records.front();
    const std::size_t last = lastChange(journal);
    Documents documents;
    documents.encoding = base.encoding;
    BaseText baseText = ReadJournalBase(ui, base);
    documents.set(base.index, std::move(baseText.text));
    std::size_t next = 1;
    while (next < journal.records.size()) {
        std::size_t end = next;
        while (end < journal.records.size() && journal.records[end].kind != JournalKind::Rewrite)
            ++end;
        if (end > next)
            applyEdits(ui, documents, journal, next, end);
        if (end < journal.records.size()) {
            replayRewrite(ui, files, documents.encoding, documents, journal.records[end],
                          end == last ? ResultPlace::TextArea : ResultPlace::Replay);
        }
        next = end + 1;
    }
    return RecoveredDocument{documents.takeShown(ui), documents.encoding,
                             std::move(baseText.identity), std::move(baseText.continuation)};
}

bool JournalWorkWasSaved(const JournalContents& journal) {
    if (!journal.valid || journal.records.back().kind != JournalKind::Saving)
        return false;
    NeverCancelled progress;
    try {
        ReadSavedBase(journal.records.back(), progress, false);
        return true;
    } catch (const JournalMismatch&) {
    } catch (const Failure&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}

// Inserts that follow on from one another (typing) make one line.
QByteArray InsertedTexts(const JournalContents& journal) {
    QByteArray texts;
    qint64 next = -1;
    for (const JournalRecord& record : journal.records) {
        if (record.kind != JournalKind::Insert)
            continue;
        if (record.position != next && !texts.isEmpty())
            texts.append("\r\n");
        texts.append(record.bytes);
        next = record.position + record.length;
    }
    return texts;
}

} // namespace quirna
