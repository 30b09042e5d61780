// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/remote/sftp_packets.h"

#include <QtEndian>

namespace quirna::sftp {

PacketBuilder::PacketBuilder(quint8 type) {
    // The first four bytes hold the length, patched by finish(); the type byte follows.
    bytes_.reserve(64);
    u32(0); // the length, filled in by finish()
    u8(type);
}

PacketBuilder& PacketBuilder::u8(quint8 value) {
    bytes_.append(char(value));
    return *this;
}

PacketBuilder& PacketBuilder::u32(quint32 value) {
    char out[4];
    // Every integer goes big-endian, the SFTP wire order.
    qToBigEndian(value, out);
    bytes_.append(out, 4);
    return *this;
}

PacketBuilder& PacketBuilder::u64(quint64 value) {
    char out[8];
    qToBigEndian(value, out);
    bytes_.append(out, 8);
    return *this;
}

PacketBuilder& PacketBuilder::string(QByteArrayView bytes) {
    // A string is its byte count as u32, then the bytes.
    u32(quint32(bytes.size()));
    bytes_.append(bytes.data(), bytes.size());
    return *this;
}

PacketBuilder& PacketBuilder::attributes(const Attributes& attrs) {
    // Extended attributes are never sent: the flag is dropped with them.
    const quint32 flags = attrs.flags & ~quint32(kAttrExtended);
    // Fields follow in the flags' order (size, uid/gid, permissions, times), the same order
    // PacketReader::attributes reads.
    u32(flags);
    if (flags & kAttrSize)
        u64(attrs.size);
    if (flags & kAttrUidGid)
        u32(attrs.uid).u32(attrs.gid);
    if (flags & kAttrPermissions)
        u32(attrs.permissions);
    if (flags & kAttrAccessModTime)
        u32(attrs.atime).u32(attrs.mtime);
    return *this;
}

QByteArray PacketBuilder::finish() {
    // The length counts the bytes after itself: an INIT packet of 4+1+4 bytes carries length 5.
    qToBigEndian(quint32(bytes_.size() - 4), bytes_.data());
    return std::move(bytes_);
}

bool PacketReader::take(qsizetype count) {
    // Once a take fails, ok_ stays false and every later read gives 0 or empty, so callers check
    // ok() once at the end.
    if (!ok_ || count < 0 || body_.size() - position_ < count) {
        ok_ = false;
        return false;
    }
    position_ += count;
    return true;
}

quint8 PacketReader::u8() {
    return take(1) ? quint8(body_[position_ - 1]) : 0;
}

quint32 PacketReader::u32() {
    return take(4) ? qFromBigEndian<quint32>(body_.data() + position_ - 4) : 0;
}

quint64 PacketReader::u64() {
    return take(8) ? qFromBigEndian<quint64>(body_.data() + position_ - 8) : 0;
}

QByteArrayView PacketReader::string() {
    const quint32 length = u32();
    // A length running past the body fails the take and gives an empty view.
    if (!take(qsizetype(length)))
        return {};
    return body_.sliced(position_ - length, length);
}

Attributes PacketReader::attributes() {
    Attributes attrs;
    attrs.flags = u32();
    if (attrs.flags & kAttrSize)
        attrs.size = u64();
    if (attrs.flags & kAttrUidGid) {
        attrs.uid = u32();
        attrs.gid = u32();
    }
    if (attrs.flags & kAttrPermissions)
        attrs.permissions = u32();
    if (attrs.flags & kAttrAccessModTime) {
        attrs.atime = u32();
        attrs.mtime = u32();
    }
    // Extended attributes are read past as type/data string pairs and kept nowhere; the loop stops
    // early once the reader fails.
    if (attrs.flags & kAttrExtended) {
        const quint32 count = u32();
        for (quint32 i = 0; i < count && ok_; ++i) {
            string(); // type
            string(); // data
        }
    }
    return attrs;
}

std::optional<QByteArray> PacketSplitter::next() {
    if (broken_ || pending_.size() - start_ < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(pending_.constData() + start_);
    // A zero or oversize length marks the stream broken for good: every later next gives nothing.
    if (length == 0 || length > kMaxPacketBytes) {
        broken_ = true;
        return std::nullopt;
    }
    // A length read with its body not yet all in waits for more bytes, start_ unmoved.
    if (pending_.size() - start_ - 4 < qsizetype(length))
        return std::nullopt;
    QByteArray body = pending_.sliced(start_ + 4, length);
    start_ += 4 + length;
    // Drop what has been taken once it is most of the buffer, so the copy stays small.
    if (start_ > pending_.size() / 2) {
        pending_.remove(0, start_);
        start_ = 0;
    }
    return body;
}

QByteArray initPacket() {
    return PacketBuilder(kInit).u32(kVersion).finish();
}

QByteArray openPacket(quint32 id, QByteArrayView path, quint32 flags, const Attributes& attrs) {
    return PacketBuilder(kOpen).u32(id).string(path).u32(flags).attributes(attrs).finish();
}

QByteArray handlePacket(quint8 type, quint32 id, QByteArrayView handle) {
    return PacketBuilder(type).u32(id).string(handle).finish();
}

QByteArray pathPacket(quint8 type, quint32 id, QByteArrayView path) {
    return PacketBuilder(type).u32(id).string(path).finish();
}

QByteArray readPacket(quint32 id, QByteArrayView handle, quint64 offset, quint32 length) {
    return PacketBuilder(kRead).u32(id).string(handle).u64(offset).u32(length).finish();
}

QByteArray writePacket(quint32 id, QByteArrayView handle, quint64 offset, QByteArrayView data) {
    return PacketBuilder(kWrite).u32(id).string(handle).u64(offset).string(data).finish();
}

QByteArray extendedPacket(quint32 id, QByteArrayView name, const QList<QByteArray>& fields) {
    PacketBuilder builder(kExtended);
    builder.u32(id).string(name);
    for (const QByteArray& field : fields)
        builder.string(field);
    return builder.finish();
}

bool VersionReply::offers(QByteArrayView name) const {
    for (const auto& extension : extensions) {
        // A linear scan: servers offer few extensions.
        if (extension.first == name)
            return true;
    }
    return false;
}

std::optional<VersionReply> parseVersion(QByteArrayView body) {
    PacketReader reader(body);
    // A body not starting with the VERSION type is no version reply.
    if (reader.u8() != kVersionReply)
        return std::nullopt;
    VersionReply reply;
    reply.version = reader.u32();
    while (reader.ok() && !reader.atEnd()) {
        const QByteArray name = reader.string().toByteArray();
        const QByteArray data = reader.string().toByteArray();
        // A truncated name/data pair is not added, and the failed reader then makes the whole
        // reply nullopt.
        if (reader.ok())
            reply.extensions.append({name, data});
    }
    if (!reader.ok())
        return std::nullopt;
    return reply;
}

std::optional<Reply> parseReply(QByteArrayView body) {
    PacketReader reader(body);
    Reply reply;
    reply.type = reader.u8();
    reply.id = reader.u32();
    // Every reply starts with a type byte and a request id; an unknown type gives nullopt, even
    // when its id could be read.
    switch (reply.type) {
    case kStatus:
        reply.status = reader.u32();
        // Servers before version 3 leave out the message and language; OpenSSH sends both.
        if (!reader.atEnd()) {
            reply.message = reader.string().toByteArray();
            reader.string(); // language tag
        }
        break;
    case kHandle:
    case kData:
        reply.payload = reader.string().toByteArray();
        break;
    case kAttrs:
        reply.attrs = reader.attributes();
        break;
    case kName:
    case kExtendedReply:
        break; // not asked for; the id is enough to answer the waiting request with a failure
    default:
        return std::nullopt;
    }
    // Only reading past the end fails here; bytes after the expected fields are not checked.
    if (!reader.ok())
        return std::nullopt;
    return reply;
}

} // namespace quirna::sftp
