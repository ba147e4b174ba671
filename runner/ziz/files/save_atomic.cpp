#include "files/save_atomic.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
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

// The file a path finally names: symbolic links are followed (a relative
// link from the folder that holds it), so that a save reached through a link
// replaces the link's target in the target's folder and the link stays.
// False for a loop of links.
bool final_target(const char* path, std::string* out) {
    std::string p(path);
    for (int hops = 0; hops < 40; ++hops) {
        std::string link(4096, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n < 0) {
            *out = p;  // not a link, or nothing there yet
            return true;
        }
        if (static_cast<size_t>(n) >= link.size()) return false;
        link.resize(static_cast<size_t>(n));
        const size_t slash = p.rfind('/');
        if (link.empty() || link[0] == '/' || slash == std::string::npos)
            p = link;
        else
            p = p.substr(0, slash + 1) + link;
    }
    return false;
}

}  // namespace

int save_atomic(const char* path, const void* data, size_t size) {
    std::string target;
    if (!path || !final_target(path, &target)) return 0;
    path = target.c_str();
    // A file being replaced hands its permissions on to the new one.
    struct stat old {};
    const bool keep_mode = ::stat(path, &old) == 0 && S_ISREG(old.st_mode);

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

    bool ok = !keep_mode || ::fchmod(fd, old.st_mode & 0777) == 0;
    ok = ok && write_all(fd, static_cast<const uint8_t*>(data), size);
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
