// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <exception>

namespace quirna {

// A step that cannot do its work throws a Failure: a number and a description text in Japanese
// that the window shows as it stands. 32755 is reserved for a cancelled file dialog.
class Failure : public std::exception {
  public:
    static constexpr int kDialogCancelled = 32755;

    // Numbers for the failures of file operations (never kDialogCancelled).
    enum Number : int {
        kOutOfMemory = 7,
        kBadFileName = 64,
        kFileNotFound = 53,
        kFileAlreadyOpen = 55,
        kDeviceIo = 57,
        kDiskFull = 61,
        kInputPastEnd = 62,
        kBadFileNumber = 52,
        kPermissionDenied = 70,
        kPathFileAccess = 75,
        kPathNotFound = 76,
        kFileTooLarge = 1001,
        kBinaryFile = 1002,
        kCancelled = 1003,      // the user pressed キャンセル in a progress dialog
        kConnectionLost = 1004, // ssh could not reach the host, or the connection dropped
    };

    Failure(int number, QString description)
        : number_(number), description_(std::move(description)), utf8_(description_.toUtf8()) {}

    static Failure dialogCancelled() { return Failure(kDialogCancelled, QString()); }

    int number() const { return number_; }
    const QString& description() const { return description_; }
    bool isDialogCancel() const { return number_ == kDialogCancelled; }
    // The user called the step off (a file dialog, or long work's キャンセル): nothing to tell.
    bool isUserStop() const { return isDialogCancel() || number_ == kCancelled; }
    const char* what() const noexcept override { return utf8_.constData(); }

  private:
    int number_;
    QString description_;
    QByteArray utf8_;
};

} // namespace quirna
