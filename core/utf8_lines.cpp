#include "core/utf8_lines.h"

#include "core/cp932_utf8.h"

#include <algorithm>

namespace quirna {
namespace {

constexpr qsizetype kPieceBytes = qsizetype(4) * 1024 * 1024;

} // namespace

qsizetype PrintUtf8Line(RecordFiles& files, RecordFiles::Handle handle, QByteArrayView utf8,
                        TextEncoding encoding, WorkProgress& progress) {
    qsizetype unmappable = 0;
    if (encoding == TextEncoding::Cp932) {
        unmappable =
            encodeUtf8ToCp932InPieces(utf8, kPieceBytes, [&](QByteArrayView piece, qsizetype done) {
                progress.ThrowIfCancelled();
                files.PrintEncodedPart(handle, piece);
                progress.Report(done, utf8.size());
            });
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

qsizetype CountUnmappableUtf8(QByteArrayView utf8, TextEncoding encoding) {
    return encoding == TextEncoding::Cp932 ? countUnmappableUtf8(utf8) : 0;
}

} // namespace quirna
