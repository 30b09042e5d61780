// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/file_identity.h"

#include <QByteArray>
#include <QByteArrayView>

namespace quirna {

// The XXH3-128 hash of bytes held whole (16 bytes, as FileHasher gives it): what the journal of
// unsaved work keeps of a text to check that a replay gave the same one.
inline QByteArray ContentHash(QByteArrayView bytes) {
    FileHasher hasher;
    hasher.add(bytes);
    return hasher.digest();
}

} // namespace quirna
