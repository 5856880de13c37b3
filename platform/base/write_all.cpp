#include "platform/base/write_all.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

bool WriteAll(int fd, const char* bytes, std::size_t count, int patienceMs, bool (*goOn)()) {
    while (count > 0) {
        if (goOn != nullptr && !goOn()) return false;
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && patienceMs > 0) {
            // A full pipe or a busy device: wait, but not for ever.
            pollfd ready{fd, POLLOUT, 0};
            int waited;
            while ((waited = poll(&ready, 1, patienceMs)) < 0 && errno == EINTR) {
            }
            if (waited == 0) return false; // errno says it would still block
            if (waited < 0) return false;
            if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                errno = (ready.revents & POLLNVAL) != 0 ? EBADF : EPIPE; // the reader went
                return false;
            }
            continue;
        }
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAllToReader(int fd, const char* bytes, std::size_t count, int patienceMs) {
    sigset_t pipeSignal, before, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    const bool written = WriteAll(fd, bytes, count, patienceMs);
    const int writeErrno = errno;
    if (!written && writeErrno == EPIPE && !alreadyPending) {
        const timespec none{};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = writeErrno;
    return written;
}
