// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"
#include "core/files/file_identity.h"
#include "core/files/remote/remote_location.h"
#include "core/files/whole_file.h"
#include "core/platform/ui_services.h"

#include <memory>

namespace quirna {

// A document file on another machine as the local file operations see it: the same calls that
// take a local path take a remote name (user@host:/path) and come here.

// The bytes of a remote file for ChunkedFileReader, through one session held for the reader's
// life and a pipelined SftpFileReader. The file's first bytes are kept once read, so that Open's
// look at its start and its reading from the start cost one transfer.
std::unique_ptr<FileSource> OpenRemoteSource(const RemoteLocation& where);

// What the server says of the file now (size and modification time; no device or inode, which
// SFTP does not tell), known false when there is no file.
FileIdentity StatRemoteFile(const RemoteLocation& where);
// CompareWithFile for a remote file: a stat and, when it grew, one read of the old tail. A host
// out of reach (or a connection that dropped and could not be made again) is Unchanged, and
// `unreachable`, when given, gets what the failure said.
FileChange CompareWithRemoteFile(const FileIdentity& known, const RemoteLocation& where,
                                 QString* unreachable = nullptr);

// Writes the UTF-8 text as the remote file's whole content in `encoding` (its byte-order mark,
// the text, its line end) through a new file renamed over the old one, as Save writes a local
// file; the hasher gets every byte written. Gives the number of characters written as "?", and
// with unmappable > 0 and !acceptUnmappable writes nothing. The new file is put in place only
// after progress.PassPointOfNoReturn(). Gives the identity of the file written in `written`.
qsizetype WriteRemoteText(const RemoteLocation& where, QByteArrayView utf8, TextEncoding encoding,
                          bool acceptUnmappable, WorkProgress& progress, FileHasher& hasher,
                          FileIdentity& written);

} // namespace quirna
