// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <type_traits>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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

// The log sizes in MB named on the command line, or `otherwise` when none is.
std::vector<int> sizesFromArguments(int argc, char** argv, std::vector<int> otherwise);

// Writes GenerateCp932Log of `megabytes` MB to FOLDER/log_<n>MB.txt and gives the path.
QString writeCp932Log(const QString& folder, int megabytes);

// The median wall time in ms of `runs` runs of `work`, each after `beforeEach` (not timed).
template <typename Work, typename BeforeEach>
double medianMs(int runs, Work&& work, BeforeEach&& beforeEach) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        beforeEach();
        const Clock::time_point start = Clock::now();
        work();
        times.push_back(secondsSince(start) * 1000);
    }
    std::sort(times.begin(), times.end());
    return times[runs / 2];
}

template <typename Work> double medianMs(int runs, Work&& work) {
    return medianMs(runs, work, [] {});
}

// Runs `work` in a forked child and gives back what it returns, so that every measurement starts
// from a fresh heap and has a peak of its own. A child that fails ends the benchmark, naming
// `what`.
template <typename Result, typename Work> Result runInChild(Work&& work, const QString& what) {
    static_assert(std::is_trivially_copyable_v<Result>);
    int channel[2];
    if (::pipe(channel) != 0)
        std::exit(1);
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Result result{};
        try {
            result = work();
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s\n", failure.what());
            std::_Exit(3);
        }
        const bool sent = ::write(channel[1], &result, sizeof result) == ssize_t(sizeof result);
        std::_Exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    Result result{};
    const bool received = ::read(channel[0], &result, sizeof result) == ssize_t(sizeof result);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(what));
        std::exit(1);
    }
    return result;
}

} // namespace quirna::bench
