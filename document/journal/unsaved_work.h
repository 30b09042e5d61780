// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"
#include "core/files/file_identity.h"
#include "core/journal/journal_format.h"
#include "core/journal/text_changes.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace quirna {

class JournalWriter;
class UiServices;
struct mdl_Function;

// Where a journal's text begins.
struct JournalBase {
    JournalOrigin origin = JournalOrigin::New;
    TextEncoding encoding = TextEncoding::Cp932;
    QString path;
    FileIdentity identity;
    QByteArray textHash; // Saved: XXH3-128 of the text that was saved
};

// The journal of the shown document's unsaved work. It begins at the first change after the
// document's base (Open, Save, New) and is removed when the work is saved or dropped, so a
// journal outlives its process only through a crash, a kill or a power cut.
//
// A journal that cannot be made or written stops there (editing goes on), and the user is told
// once for the document (until the next Open or New) that unsaved work is not protected. The
// journal is told of edits within the text area's notices, where no dialog may open, so the
// message waits for the event loop.
class UnsavedWork : public TextChangeListener {
  public:
    // folder: where journals go; "" keeps none. ui: where the message goes; none without it.
    explicit UnsavedWork(QString folder, UiServices* ui = nullptr);
    // The program ends normally only once the user has saved or dropped the work.
    ~UnsavedWork() override;
    UnsavedWork(const UnsavedWork&) = delete;
    UnsavedWork& operator=(const UnsavedWork&) = delete;

    // A document's base: what a journal begun now starts from. Each removes the journal.
    void DocumentOpened(const mdl_Function& state);
    void DocumentNew();
    // Save is about to write `text` to strFilePath: should the process end once the file is
    // replaced and before DocumentSaved, recovery finds that the file holds the work.
    void DocumentSaving(const mdl_Function& state, QByteArrayView text);
    // `text`: the text the file now holds, as the text area's UTF-8.
    void DocumentSaved(const mdl_Function& state, QByteArrayView text);
    // Removes the journal; the base stays.
    void Discard();

    // Another encoding was chosen for the next Save.
    void EncodingChosen(TextEncoding encoding);

    // A rewrite has shown its result, the text `result`.
    void Rewritten(JournalRewrite which, QByteArrayView argument, QByteArrayView result);

    // Goes on with a journal that recovery replayed: its first `goodBytes` are kept, and the
    // document it left shown is the text area's only one now.
    void Resume(const QString& journalPath, qint64 goodBytes, const JournalBase& base);

    // TextChangeListener
    void TextInserted(qint64 position, QByteArrayView utf8) override;
    void TextDeleted(qint64 position, qint64 length) override;
    void EditNotPlaced(const std::function<QByteArrayView()>& text) override;
    void DocumentShown(int index, const std::function<QByteArrayView()>& text) override;
    void OtherDocumentsForgotten() override;

    // The journal being written, "" while there is none.
    QString journalPath() const;
    // The journal's records in bytes (its file may hold room allocated beyond them); 0 without one.
    qint64 journalBytes() const;
    const QString& folder() const { return folder_; }

  private:
    void rebase(JournalBase base);
    bool ensureJournal();
    void put();
    void fail();
    void failTooLarge();
    void tell(const QString& why);
    void showShownWhole(const std::function<QByteArrayView()>& text);
    bool isKnown(quint32 index) const;
    void setKnown(quint32 index);

    QString folder_;
    JournalBase base_;
    quint32 baseIndex_ = 0;
    quint32 shown_ = 0;       // the history's shown document
    std::vector<bool> known_; // the documents whose text the journal can rebuild
    std::unique_ptr<JournalWriter> writer_;
    bool broken_ = false; // the journal could not be made or written: none till next base
    UiServices* ui_;
    bool warned_ = false;   // the user knows that this document's journal failed
    QObject notices_;       // posts the message; its going drops one not yet shown
    QByteArray savingHash_; // the hash DocumentSaving took, for DocumentSaved
    JournalEncoder encoder_;
};

} // namespace quirna
