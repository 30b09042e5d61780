// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal/journal_format.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstring>

namespace quirna {

namespace {

// The length of the hash field that Rewrite and Saving records hold at a fixed size.
constexpr qsizetype kHashBytes = 16;

// The low 32 bits of XXH3-64 over the payload, seeded with the payload's length, so the check
// covers the length field as well as the bytes.
quint32 frameCheck(const char* payload, quint64 length) {
    return quint32(XXH3_64bits_withSeed(payload, size_t(length), length));
}

// Little-endian: bytes 01 02 03 04 give 0x04030201, the order in which JournalEncoder::u32 writes
// them.
quint32 loadU32(const char* p) {
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(p[i]);
    return value;
}

quint64 loadU64(const char* p) {
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | quint8(p[i]);
    return value;
}

// Reads the fields of one payload; any field that runs past its end makes the record bad.
class PayloadReader {
  public:
    // Once a read runs short, ok_ stays false and every later field reads as zero or empty, so a
    // caller checks ok() once after reading all its fields.
    explicit PayloadReader(QByteArrayView payload) : rest_(payload) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return rest_.isEmpty(); }
    quint8 u8() { return take(1) ? quint8(taken_[0]) : 0; }
    quint32 u32() { return take(4) ? loadU32(taken_.data()) : 0; }
    quint64 u64() { return take(8) ? loadU64(taken_.data()) : 0; }
    QByteArrayView bytes(qsizetype count) { return take(count) ? taken_ : QByteArrayView(); }
    // Reads a field as JournalEncoder::sized writes it: a 4-byte length, then that many bytes.
    QByteArrayView sized() { return bytes(u32()); }
    QByteArrayView rest() {
        const QByteArrayView all = rest_;
        rest_ = {};
        return all;
    }

  private:
    // rest_ and taken_ view the payload, so any view handed out holds only as long as the
    // payload's bytes do.
    bool take(qint64 count) {
        if (!ok_ || count > rest_.size()) {
            ok_ = false;
            return false;
        }
        taken_ = rest_.first(count);
        rest_ = rest_.sliced(count);
        return true;
    }

    QByteArrayView rest_;
    QByteArrayView taken_;
    bool ok_ = true;
};

// Accepts the values from 0 up to that of Utf16BeBom.
bool validEncoding(quint8 value) {
    return value <= quint8(TextEncoding::Utf16BeBom);
}

// Fields come in the order JournalEncoder::base writes them. Origin and encoding are checked
// before they are cast, and a Base payload with bytes left over is bad.
bool readBase(PayloadReader& in, JournalRecord& record) {
    const quint8 origin = in.u8();
    const quint8 encoding = in.u8();
    if (origin > quint8(JournalOrigin::Saved) || !validEncoding(encoding))
        return false;
    record.origin = JournalOrigin(origin);
    record.encoding = TextEncoding(encoding);
    record.lastEditMs = qint64(in.u64());
    record.index = in.u32();
    record.path = QString::fromUtf8(in.sized());
    record.identity.known = in.u8() != 0;
    record.identity.device = in.u64();
    record.identity.inode = in.u64();
    record.identity.size = qint64(in.u64());
    record.identity.mtimeNs = qint64(in.u64());
    record.identity.contentHash = in.sized().toByteArray();
    record.textHash = in.sized().toByteArray();
    return in.ok() && in.atEnd();
}

bool readRecord(QByteArrayView payload, JournalRecord& record) {
    PayloadReader in(payload);
    // The kind is cast before it is checked, so a value that no case names falls out of the switch
    // and makes the record bad.
    record.kind = JournalKind(in.u8());
    switch (record.kind) {
    case JournalKind::Base:
        return readBase(in, record);
    case JournalKind::Insert:
        record.position = qint64(in.u64());
        // An insert's bytes run to the end of the payload, so their length comes from the payload
        // rather than from a field; record.bytes views the journal's own bytes.
        record.bytes = in.rest();
        record.length = record.bytes.size();
        return in.ok() && record.position >= 0;
    case JournalKind::Delete:
        record.position = qint64(in.u64());
        record.length = qint64(in.u64());
        return in.ok() && in.atEnd() && record.position >= 0 && record.length >= 0;
    case JournalKind::Rewrite: {
        const quint8 which = in.u8();
        // A fixed 16-byte hash comes first, then the argument up to the end. The kind of rewrite
        // must lie in the range from Reverse to DropLines.
        record.resultHash = in.bytes(kHashBytes).toByteArray();
        record.bytes = in.rest();
        record.rewrite = JournalRewrite(which);
        return in.ok() && which >= quint8(JournalRewrite::Reverse) &&
               which <= quint8(JournalRewrite::DropLines);
    }
    case JournalKind::Show:
        record.index = in.u32();
        return in.ok() && in.atEnd();
    case JournalKind::Snapshot:
        record.index = in.u32();
        record.bytes = in.rest();
        return in.ok();
    case JournalKind::Collapse:
        return in.ok() && in.atEnd();
    case JournalKind::Saving: {
        record.textHash = in.bytes(kHashBytes).toByteArray();
        const quint8 encoding = in.u8();
        record.encoding = TextEncoding(encoding);
        // The path runs to the end of the payload, with no length field.
        record.path = QString::fromUtf8(in.rest());
        return in.ok() && validEncoding(encoding);
    }
    case JournalKind::Encoding: {
        const quint8 encoding = in.u8();
        record.encoding = TextEncoding(encoding);
        return in.ok() && in.atEnd() && validEncoding(encoding);
    }
    }
    return false;
}

} // namespace

