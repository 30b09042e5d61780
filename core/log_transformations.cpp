#include "core/log_transformations.h"

#include "core/failure.h"
#include "core/field_builders.h"
#include "core/free_memory.h"
#include "core/program_folder.h"

#include <new>

namespace quirna {

namespace {

// UTF-8 goes without a byte-order mark: nothing but this command reads the work file.
TextEncoding workFileEncoding(TextEncoding documentEncoding) {
    return documentEncoding == TextEncoding::Cp932 ? TextEncoding::Cp932 : TextEncoding::Utf8;
}

// Writes the text as the work file's one line and gives the encoding it was written in. A CP932
// document whose text holds characters CP932 cannot hold goes through UTF-8, so none of them
// comes back as "?". The usual case costs one encoding pass: only when CP932 has lost
// characters is the unfinished file dropped and the text written again.
TextEncoding writeWorkFile(RecordFiles& files, const QString& path, QStringView text,
                           TextEncoding documentEncoding) {
    TextEncoding encoding = workFileEncoding(documentEncoding);
    const qsizetype lost = files.PrintLine(files.OpenForWriting(path, encoding), text);
    if (lost > 0 && encoding != TextEncoding::Utf8) {
        files.DiscardAllFiles();
        encoding = TextEncoding::Utf8;
        files.PrintLine(files.OpenForWriting(path, encoding), text);
    }
    files.CloseAllFiles();
    return encoding;
}

template <typename Builder>
void readFields(RecordFiles& files, const QString& path, TextEncoding encoding, Builder& builder) {
    const RecordFiles::Handle handle = files.OpenForReading(path, encoding);
    while (!files.AtEnd(handle))
        builder.add(files.InputFieldView(handle));
    files.CloseAllFiles();
}

// Runs every file step before the text area is touched, so that a failure leaves the text as
// it was. Files are dropped, never committed, when a step fails: the work file on disk keeps
// its earlier content and the next command starts with no file open. Files that an earlier
// failed command left open are dropped first, so that closing the work file can never commit
// a half-written document.
template <typename MakeBuilder>
QString transformThroughWorkFile(UiServices& ui, RecordFiles& files, TextEncoding encoding,
                                 MakeBuilder makeBuilder, bool removeWorkFile) {
    const QString path = WorkFilePath(ui.ProgramFolder());
    files.DiscardAllFiles();
    try {
        QString text = ui.Text();
        auto builder = makeBuilder(QStringView(text));
        const TextEncoding workEncoding = writeWorkFile(files, path, text, encoding);
        text = QString(); // the result will need the room
        readFields(files, path, workEncoding, builder);
        if (removeWorkFile)
            RecordFiles::RemoveFile(path);
        return builder.take();
    } catch (const std::bad_alloc&) {
        files.DiscardAllFiles();
        throw Failure(Failure::kOutOfMemory,
                      QStringLiteral("メモリが足りないため、ログを編集できませんでした。"));
    } catch (...) {
        files.DiscardAllFiles();
        throw;
    }
}

template <typename MakeBuilder>
void runTransformation(UiServices& ui, RecordFiles& files, TextEncoding encoding,
                       MakeBuilder makeBuilder, bool removeWorkFile) {
    BusyScope busy(ui);
    qsizetype resultChars = 0;
    {
        const QString result =
            transformThroughWorkFile(ui, files, encoding, std::move(makeBuilder), removeWorkFile);
        UndoStepScope undoStep(ui);
        ui.SetText(QString());
        ui.SetText(result);
        resultChars = result.size();
    }
    ReturnFreedMemory(resultChars);
}

// Room for the text's lines, each field followed by CR LF. Room that stays unused is never
// touched, so a generous hint costs address space rather than memory.
qsizetype linesHint(QStringView text) {
    return text.size() + 2;
}

// Each line also gets a rule line; twice the text covers lines of 24 characters and more.
qsizetype ruledLinesHint(QStringView text) {
    return 2 * text.size() + LineinsBuilder::kRuleLength + 4;
}

} // namespace

void subReverse(UiServices& ui, RecordFiles& files, TextEncoding encoding) {
    const auto make = [](QStringView text) { return ReverseBuilder(linesHint(text)); };
    runTransformation(ui, files, encoding, make, true);
}

void subTailcut(UiServices& ui, RecordFiles& files, TextEncoding encoding) {
    const QString searchText =
        ui.PromptText(QStringLiteral("削除する部分の先頭の文字を指定してください"),
                      QStringLiteral("テイルカット"), QStringLiteral("("));
    const auto make = [&searchText](QStringView text) {
        return TailcutBuilder(searchText, linesHint(text));
    };
    runTransformation(ui, files, encoding, make, false);
}

void subLineins(UiServices& ui, RecordFiles& files, TextEncoding encoding) {
    const auto make = [](QStringView text) { return LineinsBuilder(ruledLinesHint(text)); };
    runTransformation(ui, files, encoding, make, false);
}

} // namespace quirna
