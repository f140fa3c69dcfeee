/*
 * Tests the rules that decide whether a path may be opened. They cover validateFileToOpen's
 * verdict and alert for sound, damaged, misnamed and unreadable files, and isCorruptPictureFile.
 * They also cover trash detection from given folders and from XDG_DATA_HOME, the gate that asks to
 * save changes, checks on dropped URLs, and the table of readable extensions. Each test writes its
 * files into its own QTemporaryDir, so no test depends on another. The one that changes
 * XDG_DATA_HOME puts the earlier value back at its end.
 */
#include "document/open_rules.h"

#include "document/picture_loader.h"
#include "document/tests/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace testfiles;

namespace {

const QString kDamagedText = QStringLiteral(" Selected file is either damaged or not supported by application.");

// The photo comes from the build's test data folder. Tests copy its bytes under new names rather
// than opening it in place, so the name and extension are always the case's own.
QString testPhoto()
{
    return QStringLiteral(TONELIFT_TESTDATA_DIR "/home.jpg");
}

} // namespace

TEST(OpenRules, ValidationAlerts)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Without real bytes, the cases that should open would turn into more empty-file cases and
    // prove nothing.
    const QByteArray photo = fileBytes(testPhoto());
    ASSERT_FALSE(photo.isEmpty());

    // A PNG whose header is sound but whose data stops half-way: the header
    // alone would pass it.
    QImage gradient(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x, y, (x * y) & 255));
    const QString wholePng = folder.filePath("whole.png");
    ASSERT_TRUE(gradient.save(wholePng));
    const QByteArray png = fileBytes(wholePng);

    // An empty message marks a case that opens. A message starting " Selected" marks the damaged
    // cases. The last two hold a valid PNG, yet an unknown or absent extension alone makes them
    // unsupported.
    const struct {
        const char* name;
        QByteArray bytes;
        bool canOpen;
        const char* message;
    } cases[] = {
        {"photo.jpg", photo, true, ""},
        {"PHOTO.JPG", photo, true, ""}, // the extension is compared in lower case
        {"empty.jpg", QByteArray(), false, " Selected file is either damaged or not supported by application."},
        {"noise.jpg", QByteArray(4000, '\x5a'), false,
         " Selected file is either damaged or not supported by application."},
        {"cut.png", png.left(png.size() / 2), false,
         " Selected file is either damaged or not supported by application."},
        {"photo.xyz", png, false, " File format not supported"}, // a real picture, an unknown extension
        {"photo", png, false, " File format not supported"},
    };
    for (const auto& c : cases) {
        const QString path = writeFile(folder.filePath(c.name), c.bytes);
        const OpenValidation validation = validateFileToOpen(path);
        EXPECT_EQ(validation.canOpen, c.canOpen) << c.name;
        // isCorruptPictureFile must be true exactly for the damaged-message cases. It is false for
        // photo.xyz and photo, so a sound picture with the wrong name is unsupported, not corrupt.
        EXPECT_EQ(isCorruptPictureFile(path), QByteArray(c.message).startsWith(" Selected")) << c.name;
        if (!c.canOpen) {
            EXPECT_EQ(validation.alert.title, QStringLiteral("Can't open image file")) << c.name;
            EXPECT_EQ(validation.alert.message, QString::fromLatin1(c.message)) << c.name;
        }
    }
    // Files that cannot be read say why, not that they are damaged.
    const QString locked = writeFile(folder.filePath("locked.jpg"), photo);
    // The owner may write but not read, so opening fails with the system's own reason, which the
    // expected message quotes.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    const struct {
        const char* name;
        QString path;
        QString message;
    } unreadable[] = {
        {"missing", folder.filePath("missing.jpg"), " There is no file \"" + folder.filePath("missing.jpg") + "\"."},
        {"a folder", folder.path(), " \"" + QFileInfo(folder.path()).fileName() + "\" is a folder, not a photo."},
        {"no read permission", locked, " The file \"locked.jpg\" cannot be read: Permission denied."},
    };
    for (const auto& c : unreadable) {
        if (QLatin1String(c.name) == QLatin1String("no read permission") && ::geteuid() == 0)
            continue;  // root reads everything
        const OpenValidation validation = validateFileToOpen(c.path);
        EXPECT_FALSE(validation.canOpen) << c.name;
        EXPECT_EQ(validation.alert.title, QStringLiteral("Can't open image file")) << c.name;
        EXPECT_EQ(validation.alert.message, c.message) << c.name;
    }
    // A folder and a missing file count as corrupt here, although validateFileToOpen gives each
    // its own message above.
    EXPECT_TRUE(isCorruptPictureFile(folder.path())) << "a folder is no picture";
    EXPECT_TRUE(isCorruptPictureFile(folder.filePath("missing.jpg")));
    EXPECT_EQ(trashAlert().title, QStringLiteral("Can't Process"));
}

