/*
 * Sleeps for a given time, and waits for and wakes on shared words through the Linux futex call.
 */
#include "platform/machine/inner/pause.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

void PauseFor(uint64_t nanoseconds) {
    timespec t{static_cast<time_t>(nanoseconds / 1000000000u),
               static_cast<long>(nanoseconds % 1000000000u)};
    // A signal leaves the remaining time in t, so the next round sleeps only that.
    while (nanosleep(&t, &t) != 0) {
    }
}

// Shared (not private) futexes: the writer may be another process.
void WaitForWordChange(std::atomic<uint32_t>& word, uint32_t expected, long timeoutMs) {
    timespec bound{timeoutMs / 1000, (timeoutMs % 1000) * 1000000};
    // The kernel sleeps only while word still equals expected, so a change just before is not
    // missed.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT, expected, &bound, nullptr,
            0);
}

void WakeWordWaiters(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr,
            0);
}

bool InlineKeyPolls() {
    return true;
}

void PollPause() {}
