/*
 * Two checks that Open runs on a file: one throws a kFileTooLarge Failure when the file on disk is
 * larger than a byte limit, the other throws a kBinaryFile Failure when its decoded text holds a
 * NUL character; each returns quietly otherwise.
 */
#include "document/open_checks.h"

#include "core/failure.h"

#include <QFileInfo>

namespace quirna {

namespace {
QString megabytes(qint64 bytes) {
    // Bytes counted in units of 1024 × 1024 and shown with one decimal place: 536870912 bytes
    // gives "512.0".
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}
} // namespace

void rejectTooLarge(const QString& path, qint64 maxBytes) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= maxBytes)
        return;
    throw Failure(Failure::kFileTooLarge,
                  QStringLiteral("「%1」は大きすぎるため開けません（%2 MB）。"
                                 "開けるのは %3 MB までのファイルです。")
                      .arg(path, megabytes(info.size()), megabytes(maxBytes)));
}

void rejectBinary(const QString& path, const QString& text) {
    if (!text.contains(QChar(u'\0')))
        return;
    throw Failure(Failure::kBinaryFile,
                  QStringLiteral("「%1」はテキストファイルではないため開けません"
                                 "（NUL 文字を含むバイナリファイルです）。")
                      .arg(path));
}

} // namespace quirna
