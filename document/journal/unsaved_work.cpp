// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/journal/unsaved_work.h"

#include "core/journal/content_hash.h"
#include "core/journal/journal_writer.h"
#include "core/journal/recovery_files.h"
#include "core/platform/ui_services.h"
#include "document/mdl_function.h"

#include <QDateTime>
#include <QFile>

namespace quirna {

namespace {

QString cannotJournal(const QString& folder) {
    return QStringLiteral("変更を復元するための記録を「%1」に書けません。\n"
                          "保存するまでの変更は、QUIRNA が異常終了すると失われるおそれがあります。")
        .arg(folder);
}

const QString kTooLargeToJournal =
    QStringLiteral("文書が大きすぎるため、変更を復元するための記録を続けられません。\n"
                   "保存するまでの変更は、QUIRNA が異常終了すると失われるおそれがあります。");

JournalBase fileBase(JournalOrigin origin, const mdl_Function& state) {
    JournalBase base;
    base.origin = origin;
    base.encoding = state.encoding;
    base.path = state.strFilePath;
    // Where Open or Save could not give the file's identity, the place, size and time stat gives
    // still tell at recovery that the file was changed since.
    base.identity =
        state.fileIdentity.known ? state.fileIdentity : StatFileIdentity(state.strFilePath);
    base.identity.tail.clear();
    return base;
}

} // namespace

UnsavedWork::UnsavedWork(QString folder, UiServices* ui) : folder_(std::move(folder)), ui_(ui) {
    known_.assign(1, true);
}

UnsavedWork::~UnsavedWork() {
    Discard();
}

void UnsavedWork::DocumentOpened(const mdl_Function& state) {
    shown_ = 0;
    warned_ = false;
    rebase(fileBase(JournalOrigin::Opened, state));
}

void UnsavedWork::DocumentNew() {
    shown_ = 0;
    warned_ = false;
    rebase(JournalBase{});
}

// Synced at once: the file will be on the disk before Save returns, and so must this.
void UnsavedWork::DocumentSaving(const mdl_Function& state, QByteArrayView text) {
    savingHash_ = ContentHash(text);
    if (!writer_ || writer_->failed())
        return;
    encoder_.saving(savingHash_, state.encoding, state.strFilePath);
    put();
    writer_->sync();
}

// The saved file replaces the journal only once its new name is durable too.
void UnsavedWork::DocumentSaved(const mdl_Function& state, QByteArrayView text) {
    SyncFolderOf(state.strFilePath);
    JournalBase base = fileBase(JournalOrigin::Saved, state);
    base.textHash = savingHash_.isEmpty() ? ContentHash(text) : savingHash_;
    savingHash_.clear();
    rebase(std::move(base));
}

void UnsavedWork::rebase(JournalBase base) {
    Discard();
    base_ = std::move(base);
    baseIndex_ = shown_;
    known_.assign(shown_ + 1, false);
    known_[shown_] = true;
    broken_ = false;
}

void UnsavedWork::Discard() {
    if (!writer_)
        return;
    const QString path = writer_->path();
    writer_.reset();
    RemoveJournal(path);
}

QString UnsavedWork::journalPath() const {
    return writer_ ? writer_->path() : QString();
}

qint64 UnsavedWork::journalBytes() const {
    return writer_ ? writer_->size() : 0;
}

// The lock comes first: a journal is never seen without the process that writes it named.
bool UnsavedWork::ensureJournal() {
    if (writer_)
        return !writer_->failed();
    if (broken_ || folder_.isEmpty())
        return false;
    const QString path = NewJournalPath(folder_);
    try {
        if (!MakeRecoveryFolder(folder_) || !WriteOwnLock(path, false))
            throw std::exception();
        writer_ = JournalWriter::create(path);
    } catch (...) {
        RemoveJournal(path);
        fail();
        return false;
    }
    encoder_.base(base_.origin, base_.encoding, base_.path, base_.identity, base_.textHash,
                  baseIndex_, QDateTime::currentMSecsSinceEpoch());
    put();
    return true;
}

void UnsavedWork::put() {
    if (!writer_->append(encoder_.record()))
        fail();
}

void UnsavedWork::fail() {
    tell(cannotJournal(folder_));
}

// A document whose text a record cannot hold: the journal stops and goes.
void UnsavedWork::failTooLarge() {
    tell(kTooLargeToJournal);
    Discard();
}

// The message goes once the text area's notice has returned.
void UnsavedWork::tell(const QString& why) {
    broken_ = true;
    if (warned_ || !ui_)
        return;
    warned_ = true;
    QMetaObject::invokeMethod(
        &notices_, [ui = ui_, why] { ui->ShowMessage(why, msg::kOkOnly); }, Qt::QueuedConnection);
}

void UnsavedWork::Resume(const QString& journalPath, qint64 goodBytes, const JournalBase& base) {
    Discard();
    base_ = base;
    shown_ = 0;
    known_.assign(1, true);
    broken_ = false;
    try {
        writer_ = JournalWriter::resume(journalPath, goodBytes);
    } catch (...) {
        fail();
        return;
    }
    WriteOwnLock(journalPath, false);
    encoder_.collapse();
    put();
}

void UnsavedWork::TextInserted(qint64 position, QByteArrayView utf8) {
    if (!ensureJournal())
        return;
    if (utf8.size() > kLargestJournalPayload) {
        failTooLarge();
        return;
    }
    encoder_.insert(position, utf8);
    put();
}

void UnsavedWork::TextDeleted(qint64 position, qint64 length) {
    if (!ensureJournal())
        return;
    encoder_.erase(position, length);
    put();
}

// An edit the journal cannot place is never journaled at a guess: the shown document goes in
// whole after it.
void UnsavedWork::EditNotPlaced(const std::function<QByteArrayView()>& text) {
    if (ensureJournal())
        showShownWhole(text);
}

// A document that the journal never saw (one from before the last Save) goes in whole.
void UnsavedWork::DocumentShown(int index, const std::function<QByteArrayView()>& text) {
    if (quint32(index) == shown_)
        return;
    shown_ = quint32(index);
    if (!ensureJournal())
        return;
    if (!isKnown(shown_)) {
        showShownWhole(text);
        return;
    }
    encoder_.show(shown_);
    put();
}

void UnsavedWork::showShownWhole(const std::function<QByteArrayView()>& text) {
    const QByteArrayView whole = text();
    if (whole.size() > kLargestJournalPayload) {
        failTooLarge();
        return;
    }
    encoder_.snapshot(shown_, whole);
    setKnown(shown_);
    put();
}

void UnsavedWork::OtherDocumentsForgotten() {
    const bool hadJournal = writer_ != nullptr;
    shown_ = 0;
    known_.assign(1, true);
    if (!hadJournal) {
        baseIndex_ = 0;
        return;
    }
    encoder_.collapse();
    put();
}

void UnsavedWork::EncodingChosen(TextEncoding encoding) {
    if (!ensureJournal())
        return;
    encoder_.encoding(encoding);
    put();
}

// The result is the document after the shown one; those after it are gone.
void UnsavedWork::Rewritten(JournalRewrite which, QByteArrayView argument, QByteArrayView result) {
    const bool ready = ensureJournal();
    shown_ += 1;
    known_.resize(shown_);
    setKnown(shown_);
    if (!ready)
        return;
    encoder_.rewrite(which, ContentHash(result), argument);
    put();
}

bool UnsavedWork::isKnown(quint32 index) const {
    return index < known_.size() && known_[index];
}

void UnsavedWork::setKnown(quint32 index) {
    if (index >= known_.size())
        known_.resize(index + 1, false);
    known_[index] = true;
}

} // namespace quirna
