#pragma once

#include <QByteArray>
#include <QString>

namespace quirna::test {

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// A file of ../shared/testdata (the project's shared test data).
QString SharedTestData(const QString& relativePath);

} // namespace quirna::test
