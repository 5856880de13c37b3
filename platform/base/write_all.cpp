/*
 * Loops over write until count runs out, sorting each failure into retry, wait or give up; after
 * false, part of the bytes may already be out.
 */
#include "platform/base/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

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
            // poll returns 0 when the patience ran out.
            if (waited <= 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
            continue;
        }
        if (n <= 0) return false;
        // 3 of 10 bytes written leaves 7.
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}
