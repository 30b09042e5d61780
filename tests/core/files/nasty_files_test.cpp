// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/record_files.h"
#include "core/platform/failure.h"

#include "support/test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

// Files no one should open in a log editor, opened anyway: each must end in bounded work with
// its fields read or a clear refusal, never a crash or a hang.
namespace {

using quirna::Failure;
using quirna::RecordFiles;
using quirna::TextEncoding;

struct Outcome {
    bool refused = false;
    qsizetype fields = 0;
    qsizetype longestField = 0;
    qsizetype totalLength = 0;
};

// Reads every field while AtEnd is false. Each call takes at least one byte, so more calls than
// bytes means the reader is stuck; the loop stops there and the test fails.
Outcome readAll(const QString& path, qsizetype byteCount, std::optional<TextEncoding> encoding) {
    Outcome outcome;
    RecordFiles files;
    RecordFiles::Handle handle = 0;
    try {
        handle = files.OpenForReading(path, encoding);
    } catch (const Failure& failure) {
        EXPECT_FALSE(failure.description().isEmpty()) << "a refusal must say why";
        outcome.refused = true;
        return outcome;
    }
    while (!files.AtEnd(handle)) {
        if (outcome.fields > byteCount) {
            ADD_FAILURE() << "still not at the end after " << outcome.fields << " fields";
            break;
        }
        const QString field = files.InputField(handle);
        ++outcome.fields;
        outcome.longestField = std::max(outcome.longestField, field.size());
        outcome.totalLength += field.size();
    }
    files.CloseAllFiles();
    return outcome;
}

class NastyFiles : public ::testing::Test {
  protected:
    QString write(const QByteArray& bytes) {
        const QString path = dir_.filePath(QStringLiteral("nasty.txt"));
        quirna::test::WriteBytes(path, bytes);
        return path;
    }

    // Reads with the encoding detected, then as CP932, and gives the CP932 outcome.
    Outcome readBothWays(const QByteArray& bytes) {
        const QString path = write(bytes);
        readAll(path, bytes.size(), std::nullopt);
        return readAll(path, bytes.size(), TextEncoding::Cp932);
    }

    QTemporaryDir dir_;
};

constexpr qsizetype kMegabyte = 1024 * 1024;

TEST_F(NastyFiles, NulBytesEndWithoutAHang) {
    const Outcome outcome = readBothWays(QByteArray(kMegabyte, '\0'));
    if (!outcome.refused) {
        EXPECT_EQ(outcome.fields, 1); // no delimiter in the whole file
    }
}

TEST_F(NastyFiles, RandomBytesEndWithoutAHang) {
    std::mt19937 random(20240601);
    QByteArray bytes(kMegabyte, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    const Outcome outcome = readBothWays(bytes);
    if (!outcome.refused) {
        EXPECT_GT(outcome.fields, 0);
    }
}

TEST_F(NastyFiles, OneMegabyteLineIsOneField) {
    const QByteArray line = QByteArray(kMegabyte, 'x') + "\r\n";
    const Outcome outcome = readBothWays(line);
    ASSERT_FALSE(outcome.refused);
    EXPECT_EQ(outcome.fields, 1);
    EXPECT_EQ(outcome.longestField, kMegabyte);
}

TEST_F(NastyFiles, TwoMillionShortLinesAreTwoMillionFields) {
    constexpr qsizetype kLines = 2'000'000;
    QByteArray bytes;
    bytes.reserve(kLines * 4);
    for (qsizetype i = 0; i < kLines; ++i)
        bytes += "ab\r\n";
    const Outcome outcome = readBothWays(bytes);
    ASSERT_FALSE(outcome.refused);
    EXPECT_EQ(outcome.fields, kLines);
    EXPECT_EQ(outcome.totalLength, 2 * kLines);
}

} // namespace
