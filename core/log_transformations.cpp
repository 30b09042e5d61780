#include "core/log_transformations.h"

#include "core/failure.h"
#include "core/field_pieces.h"
#include "core/free_memory.h"
#include "core/program_folder.h"
#include "core/utf8_builders.h"
#include "core/utf8_decoding.h"
#include "core/utf8_lines.h"
#include "core/whole_file.h"

#include <new>

namespace quirna {

namespace {

const QString kEditing = QStringLiteral("ログを編集しています…");

// The work file is read back this many bytes at a time.
constexpr qsizetype kChunkBytes = qsizetype(4) * 1024 * 1024;

// UTF-8 goes without a byte-order mark: nothing but this command reads the work file.
TextEncoding workFileEncoding(TextEncoding documentEncoding) {
    return documentEncoding == TextEncoding::Cp932 ? TextEncoding::Cp932 : TextEncoding::Utf8;
}

// Progress over both halves of the work: writing the work file, then reading it back.
class HalfProgress : public WorkProgress {
  public:
    HalfProgress(WorkProgress& whole, int half) : whole_(whole), half_(half) {}
    void Report(qint64 done, qint64 total) override {
        if (total > 0)
            whole_.Report(half_ * total + done, 2 * total);
    }
    bool CancelRequested() const override { return whole_.CancelRequested(); }
    bool EndCancelling() override { return whole_.EndCancelling(); }

  private:
    WorkProgress& whole_;
    int half_;
};

// Writes the text as the work file's one line and gives the encoding it was written in. A CP932
// document whose text holds characters CP932 cannot hold goes through UTF-8, so none of them
// comes back as "?". The usual case costs one encoding pass: only when CP932 has lost
// characters is the unfinished file dropped and the text written again.
TextEncoding writeWorkFile(RecordFiles& files, const QString& path, QByteArrayView text,
                           TextEncoding documentEncoding, WorkProgress& progress) {
    TextEncoding encoding = workFileEncoding(documentEncoding);
    const qsizetype lost =
        PrintUtf8Line(files, files.OpenForWriting(path, encoding), text, encoding, progress);
    if (lost > 0 && encoding != TextEncoding::Utf8) {
        files.DiscardAllFiles();
        encoding = TextEncoding::Utf8;
        PrintUtf8Line(files, files.OpenForWriting(path, encoding), text, encoding, progress);
    }
    // Past this the old work file is gone, so reading back and building run to their end.
    progress.PassPointOfNoReturn();
    files.CloseAllFiles();
    return encoding;
}

// Reads the work file back a chunk at a time and hands its fields, decoded to UTF-8, to the
// builder as they come.
template <typename Builder>
void readFields(const QString& path, TextEncoding encoding, Builder& builder,
                WorkProgress& progress) {
    ChunkedFileReader file(path, false);
    ToUtf8Decoder decoder(encoding);
    FieldSplitter splitter([&builder](QByteArrayView field) { builder.add(field); });
    QByteArray chunk, decoded;
    for (;;) {
        progress.ThrowIfCancelled();
        const QByteArrayView bytes = file.next(chunk, kChunkBytes);
        if (bytes.isEmpty())
            break;
        splitter.split(decoder.decode(bytes, decoded));
        progress.Report(file.position(), std::max(file.size(), file.position()));
    }
    splitter.split(decoder.finish(decoded));
    splitter.finish();
}

// Runs every file step off the GUI thread before the text area is touched, so that a failure
// or a cancel leaves the text as it was. Files are dropped, never committed, when a step
// fails: the work file on disk keeps its earlier content and the next command starts with no
// file open. Files that an earlier failed command left open are dropped first, so that closing
// the work file can never commit a half-written document.
template <typename MakeBuilder>
QByteArray transformThroughWorkFile(UiServices& ui, RecordFiles& files, TextEncoding encoding,
                                    MakeBuilder makeBuilder, bool removeWorkFile) {
    const QString path = WorkFilePath(ui.ProgramFolder());
    files.DiscardAllFiles();
    const QByteArrayView text = ui.TextUtf8(); // unchanged while the work runs
    QByteArray result;
    try {
        ui.RunLongWork(kEditing, [&](WorkProgress& progress) {
            auto builder = makeBuilder(text.size());
            HalfProgress writing(progress, 0);
            const TextEncoding workEncoding = writeWorkFile(files, path, text, encoding, writing);
            HalfProgress reading(progress, 1);
            readFields(path, workEncoding, builder, reading);
            if (removeWorkFile)
                RecordFiles::RemoveFile(path);
            result = builder.take();
        });
    } catch (const std::bad_alloc&) {
        files.DiscardAllFiles();
        throw Failure(Failure::kOutOfMemory,
                      QStringLiteral("メモリが足りないため、ログを編集できませんでした。"));
    } catch (...) {
        files.DiscardAllFiles();
        throw;
    }
    return result;
}

// A cancel ends the command without a word: the user asked for it.
template <typename MakeBuilder>
void runTransformation(UiServices& ui, RecordFiles& files, TextEncoding encoding,
                       MakeBuilder makeBuilder, bool removeWorkFile) {
    BusyScope busy(ui);
    qsizetype resultBytes = 0;
    try {
        const QByteArray result =
            transformThroughWorkFile(ui, files, encoding, std::move(makeBuilder), removeWorkFile);
        UndoStepScope undoStep(ui);
        ui.SetTextUtf8({});
        ui.SetTextUtf8(result);
        resultBytes = result.size();
    } catch (const Failure& failure) {
        if (failure.number() != Failure::kCancelled)
            throw;
    }
    ReturnFreedMemory(resultBytes);
}

// Room for the text's lines, each field followed by CR LF. Room that stays unused is never
// touched, so a generous hint costs address space rather than memory.
qsizetype linesHint(qsizetype textBytes) {
    return textBytes + 2;
}

// Each line also gets a rule line; twice the text covers lines of 24 bytes and more.
qsizetype ruledLinesHint(qsizetype textBytes) {
    return 2 * textBytes + Utf8LineinsBuilder::kRuleLength + 4;
}

} // namespace

void subReverse(UiServices& ui, RecordFiles& files, TextEncoding encoding) {
    const auto make = [](qsizetype textBytes) { return Utf8ReverseBuilder(linesHint(textBytes)); };
    runTransformation(ui, files, encoding, make, true);
}

void subTailcut(UiServices& ui, RecordFiles& files, TextEncoding encoding) {
    const QString searchText =
        ui.PromptText(QStringLiteral("削除する部分の先頭の文字を指定してください"),
                      QStringLiteral("テイルカット"), QStringLiteral("("));
    const auto make = [&searchText](qsizetype textBytes) {
        return Utf8TailcutBuilder(searchText, linesHint(textBytes));
    };
    runTransformation(ui, files, encoding, make, false);
}

void subLineins(UiServices& ui, RecordFiles& files, TextEncoding encoding) {
    const auto make = [](qsizetype textBytes) {
        return Utf8LineinsBuilder(ruledLinesHint(textBytes));
    };
    runTransformation(ui, files, encoding, make, false);
}

} // namespace quirna
