// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/repeated_log.h"

#include "core/encoding/text_encoding.h"
#include "support/log_generator.h"
#include "ui/text_area/text_area.h"
#include "ui/text_area/text_area_load.h"

namespace quirna::bench {

void LoadRepeatedLog(TextArea& area, int megabytes) {
    // One CP932 megabyte, decoded: the block's UTF-8 size, not 1 MB, sets the load's size,
    // computed in qsizetype for the copies that follow.
    const QByteArray block =
        decodeText(GenerateCp932Log(qsizetype(1) << 20), TextEncoding::Cp932).toUtf8();
    std::unique_ptr<TextAreaLoad> load = area.beginLoad(block.size() * megabytes);
    for (int copy = 0; copy < megabytes; ++copy)
        load->append(block);
    load->commit();
}

} // namespace quirna::bench
