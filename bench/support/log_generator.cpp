// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/log_generator.h"

#include "core/encoding/text_encoding.h"

#include <QList>
#include <QString>

#include <cstdio>

namespace quirna::bench {

namespace {

// Encoded once, then copied as bytes: the generator stays far faster than what it measures.
QList<QByteArray> phrasePool() {
    // The phrases are UTF-8 literals, turned into CP932 bytes once for each call; GenerateCp932Log
    // calls this once, so appendLine only copies bytes.
    static const char* const phrases[] = {
        "ユーザー(guest)がログインしました",
        "接続を開始します",
        "サーバー応答なし, retry",
        "ファイルを保存, size=1024",
        "処理完了",
        "error(code=5)",
        "wait 3s",
        "設定を読み込みました",
        "東京",
        "大阪(支店)",
        "データ更新、件数",
        "ok",
        "timeout",
        "キャッシュ削除",
        "session=a1b2",
        "（全角括弧）",
    };
    QList<QByteArray> pool;
    for (const char* phrase : phrases)
        pool << encodeText(QString::fromUtf8(phrase), TextEncoding::Cp932).bytes;
    return pool;
}

// A 64-bit linear congruential generator with a fixed start, so every log of a given size comes
// out byte for byte the same; next takes the high bits, since the low bits of such a generator
// repeat with short periods.
class Random {
  public:
    quint32 next(quint32 bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<quint32>(state_ >> 33) % bound;
    }

  private:
    quint64 state_ = 20240501;
};

void appendLine(QByteArray& log, Random& random, const QList<QByteArray>& pool) {
    static const char* const levels[] = {"[INFO] ", "[WARN] ", "[ERR]  ", "[DEBUG] "};
    char stamp[32];
    // Each field is printed with two digits, so the stamp is always 20 bytes; the day runs 1 to
    // 28, the hour 0 to 23.
    std::snprintf(stamp, sizeof stamp, "2024-05-%02u %02u:%02u:%02u ", random.next(28) + 1,
                  random.next(24), random.next(60), random.next(60));
    log += stamp;
    log += levels[random.next(4)];
    // One to three phrases, joined by single spaces.
    const quint32 count = 1 + random.next(3);
    for (quint32 i = 0; i < count; ++i) {
        if (i > 0)
            log += ' ';
        log += pool[random.next(static_cast<quint32>(pool.size()))];
    }
    log += "\r\n";
}

} // namespace

QByteArray GenerateCp932Log(qsizetype bytes) {
    const QList<QByteArray> pool = phrasePool();
    Random random;
    QByteArray log;
    // The loop stops only once the size reaches `bytes`, so the log overshoots by at most one
    // line; a line stays well under 256 bytes, so the reserve covers it without regrowing. A size
    // of 0 gives an empty log.
    log.reserve(bytes + 256);
    while (log.size() < bytes)
        appendLine(log, random, pool);
    return log;
}

} // namespace quirna::bench
