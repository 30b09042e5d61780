// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace quirna {

// Writes all of the bytes at the offset, through short writes and interruptions. Returns 0 or
// the errno of the failure.
int writeAllAt(int fd, QByteArrayView bytes, qint64 offset);

// Whether the file exists and this process may write it (used when its folder takes no
// temporary file, so the file can only be rewritten in place).
bool canRewriteInPlace(const QString& path);

// Rewrites an existing file in place with `bytes`. Before the first byte changes it makes sure
// the disk and the process's file-size limit can take all of it, so that a full disk or a size
// limit leaves the file exactly as it was. Returns 0 or the errno of the failure.
int rewriteInPlace(const QString& path, QByteArrayView bytes);

} // namespace quirna
