// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"

#include <functional>
#include <optional>

class QMenu;

namespace quirna {

// The submenu "文字コード(&E)" of the File menu, put before the line above Exit: the encodings
// as radio items (mnu_encoding_sub) with the document's own checked, and the submenu
// "開き直す(&R)" (mnu_reopen_sub) that reads the file again in one of them. Both arrays are
// indexed by the encoding's place in kAllEncodings. The check follows current() whenever the
// menu opens, so it always shows the document's encoding.
QMenu* AddEncodingMenu(QMenu& fileMenu, std::function<TextEncoding()> current,
                       std::function<void(qint16)> chooseClick,
                       std::function<void(qint16)> reopenClick);

// The encoding of an index of either array, or nothing for an index that names none.
std::optional<TextEncoding> EncodingOfIndex(qint16 index);

} // namespace quirna
