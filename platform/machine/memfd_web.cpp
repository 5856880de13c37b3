// The page's C library has no memfd_create; the machine's record is made the
// same way natively and in the page from a file of the page's own memory
// file system, unlinked at once, as an anonymous memory file is.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

int memfd_create(const char* name, unsigned) {
    static int made = 0;
    char path[96];
    std::snprintf(path, sizeof path, "/tmp/%s-%d", name, ++made);
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) unlink(path);
    return fd;
}
