// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal/edit_place.h"

namespace quirna {

namespace {

constexpr qint64 kWrap = qint64(1) << 32;

bool sameLowBits(qint64 value, int low) {
    return quint32(quint64(value)) == quint32(low);
}

// Scintilla marks a delete that leaves its place at the end of the text one byte before it, but
// not when undo or redo makes it; the place that a lowest place touched stands for.
bool touchedAt(qint64 touched, qint64 place, const EditNotice& notice, qint64 lengthAfter) {
    if (touched == place)
        return true;
    return !notice.insert && place > 0 && place == lengthAfter && touched == place - 1;
}

} // namespace

std::optional<EditPlace> PlaceOfEdit(const EditNotice& notice, const EditAftermath& after) {
    const qint64 length = notice.insert ? after.lengthAfter - notice.lengthBefore
                                        : notice.lengthBefore - after.lengthAfter;
    if (length < 0 || !sameLowBits(length, notice.length))
        return std::nullopt;
    // The furthest place the edit can start at.
    const qint64 last = notice.insert ? notice.lengthBefore : notice.lengthBefore - length;
    const qint64 lowest = qint64(quint32(notice.position));
    if (lowest > last)
        return std::nullopt;
    const bool touchedKnown = after.lowestTouched >= 0;
    if (lowest + kWrap > last) {
        // One place fits; a lowest place touched that says otherwise means the notice and the
        // edit do not match.
        if (touchedKnown && !touchedAt(after.lowestTouched, lowest, notice, after.lengthAfter))
            return std::nullopt;
        return EditPlace{lowest, length};
    }
    if (!touchedKnown)
        return std::nullopt;
    for (const qint64 place : {after.lowestTouched, after.lowestTouched + 1}) {
        if (place <= last && sameLowBits(place, notice.position) &&
            touchedAt(after.lowestTouched, place, notice, after.lengthAfter))
            return EditPlace{place, length};
    }
    return std::nullopt;
}

} // namespace quirna
