// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/remote/sftp_packets.h"

#include <gtest/gtest.h>

namespace quirna::sftp {
namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// The packets as the protocol lays them out, byte for byte.
TEST(SftpPackets, RequestsAreLaidOutAsTheProtocolSays) {
    // Every packet starts with a four-byte big-endian length that counts the bytes after it, then
    // one type byte. INIT carries only the protocol version and has no request id.
    EXPECT_EQ(initPacket(), hex("00000005"
                                "01"
                                "00000003"));
    // Strings are a four-byte length followed by the bytes. The 64-bit offset 0x100000002 is sent
    // big-endian, so it appears as the two 32-bit words 1 and 2, and the read length comes last.
    EXPECT_EQ(readPacket(7, "h1", 0x100000002ull, 65536), hex("00000017"
                                                              "05"
                                                              "00000007"
                                                              "00000002"
                                                              "6831"
                                                              "0000000100000002"
                                                              "00010000"));
    // After the handle and offset, the data goes as one length-prefixed string, so "ab" is
    // preceded by its length 2.
    EXPECT_EQ(writePacket(8, "h", 3, "ab"), hex("00000018"
                                                "06"
                                                "00000008"
                                                "00000001"
                                                "68"
                                                "0000000000000003"
                                                "00000002"
                                                "6162"));
    // Attributes are encoded as the flags word followed only by the fields whose flag is set, so
    // this one carries the permissions and nothing else.
    Attributes mode;
    mode.flags = kAttrPermissions;
    mode.permissions = 0644;
    // The open flags are ORed into one word that comes before the attributes.
    EXPECT_EQ(openPacket(9, "/a", kOpenWrite | kOpenCreate | kOpenExclusive | kOpenTruncate, mode),
              hex("00000017"
                  "03"
                  "00000009"
                  "00000002"
                  "2f61"
                  "0000003a"
                  "00000004"
                  "000001a4"));
    EXPECT_EQ(pathPacket(kStat, 1, "x"), hex("0000000a"
                                             "11"
                                             "00000001"
                                             "00000001"
                                             "78"));
    // The request name and each argument are sent as length-prefixed strings, and the total length
    // covers all of them.
    EXPECT_EQ(extendedPacket(2, "fsync@openssh.com", {"h"}), hex("0000001f"
                                                                 "c8"
                                                                 "00000002"
                                                                 "00000011") +
                                                                 "fsync@openssh.com" +
                                                                 hex("00000001"
                                                                     "68"));
}

// parseReply takes a packet body without its length prefix, as PacketSplitter gives it. A status
// reply holds the id, the code, the message and an empty language tag.
TEST(SftpPackets, RepliesAreRead) {
    auto status = parseReply(hex("65"
                                 "00000004"
                                 "00000002"
                                 "00000004") +
                             "nope" + hex("00000000"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->id, 4u);
    EXPECT_EQ(status->status, kNoSuchFile);
    EXPECT_EQ(status->message, "nope");

    auto data = parseReply(hex("67"
                               "00000005"
                               "00000003"
                               "616263"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->payload, "abc");

    // Size, owner, mode, times and one extended pair, which is skipped.
    auto attrs = parseReply(hex("69"
                                "00000006"
                                "8000000f"
                                "0000000000001000"
                                "000003e8"
                                "000003e9"
                                "000081a4"
                                "00000001"
                                "00000002"
                                "00000001"
                                "00000001"
                                "61"
                                "00000001"
                                "62"));
    ASSERT_TRUE(attrs);
    EXPECT_EQ(attrs->attrs.size, 4096u);
    EXPECT_EQ(attrs->attrs.uid, 1000u);
    EXPECT_EQ(attrs->attrs.mtime, 2u);
    // isRegularFile is decided from the permissions field that was read.
    EXPECT_TRUE(attrs->attrs.isRegularFile());

    // A version reply holds the version and then name/value string pairs; offers() looks for a
    // pair by its name.
    auto version = parseVersion(hex("02"
                                    "00000003"
                                    "00000018") +
                                "posix-rename@openssh.com" + hex("00000001") + "1");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->version, 3u);
    EXPECT_TRUE(version->offers("posix-rename@openssh.com"));
    EXPECT_FALSE(version->offers("fsync@openssh.com"));
}

// Any length that runs past the bytes, or an unknown type, makes the parse give nothing rather
// than a partial reply.
TEST(SftpPackets, CutOrUnknownRepliesAreRefused) {
    EXPECT_FALSE(parseReply(hex("67"
                                "00000005"
                                "00000009"
                                "6162"))); // data cut short
    EXPECT_FALSE(parseReply(hex("69"
                                "00000006"
                                "00000001"
                                "00000000"))); // size cut short
    EXPECT_FALSE(parseReply(hex("63"
                                "00000001"))); // no such type
    EXPECT_FALSE(parseReply(hex("65"
                                "0000"))); // id cut short
    EXPECT_FALSE(parseVersion(hex("02"
                                  "00000003"
                                  "00000005"
                                  "6162"))); // name cut short
}

// The splitter keeps appended bytes and gives out a packet body, without its length, only once all
// of it has arrived. Here the first three bytes do not even hold the length, four more complete
// the first packet, and the rest brings the second.
TEST(SftpPackets, SplitterWaitsForWholePacketsAndRefusesAbsurdLengths) {
    PacketSplitter splitter;
    const QByteArray two = hex("00000002"
                               "0102"
                               "00000001"
                               "03");
    splitter.append(two.first(3));
    EXPECT_FALSE(splitter.next());
    splitter.append(two.sliced(3, 4));
    EXPECT_EQ(splitter.next(), hex("0102"));
    EXPECT_FALSE(splitter.next());
    splitter.append(two.sliced(7));
    EXPECT_EQ(splitter.next(), hex("03"));

    PacketSplitter broken;
    // Such a length marks the splitter broken, so it does not wait for bytes that will never come.
    broken.append(hex("7fffffff"
                      "00"));
    EXPECT_FALSE(broken.next());
    EXPECT_TRUE(broken.broken());
}

} // namespace
} // namespace quirna::sftp
