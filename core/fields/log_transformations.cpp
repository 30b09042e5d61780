// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fields/log_transformations.h"

#include "core/encoding/cp932_utf8.h"
#include "core/encoding/utf8_decoding.h"
#include "core/fields/text_reversal.h"
#include "core/fields/utf8_builders.h"
#include "core/files/available_memory.h"
#include "core/files/field_pieces.h"
#include "core/files/free_memory.h"
#include "core/files/piece_pipeline.h"
#include "core/journal/work_file_lock.h"
#include "core/platform/failure.h"
#include "core/platform/program_folder.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

namespace quirna {

namespace {

const QString kEditing = QStringLiteral("ログを編集しています…");

// The text goes to the work file in pieces of this many UTF-8 bytes: small enough that a
// piece is still in the cache when the other core decodes it.
constexpr qsizetype kPieceBytes = qsizetype(1) * 1024 * 1024;

// UTF-8 goes without a byte-order mark: nothing but this command reads the work file. A document
// in any other encoding than CP932 goes as UTF-8 too, which holds every character.
TextEncoding workFileEncoding(TextEncoding documentEncoding) {
    return documentEncoding == TextEncoding::Cp932 ? TextEncoding::Cp932 : TextEncoding::Utf8;
}

// A result that is built whole goes to the text area in pieces of this size.
constexpr qsizetype kLoadPieceBytes = 4 * kPieceBytes;

// Reports one part of the work as its share of the whole, in per cent.
class PartProgress final : public WorkProgress {
  public:
    PartProgress(WorkProgress& whole, qint64 firstPercent, qint64 lastPercent)
        : whole_(whole), first_(firstPercent), last_(lastPercent) {}
    void Report(qint64 done, qint64 total) override {
        const double part = total > 0 ? double(std::clamp(done, qint64(0), total)) / total : 0;
        whole_.Report(first_ * 100 + qint64(part * double(last_ - first_) * 100), 100 * 100);
    }
    bool CancelRequested() const override { return whole_.CancelRequested(); }
    bool EndCancelling() override { return whole_.EndCancelling(); }

  private:
    WorkProgress& whole_;
    qint64 first_;
    qint64 last_;
};

// Hands the result to the text area's next text on a thread of its own: Scintilla's work on
// one piece overlaps the building of the next, and a result built in reading order never has a
// second copy of itself. Scintilla reserves the room it is told of at once and fills it with
// zeros, which for a large result takes long enough (most of it in the kernel) to be worth
// starting before the first piece is built.
class ResultLoader {
  public:
    ResultLoader(UiServices& ui, qsizetype estimatedBytes)
        : ui_(ui), estimate_(estimatedBytes),
          pipeline_([this](QByteArrayView piece) { take(piece); }) {
        QByteArray start;
        pipeline_.put(start);
    }
    // Appends `piece`, which is left empty, with room.
    void put(QByteArray& piece) {
        if (!piece.isEmpty())
            pipeline_.put(piece);
    }
    // The load, every piece appended.
    std::unique_ptr<TextLoad> finish() {
        pipeline_.finish();
        return std::move(load_);
    }

  private:
    void take(QByteArrayView piece) {
        if (!load_)
            load_ = ui_.BeginTextReplace(estimate_);
        load_->Append(piece);
    }

