// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <cstdint>
#include <optional>

namespace quirna::sftp {

// SFTP version 3 (draft-ietf-secsh-filexfer-02): the one OpenSSH's sftp-server speaks. Only the
// requests the editor needs are here.
inline constexpr quint32 kVersion = 3;

enum Type : quint8 {
    kInit = 1,
    kVersionReply = 2,
    kOpen = 3,
    kClose = 4,
    kRead = 5,
    kWrite = 6,
    kLstat = 7,
    kFstat = 8,
    kRemove = 13,
    kStat = 17,
    kStatus = 101,
    kHandle = 102,
    kData = 103,
    kName = 104,
    kAttrs = 105,
    kExtended = 200,
    kExtendedReply = 201,
};

// SSH_FXF_*: how OPEN opens a file.
enum OpenFlags : quint32 {
    kOpenRead = 0x01,
    kOpenWrite = 0x02,
    kOpenAppend = 0x04,
    kOpenCreate = 0x08,
    kOpenTruncate = 0x10,
    kOpenExclusive = 0x20,
};

// SSH_FX_*: the status a STATUS reply carries.
enum StatusCode : quint32 {
    kOk = 0,
    kEof = 1,
    kNoSuchFile = 2,
    kPermissionDenied = 3,
    kFailure = 4,
    kBadMessage = 5,
    kNoConnection = 6,
    kConnectionLost = 7,
    kOpUnsupported = 8,
};

// SSH_FILEXFER_ATTR_*: which fields an ATTRS holds.
enum AttrFlags : quint32 {
    kAttrSize = 0x01,
    kAttrUidGid = 0x02,
    kAttrPermissions = 0x04,
    kAttrAccessModTime = 0x08,
    kAttrExtended = 0x80000000u,
};

// A file's attributes; a field is there when its flag is.
struct Attributes {
    quint32 flags = 0;
    quint64 size = 0;
    quint32 uid = 0, gid = 0;
    quint32 permissions = 0;
    quint32 atime = 0, mtime = 0;

    bool hasSize() const { return flags & kAttrSize; }
    bool hasPermissions() const { return flags & kAttrPermissions; }
    bool hasTimes() const { return flags & kAttrAccessModTime; }
    // S_IFREG in the permissions' file type bits.
    bool isRegularFile() const { return hasPermissions() && (permissions & 0170000) == 0100000; }
    bool isDirectory() const { return hasPermissions() && (permissions & 0170000) == 0040000; }
};

// Builds one packet: uint32 length, byte type, then the fields, all big-endian.
class PacketBuilder {
  public:
    explicit PacketBuilder(quint8 type);
    PacketBuilder& u8(quint8 value);
    PacketBuilder& u32(quint32 value);
    PacketBuilder& u64(quint64 value);
    PacketBuilder& string(QByteArrayView bytes);
    PacketBuilder& attributes(const Attributes& attributes);
    // The packet with its length filled in.
    QByteArray finish();

  private:
    QByteArray bytes_;
};

// Reads the fields of one packet's body; a field that runs past the end makes ok() false and
// reads as zero or empty from then on.
class PacketReader {
  public:
    explicit PacketReader(QByteArrayView body) : body_(body) {}
    quint8 u8();
    quint32 u32();
    quint64 u64();
    QByteArrayView string();
    Attributes attributes();
    bool ok() const { return ok_; }
    bool atEnd() const { return position_ == body_.size(); }

  private:
    bool take(qsizetype count);

    QByteArrayView body_;
    qsizetype position_ = 0;
    bool ok_ = true;
};

// The largest packet taken from the server: OpenSSH's own limit is 256 KiB; a larger length is
// a broken stream, not a packet to wait for.
inline constexpr quint32 kMaxPacketBytes = 256 * 1024 + 1024;

// Cuts a byte stream into packets.
class PacketSplitter {
  public:
    void append(QByteArrayView bytes) { pending_.append(bytes.data(), bytes.size()); }
    // The next whole packet's body (type byte first), if one has arrived. Sets broken() and gives
    // nothing when a length is beyond kMaxPacketBytes or zero.
    std::optional<QByteArray> next();
    bool broken() const { return broken_; }

  private:
    QByteArray pending_;
    qsizetype start_ = 0;
    bool broken_ = false;
};

// The requests, built. Each starts with its type and, but for INIT, its request id.
QByteArray initPacket();
QByteArray openPacket(quint32 id, QByteArrayView path, quint32 flags, const Attributes& attrs);
QByteArray handlePacket(quint8 type, quint32 id, QByteArrayView handle); // CLOSE, FSTAT
QByteArray pathPacket(quint8 type, quint32 id, QByteArrayView path);     // STAT, LSTAT, REMOVE
QByteArray readPacket(quint32 id, QByteArrayView handle, quint64 offset, quint32 length);
QByteArray writePacket(quint32 id, QByteArrayView handle, quint64 offset, QByteArrayView data);
// An extended request: its name, then its fields as strings (paths or a handle).
QByteArray extendedPacket(quint32 id, QByteArrayView name, const QList<QByteArray>& fields);

// The reply to INIT.
struct VersionReply {
    quint32 version = 0;
    QList<QPair<QByteArray, QByteArray>> extensions;
    bool offers(QByteArrayView name) const;
};
std::optional<VersionReply> parseVersion(QByteArrayView body);

// Any reply to a request: its type and id, and what it carries by type.
struct Reply {
    quint8 type = 0;
    quint32 id = 0;
    quint32 status = 0; // STATUS
    QByteArray message; // STATUS: the server's text
    QByteArray payload; // HANDLE: the handle; DATA: the bytes
    Attributes attrs;   // ATTRS
};
// Nothing when the body is not a well-formed reply of a known type.
std::optional<Reply> parseReply(QByteArrayView body);

} // namespace quirna::sftp
