// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/file_failure.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace quirna {
namespace {

// One table row: an errno value (or kNoSuchFolder or kNotOrdinaryFile), the Failure number it maps
// to, and its Japanese text.
struct Reason {
    int errorNumber;
    int failureNumber;
    const char16_t* text;
};

// Searched front to back, and the first match wins. Several numbers share one Failure number, and
// some share a text too. The two negative entries cannot collide with errno values, which are
// positive.
constexpr Reason kReasons[] = {
    {kNoSuchFolder, Failure::kPathNotFound, u"フォルダーがありません"},
    {kNotOrdinaryFile, Failure::kPathFileAccess, u"通常のファイルではありません"},
    {ENOENT, Failure::kFileNotFound, u"そのようなファイルやディレクトリはありません"},
    {ENOTDIR, Failure::kPathNotFound, u"パスの途中にフォルダーでないものがあります"},
    {EACCES, Failure::kPermissionDenied, u"アクセス権がありません"},
    {EPERM, Failure::kPermissionDenied, u"操作が許可されていません"},
    {EROFS, Failure::kPathFileAccess, u"読み取り専用のファイルシステムです"},
    {EISDIR, Failure::kPathFileAccess, u"フォルダーです"},
    {ENOSPC, Failure::kDiskFull, u"ディスクの空き容量が足りません"},
    {EDQUOT, Failure::kDiskFull, u"ディスク使用量の上限に達しました"},
    {EFBIG, Failure::kFileTooLarge, u"ファイルが大きすぎます"},
    {EIO, Failure::kDeviceIo, u"入出力エラーが発生しました"},
    {ENAMETOOLONG, Failure::kBadFileName, u"ファイル名が長すぎます"},
    {ELOOP, Failure::kBadFileName, u"シンボリックリンクの階層が深すぎます"},
    {EBUSY, Failure::kPathFileAccess, u"ファイルが使用中です"},
    {ETXTBSY, Failure::kPathFileAccess, u"ファイルが使用中です"},
    {EMFILE, Failure::kDeviceIo, u"開いているファイルが多すぎます"},
    {ENFILE, Failure::kDeviceIo, u"開いているファイルが多すぎます"},
    {ENOMEM, Failure::kOutOfMemory, u"メモリが足りません"},
    {EINVAL, Failure::kBadFileName, u"ファイル名が正しくありません"},
};

// Null for a number not in the table.
const Reason* findReason(int errorNumber) {
    for (const Reason& reason : kReasons) {
        if (reason.errorNumber == errorNumber)
            return &reason;
    }
    return nullptr;
}

// The switch names every FileAction; the final empty string is reached only for a value outside
// the enum.
QString actionText(FileAction action) {
    switch (action) {
    case FileAction::Open:
        return QStringLiteral("ファイルを開けません");
    case FileAction::Create:
        return QStringLiteral("ファイルを作成できません");
    case FileAction::Write:
        return QStringLiteral("ファイルに書き込めません");
    case FileAction::Save:
        return QStringLiteral("ファイルを保存できません");
    case FileAction::Read:
        return QStringLiteral("ファイルを読み込めません");
    case FileAction::Remove:
        return QStringLiteral("ファイルを削除できません");
    }
    return QString();
}

// 0 when access() grants the mode, otherwise the errno it set. The path is encoded the way QFile
// encodes file names.
int accessError(const QString& path, int mode) {
    return ::access(QFile::encodeName(path).constData(), mode) == 0 ? 0 : errno;
}

} // namespace

// A number not in the table keeps its value in the text, e.g. 9999 gives "システムエラー 9999".
QString reasonText(int errorNumber) {
    if (const Reason* reason = findReason(errorNumber))
        return QStringView(reason->text).toString();
    return QStringLiteral("システムエラー %1").arg(errorNumber);
}

// A number not in the table still gives a Failure, numbered kDeviceIo, with its number in the
// message.
Failure fileFailure(FileAction action, const QString& path, int errorNumber) {
    const Reason* reason = findReason(errorNumber);
    const int number = reason ? reason->failureNumber : Failure::kDeviceIo;
    return fileFailure(action, path, number, reasonText(errorNumber));
}

Failure fileFailure(FileAction action, const QString& path, int failureNumber,
                    const QString& reason) {
    // "action: path (reason)".
    return Failure(failureNumber,
                   QStringLiteral("%1: %2 (%3)").arg(actionText(action), path, reason));
}

// Only ENOENT is refined: when the folder of /a/b.txt, i.e. /a, does not exist either, the answer
// is kNoSuchFolder.
int refineNotFound(const QString& path, int errorNumber) {
    if (errorNumber != ENOENT)
        return errorNumber;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    return folder.exists() ? errorNumber : kNoSuchFolder;
}

// Checks in order. A directory gives EISDIR. An existing file needs write access. Otherwise the
// folder must exist, be a directory and be writable. fallback comes back only when every check
// passes.
int diagnoseWriteError(const QString& path, int fallback) {
    const QFileInfo info(path);
    if (info.isDir())
        return EISDIR;
    if (info.exists()) {
        const int error = accessError(path, W_OK);
        return error != 0 ? error : fallback;
    }
    const int folderError = accessError(info.absolutePath(), F_OK);
    if (folderError != 0)
        return refineNotFound(path, folderError);
    // access() with F_OK also succeeds on a file, so a file used as a folder is caught here.
    if (!QFileInfo(info.absolutePath()).isDir())
        return ENOTDIR;
    const int writeError = accessError(info.absolutePath(), W_OK);
    return writeError != 0 ? writeError : fallback;
}

} // namespace quirna
