// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/fuzz_target.h"

// libFuzzer entry point; Report aborts on any broken journal property, otherwise returns 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quirna::fuzz;
    return Report(CheckJournalReader(InputOf(data, size)));
}
