#include "core/log_transformations.h"

#include "core/cp932_utf8.h"
#include "core/failure.h"
#include "core/field_pieces.h"
#include "core/free_memory.h"
#include "core/piece_pipeline.h"
#include "core/program_folder.h"
#include "core/utf8_builders.h"
#include "core/utf8_decoding.h"

#include <new>
#include <optional>

namespace quirna {

namespace {

const QString kEditing = QStringLiteral("ログを編集しています…");

// The text goes to the work file in pieces of this many UTF-8 bytes: small enough that a
// piece is still in the cache when the other core decodes it.
constexpr qsizetype kPieceBytes = qsizetype(1) * 1024 * 1024;

// UTF-8 goes without a byte-order mark: nothing but this command reads the work file.
TextEncoding workFileEncoding(TextEncoding documentEncoding) {
    return documentEncoding == TextEncoding::Cp932 ? TextEncoding::Cp932 : TextEncoding::Utf8;
}

template <typename Builder> struct AddField {
    Builder* builder;
    void operator()(QByteArrayView field) const { builder->add(field); }
};

// Writes the text, then CR LF, as the work file in the encoding, and reads the file's bytes
// back as they are written: each piece, once written, goes to a second thread that decodes it,
// splits it into fields and hands them to the builder, while this thread encodes and writes the
// next. The builder thus sees exactly the bytes of the work file, as if read from it after the
// close. Gives the number of characters written as "?". The file stays uncommitted.
template <typename Builder>
qsizetype writeAndReadBack(RecordFiles& files, const QString& path, QByteArrayView text,
                           TextEncoding encoding, Builder& builder, WorkProgress& progress) {
    // Nothing but this command reads the work file, straight away: waiting for the disk would
    // buy nothing. It still replaces the old one as a whole, and only at the commit.
    const RecordFiles::Handle handle = files.OpenForWriting(path, encoding, Durability::Scratch);
    ToUtf8Decoder decoder(encoding);
    FieldSplitter splitter(AddField<Builder>{&builder});
    QByteArray decoded;
    PiecePipeline reader(
        [&](QByteArrayView piece) { splitter.split(decoder.decode(piece, decoded)); });
    qsizetype lost = 0;
    QByteArray piece; // empty after each put, with the room of a piece already read back
    for (qsizetype done = 0; done < text.size();) {
        progress.ThrowIfCancelled();
        const qsizetype end = characterBoundary(text, done + kPieceBytes);
        const QByteArrayView utf8 = text.sliced(done, end - done);
        if (encoding == TextEncoding::Cp932)
            lost += encodeUtf8ToCp932(utf8, piece);
        else
            piece = QByteArray::fromRawData(utf8.data(), utf8.size());
        files.PrintEncodedPart(handle, piece);
        reader.put(piece);
        done = end;
        progress.Report(done, text.size());
    }
    files.PrintEncodedLine(handle, {});
    QByteArray lineEnd = QByteArrayLiteral("\r\n");
    reader.put(lineEnd);
    reader.finish();
    splitter.split(decoder.finish(decoded));
    splitter.finish();
    return lost;
}

// Builds the result through the work file, written in the document's encoding. A CP932
// document whose text holds characters CP932 cannot hold goes through UTF-8, so none of them
// comes back as "?": only then is the unfinished file dropped and the text written again.
template <typename MakeBuilder>
QByteArray buildThroughWorkFile(RecordFiles& files, const QString& path, QByteArrayView text,
                                TextEncoding documentEncoding, MakeBuilder& makeBuilder,
                                WorkProgress& progress) {
    const TextEncoding encoding = workFileEncoding(documentEncoding);
    std::optional builder(makeBuilder(text.size()));
    if (writeAndReadBack(files, path, text, encoding, *builder, progress) > 0) {
        files.DiscardAllFiles();
        builder.reset();
        builder.emplace(makeBuilder(text.size()));
        writeAndReadBack(files, path, text, TextEncoding::Utf8, *builder, progress);
    }
    // Past this the old work file is gone, so the command runs to its end.
    progress.PassPointOfNoReturn();
    files.CloseAllFiles();
    return builder->take();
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
            result = buildThroughWorkFile(files, path, text, encoding, makeBuilder, progress);
            if (removeWorkFile)
                RecordFiles::RemoveFile(path);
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
