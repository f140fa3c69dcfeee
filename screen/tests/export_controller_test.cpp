/*
 * Tests ExportController, which saves and shares the photo open in a PreviewSession through
 * scripted dialogs, along with its static helpers for names, share entries and failure messages.
 * The Export fixture owns a temporary folder, the session, the ScriptedDialogs and a controller
 * with zero follow-up delays, and counts the controller's signals. A typical test writes a source
 * image, opens it in the session, sets the save panel's answer, calls save, share or a save-then
 * variant, and then calls settle so the full-size run and its queued follow-ups finish. Assertions
 * then read the dialog call records, the written files and the signal counters.
 */
#include "screen/export_controller.h"

#include "flow/preview_session.h"
#include "platform/testing/scripted_dialogs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace {

// A JPEG whose Exif says how to turn it: an APP1 segment with one IFD entry
// (Orientation) put in front of what Qt encoded.
QByteArray jpegWithOrientation(const QImage& image, quint16 orientation)
{
    // The inner block ends the QBuffer's life before the encoded bytes are spliced together below.
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
    }
    // The length field 0x0022 = 34 counts everything after the marker: 2 length bytes, 6 for
    // "Exif\0\0", an 8-byte TIFF header, a 2-byte entry count, one 12-byte entry and 4 bytes for
    // the next-IFD offset. The SHORT value sits low byte first in the entry's 4-byte value field
    // because the TIFF header says little-endian.
    const unsigned char app1[] = {
        0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,         // marker, length 34, "Exif"
        'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,             // little-endian TIFF, IFD at 8
        0x01, 0x00,                                               // one entry
        0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,           // Orientation, SHORT, count 1
        quint8(orientation), quint8(orientation >> 8), 0x00, 0x00, // the value
        0x00, 0x00, 0x00, 0x00,                                   // no next IFD
    };
    // The first two bytes are the JPEG start-of-image marker, so the APP1 segment goes right after
    // it and ahead of every segment Qt wrote.
    return encoded.left(2) + QByteArray(reinterpret_cast<const char*>(app1), sizeof app1) + encoded.mid(2);
}

// Red rises left to right and green rises top to bottom as value * 255 / size, so the last column
// never reaches 255. With width 60, column 59 gives 59 * 255 / 60 = 250. Blue stays at 90.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 90));
    return image;
}

class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // request() reads these settings on every call, so a test can change them, such as the HDR
        // amount, before it saves.
        settings = SettingObject::panelDefaults();
        controller = std::make_unique<ExportController>(session, dialogs);
        // With no delays, the follow-up steps are only queued events, and settle's processEvents
        // calls run them.
        controller->setFollowUpDelays(0, 0);
        // engineRuns counts the full-size runs that begin, so tests can check when a kept result
        // was reused. ratingChecks counts rating prompts.
        QObject::connect(controller.get(), &ExportController::fullSizeRunStarted, [this] { ++engineRuns; });
        QObject::connect(controller.get(), &ExportController::fullSizeRunEnded, [this] { ++defaultModes; });
        QObject::connect(controller.get(), &ExportController::openAfterSave,
                         [this](const QString& path) { openedAfterSave.append(path); });
        QObject::connect(controller.get(), &ExportController::readyForRatingPrompt, [this] { ++ratingChecks; });
    }

    // Writes the photo and opens it in the session, as the screen does.
    QString writeSource(const QString& name, const QImage& image, const char* format = nullptr)
    {
        const QString path = folder.filePath(name);
        // These are EXPECT rather than ASSERT because the helper returns a value. A null format
        // makes QImage pick the format from the file suffix.
        EXPECT_TRUE(image.save(path, format));
        EXPECT_TRUE(session.open(path)) << name.toStdString();
        return path;
    }

    // The Request is built fresh on every call, so it carries the current settings and an empty
    // picture hook.
    ExportController::Request request() const { return {settings, ExportPictureHook()}; }

    // Save through the dialog's answer; waits for a full-size run and its follow-up steps.
    void save(const QString& destination)
    {
        // The scripted save panel answers with this path. A default answer has no path and acts as
        // a cancel.
        dialogs.savePanelAnswer.path = destination;
        controller->save(request());
        settle();
    }

    // The run is delivered at once; its follow-ups (without delays here) are queued.
    void settle()
    {
        controller->waitForFullSizeRun();
        // A second pass lets a follow-up that was queued while the first pass ran also run before
        // the test checks its results.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The members are destroyed in reverse order, so the controller goes first, before the dialogs
    // and session it was built with.
    QTemporaryDir folder;
    PreviewSession session;
    ScriptedDialogs dialogs;
    SettingObject settings;
    std::unique_ptr<ExportController> controller;
    int engineRuns = 0;
    int defaultModes = 0;
    int ratingChecks = 0;
    QStringList openedAfterSave;
};

