// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fuzz/fuzz_checks.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quirna::fuzz {

// One scratch folder for the whole fuzzing run; removed when the process ends normally.
inline const QString& ScratchFolder() {
    static const QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot create a scratch folder\n");
        std::abort();
    }
    static const QString path = folder.path();
    return path;
}

inline QByteArrayView InputOf(const std::uint8_t* data, std::size_t size) {
    return QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A broken property is a crash to libFuzzer, so it keeps the input as a reproducer.
inline int Report(const Problems& problems) {
    if (problems.empty())
        return 0;
    for (const std::string& problem : problems)
        std::fprintf(stderr, "PROPERTY BROKEN: %s\n", problem.c_str());
    std::abort();
}

} // namespace quirna::fuzz
