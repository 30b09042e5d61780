#include "core/field_pieces.h"

namespace quirna {

void FieldJoiner::join(QByteArrayView piece, QByteArray& out) {
    // The joined fields never outgrow their text but for the CR LF that a comma becomes.
    out.reserve(out.size() + piece.size() + 16);
    events_.out = &out;
    scanner_.scan(piece.data(), piece.data() + piece.size());
    events_.out = nullptr;
}

} // namespace quirna
