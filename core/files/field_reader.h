// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quirna {

// Hands out the fields of a decoded file text. A field ends at a comma or a line end (CR LF, a
// lone LF or a lone CR); the delimiter goes with it. Spaces (32, not tabs) at a field's start are
// skipped, spaces at its end stay. A field starting with a double quote runs to the next quote,
// commas included, and whatever stands between that quote and the delimiter is appended to it; a
// line end always ends the field, so a quote left open yields the rest of its line. Cutting the
// decoded text is the same as cutting the bytes: no CP932 trail byte is ASCII, and the decoders
// read an ASCII byte after a bad lead byte on its own.
class FieldReader {
  public:
    FieldReader() = default;
    explicit FieldReader(QString text) : text_(std::move(text)) {}

    // The next field; "" once the text is used up.
    QString next() { return nextView().toString(); }
    // The next field without a copy of its own; valid until the next call on this reader.
    QStringView nextView();
    bool atEnd() const { return pos_ >= text_.size(); }

    // Every field left, joined by the separator, in one buffer; the reader is used up and its
    // text released. When nothing would make a field differ from its line (no comma, quote,
    // space at a line's start, or line end other than CR LF) and the separator is CR LF, the
    // result is the text itself less its final CR LF, taken without a copy.
    QString joinRest(QStringView separator);

  private:
    qsizetype findDelimiter(qsizetype from) const;
    void consumeDelimiter();
    bool restIsPlainLines() const;
    QString takeRestAsLines();

    QString text_;
    qsizetype pos_ = 0;
    QString quoted_; // the field that nextView() had to put together from a quoted part and a tail
};

} // namespace quirna
