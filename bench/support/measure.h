#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace quirna::bench {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start);

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when it cannot be read.
long statusKb(const char* field);
// Starts the peak (VmHWM) afresh at the present resident size.
void resetPeak();

// A path quoted for the shell.
QByteArray shellQuote(const QString& path);
// Runs a command line under bash with pipefail and gives its wall time; a failing command ends
// the benchmark, since its figures would mean nothing.
double timeShell(const QByteArray& command);

// Writes GenerateCp932Log of `megabytes` MB to FOLDER/log_<n>MB.txt and gives the path.
QString writeCp932Log(const QString& folder, int megabytes);

} // namespace quirna::bench
