#include "app/remembered_state.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class Remembered : public ::testing::Test {
protected:
    QString photo(const QString& name)
    {
        const QString path = photos.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return path;
    }

    QTemporaryDir folder;
    QTemporaryDir photos;
    QSettings settings{folder.filePath("tonelift.conf"), QSettings::IniFormat};
    RememberedState remembered{settings};
};

} // namespace

TEST_F(Remembered, RecentPhotosAreNewestFirstOnceEachAndAtMostTen)
{
    for (int i = 0; i < 12; ++i)
        remembered.addRecentPhoto(photo(QStringLiteral("%1.jpg").arg(i)));
    remembered.addRecentPhoto(photos.filePath("5.jpg"));
    const QStringList recent = remembered.recentPhotos();
    ASSERT_EQ(recent.size(), RememberedState::kRecentPhotoCount);
    EXPECT_EQ(recent.first(), photos.filePath("5.jpg"));
    EXPECT_EQ(recent.at(1), photos.filePath("11.jpg"));
    EXPECT_EQ(recent.count(photos.filePath("5.jpg")), 1);
    EXPECT_FALSE(recent.contains(photos.filePath("0.jpg"))); // the oldest went
    EXPECT_FALSE(recent.contains(photos.filePath("1.jpg")));

    // Kept in the settings file for the next run.
    settings.sync();
    QSettings again(folder.filePath("tonelift.conf"), QSettings::IniFormat);
    EXPECT_EQ(RememberedState(again).recentPhotos(), recent);
}

TEST_F(Remembered, PhotosThatAreGoneArePrunedAndNamed)
{
    const QString kept = photo("kept.jpg");
    const QString gone = photo("gone.jpg");
    remembered.addRecentPhoto(gone);
    remembered.addRecentPhoto(kept);
    ASSERT_TRUE(QFile::remove(gone));
    EXPECT_EQ(remembered.pruneMissingRecentPhotos(), QStringList{gone});
    EXPECT_EQ(remembered.recentPhotos(), QStringList{kept});
    EXPECT_TRUE(remembered.pruneMissingRecentPhotos().isEmpty());
}

TEST_F(Remembered, DialogFoldersAreKeptApart)
{
    EXPECT_TRUE(remembered.openFolder().isEmpty());
    remembered.rememberOpenedFile(photos.filePath("a.jpg"));
    remembered.rememberSavedFile(folder.filePath("out.png"));
    remembered.rememberSavedFile(QString()); // a cancelled save panel
    EXPECT_EQ(remembered.openFolder(), QDir(photos.path()).absolutePath());
    EXPECT_EQ(remembered.saveFolder(), QDir(folder.path()).absolutePath());
}

TEST_F(Remembered, WindowFrameAndLooksPanelComeBack)
{
    QMainWindow window;
    QWidget panel(&window);
    window.setGeometry(120, 90, 1100, 720);
    window.show();
    panel.hide();
    remembered.saveWindow(&window, &panel);
    EXPECT_FALSE(settings.value(RememberedState::kWindowMaximizedKey).toBool());

    QMainWindow next;
    QWidget nextPanel(&next);
    nextPanel.show();
    remembered.restoreWindow(&next, &nextPanel);
    EXPECT_EQ(next.geometry().size(), QSize(1100, 720));
    EXPECT_FALSE(nextPanel.isVisibleTo(&next));

    // A first run shows the looks panel.
    QSettings fresh(folder.filePath("fresh.conf"), QSettings::IniFormat);
    QMainWindow first;
    QWidget firstPanel(&first);
    firstPanel.hide();
    RememberedState(fresh).restoreWindow(&first, &firstPanel);
    EXPECT_TRUE(firstPanel.isVisibleTo(&first));
}
