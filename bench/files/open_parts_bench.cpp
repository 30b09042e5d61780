// SPDX-License-Identifier: GPL-3.0-or-later
// Where Open's time goes, for the generated log in each encoding asked for: iconv from it to
// UTF-8 beside the file read alone, the decoding alone (ToUtf8Decoder), the decoding and the
// field rules on one thread (ReadDocument with no sink), the text area's load of the UTF-8 alone,
// and all of it overlapped as Open runs it (ReadDocument into a text area load); then Save's
// encoding of the text back in pieces (encodeUtf8InPieces), beside iconv the other way. Best of
// three each; the text area is the real, offscreen one.
//   open_parts_bench [megabytes] [encodings...]   (default: 100 MB; CP932 EUC-JP ISO-2022-JP
//   UTF-16LE UTF-16BE UTF-8)

#include "core/encoding/cp932_utf8.h"
#include "core/encoding/utf8_decoding.h"
#include "core/files/document_reading.h"
#include "support/bench_editor.h"
#include "support/measure.h"
#include "ui/text_area/text_area.h"
#include "ui/text_area/text_area_load.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace quirna;
using namespace quirna::bench;

namespace {

template <typename F> double bestOfThree(F&& work) {
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        const Clock::time_point start = Clock::now();
        work();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

// The log in the encoding, as e2e_bench makes it: the CP932 log converted by iconv.
QString logIn(const QString& cp932Path, const QByteArray& encoding) {
    if (encoding == "CP932")
        return cp932Path;
    const QString path = cp932Path + QStringLiteral(".") + QString::fromLatin1(encoding);
    timeShell("iconv -c -f CP932 -t " + encoding + ' ' + shellQuote(cp932Path) + " > " +
              shellQuote(path));
    return path;
}

void measure(TextArea& area, const QString& path, const QByteArray& name) {
    NeverCancelled progress;
    const double iconv = bestOfThree(
        [&] { timeShell("iconv -f " + name + " -t UTF-8 " + shellQuote(path) + " > /dev/null"); });
    const double read = bestOfThree([&] {
        ChunkedFileReader file(path, false);
        QByteArray buffer;
        while (!file.next(buffer, kDocumentChunkBytes).isEmpty()) {
        }
    });
    QByteArray text;
    TextEncoding encoding = TextEncoding::Cp932;
    {
        ChunkedFileReader file(path, false);
        encoding = ReadDocument(
            file, [&text](QByteArrayView piece) { text.append(piece); }, progress);
    }
    const double decode = bestOfThree([&] {
        ChunkedFileReader file(path, false);
        QByteArray buffer, scratch;
        const QByteArrayView start = file.peek(0, buffer, byteOrderMark(encoding).size());
        file.seek(start.size());
        ToUtf8Decoder decoder(encoding);
        for (QByteArrayView chunk; !(chunk = file.next(buffer, kDocumentChunkBytes)).isEmpty();)
            decoder.decode(chunk, scratch);
    });
    const double joined = bestOfThree([&] {
        ChunkedFileReader file(path, false);
        ReadDocument(
            file, [](QByteArrayView) {}, progress, kDocumentChunkBytes,
            std::numeric_limits<qint64>::max());
    });
    const qsizetype hint = text.size() + text.size() / 16;
    const double load = bestOfThree([&] {
        const std::unique_ptr<TextAreaLoad> areaLoad = area.beginLoad(hint);
        for (qsizetype at = 0; at < text.size(); at += kDocumentChunkBytes)
            areaLoad->append(QByteArrayView(text).sliced(at).first(
                std::min(kDocumentChunkBytes, text.size() - at)));
        areaLoad->commit();
    });
    const double overlapped = bestOfThree([&] {
        ChunkedFileReader file(path, false);
        const std::unique_ptr<TextAreaLoad> areaLoad = area.beginLoad(hint);
        DocumentFileEnd end;
        ReadDocument(
            file, [&areaLoad](QByteArrayView piece) { areaLoad->append(piece); }, progress,
            kDocumentChunkBytes, kOverlapFromBytes, &end);
        areaLoad->commit();
    });
    const double encode = bestOfThree([&] {
        encodeUtf8InPieces(text, encoding, kDocumentChunkBytes, [](QByteArray&, qsizetype) {});
    });
    std::printf("%-12s %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f  %s\n", name.constData(), iconv,
                read, decode, joined, load, overlapped, encode, qPrintable(encodingName(encoding)));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int megabytes = 100;
    std::vector<QByteArray> encodings;
    for (int arg = 1; arg < argc; ++arg) {
        if (std::atoi(argv[arg]) > 0)
            megabytes = std::atoi(argv[arg]);
        else
            encodings.push_back(argv[arg]);
    }
    if (encodings.empty())
        encodings = {"CP932", "EUC-JP", "ISO-2022-JP", "UTF-16LE", "UTF-16BE", "UTF-8"};
    ShownTextArea shown("open_parts_bench");
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QString cp932Path = writeCp932Log(folder.path(), megabytes);
    std::printf("%d MB log, seconds, best of 3 (on a shared machine the figures are noisy)\n",
                megabytes);
    std::printf("%-12s %8s %8s %8s %8s %8s %8s %8s\n", "encoding", "iconv", "read", "decode",
                "+fields", "load", "Open-like", "encode");
    for (const QByteArray& encoding : encodings)
        measure(shown.area(), logIn(cp932Path, encoding), encoding);
    return 0;
}
