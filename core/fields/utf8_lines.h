// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"
#include "core/files/file_identity.h"
#include "core/files/record_files.h"
#include "core/platform/ui_services.h"

#include <QByteArrayView>

namespace quirna {

// Writes a UTF-8 text as one line of a file opened for writing, in the file's encoding and a
// piece at a time (encoded on this thread while another writes the pieces before):
// what PrintLine writes for the same text. Reports the text's bytes done and
// stops with Failure::kCancelled between pieces when asked. Gives the number of characters
// written as "?" (never in UTF-8 and UTF-16, which hold every character). A hasher gets every
// byte written, in the same pass.
qsizetype PrintUtf8Line(RecordFiles& files, RecordFiles::Handle handle, QByteArrayView utf8,
                        TextEncoding encoding, WorkProgress& progress,
                        FileHasher* hasher = nullptr);

// Whether every byte is ASCII (a text whose encoding no reader can tell yet).
bool IsAscii(QByteArrayView bytes);

} // namespace quirna
