// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/journal/journal_recovery.h"

#include "core/journal/journal_format.h"
#include "core/journal/recovery_files.h"
#include "core/platform/failure.h"
#include "document/journal/journal_replay.h"
#include "document/journal/unsaved_work.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <new>

namespace quirna {

namespace {

// Title of both recovery questions: the offer of the journal and the offer of its typed texts.
const QString kTitle = QStringLiteral("変更の復元");
// Label and pattern pairs separated by bars, for the dialog that saves typed texts.
const QString kFilter = QStringLiteral("テキストファイル|*.txt|全てのファイル|*.*");

// A new document has no path, so a fixed name takes its place in both questions.
QString documentName(const JournalRecord& base) {
    return base.origin == JournalOrigin::New ? QStringLiteral("新規文書") : base.path;
}

// `lastEdit` is the journal file's modification time, shown to the second.
QString question(const JournalRecord& base, const QDateTime& lastEdit) {
    return QStringLiteral("前回 QUIRNA が終了したときに保存されていなかった変更が残っています。\n\n"
                          "文書: %1\n最後の編集: %2\n\n変更を復元しますか？\n"
                          "（いいえ: 変更を捨てます。キャンセル: 次回の起動まで残します。）")
        .arg(documentName(base), lastEdit.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}

// A journal read through a mapping of its file, which stays while the object lives.
class MappedJournal {
  public:
    // A file that cannot be opened or is empty leaves `contents` default-constructed. When mapping
    // fails, the bytes are read into `bytes_` instead, so `contents` always has a buffer that
    // lives as long as this object.
    explicit MappedJournal(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::ReadOnly) || file_.size() == 0)
            return;
        const uchar* bytes = file_.map(0, file_.size());
        if (bytes)
            contents =
                ReadJournal(QByteArrayView(reinterpret_cast<const char*>(bytes), file_.size()));
        else
            contents = ReadJournal(bytes_ = file_.readAll());
    }

    // Its records' bytes are views into the mapping or `bytes_`, so it is usable only while this
    // object lives.
    JournalContents contents;

  private:
    QFile file_;
    QByteArray bytes_;
};

// One per OfferLeftJournals call, used for each left journal in turn with the same window services
// and document state.
class Recovery {
  public:
    Recovery(UiServices& ui, RecordFiles& files, mdl_Function& state, UnsavedWork& work)
        : ui_(ui), files_(files), state_(state), work_(work) {}

    // True when the document came back.
    bool offer(const QString& path, bool failedBefore);

  private:
    bool rebuild(const QString& path, const JournalContents& contents);
    void show(RecoveredDocument& document, const JournalRecord& base);
    void offerTypedTexts(const QString& path, const JournalContents& contents,
                         const QString& reason);
    bool saveTypedTexts(const QByteArray& texts);

