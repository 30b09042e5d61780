#include "core/utf8_lines.h"

#include "core/cp932_utf8.h"
#include "core/piece_pipeline.h"

#include <algorithm>

namespace quirna {
namespace {

constexpr qsizetype kPieceBytes = qsizetype(1) * 1024 * 1024;

// Encodes on this thread while the pieces before are written on another.
qsizetype printAsCp932(RecordFiles& files, RecordFiles::Handle handle, QByteArrayView utf8,
                       WorkProgress& progress) {
    PiecePipeline writer([&](QByteArrayView piece) { files.PrintEncodedPart(handle, piece); });
    qsizetype unmappable = 0;
    QByteArray piece; // empty after each put, with the room of a piece already written
    for (qsizetype done = 0; done < utf8.size();) {
        progress.ThrowIfCancelled();
        const qsizetype end = characterBoundary(utf8, done + kPieceBytes);
        unmappable += encodeUtf8ToCp932(utf8.sliced(done, end - done), piece);
        writer.put(piece);
        done = end;
        progress.Report(done, utf8.size());
    }
    writer.finish();
    return unmappable;
}

} // namespace

qsizetype PrintUtf8Line(RecordFiles& files, RecordFiles::Handle handle, QByteArrayView utf8,
                        TextEncoding encoding, WorkProgress& progress) {
    qsizetype unmappable = 0;
    if (encoding == TextEncoding::Cp932) {
        unmappable = printAsCp932(files, handle, utf8, progress);
    } else {
        for (qsizetype done = 0; done < utf8.size();) {
            progress.ThrowIfCancelled();
            const qsizetype piece = std::min(kPieceBytes, utf8.size() - done);
            files.PrintEncodedPart(handle, utf8.sliced(done, piece));
            done += piece;
            progress.Report(done, utf8.size());
        }
    }
    files.PrintEncodedLine(handle, {});
    return unmappable;
}

} // namespace quirna