TEST(OpenRules, TrashPaths)
{
    // The home trash matches without regard to letter case and after resolving "..". On the mount,
    // only .Trash-1000 or .trash/1000 right at the mount's top count. TrashCan does not match, so
    // the home trash is compared by whole path components, not as a text prefix.
    const TrashFolders folders{"/home/ann/.local/share/Trash", "/media/usb", 1000};
    const struct {
        const char* path;
        bool inTrash;
    } cases[] = {
        {"/home/ann/.local/share/Trash/files/a.jpg", true},
        {"/HOME/Ann/.Local/SHARE/trash/files/a.jpg", true},
        {"/home/ann/.local/share/Trash/files/../files/a.jpg", true},
        {"/media/usb/.Trash-1000/files/a.jpg", true},
        {"/media/usb/.trash/1000/files/a.jpg", true},
        {"/media/usb/.Trash-1001/files/a.jpg", false}, // another user's
        {"/media/usb/photos/.Trash-1000/files/a.jpg", false}, // not at the mount's top
        {"/home/ann/.local/share/TrashCan/a.jpg", false},
        {"/home/ann/.local/share/Trash/../a.jpg", false},
        {"/home/ann/Pictures/a.jpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPathInTrash(c.path, folders), c.inTrash) << c.path;

    // With the mount root at /, the per-user folder sits directly under /, and paths elsewhere
    // stay outside.
    const TrashFolders rootMount{"/home/ann/.local/share/Trash", "/", 1000};
    EXPECT_TRUE(isPathInTrash("/.Trash-1000/files/a.jpg", rootMount));
    EXPECT_FALSE(isPathInTrash("/srv/a.jpg", rootMount));
}

TEST(OpenRules, TrashOfThisUserFromTheEnvironment)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    ASSERT_TRUE(QDir(dataHome.path()).mkpath("Trash/files"));
    const QString trashed = writeFile(dataHome.filePath("Trash/files/a.jpg"), "x");
    const QString kept = writeFile(dataHome.filePath("a.jpg"), "x");
    // A link from outside leads into the trash all the same.
    const QString link = dataHome.filePath("link.jpg");
    // isPathInTrash must resolve the link: the link's own path is outside the trash, but its
    // target is inside.
    ASSERT_TRUE(QFile::link(trashed, link));

    // Both the value and whether it was set are kept, because restoring an empty value differs
    // from unsetting.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    EXPECT_EQ(trashFoldersForPath(trashed).homeTrash, dataHome.filePath("Trash"));
    EXPECT_FALSE(trashFoldersForPath(trashed).mountRoot.isEmpty());
    EXPECT_TRUE(isPathInTrash(trashed));
    EXPECT_TRUE(isPathInTrash(link));
    EXPECT_FALSE(isPathInTrash(kept));
    if (wasSet)
        qputenv("XDG_DATA_HOME", saved);
    else
        qunsetenv("XDG_DATA_HOME");
}

TEST(OpenRules, OpenGate)
{
    // Only an open picture with nothing exported shows the save-changes sheet. Every other pairing
    // opens at once.
    const struct {
        bool hasLastExportedImage;
        bool isPictureOpen;
        OpenGateDecision open;
    } cases[] = {
        {false, false, OpenGateDecision::OpenNow},
        {false, true, OpenGateDecision::ShowSaveChangesSheet},
        {true, true, OpenGateDecision::OpenNow}, // saved, no run since
        {true, false, OpenGateDecision::OpenNow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openGateDecision(c.hasLastExportedImage, c.isPictureOpen), c.open)
            << c.hasLastExportedImage << c.isPictureOpen;
    EXPECT_EQ(saveChangesText("photo.jpg"),
              QStringLiteral("Do you want to save the changes made to the image \"photo.jpg\"? Your changes will be "
                             "lost if you don't save them."));
}

TEST(OpenRules, DropsHoldOnlyPictureFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray photo = fileBytes(testPhoto());
    const QString first = writeFile(folder.filePath("b.jpg"), photo);
    const QString second = writeFile(folder.filePath("a.jpg"), photo);
    const QString notes = writeFile(folder.filePath("notes.txt"), "a shopping list\n");
    ASSERT_TRUE(QDir(folder.path()).mkdir("album.jpg"));
    const QString album = folder.filePath("album.jpg");

    // b.jpg comes before a.jpg, so the paths must not be sorted.
    const DropCheck two = checkDroppedUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    EXPECT_TRUE(two.accepted);
    EXPECT_EQ(two.paths, QStringList({first, second})) << "kept in the order of the drag";

    // One bad entry refuses the whole drop and leaves no paths. The bad entries are a folder named
    // like a photo, a text file, a remote URL and a missing file; an empty list is refused too.
    const QList<QList<QUrl>> refused = {
        {QUrl::fromLocalFile(first), QUrl::fromLocalFile(album)},
        {QUrl::fromLocalFile(notes), QUrl::fromLocalFile(first)},
        {QUrl::fromLocalFile(first), QUrl("https://example.org/a.jpg")},
        {QUrl::fromLocalFile(folder.filePath("gone.jpg"))},
        {},
    };
    for (const auto& urls : refused) {
        const DropCheck check = checkDroppedUrls(urls);
        EXPECT_FALSE(check.accepted) << urls.size();
        EXPECT_TRUE(check.paths.isEmpty());
    }
}

TEST(OpenRules, WhatOpensIsTheFormatsTable)
{
    // Extensions match in any letter case, and an empty extension never opens.
    const struct {
        const char* extension;
        bool opens;
    } cases[] = {
        {"jpg", true}, {"JPEG", true}, {"tif", true}, {"png", true}, {"webp", true}, {"heic", true},
        {"HEIF", true}, {"svg", false}, {"ico", false}, {"xpm", false}, {"txt", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isReadablePictureExtension(QString::fromLatin1(c.extension)), c.opens) << c.extension;

    // Drops follow the same table, by extension or, for a file without one, by content.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Only a HEIF ftyp header, named .HEIC in capitals, is accepted by its extension without a
    // decodable body. The extensionless JPEG is accepted by its content, and the SVG is refused by
    // the table.
    const QByteArray ftyp = QByteArray::fromHex("0000001866747970686569630000000068656963") + "mif1";
    const QString heic = writeFile(folder.filePath("phone.HEIC"), ftyp);
    const QString unnamed = writeFile(folder.filePath("photo"), fileBytes(testPhoto()));
    const QString drawing = writeFile(folder.filePath("icon.svg"), "<svg xmlns='http://www.w3.org/2000/svg'/>");
    EXPECT_TRUE(checkDroppedUrls({QUrl::fromLocalFile(heic), QUrl::fromLocalFile(unnamed)}).accepted);
    EXPECT_FALSE(checkDroppedUrls({QUrl::fromLocalFile(drawing)}).accepted);
}
