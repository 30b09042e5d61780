// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/files/remote/remote_documents.h"

#include "core/files/remote/remote_files.h"

namespace quirna {

// A name parseRemoteLocation does not take as remote comes back unchanged, so a local path keeps
// the exact spelling it was given.
QString DocumentPathOf(const QString& name) {
    const auto where = parseRemoteLocation(name);
    return where ? where->displayName() : name;
}

bool SaveRemoteDocument(const QString& path, QByteArrayView utf8, TextEncoding encoding,
                        bool acceptUnmappable, WorkProgress& progress, FileHasher& hasher,
                        qsizetype& unmappable) {
    const auto where = parseRemoteLocation(path);
    FileIdentity written;
    unmappable =
        WriteRemoteText(*where, utf8, encoding, acceptUnmappable, progress, hasher, written);
    // The count stands either way; only its acceptance decides the result: 3 unmappable without
    // acceptance gives false, so writeDocument asks, and a Yes writes again with acceptance and
    // gets true.
    return unmappable == 0 || acceptUnmappable;
}

} // namespace quirna
