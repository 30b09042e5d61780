// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <optional>

namespace quirna {

// QScintilla tells an edit as it begins (the before-insert and before-delete notices) with its
// place and length as `int`: past 2 GiB they come cut to their low 32 bits. What the text area
// reads through Scintilla's own 64-bit messages fills in the rest.
struct EditNotice {
    bool insert = true;
    int position = 0;        // as the notice gives it: the low 32 bits of the place
    int length = 0;          // the same for the length
    qint64 lengthBefore = 0; // the document's length as the notice came, before the edit
};

// What the text area reads once the edit is done and before anything else changes the text.
struct EditAftermath {
    qint64 lengthAfter = 0;
    // The lowest place Scintilla marked changed since the notice (its end of styling, set to the
    // end of the document at the notice): the edit's place, or the byte before it for a delete
    // that reached the end of the text; -1 when not known.
    qint64 lowestTouched = -1;
};

struct EditPlace {
    qint64 position = 0;
    qint64 length = 0;
};

// The edit's true place and length, or nothing when they cannot be known for certain. The length
// is the change of the document's length, and must agree with the notice's low bits. The place
// has the notice's low bits and lies within the document: below 4 GiB that leaves one place;
// beyond, the lowest place touched must be one of the places left. Whenever it is known, the
// lowest place touched must be the place, which guards against a notice that does not belong to
// the edit.
std::optional<EditPlace> PlaceOfEdit(const EditNotice& notice, const EditAftermath& after);

} // namespace quirna
