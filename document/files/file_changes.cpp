// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/files/file_changes.h"

#include "core/files/document_growth.h"
#include "core/platform/failure.h"
#include "document/files/file_commands.h"

#include <new>

namespace quirna {

namespace {

const QString kReadingGrowth = QStringLiteral("追記された行を読み込んでいます…");
const QString kNoMemoryForGrowth =
    QStringLiteral("メモリが足りないため、追記された行を読み込めません。");

// A growth of up to this many bytes is read on the GUI thread: a few milliseconds, where long
// work would hold back the user's keys and clicks for as long (a log followed as it is written
// grows by a little at a time). A larger one runs as long work, behind its progress dialog.
constexpr qint64 kReadInPlaceBytes = qint64(4) * 1024 * 1024;

} // namespace

FileChanges::FileChanges(UiServices& ui, mdl_Function& state, FileCommands& commands)
    : ui_(ui), state_(state), commands_(commands) {
    commands_.SetFileChanges(this);
}

FileChanges::~FileChanges() {
    commands_.SetFileChanges(nullptr);
}

void FileChanges::Check(bool mayAsk, bool followEnd) {
    if (!state_.filePathHoldsDocument || !state_.fileIdentity.known)
        return;
    QString unreachable;
    FileChange change = CompareWithFile(state_.fileIdentity, state_.strFilePath, &unreachable);
    if (!unreachable.isEmpty())
        return tellIfStillDown(unreachable);
    outage_.reached();
    if (change == FileChange::Unchanged)
        return;
    if (change == FileChange::Appended) {
        // Unsaved changes stay as they are; Save asks before it writes over the grown file.
        if (state_.intDocChanged == kTrue || isStopped() || loadGrowth(followEnd))
            return;
        change = FileChange::Rewritten;
    }
    if (mayAsk)
        askAboutChange(change);
}

// Reads the new bytes, then puts them at the text's end in one step, so that a failure or a
// cancel leaves the document as it was.
bool FileChanges::loadGrowth(bool followEnd) {
    try {
        if (!extendByGrowth(followEnd, false))
            return false;
    } catch (const Failure& failure) {
        // A connection lost between the look and the read: the next look tries again.
        if (failure.number() == Failure::kConnectionLost) {
            tellIfStillDown(failure.description());
            return true;
        }
        stoppedAt_ = state_.fileIdentity;
        if (!failure.isUserStop())
            ui_.ShowMessage(failure.description(), msg::kOkOnly);
        return true;
    } catch (const std::bad_alloc&) {
        stoppedAt_ = state_.fileIdentity;
        ui_.ShowMessage(kNoMemoryForGrowth, msg::kOkOnly);
        return true;
    }
    // The text matches the file again, as after Open.
    state_.intDocChanged = kFalse;
    if (grown_)
        grown_();
    return true;
}

bool FileChanges::extendByGrowth(bool followEnd, bool asEdit) {
    std::optional<DocumentGrowth> growth;
    const auto read = [&](WorkProgress& progress) {
        growth =
            ReadGrowth(state_.strFilePath, state_.fileIdentity, state_.fileContinuation, progress);
    };
    const qint64 grown = StatFileIdentity(state_.strFilePath).size - state_.fileIdentity.size;
    if (grown <= kReadInPlaceBytes) {
        NeverCancelled progress;
        read(progress);
    } else {
        ui_.RunLongWork(kReadingGrowth, read);
    }
    if (!growth)
        return false;
    ui_.ExtendTextUtf8(state_.fileContinuation.unfinished.size(), growth->text, followEnd, asEdit);
    state_.fileIdentity = std::move(growth->identity);
    state_.fileContinuation = std::move(growth->continuation);
    if (growth->encoding)
        state_.encoding = *growth->encoding;
    return true;
}

bool FileChanges::CanTakeInGrowth() {
    return state_.filePathHoldsDocument && state_.fileIdentity.known && !isStopped() &&
           CompareWithFile(state_.fileIdentity, state_.strFilePath) == FileChange::Appended &&
           ui_.TextUtf8().endsWith(state_.fileContinuation.unfinished);
}

bool FileChanges::TakeInGrowth() {
    try {
        if (extendByGrowth(false, true))
            return true;
        ui_.ShowMessage(QStringLiteral("%1 は、追記のほかにも書き換えられていたため、"
                                       "追記された行を読み込めませんでした。")
                            .arg(state_.strFilePath),
                        msg::kOkOnly);
    } catch (const Failure& failure) {
        if (!failure.isUserStop())
            ui_.ShowMessage(failure.description(), msg::kOkOnly);
    } catch (const std::bad_alloc&) {
        ui_.ShowMessage(kNoMemoryForGrowth, msg::kOkOnly);
    }
    return false;
}

bool FileChanges::isStopped() const {
    return stoppedAt_ && SameStat(*stoppedAt_, state_.fileIdentity) &&
           stoppedAt_->contentHash == state_.fileIdentity.contentHash;
}

void FileChanges::askAboutChange(FileChange change) {
    const FileIdentity now = StatFileIdentity(state_.strFilePath);
    if (declined_ && SameStat(*declined_, now))
        return;
    declined_ = now; // before the question: a look while it is shown must not ask again
    if (change == FileChange::Deleted) {
        ui_.ShowMessage(QStringLiteral("%1 は削除されたか、名前が変わりました。"
                                       "保存すると、このファイル名で新しく作られます。")
                            .arg(state_.strFilePath),
                        msg::kInformation);
        return;
    }
    QString question =
        QStringLiteral("%1 は、他のプログラムによって書き換えられました。読み込み直しますか？")
            .arg(state_.strFilePath);
    if (state_.intDocChanged == kTrue)
        question += QStringLiteral("\n読み込み直すと、保存していない変更は失われます。");
    if (ui_.ShowMessage(question, msg::kYesNoQuestion) == msg::kYes)
        commands_.OpenDocument(state_.strFilePath, keptEncoding());
}

void FileChanges::tellIfStillDown(const QString& why) {
    if (!outage_.failed(state_.strFilePath))
        return;
    ui_.ShowMessage(QStringLiteral("%1 のホストに接続できない状態が続いています。"
                                   "接続が戻れば、追記された行をまた読み込みます。\n\n%2")
                        .arg(state_.strFilePath, why),
                    msg::kOkOnly);
}

// The file is read again in the encoding the document has, once its bytes decided it (or the user
// chose it with 開き直す); a document of ASCII alone has none yet, and the file's bytes then tell.
std::optional<TextEncoding> FileChanges::keptEncoding() const {
    if (!state_.fileContinuation.decoder)
        return std::nullopt;
    return state_.fileContinuation.decoder->encoding();
}

} // namespace quirna
