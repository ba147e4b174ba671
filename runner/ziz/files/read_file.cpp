#include "files/read_file.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens path and checks its type and size; *fd is left open (to be closed
// by the caller) whenever it is not negative.
ZizReadResult open_checked(const char* path, size_t max_size, int* fd, struct stat* st, int* error) {
    *fd = -1;
    if (!path || !*path) return ZizReadResult::missing;
    // Non-blocking, so that opening a fifo returns at once; the type check
    // below then refuses it.
    *fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (*fd < 0) return errno == ENOENT || errno == ENOTDIR ? ZizReadResult::missing : ZizReadResult::failed;
    if (::fstat(*fd, st) != 0) {
        *error = errno;
        return ZizReadResult::failed;
    }
    if (!S_ISREG(st->st_mode)) return ZizReadResult::not_regular;
    if (st->st_size < 0 || static_cast<uint64_t>(st->st_size) > max_size) return ZizReadResult::too_large;
    return ZizReadResult::ok;
}

}  // namespace

ZizReadResult ziz_probe_file(const char* path, size_t max_size) {
    int fd = -1, error = 0;
    struct stat st {};
    const ZizReadResult result = open_checked(path, max_size, &fd, &st, &error);
    if (fd >= 0) ::close(fd);
    if (error) errno = error;
    return result;
}

ZizReadResult ziz_read_file(const char* path, size_t max_size, std::vector<uint8_t>* out) {
    out->clear();
    int fd = -1, error = 0;
    struct stat st {};
    ZizReadResult result = open_checked(path, max_size, &fd, &st, &error);
    if (fd < 0) return result;
    if (result == ZizReadResult::ok) {
        try {
            out->resize(static_cast<size_t>(st.st_size));
        } catch (const std::bad_alloc&) {
            error = ENOMEM;
            result = ZizReadResult::failed;
        }
        size_t got = 0;
        while (result == ZizReadResult::ok && got < out->size()) {
            const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                result = ZizReadResult::failed;  // an error, or the file shrank
                break;
            }
            got += static_cast<size_t>(n);
        }
        // A file that grew while it was read is read up to the size it had.
    }
    ::close(fd);
    if (result != ZizReadResult::ok) {
        out->clear();
        out->shrink_to_fit();
    }
    if (error) errno = error;
    return result;
}

const char* ziz_read_result_text(ZizReadResult result) {
    switch (result) {
        case ZizReadResult::ok: return "";
        case ZizReadResult::missing: return "no such file";
        case ZizReadResult::not_regular: return "not a regular file";
        case ZizReadResult::too_large: return "too large";
        case ZizReadResult::failed: break;
    }
    return "read error";
}
