#include "engine/atomic_write.h"

#include "platform/interrupt_cleanup.h"

#include <opencv2/imgcodecs.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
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

// The errors from writing that say something about the disk rather than the
// encoder.
bool isStorageError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EIO || error == EFBIG || error == EROFS ||
           error == EACCES || error == EPERM;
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

}  // namespace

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

    // Same folder (so the rename stays on one file system) and same extension
    // (so cv::imwrite picks the same format).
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
        close(fd);
        listed = std::make_unique<ListedTemporary>(buffer.data());
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) {
        setReason(reason, std::strerror(error));
        return false;
    }
    const std::string temporary(buffer.data());

    bool written = false;
    errno = 0;
    try {
        written = cv::imwrite(temporary, picture);
        if (!written)
            setReason(reason, isStorageError(errno) ? std::strerror(errno) : "the picture could not be encoded");
    } catch (const std::bad_alloc&) {
        setReason(reason, "not enough memory");
    } catch (const cv::Exception& e) {
        setReason(reason, e.code == cv::Error::StsNoMem ? std::string("not enough memory") : e.err);
    } catch (...) {
        setReason(reason, "the picture could not be encoded");
    }
    struct stat info;
    if (written && (stat(temporary.c_str(), &info) != 0 || info.st_size == 0)) {
        setReason(reason, "the encoder wrote an empty file");
        written = false;
    }
    if (written && chmod(temporary.c_str(), mode) != 0) {
        setReason(reason, std::strerror(errno));
        written = false;
    }
    if (written) {
        if (std::rename(temporary.c_str(), path.c_str()) == 0)
            return true;
        setReason(reason, std::strerror(errno));
    }
    std::remove(temporary.c_str());
    return false;
}
