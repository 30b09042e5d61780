// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/files/encoding_commands.h"

namespace quirna {

EncodingCommands::EncodingCommands(UiServices& ui, FileCommands& commands, mdl_Function& state)
    : ui_(ui), commands_(commands), state_(state) {}

void EncodingCommands::ChooseEncoding(TextEncoding encoding) {
    if (state_.encoding == encoding)
        return;
    state_.encoding = encoding;
    state_.intDocChanged = kTrue;
}

void EncodingCommands::Reopen(TextEncoding encoding) {
    if (!state_.filePathHoldsDocument || state_.strFilePath.isEmpty()) {
        ui_.ShowMessage(QStringLiteral("この文書にはまだファイルがないため、開き直せません。"),
                        msg::kOkOnly);
        return;
    }
    if (!commands_.MaybeSave())
        return;
    // A Yes to the prompt saved the document under another name: that file is read again.
    commands_.OpenDocument(state_.strFilePath, encoding);
}

} // namespace quirna
