// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

#include <string>
#include <vector>

// Properties that must hold for any input. The libFuzzer targets and the corpus replay test call
// the same functions, so a saved crash input becomes an ordinary test case by adding its file.
namespace quirna::fuzz {

// What a check found wrong, one line each; empty when the input passed.
using Problems = std::vector<std::string>;

// Reads arbitrary file bytes field by field, once as CP932 and once with the encoding detected.
// The reading ends, takes the whole input, and a field holds a comma only when it was quoted and
// never a line end. `folder` is a writable folder that receives the file.
Problems CheckFieldReader(QByteArrayView bytes, const QString& folder);

// Decodes the bytes as CP932 and as UTF-8, and encodes the bytes taken as UTF-16 text: no ASCII
// delimiter appears or vanishes, and text without invalid or unmappable parts round-trips.
Problems CheckCodecs(QByteArrayView bytes);

// Runs Reverse, Tail cut and Line insert on a text made from the bytes, with `folder` as the
// program folder, and compares each result with the fields of the text.
Problems CheckTransformations(QByteArrayView bytes, const QString& folder);

// The UTF-8 path (Cp932Table decoding and encoding, the document decoder, the field splitter
// and the UTF-8 builders), cut into pieces in several ways, against the UTF-16 path it stands
// in for: decodeText, encodeText, FieldReader and the builders of field_builders.h.
Problems CheckUtf8Path(QByteArrayView bytes);

// Reads arbitrary bytes as a journal of unsaved work and applies its edits to a text: the reader
// stops at the first damaged record and tells it, and no edit reaches outside the text.
Problems CheckJournalReader(QByteArrayView bytes);

} // namespace quirna::fuzz
