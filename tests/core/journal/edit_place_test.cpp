// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal/edit_place.h"

#include <gtest/gtest.h>

namespace quirna {
namespace {

constexpr qint64 k2G = qint64(1) << 31;
constexpr qint64 k4G = qint64(1) << 32;

// The notice as QScintilla's int signal gives it: the low 32 bits.
int low(qint64 value) {
    return int(quint32(quint64(value)));
}

struct Case {
    const char* what;
    bool insert;
    qint64 position, length, lengthBefore;
    qint64 lowestTouched; // -1: not known
    bool known;
};

TEST(PlaceOfEdit, TakesTheHighBitsFromTheDocumentAndRefusesWhatIsNotCertain) {
    const Case cases[] = {
        {"small insert", true, 10, 3, 100, 10, true},
        {"insert just below 2 GiB", true, k2G - 1, 1, k2G + 5, k2G - 1, true},
        {"insert at 2 GiB", true, k2G, 2, k2G + 5, -1, true},
        {"insert at the end past 2 GiB", true, 3'000'000'000, 3, 3'000'000'000, -1, true},
        {"delete past 2 GiB", false, k2G + 7, 4, 3'000'000'000, k2G + 7, true},
        {"delete longer than 2 GiB", false, 5, k2G + 1, 3'000'000'000, 5, true},
        {"insert just below 4 GiB", true, k4G - 1, 1, k4G - 1, -1, true},
        {"insert at 4 GiB, the end", true, k4G, 1, k4G, k4G, true},
        {"insert past 4 GiB, lowest place touched agrees", true, k4G + 9, 1, k4G + 100, k4G + 9,
         true},
        {"insert at 9 of a 5 GiB text, lowest place touched agrees", true, 9, 1, k4G + k2G, 9,
         true},
        {"delete at the end, lowest place touched the byte before", false, k4G + 9, 1, k4G + 10,
         k4G + 8, true},
        {"delete at the end, lowest place touched itself (undo)", false, 4, 1, 5, 4, true},
        {"past 4 GiB, lowest place touched unknown", true, k4G + 9, 1, k4G + 100, -1, false},
        {"past 4 GiB, lowest place touched has other low bits", true, k4G + 9, 1, k4G + 100,
         k4G + 8, false},
        {"past 4 GiB, lowest place touched beyond the text", false, 9, 1, k4G + 100, 2 * k4G + 9,
         false},
        {"below 4 GiB, lowest place touched says otherwise", true, 10, 3, 100, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EditNotice notice{c.insert, low(c.position), low(c.length), c.lengthBefore};
        const qint64 after = c.insert ? c.lengthBefore + c.length : c.lengthBefore - c.length;
        const std::optional<EditPlace> place = PlaceOfEdit(notice, {after, c.lowestTouched});
        ASSERT_EQ(place.has_value(), c.known);
        if (place) {
            EXPECT_EQ(place->position, c.position);
            EXPECT_EQ(place->length, c.length);
        }
    }
}

// A notice that does not match what the document did is never taken for a place.
TEST(PlaceOfEdit, RefusesANoticeTheDocumentDoesNotBearOut) {
    // The document did not change by the notice's length.
    EXPECT_FALSE(PlaceOfEdit({true, 5, 3, 100}, {102, 5}));
    EXPECT_FALSE(PlaceOfEdit({false, 5, 3, 100}, {100, 5}));
    // The length changed the other way.
    EXPECT_FALSE(PlaceOfEdit({true, 5, 3, 100}, {97, 5}));
    // A place beyond the text.
    EXPECT_FALSE(PlaceOfEdit({true, 101, 1, 100}, {101, -1}));
    EXPECT_FALSE(PlaceOfEdit({false, 98, 3, 100}, {97, -1}));
    EXPECT_FALSE(PlaceOfEdit({true, low(3'000'000'001), 1, 3'000'000'000}, {3'000'000'001, -1}));
    // Past 2 GiB the int is negative: it is read as its low bits, never as a place before 0.
    const std::optional<EditPlace> place =
        PlaceOfEdit({false, low(k2G + k2G / 2), low(k2G), 3 * k2G / 2 + k2G}, {3 * k2G / 2, -1});
    ASSERT_TRUE(place);
    EXPECT_EQ(place->position, k2G + k2G / 2);
    EXPECT_EQ(place->length, k2G);
}

} // namespace
} // namespace quirna
