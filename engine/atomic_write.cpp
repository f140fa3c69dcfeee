#include "engine/atomic_write.h"

#include "platform/interrupt_cleanup.h"

#include <opencv2/imgcodecs.hpp>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <fstream>
#include <memory>
#include <new>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The process umask without changing it (umask() would, racing other threads).
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return mode_t(std::stoul(line.substr(6), nullptr, 8));
            } catch (...) {
                break;
            }
        }
    }
    return 022;
}

void setReason(std::string* reason, const std::string& text)
{
    if (reason)
        *reason = text;
}

// Writes all of bytes into the file at path (which exists, empty), sets its
// mode, flushes it to disk and closes it; false with the system's reason at
// the first step that fails.
bool writeWholeFile(const std::string& path, const std::vector<uchar>& bytes, mode_t mode, std::string* reason)
{
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        setReason(reason, std::strerror(errno));
        return false;
    }
    const uchar* next = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t done = write(fd, next, left);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            setReason(reason, done < 0 ? std::strerror(errno) : std::strerror(ENOSPC));
            ok = false;
            break;
        }
        next += done;
        left -= size_t(done);
    }
    if (ok && fchmod(fd, mode) != 0) {
        setReason(reason, std::strerror(errno));
        ok = false;
    }
    if (ok && fsync(fd) != 0) {
        setReason(reason, std::strerror(errno));
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        setReason(reason, std::strerror(errno));
        ok = false;
    }
    return ok;
}

// Lists the temporary file while it exists, so an interrupt removes it.
class ListedTemporary {
public:
    explicit ListedTemporary(const std::string& path) : ticket_(interrupt_cleanup::remember(path)) {}
    ~ListedTemporary() { interrupt_cleanup::forget(ticket_); }
    ListedTemporary(const ListedTemporary&) = delete;
    ListedTemporary& operator=(const ListedTemporary&) = delete;

private:
    int ticket_;
};

// ".NAME.tmp-XXXXXX.EXT": what writeImageAtomically names its temporary files.
bool isEngineTemporaryName(const std::string& name)
{
    const size_t tag = name.rfind(".tmp-");
    if (name.size() < 2 || name[0] != '.' || tag == std::string::npos || tag < 2 || name.size() < tag + 13 ||
        name[tag + 11] != '.')
        return false;
    for (size_t i = tag + 5; i < tag + 11; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return name.find('/', tag) == std::string::npos;
}

}  // namespace

int removeLeftoverTemporaries(const std::string& folder)
{
    const std::string where = folder.empty() ? std::string(".") : folder;
    DIR* listing = opendir(where.c_str());
    if (!listing)
        return 0;
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (!isEngineTemporaryName(name))
            continue;
        const std::string path = where + "/" + name;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // A writer holds its file locked until it is renamed or removed; a
        // lock to be had means the writer is gone.
        struct stat opened, named;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino && S_ISREG(opened.st_mode) &&
            unlink(path.c_str()) == 0)
            ++removed;
        close(fd);
    }
    closedir(listing);
    return removed;
}

bool writeImageAtomically(const std::string& path, const cv::Mat& picture, std::string* reason)
{
    if (path.empty() || picture.empty()) {
        setReason(reason, "nothing to write");
        return false;
    }
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (name.empty() || dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        setReason(reason, "no file name extension to choose the format");
        return false;
    }
    const std::string extension = name.substr(dot);

    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat existing;
    const mode_t mode = stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                            ? existing.st_mode & 07777
                            : 0666 & ~currentUmask();

    removeLeftoverTemporaries(folder);
    // Same folder (so the rename stays on one file system) and same extension
    // (so cv::imencode picks the same format).
    std::string pattern = folder + "." + name.substr(0, dot) + ".tmp-XXXXXX" + extension;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // The interrupt signals wait while the file is made and listed, so no
    // moment leaves it on disk unlisted.
    sigset_t interrupts, before;
    sigemptyset(&interrupts);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&interrupts, signal);
    pthread_sigmask(SIG_BLOCK, &interrupts, &before);
    const int fd = mkstemps(buffer.data(), int(extension.size()));
    const int error = errno;
    std::unique_ptr<ListedTemporary> listed;
    if (fd >= 0) {
        // Held until the file is renamed or removed: a later sweep leaves it alone.
        flock(fd, LOCK_EX | LOCK_NB);
        listed = std::make_unique<ListedTemporary>(buffer.data());
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) {
        setReason(reason, std::strerror(error));
        return false;
    }
    const std::string temporary(buffer.data());

    // Encoded in memory and written here, so every write, the flush to disk
    // and the close are checked: OpenCV's file writers ignore a short write,
    // and a full disk would leave a cut file to be renamed over the old one.
    bool written = false;
    try {
        std::vector<uchar> bytes;
        if (!cv::imencode(extension, picture, bytes) || bytes.empty())
            setReason(reason, "the picture could not be encoded");
        else
            written = writeWholeFile(temporary, bytes, mode, reason);
    } catch (const std::bad_alloc&) {
        setReason(reason, "not enough memory");
    } catch (const cv::Exception& e) {
        setReason(reason, e.code == cv::Error::StsNoMem ? std::string("not enough memory") : e.err);
    } catch (...) {
        setReason(reason, "the picture could not be encoded");
    }
    if (written) {
        if (std::rename(temporary.c_str(), path.c_str()) == 0) {
            close(fd);
            return true;
        }
        setReason(reason, std::strerror(errno));
    }
    std::remove(temporary.c_str());
    close(fd);
    return false;
}
