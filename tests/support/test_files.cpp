// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_files.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quirna::test {

// An unreadable file fails the test but returns empty bytes, so the test goes on to report its
// other checks.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

// Truncate drops any old content; a short write fails the test like a failed open.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

void AppendBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot append to " << path.toStdString();
}

// QUIRNA_SOURCE_DIR is a string literal fixed at compile time, joined to tests/data/ without
// checking that the file exists.
QString TestData(const QString& relativePath) {
    return QStringLiteral(QUIRNA_SOURCE_DIR "/tests/data/") + relativePath;
}

} // namespace quirna::test
