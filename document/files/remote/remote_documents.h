// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"
#include "core/files/file_identity.h"
#include "core/files/remote/remote_location.h"
#include "core/platform/ui_services.h"

#include <QString>

namespace quirna {

// The path a document keeps for a file name as typed, given on the command line or dropped:
// a remote name in the form the window shows (`user@host:/var/log/app.log`, an sftp:// URL
// turned into it), anything else as it stands. The file operations that take a path take the
// remote form and reach the file over SFTP.
QString DocumentPathOf(const QString& name);

// Save of a document whose file is remote: the text in its encoding through a new file beside
// the remote one, synced and renamed over it. False when characters would become "?" and that was
// not accepted (nothing is written then); `unmappable` counts them. The hasher gets every byte.
bool SaveRemoteDocument(const QString& path, QByteArrayView utf8, TextEncoding encoding,
                        bool acceptUnmappable, WorkProgress& progress, FileHasher& hasher,
                        qsizetype& unmappable);

} // namespace quirna
