#include "core/utf8_lines.h"

#include "core/encoding/cp932_utf8.h"
#include "core/piece_pipeline.h"

#include <optional>

namespace quirna {
namespace {

constexpr qsizetype kPieceBytes = qsizetype(1) * 1024 * 1024;

} // namespace

// CP932, EUC-JP, ISO-2022-JP and UTF-16 are encoded on this thread while the pieces before are
// written on another; UTF-8 goes out as it stands.
qsizetype PrintUtf8Line(RecordFiles& files, RecordFiles::Handle handle, QByteArrayView utf8,
                        TextEncoding encoding, WorkProgress& progress) {
    std::optional<PiecePipeline> writer;
    if (!isUtf8(encoding))
        writer.emplace([&](QByteArrayView piece) { files.PrintEncodedPart(handle, piece); });
    const qsizetype unmappable =
        encodeUtf8InPieces(utf8, encoding, kPieceBytes, [&](QByteArray& piece, qsizetype done) {
            progress.ThrowIfCancelled();
            if (writer)
                writer->put(piece);
            else
                files.PrintEncodedPart(handle, piece);
            progress.Report(done, utf8.size());
        });
    if (writer)
        writer->finish();
    files.PrintEncodedLine(handle, {});
    return unmappable;
}

} // namespace quirna
