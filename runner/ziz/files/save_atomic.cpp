#include "files/save_atomic.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool write_all(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Makes the rename itself durable; failures here do not undo the save.
void sync_parent_dir(const char* path) {
    std::string dir(path);
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos)
        dir = ".";
    else if (slash == 0)
        dir = "/";
    else
        dir.resize(slash);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int save_atomic(const char* path, const void* data, size_t size) {
    std::string tmp;
    int fd = -1;
    for (unsigned n = 0; n < 100; ++n) {
        int len = std::snprintf(nullptr, 0, "%s.tmp-%lu-%u", path, static_cast<unsigned long>(::getpid()), n);
        if (len < 0) return 0;
        tmp.assign(static_cast<size_t>(len) + 1, '\0');
        std::snprintf(tmp.data(), tmp.size(), "%s.tmp-%lu-%u", path, static_cast<unsigned long>(::getpid()), n);
        tmp.resize(static_cast<size_t>(len));
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) break;
        if (errno != EEXIST) return 0;
    }
    if (fd < 0) return 0;

    bool ok = write_all(fd, static_cast<const uint8_t*>(data), size);
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(tmp.c_str(), path) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return 0;
    }
    sync_parent_dir(path);
    return 1;
}
