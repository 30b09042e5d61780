// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/fuzz_checks.h"

#include "core/encoding/text_encoding.h"
#include "core/files/record_files.h"
#include "core/platform/failure.h"
#include "fuzz/problem_text.h"
#include "fuzz/raw_fields.h"

#include <QFile>
#include <QStringList>

#include <optional>

namespace quirna::fuzz {
namespace {

// The outcome of reading a file to its end: the encoding the reader used, the fields in order, and
// ended set to false if the loop guard stopped the reading.
struct Reading {
    TextEncoding encoding = TextEncoding::Cp932;
    QStringList fields;
    bool ended = true;
};

// Truncate makes sure no longer earlier input remains past these bytes; a short write also counts
// as failure.
bool writeFile(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), bytes.size()) == bytes.size();
}

// Every call while AtEnd is false takes at least one byte, so more calls than bytes means the
// reader has stopped moving.
Reading readAllFields(RecordFiles& files, RecordFiles::Handle handle, qsizetype byteCount) {
    Reading reading;
    reading.encoding = files.EncodingOf(handle);
    while (!files.AtEnd(handle)) {
        // The guard is checked before each read, so a 5-byte file yields at most 6 fields before
        // the reader is taken to be stuck.
        if (reading.fields.size() > byteCount) {
            reading.ended = false;
            break;
        }
        reading.fields.append(files.InputField(handle));
    }
    // A throw from InputField skips this close; checkReading's handler then discards the files.
    files.CloseAllFiles();
    return reading;
}

// The only explicit encoding its callers pass is CP932.
std::string label(std::optional<TextEncoding> asked) {
    return asked ? "read as CP932: " : "read with detection: ";
}

void compareField(const QString& field, const RawField& raw, TextEncoding encoding, qsizetype index,
                  const std::string& prefix, Problems& problems) {
    const std::string where = prefix + "field " + std::to_string(index) + " " + Describe(field);
    // No field may contain a line end, and a comma may appear only in a quoted field.
    if (field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n')))
        problems.push_back(where + " holds a line end");
    if (field.contains(QLatin1Char(',')) && !raw.quoted)
        problems.push_back(where + " holds a comma but was not quoted");
    // The two raw parts are decoded separately, because the quote ends any unfinished character;
    // the field must equal the two decodings joined together.
    const QString expected = decodeText(raw.bytes, encoding) + decodeText(raw.afterQuote, encoding);
    if (field != expected)
        problems.push_back(where + " differs from its bytes decoded alone " + Describe(expected));
}

void compareReading(const Reading& reading, QByteArrayView bytes, const std::string& prefix,
                    Problems& problems) {
    // Fields from a reader that never stopped moving do not mean anything, so no further
    // comparison is made.
    if (!reading.ended) {
        problems.push_back(prefix + "still not at the end after " +
                           std::to_string(reading.fields.size()) + " fields");
        return;
    }
    // The raw split cuts bytes: it stands for the fields only where a comma, a quote, a space or
    // a line end byte is always that character (not in ISO-2022-JP or UTF-16).
    if (!keepsAsciiBytes(reading.encoding))
        return;
    // The split starts after as many bytes as byteOrderMark gives for the encoding, so the raw
    // fields cover the same body the reader's fields came from.
    const QByteArrayView body = bytes.sliced(byteOrderMark(reading.encoding).size());
    const std::vector<RawField> raw = SplitRawFields(body);
    // A difference in count is reported once, and the fields are then not compared by index.
    if (static_cast<size_t>(reading.fields.size()) != raw.size()) {
        problems.push_back(prefix + "read " + std::to_string(reading.fields.size()) +
                           " fields where the bytes hold " + std::to_string(raw.size()));
        return;
    }
    for (qsizetype i = 0; i < reading.fields.size(); ++i)
        compareField(reading.fields[i], raw[static_cast<size_t>(i)], reading.encoding, i, prefix,
                     problems);
}

std::string describeFailure(const Failure& failure) {
    return "failure " + std::to_string(failure.number()) + " " + failure.what();
}

void checkReading(QByteArrayView bytes, const QString& path, std::optional<TextEncoding> asked,
                  Problems& problems) {
    const std::string prefix = label(asked);
    RecordFiles files;
    RecordFiles::Handle handle = 0;
    try {
        // The open may throw Failure, for example for a file it refuses.
        handle = files.OpenForReading(path, asked);
    } catch (const Failure& failure) {
        // Refusing a file (binary, too large) is sound as long as the user is told why.
        if (failure.description().isEmpty())
            problems.push_back(prefix +
                               "open refused without a description: " + describeFailure(failure));
        return;
    }
    try {
        const Reading reading = readAllFields(files, handle, bytes.size());
        // With no encoding asked for, the reader must choose what detectEncoding chooses for the
        // same bytes.
        if (reading.encoding != asked.value_or(detectEncoding(bytes)))
            problems.push_back(prefix + "encoding differs from detectEncoding");
        compareReading(reading, bytes, prefix, problems);
    } catch (const Failure& failure) {
        problems.push_back(prefix + "reading an opened file failed: " + describeFailure(failure));
        // The failed read may have left the file open; discarding it keeps the RecordFiles object
        // clean.
        files.DiscardAllFiles();
    }
}

} // namespace

Problems CheckFieldReader(QByteArrayView bytes, const QString& folder) {
    Problems problems;
    // Every call writes to the same file name in the folder, replacing the previous input.
    const QString path = folder + QStringLiteral("/fields.txt");
    if (!writeFile(path, bytes)) {
        problems.push_back("cannot write the input file " + path.toStdString());
        return problems;
    }
    // The same file is read twice: once forced to CP932 and once with the encoding detected.
    checkReading(bytes, path, TextEncoding::Cp932, problems);
    checkReading(bytes, path, std::nullopt, problems);
    for (std::string& problem : CheckUtf8Path(bytes))
        problems.push_back(std::move(problem));
    return problems;
}

} // namespace quirna::fuzz
