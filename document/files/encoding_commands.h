// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"
#include "core/platform/ui_services.h"
#include "document/files/file_commands.h"
#include "document/mdl_function.h"

namespace quirna {

// The document's encoding, chosen from the encoding menu: the one the next Save writes, and the
// one to read the document's file again in.
class EncodingCommands {
  public:
    EncodingCommands(UiServices& ui, FileCommands& commands, mdl_Function& state);

    // The next Save writes the document in `encoding`; a change of encoding is a change of the
    // document. Characters it cannot hold are asked about at that Save, as ever.
    void ChooseEncoding(TextEncoding encoding);

    // Reads the document's file again in `encoding`, after the unsaved-changes prompt; the text
    // and the caption stay as they were when that fails. Tells the user when the document has
    // no file yet.
    void Reopen(TextEncoding encoding);

  private:
    UiServices& ui_;
    FileCommands& commands_;
    mdl_Function& state_;
};

} // namespace quirna