    UiServices& ui_;
    RecordFiles& files_;
    mdl_Function& state_;
    UnsavedWork& work_;
};

bool Recovery::offer(const QString& path, bool failedBefore) {
    const QDateTime lastEdit = QFileInfo(path).lastModified();
    // Held in an optional so the mapping can be dropped before the journal file is removed or
    // handed to Resume.
    std::optional<MappedJournal> journal(std::in_place, path);
    const JournalContents& contents = journal->contents;
    // Nothing after the base, or all of it saved: there is no unsaved work in it.
    if (!contents.valid || contents.records.size() < 2 || JournalWorkWasSaved(contents)) {
        journal.reset();
        RemoveJournal(path);
        return false;
    }
    // The lock said a replay was running when its process ended. Such a journal is never replayed
    // again; only its typed texts are offered.
    if (failedBefore) {
        offerTypedTexts(path, contents,
                        QStringLiteral("前回、この変更を復元している間に QUIRNA が終了しました。"));
        return false;
    }
    const int answer = ui_.ShowMessage(question(contents.records.front(), lastEdit),
                                       msg::kYesNoCancelQuestion, kTitle);
    // キャンセル falls through to the return below and leaves the file for the next start.
    if (answer == msg::kNo) {
        journal.reset();
        RemoveJournal(path);
    }
    if (answer != msg::kYes)
        return false;
    // Copied while the mapping lives, because `contents` refers into it and is not used after
    // journal.reset().
    const JournalRecord base = contents.records.front();
    const qint64 goodBytes = contents.goodBytes;
    if (!rebuild(path, contents))
        return false;
    journal.reset();
    // The same journal file goes on from its last good byte, so edits made from here are appended
    // after the replayed records.
    work_.Resume(path, goodBytes,
                 JournalBase{base.origin, base.encoding, base.path, base.identity, base.textHash});
    return true;
}

// The lock says "replaying" while the replay runs: should it make the program fail, the next
// start does not try again.
bool Recovery::rebuild(const QString& path, const JournalContents& contents) {
    // Every exit writes the lock back to not replaying, but only after the failure is handled or
    // the document is shown.
    WriteOwnLock(path, true);
    RecoveredDocument document;
    try {
        document = ReplayJournal(ui_, files_, contents);
    } catch (const JournalMismatch& mismatch) {
        WriteOwnLock(path, false);
        // A base that changed or a rewrite with another result: the journal is not replayed; the
        // user may save the typed texts instead.
        offerTypedTexts(path, contents, mismatch.reason());
        return false;
    } catch (const Failure& failure) {
        WriteOwnLock(path, false);
        // A user's cancel is silent; the journal is not removed, so it is offered again at the
        // next start.
        if (!failure.isUserStop())
            ui_.ShowMessage(failure.description(), msg::kOkOnly);
        return false;
    } catch (const std::bad_alloc&) {
        WriteOwnLock(path, false);
        ui_.ShowMessage(QStringLiteral("メモリが足りないため、変更を復元できませんでした。"),
                        msg::kOkOnly);
        return false;
    }
    // Shown before the lock is cleared, so a crash while the text is committed still counts as a
    // failed replay.
    show(document, contents.records.front());
    WriteOwnLock(path, false);
    return true;
}

// The rebuilt text as a document of its own, changed and unsaved, saved back to its file by
// Save.
void Recovery::show(RecoveredDocument& document, const JournalRecord& base) {
    // Commit makes the loaded text the text area's shown document; the state below then describes
    // it.
    document.text->Commit();
    state_.encoding = document.encoding;
    if (base.origin == JournalOrigin::New) {
        state_.filePathHoldsDocument = false;
        ui_.SetCaption(kNewDocumentCaption);
    } else {
        state_.strFilePath = base.path;
        state_.filePathHoldsDocument = true;
        ui_.SetCaption(kPathCaptionPrefix + base.path);
    }
    // The file as the journal's base knew it: what it gained since is growth, which Save offers
    // to take in as it does for any grown log.
    state_.fileIdentity = std::move(document.fileIdentity);
    state_.fileContinuation = std::move(document.fileContinuation);
    // Marked changed so Save and the unsaved-changes checks treat it as not yet saved.
    state_.intDocChanged = kTrue;
}

void Recovery::offerTypedTexts(const QString& path, const JournalContents& contents,
                               const QString& reason) {
    const QString text =
        reason +
        QStringLiteral("\n保存されていなかった変更を文書「%1」に戻せません。\n\n"
                       "入力された文字をファイルに保存しますか？\n"
                       "（いいえ: 記録を削除します。キャンセル: 次回の起動まで残します。）")
            .arg(documentName(contents.records.front()));
    const int answer = ui_.ShowMessage(text, msg::kYesNoCancelQuestion, kTitle);
    // The journal goes only on いいえ, or on はい when the typed texts were written. キャンセル, or a failed
    // or cancelled save, keeps it.
    if (answer == msg::kNo || (answer == msg::kYes && saveTypedTexts(InsertedTexts(contents))))
        RemoveJournal(path);
}

bool Recovery::saveTypedTexts(const QByteArray& texts) {
    try {
        // The dialog opens in the last save folder, or the home folder when none is known.
        const QString folder = state_.strSaveDir.isEmpty() ? QDir::homePath() : state_.strSaveDir;
        const QString target = ui_.ShowFileDialog(
            FileDialogRequest{FileDialogKind::Save, QStringLiteral("入力された文字の保存先"),
                              QStringLiteral("txt"), kFilter, folder});
        const RecordFiles::Handle handle = files_.OpenForWriting(target, TextEncoding::Utf8);
        files_.PrintEncodedLine(handle, texts);
        // A Failure thrown anywhere above, including a cancelled dialog, discards the half-written
        // file instead of closing it.
        files_.CloseAllFiles();
        return true;
    } catch (const Failure& failure) {
        files_.DiscardAllFiles();
        if (!failure.isUserStop())
            ui_.ShowMessage(failure.description(), msg::kOkOnly);
    }
    return false;
}

} // namespace

// Returns false at once when there is no journal folder, so nothing is offered.
bool OfferLeftJournals(UiServices& ui, RecordFiles& files, mdl_Function& state, UnsavedWork& work) {
    if (work.folder().isEmpty())
        return false;
    Recovery recovery(ui, files, state, work);
    for (const QString& path : JournalFiles(work.folder())) {
        // This process's own journal is skipped.
        if (path == work.journalPath())
            continue;
        const std::optional<JournalLock> lock = ReadLock(path);
        // A live lock means a running QUIRNA still holds the journal.
        if (lock && LockIsLive(*lock))
            continue;
        // Without a lock the journal counts as never replayed. The first document that comes back
        // stops the loop.
        if (recovery.offer(path, lock && lock->replaying))
            return true;
    }
    return false;
}

} // namespace quirna
