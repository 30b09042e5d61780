// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal/guarded_copy.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace quirna {

namespace {

// The copy the calling thread has under way, if any. The handler runs on the thread that faulted.
thread_local sigjmp_buf* tCopying = nullptr;
struct sigaction gPrevious {};
std::once_flag gInstalled;

void onSigbus(int signal, siginfo_t* info, void* context) {
    if (sigjmp_buf* copying = tCopying) {
        tCopying = nullptr;
        siglongjmp(*copying, 1);
    }
    if ((gPrevious.sa_flags & SA_SIGINFO) != 0 && gPrevious.sa_sigaction) {
        gPrevious.sa_sigaction(signal, info, context);
    } else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
        gPrevious.sa_handler(signal);
    } else {
        // The default action ends the program, as it would have without us; a fault that was
        // ignored comes back when the faulting instruction runs again.
        ::sigaction(SIGBUS, &gPrevious, nullptr);
        ::raise(SIGBUS);
    }
}

// SA_NODEFER leaves SIGBUS unblocked while the handler runs, so leaving it by siglongjmp needs no
// saved signal mask, and the copy needs no system call to save one.
void install() {
    struct sigaction action {};
    action.sa_sigaction = onSigbus;
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &gPrevious);
}

} // namespace

bool GuardedCopy(char* to, const char* from, std::size_t bytes) {
    std::call_once(gInstalled, install);
    sigjmp_buf copying;
    if (sigsetjmp(copying, 0) != 0)
        return false;
    tCopying = &copying;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(to, from, bytes);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tCopying = nullptr;
    return true;
}

} // namespace quirna
