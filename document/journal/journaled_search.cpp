// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/journal/journaled_search.h"

#include <QtEndian>

namespace quirna {

namespace {

// Bits of the option byte; any other bit makes an argument unreadable.
enum Flag : quint8 { kCaseSensitive = 1, kRegularExpression = 2 };

} // namespace

// One byte of options, the search text's length (4 bytes, little-endian) and UTF-8, then the
// replacement's UTF-8 to the end.
QByteArray JournalSearchArgument(const SearchState& state) {
    const QByteArray text = state.text.toUtf8();
    quint8 flags = 0;
    if (state.options.caseSensitive)
        flags |= kCaseSensitive;
    if (state.options.regularExpression)
        flags |= kRegularExpression;
    // Example: text "ab", replacement "x", case-sensitive gives 01 02 00 00 00 'a' 'b' 'x', eight
    // bytes.
    QByteArray argument(5, '\0');
    argument[0] = char(flags);
    qToLittleEndian(quint32(text.size()), argument.data() + 1);
    return argument + text + state.replacement.toUtf8();
}

std::optional<SearchState> SearchFromJournalArgument(QByteArrayView argument) {
    if (argument.size() < 5)
        return std::nullopt;
    const quint8 flags = quint8(argument[0]);
    const quint32 textBytes = qFromLittleEndian<quint32>(argument.data() + 1);
    // Rejects unknown flag bits and a text length running past the end. Size is at least 5 here,
    // so the subtraction cannot go negative.
    if ((flags & ~(kCaseSensitive | kRegularExpression)) != 0 ||
        textBytes > quint64(argument.size() - 5))
        return std::nullopt;
    SearchState state;
    state.options.caseSensitive = flags & kCaseSensitive;
    state.options.regularExpression = flags & kRegularExpression;
    state.text = QString::fromUtf8(argument.sliced(5, textBytes));
    // The replacement is whatever follows the text, and may be empty.
    state.replacement = QString::fromUtf8(argument.sliced(5 + textBytes));
    return state;
}

} // namespace quirna
