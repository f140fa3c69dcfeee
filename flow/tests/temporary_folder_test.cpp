#include "flow/temporary_folder.h"

#include "document/picture_writer.h"
#include "platform/interrupt_cleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

// A process id that no process has any longer: a child that has ended.
qint64 endedProcessId()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

struct FolderCase {
    const char* name;
    int mode;
    qint64 ownerPid;   // 0: no owner file
    bool old;          // last touched long ago
    bool staysAfterSweep;
};

void makeFolder(const QString& root, const FolderCase& folder)
{
    const QString path = root + QLatin1Char('/') + QLatin1String(folder.name);
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inner")));
    QFile scratch(path + QStringLiteral("/inner/scratch.png"));
    ASSERT_TRUE(scratch.open(QIODevice::WriteOnly));
    scratch.write("pixels");
    scratch.close();
    if (folder.ownerPid) {
        QFile owner(path + QLatin1Char('/') + QLatin1String(kTemporaryFolderOwnerFile));
        ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
        owner.write(QByteArray::number(folder.ownerPid) + '\n');
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(folder.mode)), 0);
    if (folder.old) {
        const struct utimbuf longAgo = {time(nullptr) - 3600, time(nullptr) - 3600};
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &longAgo), 0);
    }
}

} // namespace

TEST(TemporaryFolder, IsPrivateAndNamesItsOwner)
{
    const QString folder = privateTemporaryFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(folder, privateTemporaryFolder());
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    QFile owner(folder + QLatin1Char('/') + QLatin1String(kTemporaryFolderOwnerFile));
    ASSERT_TRUE(owner.open(QIODevice::ReadOnly));
    EXPECT_EQ(owner.readAll().trimmed().toLongLong(), qint64(getpid()));
}

// Only a crashed run's own folder goes: private, ours, its owner gone, and
// not touched lately; everything else in the temporary folder stays.
TEST(TemporaryFolder, SweepRemovesOnlyCrashedRunsFolders)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const qint64 ended = endedProcessId();
    const FolderCase folders[] = {
        {"tonelift-crash1", 0700, ended, true, false},
        {"tonelift-alive1", 0700, qint64(getpid()), true, true},        // a running process
        {"tonelift-alive2", 0700, qint64(getppid()), true, true},       // another running process
        {"tonelift-fresh1", 0700, ended, false, true},                  // touched a moment ago
        {"tonelift-shared", 0755, ended, true, true},                   // not private
        {"tonelift-noown1", 0700, 0, true, true},                       // names no owner
        {"tonelift-garbl1", 0700, -5, true, true},                      // owner file not a process id
        {"tonelift-longer-name", 0700, ended, true, true},              // not our name pattern
        {"other-crash1", 0700, ended, true, true},
    };
    for (const FolderCase& folder : folders)
        makeFolder(root.path(), folder);

    EXPECT_EQ(removeStaleTemporaryFolders(root.path()), 1);
    for (const FolderCase& folder : folders)
        EXPECT_EQ(QFileInfo::exists(root.filePath(QLatin1String(folder.name))), folder.staysAfterSweep) << folder.name;
    // A symbolic link named like ours is never followed or removed.
    makeFolder(root.path(), {"target-folder", 0700, ended, true, true});
    ASSERT_TRUE(QFile::link(root.filePath("target-folder"), root.filePath("tonelift-linked")));
    EXPECT_EQ(removeStaleTemporaryFolders(root.path()), 0);
    EXPECT_TRUE(QFileInfo::exists(root.filePath("target-folder/inner/scratch.png")));
}

// What the termination handler removes besides the folder: the hidden files
// of saves still being written, and only those.
TEST(TemporaryFolder, UnfinishedWritesAreListedUntilDone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    AtomicFileWrite committed(folder.filePath("done.png"));
    ASSERT_TRUE(committed.open());
    ASSERT_TRUE(committed.commit(nullptr, false));
    AtomicFileWrite underWay(folder.filePath("busy.png"));
    ASSERT_TRUE(underWay.open());
    const QString busy = underWay.temporaryPath();
    ASSERT_TRUE(QFileInfo::exists(busy));

    interrupt_cleanup::removeListedFiles();
    EXPECT_FALSE(QFileInfo::exists(busy));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("done.png")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"done.png"});
}