// The source's own format heads the filter list, whatever the case of its extension; the other
// formats keep a fixed order.
TEST_F(Export, OffersTheSourcesOwnFormatFirstAndNamesTheFileAfterIt)
{
    const struct {
        const char* extension;
        QStringList labels;
    } cases[] = {
        {"png", {"PNG (*.png)", "JPEG (*.jpg)", "Tiff (*.tiff)", "BMP (*.bmp)", "GIF (*.gif)", "WebP (*.webp)",
                 "HEIC (*.heic)", "AVIF (*.avif)"}},
        {"jpg", {"JPEG (*.jpg)", "Tiff (*.tiff)", "BMP (*.bmp)", "GIF (*.gif)", "PNG (*.png)", "WebP (*.webp)",
                 "HEIC (*.heic)", "AVIF (*.avif)"}},
        {"JPEG", {"JPEG (*.jpg)", "Tiff (*.tiff)", "BMP (*.bmp)", "GIF (*.gif)", "PNG (*.png)", "WebP (*.webp)",
                  "HEIC (*.heic)", "AVIF (*.avif)"}},
        {"bmp", {"BMP (*.bmp)", "JPEG (*.jpg)", "Tiff (*.tiff)", "GIF (*.gif)", "PNG (*.png)", "WebP (*.webp)",
                 "HEIC (*.heic)", "AVIF (*.avif)"}},
        {"TIFF", {"Tiff (*.tiff)", "JPEG (*.jpg)", "BMP (*.bmp)", "GIF (*.gif)", "PNG (*.png)", "WebP (*.webp)",
                  "HEIC (*.heic)", "AVIF (*.avif)"}},
        {"gif", {"GIF (*.gif)", "JPEG (*.jpg)", "Tiff (*.tiff)", "BMP (*.bmp)", "PNG (*.png)", "WebP (*.webp)",
                 "HEIC (*.heic)", "AVIF (*.avif)"}},
        {"webp", {"WebP (*.webp)", "JPEG (*.jpg)", "Tiff (*.tiff)", "BMP (*.bmp)", "GIF (*.gif)", "PNG (*.png)",
                  "HEIC (*.heic)", "AVIF (*.avif)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        // This maps the test extension to Qt's writer name: "jpg" and "JPEG" both become "jpeg",
        // and "TIFF" becomes "tiff".
        const QByteArray format = QByteArray(c.extension).toLower().replace("jpg", "jpeg");
        // TIFF and WebP writers come from image plugins that may be absent.
        if (!QImageWriter::supportedImageFormats().contains(format))
            continue; // no writer for the test's file on this system
        writeSource(QStringLiteral("holiday.shot.%1").arg(c.extension), gradient(16, 16), format.constData());
        // Clearing the record makes index 0 this case's call.
        dialogs.savePanelCalls.clear();
        controller->save(request()); // cancelled: the answer has no path
        ASSERT_EQ(dialogs.savePanelCalls.size(), 1);
        EXPECT_EQ(dialogs.savePanelCalls[0].title, "Save Image");
        EXPECT_EQ(dialogs.savePanelCalls[0].nameFilters, c.labels);
        EXPECT_EQ(dialogs.savePanelCalls[0].initialName,
                  folder.filePath(QStringLiteral("holiday.shot-hdr.%1").arg(controller->offeredTypes().value(0))));
    }
    // jpg sources are offered "jpg", never "jpeg" besides it.
    writeSource("a.jpg", gradient(16, 16), "JPEG");
    controller->save(request());
    // For a JPEG source the offered types start with "jpg" and have no "jpeg" entry.
    EXPECT_EQ(controller->offeredTypes(), QStringList({"jpg", "tiff", "bmp", "gif", "png", "webp", "heic", "avif"}));
    // Every save above was cancelled in the panel, so no run began and no alert was shown.
    EXPECT_EQ(engineRuns, 0);
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

TEST_F(Export, TheProposedNameIsNeverTheSource)
{
    const QString source = folder.filePath("beach.jpg");
    QDir(folder.path()).mkdir("saved");
    const QString saved = folder.filePath("saved");
    const struct {
        const char* name;
        QStringList taken;  // files already there, in the folder proposed
        QString lastFolder;
        QString proposed;
    } cases[] = {
        {"the source's folder", {}, QString(), folder.filePath("beach-hdr.jpg")},
        {"taken: numbered", {"beach-hdr.jpg"}, QString(), folder.filePath("beach-hdr-2.jpg")},
        {"numbered past every taken one", {"beach-hdr.jpg", "beach-hdr-2.jpg"}, QString(), folder.filePath("beach-hdr-3.jpg")},
        {"the last save's folder", {}, saved, QDir(saved).filePath("beach-hdr.jpg")},
        {"a last folder that is gone", {}, folder.filePath("gone"), folder.filePath("beach-hdr.jpg")},
    };
    // The source exists for all cases; each case adds its taken files and removes them afterwards.
    ASSERT_TRUE(gradient(8, 8).save(source, "JPEG"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken files go into the folder expected in the proposal: the last folder when one is
        // given, otherwise the source's folder.
        const QDir where(c.lastFolder.isEmpty() ? folder.path() : c.lastFolder);
        for (const QString& name : c.taken)
            ASSERT_TRUE(QFile(where.filePath(name)).open(QIODevice::WriteOnly));
        // For example, with beach-hdr.jpg and beach-hdr-2.jpg taken the proposal is
        // beach-hdr-3.jpg. A last folder that does not exist falls back to the source's folder.
        EXPECT_EQ(ExportController::proposedSavePath(source, "jpg", c.lastFolder), c.proposed);
        for (const QString& name : c.taken)
            QFile::remove(where.filePath(name));
    }
    // A source already named like a proposal still gets a name of its own.
    const QString proposal = folder.filePath("beach-hdr.jpg");
    ASSERT_TRUE(gradient(8, 8).save(proposal, "JPEG"));
    // "-hdr" is added again, so the proposal cannot be the source's own path.
    EXPECT_EQ(ExportController::proposedSavePath(proposal, "jpg", QString()), folder.filePath("beach-hdr-hdr.jpg"));

    // After a save, the next proposal goes to where that one went.
    writeSource("photo.png", gradient(40, 30));
    // After this save the controller remembers "saved" as the last folder.
    save(QDir(saved).filePath("mine.png"));
    dialogs.savePanelCalls.clear();
    // Resetting the answer makes the next panel a cancel, because only its initial name is
    // checked.
    dialogs.savePanelAnswer = SavePanelResult();
    controller->save(request());
    ASSERT_EQ(dialogs.savePanelCalls.size(), 1);
    // The folder comes from the last save, but the base name and type still come from the source,
    // not from "mine".
    EXPECT_EQ(dialogs.savePanelCalls[0].initialName, QDir(saved).filePath("photo-hdr.png"));
}

TEST_F(Export, TheChosenTypeDecidesTheFormatAndAnUnofferedOneIsWrittenAsJpeg)
{
    writeSource("photo.jpg", gradient(64, 48), "JPEG");
    const struct {
        const char* name;
        QByteArray format;
    } cases[] = {{"out.png", "png"},   {"out.tiff", "tiff"}, {"out.bmp", "bmp"},   {"out.gif", "gif"},
                 {"out.jpg", "jpeg"},  {"out.xyz", "jpeg"},  {"short.tif", "tiff"}, {"upper.PNG", "png"},
                 {"upper.TIFF", "tiff"}, {"out.JPEG", "jpeg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(c.name);
        save(path);
        QImageReader reader(path);
        // Reading the content rather than the suffix is what shows that out.xyz holds JPEG bytes.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), c.format);
        // Each format keeps the source's 64 x 48 size.
        EXPECT_EQ(reader.size(), QSize(64, 48));
    }
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

TEST_F(Export, SavingTwiceWithoutAChangeRunsTheEngineOnceAndSharingAfterwardsShowsTheMenuAtOnce)
{
    writeSource("photo.png", gradient(80, 60));
    save(folder.filePath("first.png"));
    ASSERT_TRUE(QFile::exists(folder.filePath("first.png")));
    // The first save runs the engine once, keeps its result, and, being a plain completed save,
    // raises one rating prompt.
    EXPECT_EQ(engineRuns, 1);
    EXPECT_FALSE(controller->lastExportedImage().isNull());
    EXPECT_EQ(ratingChecks, 1);

    save(folder.filePath("second.jpg"));
    EXPECT_TRUE(QFile::exists(folder.filePath("second.jpg")));
    // The second save, to another name and format, reuses the kept result and does not start a
    // run.
    EXPECT_EQ(engineRuns, 1);

    controller->share(request());
    // With a kept result the menu is shown inside share() itself, before any settle.
    EXPECT_EQ(dialogs.shareMenuCalls.size(), 1); // at once: no run, no delay
    EXPECT_EQ(dialogs.shareMenuCalls[0], ExportController::shareEntries());
    EXPECT_EQ(engineRuns, 1);

    // A new run of any kind makes the kept result stale.
    controller->clearLastExportedImage();
    save(folder.filePath("third.png"));
    EXPECT_EQ(engineRuns, 2);
}

TEST_F(Export, AFullSizeRunSaysWhatItIsForWithAnEstimate)
{
    writeSource("photo.png", gradient(80, 60));
    QSignalSpy described(controller.get(), &ExportController::fullSizeRunDescribed);
    save(folder.filePath("photo-hdr.png"));
    ASSERT_EQ(described.size(), 1);
    // The first argument names the destination file and ends with U+2026; the second is a positive
    // estimate.
    EXPECT_EQ(described[0][0].toString(), QStringLiteral("Saving photo-hdr.png\u2026"));
    EXPECT_GT(described[0][1].toDouble(), 0.0);

    controller->clearLastExportedImage();
    controller->share(request());
    settle();
    ASSERT_EQ(described.size(), 2);
    // A share that needs a run describes itself with its own text instead of a file name.
    EXPECT_EQ(described[1][0].toString(), QStringLiteral("Preparing to share\u2026"));
}

// shareEntries takes a check of whether the desktop handles a MIME type. Copy is always offered,
// the viewer needs a handler for image/jpeg, and the folder entry needs one for inode/directory.
TEST_F(Export, ShareOffersOnlyWhatTheDesktopCanDoAndShowsTheSavedFilesFolder)
{
    const QString viewer = QString::fromLatin1(ExportController::kShareViewer);
    const QString files = QString::fromLatin1(ExportController::kShareFolder);
    const struct {
        const char* desktop;
        QStringList handled;
        bool offersViewer, offersFolder;
    } cases[] = {
        {"bare", {}, false, false},
        {"a picture viewer", {"image/jpeg"}, true, false},
        {"a file manager", {"inode/directory"}, false, true},
        {"both", {"image/jpeg", "inode/directory"}, true, true},
    };
    for (const auto& c : cases) {
        const QStringList entries =
            ExportController::shareEntries([&c](const QString& type) { return c.handled.contains(type); });
        EXPECT_TRUE(entries.contains(QString::fromLatin1(ExportController::kShareCopy))) << c.desktop;
        EXPECT_EQ(entries.contains(viewer), c.offersViewer) << c.desktop;
        EXPECT_EQ(entries.contains(files), c.offersFolder) << c.desktop;
    }

    // Show in Folder: the photo's own folder while nothing was saved, then the saved file's.
    controller->setHandlerCheck([](const QString&) { return true; });
    const QString source = writeSource("photo.png", gradient(40, 30));
    // The scripted menu answers with Show in Folder.
    dialogs.shareMenuAnswer = files;
    controller->share(request());
    settle();
    // QTRY waits up to 2000 ms while processing events, because the folder is opened after the
    // run's queued steps.
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.openedUrls.size(), 1, 2000);
    // Before any save, the source photo's own folder is shown.
    EXPECT_EQ(dialogs.openedUrls.last(), QUrl::fromLocalFile(QFileInfo(source).absolutePath()));
    QDir(folder.path()).mkdir("saved");
    save(folder.filePath("saved/photo-hdr.png"));
    controller->share(request());
    settle();
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.openedUrls.size(), 2, 2000);
    // After a save into "saved", Show in Folder opens that folder instead.
    EXPECT_EQ(dialogs.openedUrls.last(), QUrl::fromLocalFile(folder.filePath("saved")));
}

TEST_F(Export, SharingFirstRunsOnceAndTheSaveAfterwardsReusesIt)
{
    writeSource("photo.png", gradient(80, 60));
    dialogs.shareMenuAnswer = ExportController::kShareViewer;
    controller->share(request());
    settle();
    ASSERT_EQ(dialogs.shareMenuCalls.size(), 1);
    EXPECT_EQ(engineRuns, 1);
    ASSERT_EQ(dialogs.openedUrls.size(), 1);
    const QString shared = dialogs.openedUrls[0].toLocalFile();
    // The shared copy is named after the source's base name with a .jpg suffix, and its content is
    // JPEG.
    EXPECT_TRUE(shared.endsWith("/photo.jpg"));
    QImageReader reader(shared);
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), "jpeg");

    save(folder.filePath("saved.png"));
    EXPECT_TRUE(QFile::exists(folder.filePath("saved.png")));
    // The save after the share reuses the share's result, so the engine still ran only once.
    EXPECT_EQ(engineRuns, 1);
}

TEST_F(Export, ASourceGoneOrLockedStopsSaveAndShareWithTheirAlerts)
{
    const QString source = writeSource("photo.png", gradient(32, 32));
    // The session still holds the photo, but its file is gone before the save.
    ASSERT_TRUE(QFile::remove(source));
    save(folder.filePath("out.png"));
    controller->share(request());
    settle();
    // Save and share each raise one alert, with the same message and different titles, and neither
    // starts a run.
    ASSERT_EQ(dialogs.alerts.size(), 2);
    EXPECT_EQ(dialogs.alerts[0].title, "Can't save image file");
    EXPECT_EQ(dialogs.alerts[0].message, "\n This photo is not available at source location");
    EXPECT_EQ(dialogs.alerts[1].title, "Can't share image file");
    EXPECT_EQ(dialogs.alerts[1].message, "\n This photo is not available at source location");
    EXPECT_EQ(engineRuns, 0);
    EXPECT_FALSE(QFile::exists(folder.filePath("out.png")));
    // Setting the immutable attribute needs root; an ordinary file is not locked.
    EXPECT_FALSE(ExportController::isLockedFile(writeSource("free.png", gradient(8, 8))));
}

TEST_F(Export, ATurnedJpegIsSavedUpright)
{
    const QString source = folder.filePath("turned.jpg");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Orientation 6 is applied to a 60 x 40 gradient.
    file.write(jpegWithOrientation(gradient(60, 40), 6));
    file.close();
    ASSERT_TRUE(session.open(source));
    settings.setHdrAmount(0); // the turn is the question, not the engine

    save(folder.filePath("upright.png"));
    const QImage saved(folder.filePath("upright.png"));
    // Turning it gives the swapped size, 40 x 60.
    EXPECT_EQ(saved.size(), QSize(40, 60));
    // Orientation 6 turns clockwise: the source's left column (dark red) ends up on top.
    EXPECT_LT(qRed(saved.pixel(20, 0)), 40);
    EXPECT_GT(qRed(saved.pixel(20, 59)), 200);
}

TEST_F(Export, AFullSizeSourceIsSavedAtItsFullPixelSize)
{
    settings.setHdrAmount(0); // the size is the question, not the engine
    writeSource("large.png", gradient(4000, 3000));
    save(folder.filePath("large-out.jpg"));
    // 4000 x 3000 comes back unchanged, with no preview-sized scaling.
    EXPECT_EQ(QImageReader(folder.filePath("large-out.jpg")).size(), QSize(4000, 3000));
}

TEST_F(Export, AnUnwritableDestinationLeavesNoFileAndKeepsTheResultForARetry)
{
    writeSource("photo.png", gradient(40, 30));
    const QDir out(folder.filePath("out"));
    // mkpath makes "taken.png" a folder, so no file can be written at that path even by root.
    ASSERT_TRUE(QDir(folder.path()).mkpath("out/taken.png"));
    // A folder where the file belongs stops root as well as anyone; a read-only folder stops the others.
    QList<std::pair<QString, QString>> destinations = {
        {out.filePath("taken.png"), "\n The file could not be written: '" + out.filePath("taken.png") + "' is a folder"}};
    // Root ignores permission bits, so the read-only folder case is added only for other users.
    if (::geteuid() != 0) {
        ASSERT_TRUE(out.mkdir("locked"));
        // Owner read and execute without write means no file can be created inside.
        ASSERT_TRUE(QFile::setPermissions(out.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
        destinations.append({out.filePath("locked/out.png"), "\n Access denied to destination folder"});
    }
    for (const auto& [destination, message] : destinations) {
        SCOPED_TRACE(destination.toStdString());
        dialogs.alerts.clear();
        save(destination);
        ASSERT_EQ(dialogs.alerts.size(), 1);
        EXPECT_EQ(dialogs.alerts[0].title, "Can't save image file");
        EXPECT_EQ(dialogs.alerts[0].message, message);
        // Listing Files and Hidden also catches any partial or hidden file left by a failed write.
        // The two subfolders are not files and do not count.
        EXPECT_TRUE(out.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        // The result survives the failure so that a retry can reuse it.
        EXPECT_FALSE(controller->lastExportedImage().isNull());
    }
    // Write permission is restored so the temporary folder can be removed at teardown.
    QFile::setPermissions(out.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QFileInfo(out.filePath("taken.png")).isDir());
    if (::geteuid() != 0) {
        EXPECT_TRUE(QDir(out.filePath("locked")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
    // A failed save raises no rating prompt.
    EXPECT_EQ(ratingChecks, 0);

    save(folder.filePath("retry.png"));
    EXPECT_TRUE(QFile::exists(folder.filePath("retry.png")));
    // The retry writes the kept result, so there is still only one run in total.
    EXPECT_EQ(engineRuns, 1);
}

TEST(ExportMessages, AFailedSaveSaysWhyInThePersonsWords)
{
    // Reasons that name a full disk or an exceeded quota map to kDiskFull. Permission and
    // read-only errors, and an empty reason, map to kDestinationDenied. Any other reason is quoted
    // after a fixed lead-in.
    const QString diskFull = QString::fromLatin1(ExportController::kDiskFull);
    const QString denied = QString::fromLatin1(ExportController::kDestinationDenied);
    const struct {
        QString reason;
        QString message;
    } cases[] = {
        {"cannot write '/media/usb/a-hdr.jpg': No space left on device", diskFull},
        {"cannot write '/home/ann/a-hdr.jpg': Disk quota exceeded", diskFull},
        {"cannot write '/srv/a.jpg': " + QString::fromLocal8Bit(std::strerror(ENOSPC)), diskFull},
        {"cannot create '/srv/a.jpg': Permission denied", denied},
        {"cannot create '/cdrom/a.jpg': Read-only file system", denied},
        {QString(), denied},
        {"'/home/ann/a.jpg' is a folder", "\n The file could not be written: '/home/ann/a.jpg' is a folder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportController::saveFailureMessage(c.reason), c.message) << c.reason.toStdString();
}

TEST_F(Export, ThePhotoWaitingBehindTheSaveOpensAfterItAndACancelledSaveDropsIt)
{
    writeSource("photo.png", gradient(40, 30));
    // The panel has no path, so the save is cancelled. The waiting photo is then dropped and
    // openAfterSave never fires.
    controller->saveThenOpen("/somewhere/next.jpg", request()); // cancelled: no path answered
    settle();
    EXPECT_TRUE(openedAfterSave.isEmpty());
    EXPECT_FALSE(controller->hasPhotoWaitingForSave());

    dialogs.savePanelAnswer.path = folder.filePath("out.png");
    controller->saveThenOpen("/somewhere/next.jpg", request());
    settle();
    // After a written save, openAfterSave carries the waiting path once.
    EXPECT_EQ(openedAfterSave, QStringList({"/somewhere/next.jpg"}));
    // The rating prompt is suppressed so that it does not cover the photo being opened.
    EXPECT_EQ(ratingChecks, 0); // no prompt over the photo being opened
}

TEST_F(Export, AConfirmedQuitOrCloseEndsAfterItsSaveAndOnlyThen)
{
    writeSource("photo.png", gradient(40, 30));
    int quits = 0;
    int closes = 0;
    QObject::connect(controller.get(), &ExportController::quitAfterSave, [&] { ++quits; });
    QObject::connect(controller.get(), &ExportController::closePhotoAfterSave, [&] { ++closes; });

    // Cancelled in the save dialog: nothing closes, and nothing is left waiting.
    controller->saveThenClose(ExportController::AfterSave::Quit, request());
    // A cancelled save leaves the quit off and nothing waiting.
    settle();
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(controller->isClosingAfterSave());

    // A write that fails keeps the program and the work.
    dialogs.savePanelAnswer.path = folder.filePath("missing-folder/out.png");
    controller->saveThenClose(ExportController::AfterSave::Quit, request());
    settle();
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(controller->isClosingAfterSave());
    EXPECT_EQ(dialogs.alerts.size(), 1);

    // Written: the quit goes ahead, with no rating prompt in its way.
    ratingChecks = 0;
    // The counter was reset just before, so this check covers only the successful quit's save.
    dialogs.savePanelAnswer.path = folder.filePath("out.png");
    controller->saveThenClose(ExportController::AfterSave::Quit, request());
    settle();
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("out.png")));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(ratingChecks, 0);

    dialogs.savePanelAnswer.path = folder.filePath("again.png");
    // ClosePhoto signals closePhotoAfterSave instead and leaves the quit count at 1.
    controller->saveThenClose(ExportController::AfterSave::ClosePhoto, request());
    settle();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(ratingChecks, 0);
}

} // namespace

// The dialog's picture choices reach the file: WebP without loss, and a size
// smaller than the photo's.
TEST_F(Export, TheDialogsLosslessAndSizeChoicesAreWritten)
{
    writeSource("photo.png", gradient(40, 30));
    dialogs.savePanelAnswer.lossless = true;
    dialogs.savePanelAnswer.longEdge = 20;
    // longEdge 20 scales 40 x 30 by half to 20 x 15, and lossless asks for lossless WebP.
    save(folder.filePath("small.webp"));
    QFile written(folder.filePath("small.webp"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The "VP8L" chunk marks WebP's lossless bitstream.
    EXPECT_TRUE(written.readAll().contains("VP8L")); // WebP's lossless bitstream
    EXPECT_EQ(QImageReader(folder.filePath("small.webp")).size(), QSize(20, 15));

    dialogs.savePanelAnswer.lossless = false;
    dialogs.savePanelAnswer.longEdge = 0;
    // With longEdge back at 0, a 50 percent scale also gives 20 x 15.
    dialogs.savePanelAnswer.scalePercent = 50;
    save(folder.filePath("half.png"));
    EXPECT_EQ(QImageReader(folder.filePath("half.png")).size(), QSize(20, 15));

    // A 16-bit photo saved as a 16-bit PNG; an 8-bit one stays 8-bit whatever is asked.
    QImage deep(40, 30, QImage::Format_RGBX64);
    deep.fill(QColor::fromRgba64(30000, 40000, 50000));
    writeSource("deep.png", deep);
    // Scale 0 here keeps the full 40 x 30 size.
    dialogs.savePanelAnswer.scalePercent = 0;
    dialogs.savePanelAnswer.sixteenBits = true;
    save(folder.filePath("deep-hdr.png"));
    // The 16-bit fill survives as a 64-bit RGBX PNG.
    EXPECT_EQ(QImageReader(folder.filePath("deep-hdr.png")).imageFormat(), QImage::Format_RGBX64);
    writeSource("plain.png", gradient(40, 30));
    // sixteenBits is still set, yet the 8-bit source is written at depth 32, which is 8 bits per
    // channel.
    save(folder.filePath("plain-hdr.png"));
    EXPECT_EQ(QImage(folder.filePath("plain-hdr.png")).depth(), 32);
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}
