#include "document/file_commands.h"

#include "core/failure.h"
#include "core/free_memory.h"
#include "core/program_folder.h"
#include "core/text_encoding.h"
#include "document/open_limits.h"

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
const QString kLineBreak = QStringLiteral("\r\n");

QString encodingName(TextEncoding encoding) {
    return encoding == TextEncoding::Cp932 ? QStringLiteral("Shift_JIS") : QStringLiteral("UTF-8");
}

} // namespace

FileCommands::FileCommands(UiServices& ui, RecordFiles& files, mdl_Function& state)
    : ui_(ui), files_(files), state_(state) {}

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
    // strFilePath still names the earlier document's file, which must not receive this one
    // without asking.
    state_.filePathHoldsDocument = false;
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

void FileCommands::OpenDocument(const QString& path) {
    qsizetype shownChars = 0;
    try {
        state_.strFilePath = path;
        state_.filePathHoldsDocument = false;
        BusyScope busy(ui_); // reading and showing a large file both take a while
        TextEncoding encoding = TextEncoding::Cp932;
        {
            const QString text = readDocument(state_.strFilePath, encoding);
            ui_.SetTextForgettingUndo(text);
            shownChars = text.size();
        }
        ui_.SetCaption(kPathCaptionPrefix + state_.strFilePath);
        state_.intDocChanged = kFalse;
        state_.encoding = encoding;
        state_.filePathHoldsDocument = true;
    } catch (const Failure& failure) {
        report(failure);
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
    }
    ReturnFreedMemory(shownChars);
}

// Reads every field and joins them with CRLF; the text area is left alone until all of the
// file has been read.
QString FileCommands::readDocument(const QString& path, TextEncoding& encoding) {
    // Size and NUL bytes are checked as the file is read, so a large file is read once.
    const RecordFiles::Handle handle =
        files_.OpenForReading(path, std::nullopt, kDocumentReadLimits);
    encoding = files_.EncodingOf(handle);
    QString text = files_.InputJoinedFields(handle, kLineBreak);
    files_.CloseAllFiles();
    return text;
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
    state_.strFilePath = ui_.ShowFileDialog(dialogRequest(FileDialogKind::Save, kSaveTitle));
    state_.filePathHoldsDocument = true;
}

bool FileCommands::writeDocument() {
    EncodedText encoded;
    {
        BusyScope busy(ui_);
        encoded = encodeText(ui_.Text(), state_.encoding);
    }
    if (encoded.unmappable > 0 && !confirmUnmappable(encoded.unmappable))
        return false;
    {
        BusyScope busy(ui_);
        const RecordFiles::Handle handle =
            files_.OpenForWriting(state_.strFilePath, state_.encoding);
        files_.PrintEncodedLine(handle, encoded.bytes);
        files_.CloseAllFiles();
    }
    const qsizetype written = encoded.bytes.size();
    encoded = EncodedText();
    ReturnFreedMemory(written);
    ui_.SetCaption(kPathCaptionPrefix + state_.strFilePath);
    state_.intDocChanged = kFalse;
    return true;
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

void FileCommands::report(const Failure& failure) {
    if (!failure.isDialogCancel())
        ui_.ShowMessage(failure.description(), msg::kOkOnly);
}

void FileCommands::reportOutOfMemory() {
    ui_.ShowMessage(QStringLiteral("メモリが足りないため、この操作を続けられません。"),
                    msg::kOkOnly);
}

} // namespace quirna
