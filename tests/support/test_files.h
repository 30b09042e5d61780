// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace quirna::test {

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// Adds bytes at the file's end, as a program that writes a log does.
void AppendBytes(const QString& path, const QByteArray& bytes);
// A file of tests/data, the data files the tests read.
QString TestData(const QString& relativePath);

} // namespace quirna::test
