// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quirna {
class TextArea;
}

namespace quirna::bench {

// Loads the benchmarks' CP932 log of 1 MB, decoded, `megabytes` times over into the text area,
// as Open would: a large log in a few seconds, without a file.
void LoadRepeatedLog(TextArea& area, int megabytes);

} // namespace quirna::bench
