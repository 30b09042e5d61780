// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace quirna::fuzz {

// The bytes as little-endian UTF-16 code units, lone surrogates and all, as a text area may
// hold them; an odd last byte is dropped. Built unit by unit: fuzz input need not be aligned.
inline QString Utf16Units(QByteArrayView bytes) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = QChar(static_cast<char16_t>(low | (high << 8)));
    }
    return text;
}

} // namespace quirna::fuzz
