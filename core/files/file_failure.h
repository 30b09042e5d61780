// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/failure.h"

#include <QString>

namespace quirna {

// What a file operation was doing when it failed: the first half of the message.
enum class FileAction { Open, Create, Write, Save, Read, Remove };

// A Failure whose number and Japanese text follow the system's error number, e.g.
// "ファイルを開けません: /a/b.txt (そのようなファイルやディレクトリはありません)".
Failure fileFailure(FileAction action, const QString& path, int errorNumber);

// The same message with a reason of the caller's and the failure number to go with it.
Failure fileFailure(FileAction action, const QString& path, int failureNumber,
                    const QString& reason);

// The Japanese reason for an error number.
QString reasonText(int errorNumber);

// Stand in for error numbers: the folder of a path does not exist; the path names a device,
// a pipe or a socket, which has no end to read up to.
inline constexpr int kNoSuchFolder = -1;
inline constexpr int kNotOrdinaryFile = -2;

// ENOENT made precise: kNoSuchFolder when it is the path's folder that is missing.
int refineNotFound(const QString& path, int errorNumber);

// The error number that explains why the path cannot be created or written, found by looking at
// the path and its folder; `fallback` when nothing there explains it.
int diagnoseWriteError(const QString& path, int fallback);

} // namespace quirna
