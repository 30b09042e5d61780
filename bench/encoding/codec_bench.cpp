// SPDX-License-Identifier: GPL-3.0-or-later
// Times CP932 decoding and encoding (glibc iconv and the table built from it), the record-file
// round trip and worst cases full of bad input on generated logs, beside the `iconv` command on the
// same bytes in the same run.
#include "core/encoding/cp932_utf8.h"
#include "core/encoding/text_encoding.h"
#include "core/files/document_decoder.h"
#include "core/files/document_reading.h"
#include "core/files/record_files.h"
#include "support/log_generator.h"
#include "support/measure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace quirna;

namespace {

// Converts the timer's nanoseconds to seconds, e.g. 1,500,000,000 ns gives 1.5.
double seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Throughput is in decimal megabytes, bytes / 1e6 / seconds; 50,000,000 bytes in 0.25 s prints
// 200.0 MB/s.
void report(const char* what, double secs, qsizetype bytes) {
    std::printf("%-44s %8.3f s  %8.1f MB/s\n", what, secs, static_cast<double>(bytes) / 1e6 / secs);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed open or a short write is only reported, and the benchmark carries on with whatever
    // the file then holds.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

constexpr qsizetype kChunk = 4 * 1024 * 1024;

void benchLog(const QTemporaryDir& dir, qsizetype size) {
    const QString cp932Path = dir.filePath(QStringLiteral("log.cp932"));
    const QString utf8Path = dir.filePath(QStringLiteral("log.utf8"));
    // The generated bytes are both the input of every decode and the expected output of every
    // encode below, so each round trip is checked against them.
    const QByteArray cp932 = bench::GenerateCp932Log(size);
    writeFile(cp932Path, cp932);
    std::printf("\n== CP932 log of %.1f MB\n", static_cast<double>(cp932.size()) / 1e6);

    QElapsedTimer timer;
    timer.start();
    const QString text = decodeText(cp932, TextEncoding::Cp932);
    report("decodeText (CP932 -> UTF-16)", seconds(timer), cp932.size());
    // The decoded text is written out as UTF-8 so that the `iconv -t CP932` line further down
    // encodes the same text.
    writeFile(utf8Path, text.toUtf8());
    report("iconv -f CP932 -t UTF-8 > /dev/null",
           bench::timeShell("iconv -f CP932 -t UTF-8 " + bench::shellQuote(cp932Path) +
                            " > /dev/null"),
           cp932.size());

    timer.restart();
    QByteArray utf8;
    {
        // The decoder lives in its own block, so its destruction falls inside the timed span
        // before the timer is read.
        Cp932ToUtf8 decoder;
        decoder.decode(cp932, utf8);
        decoder.finish(utf8);
    }
    report("Cp932ToUtf8 (table, CP932 -> UTF-8)", seconds(timer), cp932.size());
    // As Open does: chunks of kDocumentChunkBytes, the pieces handed over; the best of five.
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        timer.restart();
        // Detection ignores the offset it is given and looks at the whole log; the pieces handed
        // over are dropped, so the time covers decoding and joining but not keeping the pieces.
        DocumentDecoder decoder([&cp932](qint64) { return detectEncoding(cp932); },
                                [](QByteArray&) {});
        // std::min clips the last slice to the bytes that are left, so a log that is not a
        // multiple of the chunk size ends with one shorter piece.
        for (qsizetype at = 0; at < cp932.size(); at += kDocumentChunkBytes)
            decoder.decode(
                QByteArrayView(cp932).sliced(at, std::min(kDocumentChunkBytes, cp932.size() - at)));
        decoder.finish();
        best = std::min(best, seconds(timer));
    }
    report("DocumentDecoder, best of 5 (decode, join)", best, cp932.size());
    timer.restart();
    QByteArray encodedByTable;
    const qsizetype lostByTable = encodeUtf8ToCp932(utf8, encodedByTable);
    report("encodeUtf8ToCp932 (table, UTF-8 -> CP932)", seconds(timer), cp932.size());
    timer.restart();
    const qsizetype countedByTable = countUnmappableUtf8(utf8);
    report("countUnmappableUtf8", seconds(timer), cp932.size());
    // The table path must give back the original bytes with nothing lost or counted as unmappable,
    // and its UTF-8 must equal the UTF-8 of decodeText's result.
    if (encodedByTable != cp932 || lostByTable != 0 || countedByTable != 0 || utf8 != text.toUtf8())
        std::printf("TABLE ROUND TRIP MISMATCH\n");

    timer.restart();
    const EncodedText encoded = encodeText(text, TextEncoding::Cp932);
    report("encodeText (UTF-16 -> CP932)", seconds(timer), cp932.size());
    timer.restart();
    const qsizetype unmappable = countUnmappable(text, TextEncoding::Cp932);
    report("countUnmappable", seconds(timer), cp932.size());
    report(
        "iconv -f UTF-8 -t CP932 > /dev/null",
        bench::timeShell("iconv -f UTF-8 -t CP932 " + bench::shellQuote(utf8Path) + " > /dev/null"),
        cp932.size());
    if (encoded.bytes != cp932 || unmappable != 0)
        std::printf("ROUND TRIP MISMATCH\n");

    RecordFiles files;
    timer.restart();
    // The first report takes the open alone; the timer is not restarted for the field loop, so the
    // second line covers the open plus every InputField.
    const RecordFiles::Handle in = files.OpenForReading(cp932Path, std::nullopt);
    const double openSecs = seconds(timer);
    qsizetype fields = 0;
    while (!files.AtEnd(in)) {
        files.InputField(in);
        ++fields;
    }
    files.CloseAllFiles();
    report("OpenForReading (read + detect + decode)", openSecs, cp932.size());
    std::printf("%-44s %8.3f s  (%lld fields)\n", "OpenForReading + every InputField",
                seconds(timer), static_cast<long long>(fields));
    timer.restart();
    // The whole decoded text goes out as one PrintLine, and closing the files is inside the timed
    // span.
    files.PrintLine(files.OpenForWriting(dir.filePath(QStringLiteral("out.txt"))), text);
    files.CloseAllFiles();
    report("OpenForWriting + PrintLine + CloseAllFiles", seconds(timer), cp932.size());
    report("cp (same file)",
           bench::timeShell("cp " + bench::shellQuote(cp932Path) + ' ' +
                            bench::shellQuote(dir.filePath(QStringLiteral("copy.txt")))),
           cp932.size());
}

// Bad input must cost about as much as good input, never seconds per megabyte.
void benchBadInput() {
    // The fixed seed makes the 10,000,000 random bytes the same on every run, so the worst-case
    // times can be compared.
    const qsizetype size = 10 * 1000 * 1000;
    QByteArray noise(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char& byte : noise)
        byte = static_cast<char>(generator.bounded(256));
    std::printf("\n== Worst cases, %.0f MB\n", static_cast<double>(size) / 1e6);
    QElapsedTimer timer;
    timer.start();
    decodeText(noise, TextEncoding::Cp932);
    report("decodeText of random bytes", seconds(timer), size);
    timer.restart();
    DecodeDocument(noise);
    report("DecodeDocument of random bytes", seconds(timer), size);
    // With size / 7 repetitions, 10,000,000 / 7 gives 1,428,571 copies of four characters,
    // 5,714,284 UTF-16 units, none of which CP932 can hold.
    const QString hangul = QStringLiteral("한국어 ").repeated(size / 7);
    timer.restart();
    const EncodedText encoded = encodeText(hangul, TextEncoding::Cp932);
    // Throughput here is reckoned on the encoded output's size, not on the input text.
    report("encodeText of Hangul (all unmappable)", seconds(timer), encoded.bytes.size());
    const QByteArray hangulUtf8 = hangul.toUtf8();
    QByteArray encodedByTable;
    timer.restart();
    encodeUtf8ToCp932(hangulUtf8, encodedByTable);
    report("encodeUtf8ToCp932 of Hangul (all unmappable)", seconds(timer), encodedByTable.size());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QElapsedTimer timer;
    timer.start();
    // The table is built first and timed on its own, so none of the later figures include building
    // it.
    Cp932Table::Get();
    std::printf("%-44s %8.3f s\n", "Cp932Table built from iconv", seconds(timer));
    QTemporaryDir dir;
    const qsizetype megabyte = 1000 * 1000;
    // The sizes are decimal megabytes, 1, 10 and 100 million bytes, each generated, written and
    // benchmarked in turn.
    for (qsizetype size : {1 * megabyte, 10 * megabyte, 100 * megabyte})
        benchLog(dir, size);
    benchBadInput();
    return 0;
}
