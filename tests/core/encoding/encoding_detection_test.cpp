// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/encoding_detection.h"
#include "core/fields/utf8_lines.h"
#include "core/files/document_reading.h"
#include "core/files/record_files.h"
#include "core/platform/ui_services.h"

#include "support/test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quirna;

namespace {

// A text as a file of that encoding, byte-order mark included.
QByteArray fileBytes(const QString& text, TextEncoding encoding) {
    return byteOrderMark(encoding).toByteArray() + encodeText(text, encoding).bytes;
}

// Lines ended by CR LF, none holding a comma, a quote or a leading space: Open gives them back
// as they are, and Save writes the same bytes.
struct CorpusText {
    const char* what;
    QString text;
};

QList<CorpusText> corpus() {
    const QString ascii = QStringLiteral("2026-12-13 10:00:01 INFO request id=4711 done\r\n");
    QString oneInFifty;
    for (int line = 0; line < 200; ++line)
        oneInFifty +=
            line % 50 == 49 ? QStringLiteral("2026-12-13 10:00:02 WARN 認証に失敗\r\n") : ascii;
    return {
        {"two kanji 完了", QStringLiteral("完了\r\n")},
        {"two kanji 漢字", QStringLiteral("漢字\r\n")},
        {"two kanji 字漢", QStringLiteral("字漢\r\n")},
        {"two kanji 日本", QStringLiteral("日本\r\n")},
        {"two kanji 東京", QStringLiteral("東京\r\n")},
        {"two kanji 設定", QStringLiteral("設定\r\n")},
        {"two kanji 確認 after ASCII", QStringLiteral("12:00 確認\r\n")},
        {"kana", QStringLiteral("ログを見る\r\n")},
        {"one line in fifty", oneInFifty},
        {"a sentence", QStringLiteral("12:00:01 サーバーに接続できませんでした（再試行します）\r\n"
                                      "12:00:02 接続しました。\r\n")},
        {"symbols and NEC's row", QStringLiteral("①②③ ㈱ №1 ～ ∥ －\r\n")},
    };
}

// Half-width katakana turn up in real CP932 logs; EUC-JP read as CP932 is full of them.
QList<CorpusText> halfWidthCorpus() {
    return {
        {"half-width word", QStringLiteral("ｼｽﾃﾑｴﾗｰ ｺｰﾄﾞ=12\r\n")},
        {"half-width log", QStringLiteral("10:00 ｻｰﾊﾞ ﾛｸﾞ ﾃｽﾄ\r\n10:01 ﾃｽﾄ結果 正常\r\n")},
        {"half-width, even", QStringLiteral("ｻｰﾊﾞ\r\n")},
        {"half-width and kana", QStringLiteral("ﾃﾞｰﾀを保存しました\r\n")},
    };
}

const TextEncoding kEveryEncoding[] = {
    TextEncoding::Cp932,      TextEncoding::EucJp,   TextEncoding::Iso2022Jp,
    TextEncoding::Utf8,       TextEncoding::Utf8Bom, TextEncoding::Utf16Le,
    TextEncoding::Utf16LeBom, TextEncoding::Utf16Be, TextEncoding::Utf16BeBom,
};

class DetectionCorpus : public ::testing::Test {
  protected:
    // Detects the file as Open does, a chunk at a time, and as a whole; reads it and saves it
    // back in the encoding detected.
    void expectOpensAndSavesBack(const QByteArray& bytes, TextEncoding expected,
                                 const QString& text) {
        EXPECT_EQ(detectEncoding(bytes), expected);
        const QString path = dir_.filePath(QStringLiteral("log.txt"));
        test::WriteBytes(path, bytes);
        QByteArray read;
        TextEncoding detected;
        {
            ChunkedFileReader file(path, true);
            NeverCancelled progress;
            detected = ReadDocument(
                file, [&read](QByteArrayView piece) { read += piece; }, progress, 4096);
        }
        EXPECT_EQ(detected, expected);
        EXPECT_EQ(QString::fromUtf8(read) + QStringLiteral("\r\n"), text);
        RecordFiles files;
        NeverCancelled progress;
        const QString saved = dir_.filePath(QStringLiteral("saved.txt"));
        EXPECT_EQ(
            PrintUtf8Line(files, files.OpenForWriting(saved, detected), read, detected, progress),
            0);
        files.CloseAllFiles();
        EXPECT_EQ(test::ReadBytes(saved), bytes);
    }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(DetectionCorpus, EveryTextInEveryEncodingOpensRightAndSavesBackByteForByte) {
    for (const CorpusText& c : corpus()) {
        for (const TextEncoding encoding : kEveryEncoding) {
            SCOPED_TRACE(std::string(c.what) + " in " + encodingName(encoding).toStdString());
            expectOpensAndSavesBack(fileBytes(c.text, encoding), encoding, c.text);
        }
    }
}

// EUC-JP of nothing but half-width katakana reads as well as CP932 kanji: those stay CP932;
// with kana besides, EUC-JP.
TEST_F(DetectionCorpus, HalfWidthKatakanaInRealCp932Text) {
    for (const CorpusText& c : halfWidthCorpus()) {
        SCOPED_TRACE(c.what);
        expectOpensAndSavesBack(fileBytes(c.text, TextEncoding::Cp932), TextEncoding::Cp932,
                                c.text);
    }
    const QString mixed = halfWidthCorpus().last().text;
    expectOpensAndSavesBack(fileBytes(mixed, TextEncoding::EucJp), TextEncoding::EucJp, mixed);
}

// Single lines of two kanji, the least a Japanese log line holds, in the encodings that share
// their bytes' ranges.
TEST(Detection, TwoKanjiWordsInEucJpAndCp932) {
    const QString words = QStringLiteral(
        "完了 開始 終了 成功 失敗 警告 注意 接続 切断 起動 停止 更新 削除 追加 変更 保存 読込 "
        "書込 送信 受信 処理 実行 確認 設定 状態 結果 正常 異常 時間 日付 名前 番号 画面 入力 "
        "出力 情報 詳細 内容 一覧 検索 漢字 日本 東京 大阪 認証 権限 容量 不足 応答 要求");
    for (const QString& word : words.split(u' ')) {
        for (const QString& line : {word, word + QStringLiteral("\r\n")}) {
            for (const TextEncoding encoding : {TextEncoding::EucJp, TextEncoding::Cp932}) {
                EXPECT_EQ(detectEncoding(encodeText(line, encoding).bytes), encoding)
                    << line.toStdString() << " in " << encodingName(encoding).toStdString();
            }
        }
    }
}

// The first Japanese character after megabytes of ASCII: detection looks from there on.
TEST_F(DetectionCorpus, JapaneseAfterMegabytesOfAscii) {
    const QString ascii = QStringLiteral("2026-12-13 10:00:01 INFO ok\r\n").repeated(120000);
    for (const TextEncoding encoding :
         {TextEncoding::Cp932, TextEncoding::EucJp, TextEncoding::Iso2022Jp, TextEncoding::Utf8,
          TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
        SCOPED_TRACE(encodingName(encoding).toStdString());
        const QString text = ascii + QStringLiteral("10:00:02 設定を読み込めません\r\n");
        expectOpensAndSavesBack(fileBytes(text, encoding), encoding, text);
    }
}

TEST(Detection, AsciiAndTextsThatFitSeveralAreCp932) {
    EXPECT_EQ(detectEncoding(""), TextEncoding::Cp932);
    EXPECT_EQ(detectEncoding("plain ascii\r\n"), TextEncoding::Cp932);
    // an ESC that starts no ISO-2022-JP text (a terminal colour)
    EXPECT_EQ(detectEncoding("\x1B[31mred\x1B[0m\r\n"), TextEncoding::Cp932);
    // ISO-2022-JP that switches to ASCII first
    EXPECT_EQ(detectEncoding("\x1B(Bab \x1B$B$\"\x1B(B\r\n"), TextEncoding::Iso2022Jp);
    // ISO-2022-JP escapes followed by 8-bit bytes: not ISO-2022-JP
    EXPECT_EQ(detectEncoding("\x1B$B$\"\x1B(B \x82\xA0\r\n"), TextEncoding::Cp932);
}

TEST(Detection, NulBytesOfNoUtf16StayBinary) {
    EXPECT_EQ(unmarkedUtf16(QByteArrayView("a\0b\0\0\0", 6)), std::nullopt);  // a NUL unit
    EXPECT_EQ(unmarkedUtf16(QByteArrayView("a\0\x01\0", 4)), std::nullopt);   // a control
    EXPECT_EQ(unmarkedUtf16(QByteArrayView("a\0\x00\xDC", 4)), std::nullopt); // lone trail
    EXPECT_EQ(encodingAtStart(QByteArrayView("\xFF\xFE\0\0\x01\x02", 6)), std::nullopt);
    EXPECT_EQ(encodingAtStart(QByteArrayView("\xFF\xFE"
                                             "a\0",
                                             4)),
              TextEncoding::Utf16LeBom);
    // one NUL among CP932 bytes
    const QByteArray stray =
        encodeText(QStringLiteral("12:00 ログイン確認"), TextEncoding::Cp932).bytes.insert(7, '\0');
    EXPECT_EQ(unmarkedUtf16(stray), std::nullopt);
    EXPECT_EQ(unmarkedUtf16(QByteArrayView("a\0b\0", 4)), TextEncoding::Utf16Le);
    EXPECT_EQ(unmarkedUtf16(QByteArrayView("\0a\0b", 4)), TextEncoding::Utf16Be);
}

// A log that a writer is still writing, caught inside its last character (inside a UTF-16 unit
// or pair too, with no byte-order mark to tell the encoding): it opens in its encoding, the cut
// character as U+FFFD, as in every other encoding. A cut UTF-8 sequence alone is no sign of
// UTF-8.
TEST(Detection, ALogCutInsideItsLastCharacterKeepsItsEncoding) {
    const QString text = QStringLiteral("10:00 設定を読み込みました\r\n10:01 完了");
    const QString emoji = text + QStringLiteral("😀");
    struct Case {
        TextEncoding encoding;
        QString text;
        qsizetype cut; // bytes taken off the end
    };
    const Case cases[] = {
        {TextEncoding::Cp932, text, 1},     {TextEncoding::EucJp, text, 1},
        {TextEncoding::Iso2022Jp, text, 4}, // ESC ( B and a byte of 了
        {TextEncoding::Utf8, text, 1},      {TextEncoding::Utf8, emoji, 3},
        {TextEncoding::Utf16Le, text, 1},   {TextEncoding::Utf16Le, emoji, 2},
        {TextEncoding::Utf16Le, emoji, 3},  {TextEncoding::Utf16Be, emoji, 1},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(encodingName(c.encoding).toStdString() + " less " + std::to_string(c.cut));
        const QByteArray whole = encodeText(c.text, c.encoding).bytes;
        const QByteArray bytes = whole.first(whole.size() - c.cut);
        EXPECT_EQ(detectEncoding(bytes), c.encoding);
        const QString decoded = decodeText(bytes, c.encoding);
        EXPECT_TRUE(decoded.endsWith(QChar(0xFFFD))) << decoded.toStdString();
        test::WriteBytes(path, bytes);
        ChunkedFileReader file(path, true);
        NeverCancelled progress;
        QByteArray read;
        EXPECT_EQ(ReadDocument(
                      file, [&read](QByteArrayView piece) { read += piece; }, progress, 5),
                  c.encoding);
        EXPECT_EQ(read, decoded.toUtf8());
    }
    EXPECT_NE(detectEncoding("12:00 \xE5\xAE"), TextEncoding::Utf8);
    EXPECT_EQ(detectEncoding("12:00 \xE5\xAE\x8C\xE4\xBA"), TextEncoding::Utf8);
    EXPECT_NE(detectEncoding("12:00 \xE5\xAE\x8C\xE0\x80"), TextEncoding::Utf8); // E0 80: overlong
}
