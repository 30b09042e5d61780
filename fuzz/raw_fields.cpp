// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/raw_fields.h"

namespace quirna::fuzz {
namespace {

bool isLineEnd(char byte) {
    return byte == '\r' || byte == '\n';
}

// A single forward pass: pos_ never moves back, and every field begins where the last delimiter
// ended.
class RawSplitter {
  public:
    explicit RawSplitter(QByteArrayView bytes) : bytes_(bytes) {}

    std::vector<RawField> split() {
        std::vector<RawField> fields;
        // Each nextField call moves at least one byte, so the loop ends; "a,b\r\n" gives "a" and
        // "b", while "a," gives only "a", with no empty field after the final comma.
        while (pos_ < bytes_.size())
            fields.push_back(nextField());
        return fields;
    }

  private:
    RawField nextField() {
        while (pos_ < bytes_.size() && bytes_[pos_] == ' ')
            ++pos_;
        // Input that ends in spaces gives one last empty, unquoted field.
        if (pos_ >= bytes_.size())
            return {};
        if (bytes_[pos_] != '"')
            return RawField{takeUntilDelimiter(), {}, false};
        ++pos_;
        const qsizetype start = pos_;
        // A quote that is never closed stops at the line end, so a quoted field never spans two
        // lines.
        while (pos_ < bytes_.size() && bytes_[pos_] != '"' && !isLineEnd(bytes_[pos_]))
            ++pos_;
        RawField field{bytes_.sliced(start, pos_ - start).toByteArray(), {}, true};
        if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
            ++pos_;
            // The text after the closing quote is kept apart from the quoted part: `"ab"cd,` gives
            // bytes "ab" and afterQuote "cd".
            field.afterQuote = takeUntilDelimiter();
        } else {
            // The quote was ended by a line end or by the end of the input, and that line end is
            // consumed as the delimiter.
            skipDelimiter();
        }
        return field;
    }

    // The bytes up to the next comma or line end; the delimiter is consumed.
    QByteArray takeUntilDelimiter() {
        const qsizetype start = pos_;
        while (pos_ < bytes_.size() && bytes_[pos_] != ',' && !isLineEnd(bytes_[pos_]))
            ++pos_;
        QByteArray taken = bytes_.sliced(start, pos_ - start).toByteArray();
        skipDelimiter();
        return taken;
    }

    void skipDelimiter() {
        if (pos_ >= bytes_.size())
            return;
        const char delimiter = bytes_[pos_++];
        // CR LF counts as one delimiter; a lone CR or LF is also a delimiter on its own.
        if (delimiter == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n')
            ++pos_;
    }

    QByteArrayView bytes_;
    qsizetype pos_ = 0;
};

} // namespace

std::vector<RawField> SplitRawFields(QByteArrayView bytes) {
    return RawSplitter(bytes).split();
}

} // namespace quirna::fuzz