    UiServices& ui_;
    const qsizetype estimate_;
    std::unique_ptr<TextLoad> load_; // declared before the pipeline, whose thread uses it
    PiecePipeline pipeline_;
};

// Builders that check the bytes read back rather than take their fields, and build from the
// text itself when those bytes are the text (see TextReversal).
template <typename Builder>
concept ChecksReadBack = requires(Builder builder, QByteArrayView bytes) {
    builder.decoded(bytes);
    { builder.matched() } -> std::same_as<bool>;
};

// The builder that makes the same result from the fields read back.
template <typename MakeBuilder> auto fieldBuilder(MakeBuilder& makeBuilder, QByteArrayView text) {
    using Builder = decltype(makeBuilder(text));
    if constexpr (ChecksReadBack<Builder>)
        return Builder::fallback(text.size());
    else
        return makeBuilder(text);
}

// About how many bytes a builder makes of the whole text: what it makes of the text's first
// piece, scaled to the whole and a hundredth above. Scintilla moves its whole buffer when the
// room runs out, so an estimate a little high costs less than one a little low.
template <typename MakeBuilder>
qsizetype estimateResult(QByteArrayView text, MakeBuilder& makeBuilder) {
    const QByteArrayView sample = text.first(characterBoundary(text, kPieceBytes));
    auto builder = fieldBuilder(makeBuilder, sample);
    FieldSplitter splitter([&builder](QByteArrayView field) { builder.add(field); });
    splitter.split(sample);
    if (sample.size() == text.size()) {
        splitter.split("\r\n");
        splitter.finish();
        return builder.size() + builder.size() / 100 + 2;
    }
    const double perByte = double(builder.size()) / double(sample.size());
    return qsizetype(perByte * double(text.size() + 2) * 1.01);
}

// Builders whose result grows in reading order hand it on as it grows.
template <typename Builder>
concept BuildsInOrder = requires(Builder builder) {
    { builder.built() } -> std::same_as<QByteArray&>;
};

// A builder and where its result goes.
template <typename Builder> class Result {
  public:
    Result(UiServices& ui, Builder builder, qsizetype estimatedBytes)
        : builder_(std::move(builder)), loader_(ui, estimatedBytes) {}
    const Builder& builder() const { return builder_; }
    void add(QByteArrayView field) {
        if constexpr (!ChecksReadBack<Builder>)
            builder_.add(field);
    }
    void checkReadBack(QByteArrayView bytes) {
        if constexpr (ChecksReadBack<Builder>)
            builder_.decoded(bytes);
    }
    // After each piece of the text, on the thread that adds the fields.
    void read() {
        if constexpr (BuildsInOrder<Builder>)
            loader_.put(builder_.built());
    }
    // How many copies of the result are held at once: the text area's new document, and the
    // builder's own where it builds the whole result before handing it over.
    static constexpr qint64 kResultCopies =
        BuildsInOrder<Builder> || ChecksReadBack<Builder> ? 1 : 2;
    // The share of the progress that building takes; loading what is left over takes the rest.
    static constexpr qint64 buildShare() { return BuildsInOrder<Builder> ? 100 : 75; }
    std::unique_ptr<TextLoad> finish(WorkProgress& progress) {
        if constexpr (BuildsInOrder<Builder>) {
            loader_.put(builder_.built());
        } else if constexpr (ChecksReadBack<Builder>) {
            PartProgress loading(progress, buildShare(), 100);
            builder_.build([&](QByteArray& piece, qsizetype done) {
                loading.ThrowIfCancelled();
                loader_.put(piece);
                loading.Report(done, builder_.textBytes());
            });
        } else {
            PartProgress loading(progress, buildShare(), 100);
            const qsizetype total = builder_.size();
            QByteArray piece;
            for (qsizetype done = 0; builder_.takePiece(kLoadPieceBytes, piece) > 0;) {
                loading.ThrowIfCancelled();
                done += piece.size();
                loader_.put(piece);
                loading.Report(done, total);
            }
        }
        return loader_.finish();
    }

  private:
    Builder builder_;
    ResultLoader loader_;
};

template <typename Builder> struct AddField {
    Result<Builder>* result;
    void operator()(QByteArrayView field) const { result->add(field); }
};

// Writes the text, then CR LF, as the work file in the encoding, and reads the file's bytes
// back as they are written: each piece, once written, goes to a second thread that decodes it,
// splits it into fields and hands them to the builder, while this thread encodes and writes the
// next. The builder thus sees exactly the bytes of the work file, as if read from it after the
// close. Gives the number of characters written as "?". The file stays uncommitted.
template <typename Builder>
qsizetype writeAndReadBack(RecordFiles& files, const QString& path, QByteArrayView text,
                           TextEncoding encoding, Result<Builder>& result, WorkProgress& progress) {
    // Nothing but this command reads the work file, straight away: waiting for the disk would
    // buy nothing. It still replaces the old one as a whole, and only at the commit.
    const RecordFiles::Handle handle = files.OpenForWriting(path, encoding, Durability::Scratch);
    ToUtf8Decoder decoder(encoding);
    FieldSplitter splitter(AddField<Builder>{&result});
    QByteArray decoded;
    // A builder that checks the bytes read back takes them whole, and no field.
    const auto readBack = [&](QByteArrayView bytes) {
        if constexpr (ChecksReadBack<Builder>)
            result.checkReadBack(bytes);
        else
            splitter.split(bytes);
    };
    PiecePipeline reader([&](QByteArrayView piece) {
        readBack(decoder.decode(piece, decoded));
        result.read();
    });
    const qsizetype lost =
        encodeUtf8InPieces(text, encoding, kPieceBytes, [&](QByteArray& piece, qsizetype done) {
            progress.ThrowIfCancelled();
            files.PrintEncodedPart(handle, piece);
            reader.put(piece);
            progress.Report(done, text.size());
        });
    files.PrintEncodedLine(handle, {});
    QByteArray lineEnd = QByteArrayLiteral("\r\n");
    reader.put(lineEnd);
    reader.finish();
    readBack(decoder.finish(decoded));
    splitter.finish();
    return lost;
}

// Builds the result through the work file, written in the document's encoding, and loads it as
// the text area's next text. A CP932 document whose text holds characters CP932 cannot hold goes
// through UTF-8, so none of them comes back as "?": only then is the unfinished file dropped and
// the text written again.
template <typename MakeBuilder>
std::unique_ptr<TextLoad>
buildThroughWorkFile(UiServices& ui, RecordFiles& files, const QString& path, QByteArrayView text,
                     TextEncoding documentEncoding, MakeBuilder& makeBuilder, qsizetype estimate,
                     WorkProgress& progress) {
    using Builder = decltype(makeBuilder(text));
    const TextEncoding encoding = workFileEncoding(documentEncoding);
    std::optional<Result<Builder>> result;
    result.emplace(ui, makeBuilder(text), estimate);
    PartProgress building(progress, 0, Result<Builder>::buildShare());
    if (writeAndReadBack(files, path, text, encoding, *result, building) > 0) {
        files.DiscardAllFiles();
        result.reset();
        result.emplace(ui, makeBuilder(text), estimate);
        writeAndReadBack(files, path, text, TextEncoding::Utf8, *result, building);
    }
    if constexpr (ChecksReadBack<Builder>) {
        if (!result->builder().matched()) {
            // Rare: the bytes read back were not the text's. The fields read back decide.
            result.reset();
            files.DiscardAllFiles();
            auto makeFallback = [](QByteArrayView all) { return Builder::fallback(all.size()); };
            return buildThroughWorkFile(ui, files, path, text, documentEncoding, makeFallback,
                                        estimate, progress);
        }
    }
    std::unique_ptr<TextLoad> load = result->finish(progress);
    // Past this the old work file is gone, so the command runs to its end.
    progress.PassPointOfNoReturn();
    files.CloseAllFiles();
    return load;
}

// Memory for the work's own buffers: pieces of the text, of the work file and of the result.
constexpr qint64 kWorkBufferBytes = qint64(64) * 1024 * 1024;

// Refuses a transformation whose result would not fit in the memory that the system has, where
// running short halfway could make the system end the program, and the text with it.
template <typename Builder>
void checkMemory(qsizetype estimate, const MemoryProbe& availableMemory) {
    const qint64 needed = Result<Builder>::kResultCopies * qint64(estimate) + kWorkBufferBytes;
    RequireMemory(availableMemory, needed, [](const QString& need, const QString& have) {
        return Failure(
            Failure::kOutOfMemory,
            QStringLiteral(
                "ログを編集するにはメモリが約 %1 MB 必要ですが、使えるのは約 %2 MB です。")
                .arg(need, have));
    });
}

// Runs every file step off the GUI thread before the text area is touched, so that a failure
// or a cancel leaves the text as it was. Files are dropped, never committed, when a step
// fails: the work file on disk keeps its earlier content and the next command starts with no
// file open. Files that an earlier failed command left open are dropped first, so that closing
// the work file can never commit a half-written document. Gives the result, loaded and ready to
// be shown.
template <typename MakeBuilder>
std::unique_ptr<TextLoad> transformThroughWorkFile(UiServices& ui, RecordFiles& files,
                                                   TextEncoding encoding, MakeBuilder makeBuilder,
                                                   bool removeWorkFile,
                                                   const MemoryProbe& availableMemory) {
    const QByteArrayView text = ui.TextUtf8(); // unchanged while the work runs
    const qsizetype estimate = estimateResult(text, makeBuilder);
    checkMemory<decltype(makeBuilder(text))>(estimate, availableMemory);
    const QString path = WorkFilePath(ui.ProgramFolder());
    files.DiscardAllFiles();
    std::unique_ptr<TextLoad> load;
    try {
        ui.RunLongWork(kEditing, [&](WorkProgress& progress) {
            // Another copy of the program may be writing and reading the same work file.
            const WorkFileLock lock(path, progress);
            load = buildThroughWorkFile(ui, files, path, text, encoding, makeBuilder, estimate,
                                        progress);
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
    return load;
}

// A cancel ends the command without a word: the user asked for it.
template <typename MakeBuilder>
void runTransformation(UiServices& ui, RecordFiles& files, TextEncoding encoding,
                       MakeBuilder makeBuilder, bool removeWorkFile,
                       const MemoryProbe& availableMemory) {
    BusyScope busy(ui);
    const qsizetype textBytes = ui.TextUtf8().size();
    try {
        transformThroughWorkFile(ui, files, encoding, std::move(makeBuilder), removeWorkFile,
                                 availableMemory)
            ->Commit();
    } catch (const Failure& failure) {
        if (failure.number() != Failure::kCancelled)
            throw;
    }
    ReturnFreedMemory(textBytes);
}

// Room for what one piece of the text gives, where the result is handed on piece by piece: a
// piece with a rule line after every line stays within it unless its lines are very short.
constexpr qsizetype kBuiltPieceRoom = 4 * kPieceBytes;

} // namespace

void subReverse(UiServices& ui, RecordFiles& files, TextEncoding encoding,
                const MemoryProbe& availableMemory) {
    const auto make = [](QByteArrayView text) { return TextReversal(text); };
    runTransformation(ui, files, encoding, make, true, availableMemory);
}

void subTailcut(UiServices& ui, RecordFiles& files, TextEncoding encoding,
                const MemoryProbe& availableMemory) {
    const QString searchText =
        ui.PromptText(QStringLiteral("削除する部分の先頭の文字を指定してください"),
                      QStringLiteral("テイルカット"), QStringLiteral("("));
    const auto make = [&searchText](QByteArrayView) {
        return Utf8TailcutBuilder(searchText, kBuiltPieceRoom);
    };
    runTransformation(ui, files, encoding, make, false, availableMemory);
}

void subLineins(UiServices& ui, RecordFiles& files, TextEncoding encoding,
                const MemoryProbe& availableMemory) {
    const auto make = [](QByteArrayView) { return Utf8LineinsBuilder(kBuiltPieceRoom); };
    runTransformation(ui, files, encoding, make, false, availableMemory);
}

} // namespace quirna
