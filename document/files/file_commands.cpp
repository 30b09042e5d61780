// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/files/file_commands.h"

#include "core/encoding/text_encoding.h"
#include "core/fields/utf8_lines.h"
#include "core/files/available_memory.h"
#include "core/files/document_reading.h"
#include "core/files/file_identity.h"
#include "core/files/free_memory.h"
#include "core/files/remote/sftp_session.h"
#include "core/platform/failure.h"
#include "core/platform/program_folder.h"
#include "document/files/file_changes.h"
#include "document/files/open_limits.h"
#include "document/files/remote/remote_documents.h"

#include <QDir>

#include <new>

namespace quirna {

namespace {

const QString kFilter = QStringLiteral("テキストファイル|*.txt|全てのファイル|*.*");
const QString kDefaultExt = QStringLiteral("txt");
const QString kOpenTitle = QStringLiteral("ファイルを開く");
const QString kSaveTitle = QStringLiteral("保存先選択");
const QString kUnsavedPrompt = QStringLiteral("文書が変更されています。 保存しますか？");
const QString kUnsavedTitle = QStringLiteral("新規作成");
const QString kReading = QStringLiteral("読み込んでいます…");
const QString kSaving = QStringLiteral("保存しています…");

} // namespace

FileCommands::FileCommands(UiServices& ui, RecordFiles& files, mdl_Function& state)
    : ui_(ui), files_(files), state_(state), availableMemory_(AvailableMemoryBytes) {}

void FileCommands::OnTextChange() {
    state_.intDocChanged = kTrue;
}

bool FileCommands::MaybeSave() {
    if (state_.intDocChanged != kTrue)
        return true;
    const int answer = ui_.ShowMessage(kUnsavedPrompt, msg::kYesNoCancelQuestion, kUnsavedTitle);
    if (answer == msg::kCancel)
        return false;
    // A Yes whose Save As is cancelled or fails keeps the changes: the command must not discard
    // them or end the program.
    if (answer == msg::kYes)
        return save(1);
    return true;
}

void FileCommands::subNewDoc() {
    if (!MaybeSave())
        return;
    ui_.SetCaption(kNewDocumentCaption);
    ui_.SetTextForgettingUndo(QString());
    state_.encoding = TextEncoding::Cp932;
    forgetFile();
    // strFilePath still names the earlier document's file, which must not receive this one
    // without asking.
    state_.filePathHoldsDocument = false;
    tell(DocumentEvent::New);
}

void FileCommands::subOpen() {
    if (!MaybeSave())
        return;
    QString path;
    try {
        ensureSaveDir();
        path = ui_.ShowFileDialog(dialogRequest(FileDialogKind::Open, kOpenTitle));
    } catch (const Failure& failure) {
        report(failure);
        return;
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        return;
    }
    OpenDocument(path);
}

int FileCommands::OpenDocument(const QString& path, std::optional<TextEncoding> chosen) {
    qint64 shownChars = 0;
    int failed = 0;
    try {
        state_.strFilePath = DocumentPathOf(path);
        state_.filePathHoldsDocument = false;
        forgetFile();
        BusyScope busy(ui_); // reading and showing a large file both take a while
        TextEncoding encoding = TextEncoding::Cp932;
        DocumentFileEnd end;
        shownChars = readDocument(state_.strFilePath, chosen, encoding, end);
        ui_.SetCaption(kPathCaptionPrefix + state_.strFilePath);
        state_.intDocChanged = kFalse;
        state_.encoding = encoding;
        state_.filePathHoldsDocument = true;
        state_.fileIdentity = std::move(end.identity);
        state_.fileContinuation = std::move(end.continuation);
        tell(DocumentEvent::Opened);
    } catch (const Failure& failure) {
        failed = failure.number();
        report(failure);
    } catch (const std::bad_alloc&) {
        failed = Failure::kOutOfMemory;
        reportOutOfMemory();
    }
    ReturnFreedMemory(shownChars);
    return failed;
}

// Reads every field and joins them with CRLF, a chunk at a time, into a text load that becomes
// the text area's text only once all of the file has been read: a failure or a cancel leaves
// the text area as it was. The file is opened and sized first, so that a log that would not
// fit in memory is refused before anything is loaded. For a large file ReadDocument appends to
// the load on a second thread while it decodes the next chunk (TextLoad::Append allows one
// thread other than the GUI thread, and it is always the same one).
// The load keeps room beyond the text for what the file gains while it is open (OpenGrowthRoom).
// Gives about how many bytes the text takes; `end` gets how the reading ended.
qint64 FileCommands::readDocument(const QString& path, std::optional<TextEncoding> chosen,
                                  TextEncoding& encoding, DocumentFileEnd& end) {
    try {
        return readDocumentIn(path, chosen, encoding, end);
    } catch (const NotUtf8AfterAll& notUtf8) {
        // The load of the first reading is gone; the second one starts afresh.
        return readDocumentIn(path, notUtf8.encoding, encoding, end);
    }
}

// One reading of readDocument, in `chosen` or the encoding the reading detects.
qint64 FileCommands::readDocumentIn(const QString& path, std::optional<TextEncoding> chosen,
                                    TextEncoding& encoding, DocumentFileEnd& end) {
    std::optional<ChunkedFileReader> file;
    qint64 utf8Bytes = 0;
    // A remote log's キャンセル ends a connection being made or a read the server holds up.
    ui_.RunLongWork(kReading, [&](WorkProgress& progress) {
        const CancelRemoteWaits cancel(progress);
        file.emplace(path, true);
        utf8Bytes = EstimateDocumentUtf8Bytes(*file, chosen);
    });
    checkMemory(path, utf8Bytes);
    const std::unique_ptr<TextLoad> load = ui_.BeginTextLoad(utf8Bytes + OpenGrowthRoom(utf8Bytes));
    ui_.RunLongWork(kReading, [&](WorkProgress& progress) {
        const CancelRemoteWaits cancel(progress);
        encoding = ReadDocument(
            *file, [&load](QByteArrayView piece) { load->Append(piece); }, progress,
            kDocumentChunkBytes, kOverlapFromBytes, &end, chosen);
    });
    file.reset();
    load->Commit();
    return utf8Bytes;
}

void FileCommands::checkMemory(const QString& path, qint64 utf8Bytes) {
    RequireMemory(availableMemory_, OpenMemoryNeed(utf8Bytes),
                  [&path](const QString& need, const QString& have) {
                      return Failure(
                          Failure::kFileTooLarge,
                          QStringLiteral("ファイルを開くにはメモリが約 %1 MB 必要ですが、"
                                         "使えるのは約 %2 MB です: %3")
                              .arg(need, have, path));
                  });
}

void FileCommands::subSave(qint16 inSaveMode) {
    save(inSaveMode);
}

void FileCommands::subExit() {
    if (MaybeSave())
        ui_.EndProgram();
}

bool FileCommands::save(qint16 inSaveMode) {
    try {
        // After New, or after an Open that failed, strFilePath names a file that holds another
        // document: Save then asks for a path like Save As.
        if (inSaveMode == 1 || !state_.filePathHoldsDocument)
            chooseSavePath();
        else if (!confirmOverwrite())
            return false;
        return writeDocument();
    } catch (const Failure& failure) {
        // Whatever was written must not replace the earlier file at a later close.
        files_.DiscardAllFiles();
        report(failure);
    } catch (const std::bad_alloc&) {
        files_.DiscardAllFiles();
        reportOutOfMemory();
    }
    return false;
}

void FileCommands::chooseSavePath() {
    ensureSaveDir();
    const QString path = ui_.ShowFileDialog(dialogRequest(FileDialogKind::Save, kSaveTitle));
    // What is known of the earlier file says nothing of another one, should the save fail.
    if (path != state_.strFilePath)
        forgetFile();
    state_.strFilePath = path;
    state_.filePathHoldsDocument = true;
}

// Another program may have written the file since the document last matched it (a log that
// grew while it was read): its lines would be lost without a word. A log that only grew can
// take them in at the document's end first, and that is the answer Enter gives; otherwise Enter
// keeps the file. A file deleted meanwhile is simply written again.
bool FileCommands::confirmOverwrite() {
    const FileChange change = CompareWithFile(state_.fileIdentity, state_.strFilePath);
    if (change == FileChange::Unchanged || change == FileChange::Deleted)
        return true;
    if (change == FileChange::Appended && fileChanges_ && fileChanges_->CanTakeInGrowth()) {
        const QString question =
            QStringLiteral("%1 には、読み込んだ後に他のプログラムによって行が追記されています。"
                           "追記された行を文書の末尾に読み込んでから保存しますか？\n"
                           "「いいえ」を選ぶと上書きされ、追記された行は失われます。")
                .arg(state_.strFilePath);
        const int answer = ui_.ShowMessage(question, msg::kYesNoCancelQuestion);
        if (answer == msg::kYes)
            return fileChanges_->TakeInGrowth();
        return answer == msg::kNo;
    }
    const QString question =
        QStringLiteral("%1 は、読み込んだ後に他のプログラムによって変更されています。"
                       "上書きすると、その変更は失われます。上書きしますか？")
            .arg(state_.strFilePath);
    return ui_.ShowMessage(question, msg::kYesNoQuestion | msg::kDefaultButton2) == msg::kYes;
}

// What a pass of writeText wrote: the hash of its bytes, and whether the text was all ASCII
// (its encoding then still undecided for a reader, as for Open).
struct FileCommands::Written {
    FileHasher hasher;
    bool asciiText = true;
};

// Writes the text a piece at a time into a new file that replaces the old one only at the
// close, counting the characters that become "?" as it goes: the usual save costs one pass.
// When some did, the unfinished file is dropped (the old one stays as it was), the question
// comes, and a Yes writes the text again. A cancel leaves the file as it was too.
bool FileCommands::writeDocument() {
    tell(DocumentEvent::Saving);
    qsizetype unmappable = 0;
    Written written;
    if (!writeText(false, unmappable, written)) {
        if (!confirmUnmappable(unmappable))
            return false;
        written = Written();
        writeText(true, unmappable, written);
    }
    rememberWrittenFile(written);
    ui_.SetCaption(kPathCaptionPrefix + state_.strFilePath);
    state_.intDocChanged = kFalse;
    tell(DocumentEvent::Saved);
    return true;
}

// One pass of writeDocument; false when characters became "?" and they were not accepted
// beforehand: nothing was committed then.
bool FileCommands::writeText(bool acceptUnmappable, qsizetype& unmappable, Written& written) {
    bool committed = false;
    qsizetype textBytes = 0;
    {
        BusyScope busy(ui_);
        const QByteArrayView text = ui_.TextUtf8();
        ui_.RunLongWork(kSaving, [&](WorkProgress& progress) {
            if (isRemoteName(state_.strFilePath)) {
                committed =
                    SaveRemoteDocument(state_.strFilePath, text, state_.encoding, acceptUnmappable,
                                       progress, written.hasher, unmappable);
                written.asciiText = IsAscii(text);
                return;
            }
            const RecordFiles::Handle handle =
                files_.OpenForWriting(state_.strFilePath, state_.encoding);
            written.hasher.add(byteOrderMark(state_.encoding));
            unmappable =
                PrintUtf8Line(files_, handle, text, state_.encoding, progress, &written.hasher);
            if (unmappable > 0 && !acceptUnmappable) {
                files_.DiscardAllFiles();
                return;
            }
            written.asciiText = IsAscii(text);
            progress.PassPointOfNoReturn(); // the new file then replaces the old one
            files_.CloseAllFiles();
            committed = true;
        });
        textBytes = text.size();
    }
    ReturnFreedMemory(textBytes);
    return committed;
}

// The file now holds the text and a line end: bytes it gains later start a new field.
void FileCommands::rememberWrittenFile(const Written& written) {
    state_.fileIdentity =
        IdentityOfHashedFile(StatFileIdentity(state_.strFilePath), written.hasher);
    state_.fileContinuation =
        ContinuationAfterSave(written.hasher, state_.encoding, written.asciiText);
}

void FileCommands::forgetFile() {
    state_.fileIdentity = FileIdentity();
    state_.fileContinuation = FileContinuation();
}

bool FileCommands::confirmUnmappable(qsizetype count) {
    const QString question =
        QStringLiteral("%1 文字は保存先の文字コード（%2）で表せないため「?」になります。"
                       "保存しますか？")
            .arg(count)
            .arg(encodingName(state_.encoding));
    return ui_.ShowMessage(question, msg::kYesNoQuestion) == msg::kYes;
}

// A system install's program folder (/usr/bin) is no place for logs: the home folder then.
void FileCommands::ensureSaveDir() {
    if (!state_.strSaveDir.isEmpty())
        return;
    const QString programFolder = ui_.ProgramFolder();
    state_.strSaveDir = ProgramFolderTakesFiles(programFolder) ? programFolder : QDir::homePath();
}

FileDialogRequest FileCommands::dialogRequest(FileDialogKind kind, const QString& title) const {
    return FileDialogRequest{kind, title, kDefaultExt, kFilter, state_.strSaveDir};
}

// A cancelled dialog, or long work the user stopped, has nothing to tell.
void FileCommands::report(const Failure& failure) {
    if (!failure.isUserStop())
        ui_.ShowMessage(failure.description(), msg::kOkOnly);
}

void FileCommands::reportOutOfMemory() {
    ui_.ShowMessage(QStringLiteral("メモリが足りないため、この操作を続けられません。"),
                    msg::kOkOnly);
}

} // namespace quirna