// An empty input is neither valid nor damaged, and any other input without the full header is
// damaged. Each frame is a 4-byte payload length, a 4-byte check, then the payload. Reading stops
// at the first frame that is cut short, fails its check or does not parse, and goodBytes marks the
// end of the last good frame, so everything after it is dropped and counted as damage.
JournalContents ReadJournal(QByteArrayView bytes) {
    JournalContents contents;
    if (bytes.size() < kJournalHeaderBytes ||
        std::memcmp(bytes.data(), kJournalMagic, kJournalHeaderBytes) != 0) {
        contents.damaged = !bytes.isEmpty();
        return contents;
    }
    qsizetype at = kJournalHeaderBytes;
    contents.goodBytes = at;
    while (bytes.size() - at >= kJournalFrameBytes) {
        const quint64 length = loadU32(bytes.data() + at);
        const quint32 check = loadU32(bytes.data() + at + 4);
        // A zero length, or one that runs past the bytes left, ends the records; the loop's
        // condition keeps the subtraction from going negative.
        if (length == 0 || length > quint64(bytes.size() - at - kJournalFrameBytes))
            break;
        const char* payload = bytes.data() + at + kJournalFrameBytes;
        if (frameCheck(payload, length) != check)
            break;
        JournalRecord record;
        if (!readRecord(QByteArrayView(payload, qsizetype(length)), record))
            break;
        // The base comes first and only there.
        if ((record.kind == JournalKind::Base) != contents.records.empty())
            break;
        contents.records.push_back(std::move(record));
        at += kJournalFrameBytes + qsizetype(length);
        contents.goodBytes = at;
    }
    // The journal is valid only if at least the Base record was read.
    contents.valid = !contents.records.empty();
    contents.damaged = contents.goodBytes < bytes.size();
    return contents;
}

void JournalEncoder::base(JournalOrigin origin, TextEncoding encoding, const QString& path,
                          const FileIdentity& identity, QByteArrayView textHash, quint32 index,
                          qint64 nowMs) {
    begin(JournalKind::Base);
    u8(quint8(origin));
    u8(quint8(encoding));
    u64(quint64(nowMs));
    u32(index);
    sized(path.toUtf8());
    u8(identity.known ? 1 : 0);
    u64(identity.device);
    u64(identity.inode);
    u64(quint64(identity.size));
    u64(quint64(identity.mtimeNs));
    sized(identity.contentHash);
    sized(textHash);
    end();
}

void JournalEncoder::insert(qint64 position, QByteArrayView utf8) {
    begin(JournalKind::Insert);
    u64(quint64(position));
    bytes(utf8);
    end();
}

void JournalEncoder::erase(qint64 position, qint64 length) {
    begin(JournalKind::Delete);
    u64(quint64(position));
    u64(quint64(length));
    end();
}

void JournalEncoder::rewrite(JournalRewrite which, QByteArrayView resultHash,
                             QByteArrayView argument) {
    begin(JournalKind::Rewrite);
    u8(quint8(which));
    // The hash is cut or padded with zeros to 16 bytes so that the reader's fixed field lines up:
    // a 10-byte hash gets 6 zeros.
    bytes(resultHash.first(std::min(resultHash.size(), kHashBytes)));
    for (qsizetype i = resultHash.size(); i < kHashBytes; ++i)
        u8(0);
    bytes(argument);
    end();
}

void JournalEncoder::show(quint32 index) {
    begin(JournalKind::Show);
    u32(index);
    end();
}

void JournalEncoder::snapshot(quint32 index, QByteArrayView utf8) {
    begin(JournalKind::Snapshot);
    u32(index);
    bytes(utf8);
    end();
}

void JournalEncoder::collapse() {
    begin(JournalKind::Collapse);
    end();
}

void JournalEncoder::saving(QByteArrayView textHash, TextEncoding encoding, const QString& path) {
    begin(JournalKind::Saving);
    bytes(textHash.first(std::min(textHash.size(), kHashBytes)));
    for (qsizetype i = textHash.size(); i < kHashBytes; ++i)
        u8(0);
    u8(quint8(encoding));
    // The path is written with no length, because the reader takes it as the rest of the payload.
    bytes(path.toUtf8());
    end();
}

void JournalEncoder::encoding(TextEncoding encoding) {
    begin(JournalKind::Encoding);
    u8(quint8(encoding));
    end();
}

// The frame's eight bytes are filled in by end().
void JournalEncoder::begin(JournalKind kind) {
    // Each record starts a fresh buffer, so the encoder holds one record at a time.
    buffer_.clear();
    buffer_.resize(kJournalFrameBytes);
    u8(quint8(kind));
}

void JournalEncoder::u8(quint8 value) {
    buffer_.push_back(char(value));
}

// Lowest byte first, the order in which loadU32 reads the value back.
void JournalEncoder::u32(quint32 value) {
    for (int i = 0; i < 4; ++i)
        buffer_.push_back(char(value >> (8 * i)));
}

void JournalEncoder::u64(quint64 value) {
    for (int i = 0; i < 8; ++i)
        buffer_.push_back(char(value >> (8 * i)));
}

void JournalEncoder::bytes(QByteArrayView value) {
    buffer_.insert(buffer_.end(), value.begin(), value.end());
}

void JournalEncoder::sized(QByteArrayView value) {
    u32(quint32(value.size()));
    bytes(value);
}

// The length counts the payload only, and the check is worked out the way ReadJournal recomputes
// it: over the payload, seeded with its length.
void JournalEncoder::end() {
    const quint64 length = buffer_.size() - kJournalFrameBytes;
    const quint32 check = frameCheck(buffer_.data() + kJournalFrameBytes, length);
    for (int i = 0; i < 4; ++i) {
        buffer_[i] = char(quint32(length) >> (8 * i));
        buffer_[4 + i] = char(check >> (8 * i));
    }
}

} // namespace quirna
