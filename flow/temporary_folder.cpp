/*
 * Makes one private temporary folder per process, writes the process id into an owner file inside
 * it, and removes it at normal exit or on SIGINT, SIGTERM or SIGHUP through a cleanup action. It
 * also removes the folders left behind by processes that no longer run. The fixed path buffer and
 * atomic flag are shared by makeFolder, the exit destructor and the signal path; the flag's
 * exchange in removeOwnFolder lets only the first of these remove the folder. removeEntries uses
 * only raw system calls, so the same removal can run from the handler.
 */
#include "flow/temporary_folder.h"

#include "platform/interrupt_cleanup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char kFolderPrefix[] = "tonelift-";
// Folders nested deeper than this are left in place, so their parents' rmdir fails and they stay.
constexpr int kMaxDepth = 8;

// Fixed storage: the signal handler may neither allocate nor lock.
char folderPath[PATH_MAX];
// Set only after folderPath is filled and cleared by whichever remover runs first.
std::atomic<bool> folderMade{false};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The record layout that the getdents64 system call fills in; length is each record's size and is
// used to step to the next one.
struct DirectoryEntry64 {
    ino64_t inode;
    off64_t offset;
    unsigned short length;
    unsigned char type;
    char name[];
};

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Empties the folder open as fd. Only system calls (getdents64, unlinkat,
// openat), so it may run in a signal handler; symbolic links are removed,
// never followed. The owner file goes last, so a folder still holding files
// still names its owner.
void removeEntries(int fd, int depth)
{
    alignas(8) char buffer[4096];
    // Entries are removed while the directory is being read, which can make a read skip some. Each
    // pass rewinds and reads again, with at most three passes, and a pass that removes nothing
    // ends the loop.
    for (int pass = 0; pass < 3; ++pass) {
        bool removedAny = false;
        lseek(fd, 0, SEEK_SET);
        for (;;) {
            const long size = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (size <= 0)
                break;
            for (long offset = 0; offset < size;) {
                const auto* entry = reinterpret_cast<const DirectoryEntry64*>(buffer + offset);
                offset += entry->length;
                // The owner file at the top level is kept until the end.
                if (isDotOrDotDot(entry->name) || (depth == 0 && std::strcmp(entry->name, kTemporaryFolderOwnerFile) == 0))
                    continue;
                if (unlinkat(fd, entry->name, 0) == 0) {
                    removedAny = true;
                    continue;
                }
                // unlinkat without AT_REMOVEDIR fails with EISDIR on a directory; any other
                // failure leaves the entry in place.
                if (errno != EISDIR || depth >= kMaxDepth)
                    continue;
                const int inner = openat(fd, entry->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner >= 0) {
                    removeEntries(inner, depth + 1);
                    close(inner);
                }
                // Removes the emptied directory; if it still holds something, the next pass tries
                // again.
                if (unlinkat(fd, entry->name, AT_REMOVEDIR) == 0)
                    removedAny = true;
            }
        }
        if (!removedAny)
            break;
    }
    if (depth == 0)
        unlinkat(fd, kTemporaryFolderOwnerFile, 0);
}

void removeFolder(const char* path)
{
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        removeEntries(fd, 0);
        close(fd);
    }
    rmdir(path);
}

void removeOwnFolder()
{
    // exchange makes removal happen once, even when exit and a signal both reach here.
    if (folderMade.exchange(false))
        removeFolder(folderPath);
}

// Removes the folder at normal exit, after every user of it has finished.
struct FolderAtExit {
    // A static object, so its destructor runs at normal process exit.
    ~FolderAtExit() { removeOwnFolder(); }
};

QString makeFolder()
{
    const QString root = QDir::tempPath();
    removeStaleTemporaryFolders(root);
    QByteArray pattern = QFile::encodeName(root + QLatin1Char('/') + QLatin1String(kFolderPrefix) + QStringLiteral("XXXXXX"));
    // The path and its terminating zero must fit in folderPath.
    if (size_t(pattern.size()) >= sizeof folderPath)
        return QString();
    // The signals wait until the folder is both made and known to the handler.
    sigset_t interrupts, before;
    sigemptyset(&interrupts);
    for (int signal : kSignals)
        sigaddset(&interrupts, signal);
    // Blocks the three signals so the handler never sees a half-copied path, or a folder made but
    // not yet known.
    pthread_sigmask(SIG_BLOCK, &interrupts, &before);
    const char* made = mkdtemp(pattern.data()); // 0700
    if (made) {
        // The +1 copies the terminating zero too.
        std::memcpy(folderPath, made, size_t(pattern.size()) + 1);
        folderMade = true;
        interrupt_cleanup::addAction(&removeOwnFolder);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!made)
        return QString();
    // Constructed only once a folder exists, so its destructor runs only then.
    static FolderAtExit removal;

    QFile owner(QFile::decodeName(made) + QLatin1Char('/') + QLatin1String(kTemporaryFolderOwnerFile));
    // Without an owner file, a later stale check could not tell whose folder this is, so the
    // folder is removed and no folder is returned.
    if (!owner.open(QIODevice::WriteOnly) || owner.write(QByteArray::number(qint64(getpid())) + '\n') < 0) {
        removeOwnFolder();
        return QString();
    }
    return QFile::decodeName(made);
}

bool processRuns(pid_t pid)
{
    // Signal 0 only tests that the process exists; EPERM means it exists but belongs to someone
    // else, so it still counts as running.
    return kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

QString privateTemporaryFolder()
{
    // Made once, even when first asked for from two threads.
    static const QString folder = makeFolder();
    return folder;
}

int removeStaleTemporaryFolders(const QString& root, int minimumAgeSeconds)
{
    int removed = 0;
    const QByteArray rootPath = QFile::encodeName(root);
    DIR* directory = opendir(rootPath.constData());
    if (!directory)
        return 0;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(directory)) {
        const char* name = entry->d_name;
        // The name must be the prefix plus exactly six characters, the length mkdtemp's XXXXXX
        // produces.
        if (std::strncmp(name, kFolderPrefix, sizeof kFolderPrefix - 1) != 0
            || std::strlen(name) != sizeof kFolderPrefix - 1 + 6)
            continue;
        const QByteArray path = rootPath + '/' + name;
        struct stat status;
        // lstat does not follow a symbolic link, so a link named like one of these folders is
        // skipped.
        if (lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid()
            || (status.st_mode & 07777) != 0700 || now - status.st_mtime < minimumAgeSeconds)
            continue;
        QFile owner(QFile::decodeName(path + '/' + kTemporaryFolderOwnerFile));
        if (!owner.open(QIODevice::ReadOnly))
            continue;
        bool isNumber = false;
        // Reads at most 32 bytes, enough for a process id and its newline.
        const qint64 pid = owner.read(32).trimmed().toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || pid > INT_MAX || pid_t(pid) == getpid() || processRuns(pid_t(pid)))
            continue;
        removeFolder(path.constData());
        // A folder counts as removed only if it is actually gone.
        if (!QFileInfo::exists(QFile::decodeName(path)))
            ++removed;
    }
    closedir(directory);
    return removed;
}
