/*
 * Drives the main screen end to end in a real, shown window. Photos are painted into a temporary
 * folder and opened through the open panel, the open gate or a drop. The tests then wait on the
 * controller's signals until the result is shown or the open has ended. ScriptedDialogs returns
 * the answers each test sets before the call that asks, and records the open panels, save-changes
 * questions and alerts, so checks can read them afterwards. Checks compare the shown pixels with a
 * file-route render, read labels found by object name, and list the private temporary folder after
 * the controller is gone.
 */
#include "adjust/panel/panel_slider.h"
#include "document/preview_fit.h"
#include "flow/run_flow.h"
#include "flow/temporary_folder.h"
#include "platform/testing/scripted_dialogs.h"
#include "screen/main_screen_view_controller.h"
#include "screen/panel_controller.h"
#include "screen/preview_presenter.h"

#include <QFileInfo>
#include <QDir>
#include <QDropEvent>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A small photo with some structure, so the engine has something to change.
QString writePhoto(const QString& folder, const QString& name, QSize size, QColor tint)
{
    // The picture is drawn without alpha, since it is saved as a JPEG.
    QImage image(size, QImage::Format_RGB888);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, tint.darker(300));
    gradient.setColorAt(1, tint.lighter(150));
    painter.fillRect(image.rect(), gradient);
    // The white block starts at a quarter of each side and spans a third of it. For 480 x 360 it
    // covers x 120 to 280 and y 90 to 210, which gives hard edges inside the gradient.
    painter.fillRect(QRect(size.width() / 4, size.height() / 4, size.width() / 3, size.height() / 3), Qt::white);
    painter.end();
    const QString path = QDir(folder).filePath(name);
    // No format is given, so the suffix of `name` picks the encoder; 92 is the quality passed to
    // it.
    image.save(path, nullptr, 92);
    return path;
}

QImage rgb(const QImage& image)
{
    // Pixel comparisons go through one format, so two pictures whose pixels agree are not reported
    // as different only because their formats differ.
    return image.convertToFormat(QImage::Format_RGB888);
}

// Each test starts from a fresh temporary folder holding a landscape and a portrait photo with
// different tints. It also gets a controller whose view is the central widget of a 1280 x 800
// window on screen. The controller is declared last, so it is destroyed before the window and the
// dialogs it was given.
class OpenFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable folder no photo could be written, so the test stops here.
        ASSERT_TRUE(files.isValid());
        photoA = writePhoto(files.path(), "harbour.jpg", QSize(480, 360), QColor(40, 90, 160));
        photoB = writePhoto(files.path(), "meadow.jpg", QSize(360, 480), QColor(60, 140, 50));
        // The controller is built only after both photos exist, and it is handed the scripted
        // dialogs it will ask.
        controller = std::make_unique<MainScreenViewController>(dialogs);
        window.setCentralWidget(controller->view());
        // The view is placed in the window first, and only then is the controller installed into
        // that window.
        controller->installInWindow(&window);
        window.resize(1280, 800);
        window.show();
        // Lets the show and the first layout happen, so sizes and geometry are settled before any
        // test reads them.
        QCoreApplication::processEvents();
    }

    // Until the opened photo's first result is on screen and the screen is idle.
    bool waitUntilShown(const QString& path)
    {
        // Shown means four things hold at once: the session holds this path, no run is under way,
        // no photo load is under way, and a result picture exists.
        const auto shown = [&] {
            return controller->session().path() == path && !controller->isRunning() && !controller->isLoadingPhoto()
                   && controller->shownResult();
        };
        // The spy is made before the loop so that no idle signal between a check and the next wait
        // is lost. Each signal or timeout leads to a new check.
        QSignalSpy idle(controller.get(), &MainScreenViewController::defaultModeEntered);
        QDeadlineTimer deadline(20000);
        // At least 1 ms is waited, so the remaining time near the deadline never turns into a zero
        // wait.
        while (!shown() && !deadline.hasExpired())
            idle.wait(int(std::max<qint64>(1, deadline.remainingTime())));
        // The state is checked once more after the loop, so a state reached just as the deadline
        // ends still counts.
        return shown();
    }

    // Until an open that was asked for has ended, shown or refused.
    bool waitForOpenToEnd(QSignalSpy& ended) { return !ended.isEmpty() || ended.wait(20000); }

    // A run with the HDR amount set on its slider, as a release of the slider would start it.
    void renderWithHdrAmount(double amount)
    {
        // The slider is set by value and the run is started directly, because no mouse release is
        // simulated here.
        window.findChild<PanelSlider*>("sliderHDRAmount")->setDoubleValue(amount);
        controller->render();
    }

    // Sends a drag-enter and then a drop carrying `urls` to the main container. Whether the enter
    // event was accepted is kept in lastDragAccepted. The drop is sent even when the enter was
    // refused, so tests can check that a refused drag loads nothing.
    void drop(const QList<QUrl>& urls)
    {
        QWidget* area = window.findChild<QWidget*>("vwMainContainer");
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &enter);
        lastDragAccepted = enter.isAccepted();
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &dropped);
    }

    QTemporaryDir files;
    QString photoA;
    QString photoB;
    ScriptedDialogs dialogs;
    QMainWindow window;
    std::unique_ptr<MainScreenViewController> controller;
    bool lastDragAccepted = false;
};

// The mask button turns on only once a photo is on screen. The open panel is asked once, with a
// filter naming JPEG. The shown result matches a file-route render of the same preview input,
// pixel for pixel.
TEST_F(OpenFlow, DialogOpenShowsTheSameEnhancedPreviewAsTheCommandLineRender)
{
    EXPECT_FALSE(controller->view()->findChild<QWidget*>("btnDrawMask")->isEnabled());
    dialogs.openPanelAnswer = photoA;
    controller->openPhoto();
    ASSERT_TRUE(waitUntilShown(photoA));
    EXPECT_TRUE(controller->view()->findChild<QWidget*>("btnDrawMask")->isEnabled());  // a photo to paint on
    ASSERT_EQ(dialogs.openPanelCalls.size(), 1);
    // The first item recorded for the only call must include the JPEG pattern.
    EXPECT_TRUE(dialogs.openPanelCalls.first().first().contains("*.jpg"));
    EXPECT_TRUE(dialogs.alerts.isEmpty());

    // The preview runs in memory: no working copy goes to the temporary folder.
    const Picture input = controller->session().previewInput();
    ASSERT_FALSE(input.isNull());
    EXPECT_FALSE(QFileInfo::exists(QDir(privateTemporaryFolder()).filePath("InputCroppedImg_harbour.png")));

    // What the engine's file entry points make of the preview-size copy is
    // exactly what the screen shows.
    const RunResult fileWay = renderPicture(input, "harbour.jpg", controller->panel().currentSettings(),
                                                privateTemporaryFolder(), EngineRoute::ScratchFiles);
    // The route's error text is streamed, so a failing render says why before the comparisons run.
    ASSERT_TRUE(fileWay.ok()) << fileWay.error.toStdString();
    const QImage rendered = rgb(fileWay.picture.image());
    EXPECT_EQ(rgb(controller->shownResult().image()), rendered);
    auto* after = window.findChild<QLabel*>("imgFilteredImgVW");
    EXPECT_EQ(rgb(after->pixmap().toImage()), rendered);
    // Rules out a result equal to its input, which would let the equality checks above pass
    // without any enhancement.
    EXPECT_NE(rendered, rgb(input.image()));  // the engine did change it

    // Drawn 1:1, exactly over the before picture.
    auto* before = window.findChild<QLabel*>("imgPreviewPhoto");
    // The same geometry, and a label size equal to the picture's size, mean the result is neither
    // scaled nor offset against the photo beneath it.
    EXPECT_EQ(after->geometry(), before->geometry());
    EXPECT_EQ(after->size(), rendered.size());
    // The file name is followed by two spaces in the info line.
    EXPECT_TRUE(window.findChild<QLabel*>("txtFileInfo")->text().startsWith("harbour.jpg  "));
    // The sizes, then the zoom.
    EXPECT_TRUE(window.findChild<QLabel*>("txtFileInfo")->text().contains("|  480 x 360  |  Fit ("));
}

TEST_F(OpenFlow, OpenGateAsksAboutTheFirstPhotoThenCancelsOrOpensTheSecond)
{
    controller->openThroughGate(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));

    dialogs.saveChangesAnswer = SaveChangesAnswer::Cancel;
    controller->openThroughGate(photoB);
    ASSERT_EQ(dialogs.saveChangesMessages.size(), 1);
    // The question quotes the open photo's file name, not its full path.
    EXPECT_EQ(dialogs.saveChangesMessages.first(),
              "Do you want to save the changes made to the image \"harbour.jpg\"? Your changes will be lost if you "
              "don't save them.");
    EXPECT_FALSE(controller->isLoadingPhoto());  // cancelled: no load waits
    EXPECT_EQ(controller->session().path(), photoA);

    dialogs.saveChangesAnswer = SaveChangesAnswer::DontSave;
    controller->openThroughGate(photoB);
    // The second try asks again, because harbour.jpg is still the photo that is open.
    EXPECT_EQ(dialogs.saveChangesMessages.size(), 2);
    ASSERT_TRUE(waitUntilShown(photoB));
    EXPECT_EQ(controller->session().photo()->file().fileName(), "meadow.jpg");
}

// A drop containing a non-photo, and a drop of a folder, are both refused already at drag enter. A
// drop of two photos is accepted, and they open one after the other.
TEST_F(OpenFlow, TwoDroppedPhotosOpenInOrderAndOthersAreRefused)
{
    const QString notes = QDir(files.path()).filePath("notes.txt");
    // Creates an empty text file; the temporary QFile closes it when it is destroyed.
    QFile(notes).open(QIODevice::WriteOnly);
    drop({QUrl::fromLocalFile(photoA), QUrl::fromLocalFile(notes)});
    EXPECT_FALSE(lastDragAccepted);
    drop({QUrl::fromLocalFile(files.path())});
    EXPECT_FALSE(lastDragAccepted);
    EXPECT_FALSE(controller->isLoadingPhoto());  // refused: no load waits
    // No photo was opened before, so the session holds no path.
    EXPECT_TRUE(controller->session().path().isEmpty());

    // Needed because the second photo of the pair finds harbour.jpg already open.
    dialogs.saveChangesAnswer = SaveChangesAnswer::DontSave;
    drop({QUrl::fromLocalFile(photoA), QUrl::fromLocalFile(photoB)});
    EXPECT_TRUE(lastDragAccepted);
    ASSERT_TRUE(waitUntilShown(photoB));
    // The first opened, then the second waited for it and asked about it.
    ASSERT_EQ(dialogs.saveChangesMessages.size(), 1);
    // Only one question was asked, and it was about the first photo, so the second open waited for
    // the first to finish.
    EXPECT_TRUE(dialogs.saveChangesMessages.first().contains("\"harbour.jpg\""));
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

// Each bad path raises exactly one alert, with a fixed title and the message for its case, and
// harbour.jpg stays open throughout.
TEST_F(OpenFlow, BadFilesAlertWithTheirTextsAndTheOpenPhotoStays)
{
    controller->openThroughGate(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));
    dialogs.saveChangesAnswer = SaveChangesAnswer::DontSave;

    // Three bad files are made: an empty file with a JPEG suffix, a file that starts with the PNG
    // signature followed by plain text, and a real JPEG copied under a suffix no reader takes.
    const QString empty = QDir(files.path()).filePath("empty.jpg");
    QFile(empty).open(QIODevice::WriteOnly);
    const QString corrupt = QDir(files.path()).filePath("corrupt.png");
    QFile c(corrupt);
    c.open(QIODevice::WriteOnly);
    c.write("\x89PNG\r\n\x1a\nnot really a picture");
    c.close();
    const QString unsupported = QDir(files.path()).filePath("harbour.jpg.unknownext");
    QFile::copy(photoA, unsupported);

    // Messages are compared in full, including their leading space. The folder and the missing
    // file get messages that name them.
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {empty, " Selected file is either damaged or not supported by application."},
        {corrupt, " Selected file is either damaged or not supported by application."},
        {unsupported, " File format not supported"},
        // Named on the command line: the window says what is wrong.
        {files.path(), QStringLiteral(" \"%1\" is a folder, not a photo.").arg(QFileInfo(files.path()).fileName())},
        {files.filePath("gone.jpg"), QStringLiteral(" There is no file \"%1\".").arg(files.filePath("gone.jpg"))},
    };
    for (const auto& c : cases) {
        // The alerts are cleared and a new spy is made for each case, so the count and the ended
        // signal belong to this path only.
        dialogs.alerts.clear();
        QSignalSpy ended(controller.get(), &MainScreenViewController::photoOpenEnded);
        controller->openThroughGate(c.path);
        ASSERT_TRUE(waitForOpenToEnd(ended)) << c.path.toStdString();
        ASSERT_EQ(dialogs.alerts.size(), 1) << c.path.toStdString();
        EXPECT_EQ(dialogs.alerts.first().title, "Can't open image file");
        EXPECT_EQ(dialogs.alerts.first().message, c.message);
        EXPECT_EQ(controller->session().path(), photoA);
    }
}

// The name appears from the call itself, before any loading: the empty-screen hint hides, and both
// the info label and the progress sheet's label read the opening text.
TEST_F(OpenFlow, AnOpenShowsThePhotosNameAtOnceAndNoEmptyScreenHint)
{
    auto* hint = window.findChild<QLabel*>("txtAddPhoto");
    auto* info = window.findChild<QLabel*>("txtFileInfo");
    ASSERT_TRUE(hint->isVisible());
    controller->openThroughGate(photoA);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(info->text(), QStringLiteral("Opening harbour.jpg\u2026"));
    EXPECT_EQ(window.findChild<QLabel*>("lblNewImgProgressbar")->text(), info->text());
    ASSERT_TRUE(waitUntilShown(photoA));
    EXPECT_TRUE(info->text().startsWith("harbour.jpg")) << info->text().toStdString();
    EXPECT_FALSE(hint->isVisible());
}

// Holds the sheet's drawing back for a while, then notes whether the photo was
// already loaded when the sheet was first drawn.
class LateSheetDrawing : public QObject {
public:
    // The hold timer starts counting at construction, so `holdMs` runs from the moment the filter
    // is made, not from the first paint.
    LateSheetDrawing(MainScreenViewController& controller, int holdMs) : controller_(controller), hold_(holdMs) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events other than paints pass through untouched, and so does every event once the first
        // paint has gone through.
        if (event->type() != QEvent::Paint || drawn_)
            return QObject::eventFilter(watched, event);
        // Returning true drops the paint, so the sheet stays undrawn until the hold expires.
        if (!hold_.hasExpired())
            return true;
        drawn_ = true;
        // A non-empty session path means the photo had already loaded before the first paint got
        // through.
        loadedBeforeDrawn_ = !controller_.session().path().isEmpty();
        return QObject::eventFilter(watched, event);
    }

    bool drawn_ = false;
    bool loadedBeforeDrawn_ = false;

private:
    MainScreenViewController& controller_;
    QDeadlineTimer hold_;
};

// If loading waited only on its own delay, the photo would load during the 700 ms hold and
// loadedBeforeDrawn_ would be true. It must stay false.
TEST_F(OpenFlow, ThePhotoLoadsOnlyOnceTheSheetIsDrawn)
{
    auto* sheet = window.findChild<QDialog*>("winNewImageProgress");
    ASSERT_NE(sheet, nullptr);
    LateSheetDrawing late(*controller, 700);  // longer than the load's own delay
    sheet->installEventFilter(&late);
    controller->openThroughGate(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));
    EXPECT_TRUE(late.drawn_);
    EXPECT_FALSE(late.loadedBeforeDrawn_);
    // The filter is taken off the sheet before `late` goes out of scope.
    sheet->removeEventFilter(&late);
}

// The file exists when the gate checks it and is deleted before the delayed read. The load itself
// therefore fails, and the alert names the missing file with the reason.
TEST_F(OpenFlow, FileGoneBetweenCheckAndLoadSaysWhy)
{
    controller->openThroughGate(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));
    dialogs.saveChangesAnswer = SaveChangesAnswer::DontSave;
    dialogs.alerts.clear();

    const QString leaving = QDir(files.path()).filePath("leaving.jpg");
    ASSERT_TRUE(QFile::copy(photoB, leaving));
    QSignalSpy ended(controller.get(), &MainScreenViewController::photoOpenEnded);
    controller->openThroughGate(leaving);  // checked now, read a moment later
    // The load must still be pending here; otherwise removing the file would come too late to have
    // any effect.
    ASSERT_TRUE(controller->isLoadingPhoto());
    ASSERT_TRUE(QFile::remove(leaving));
    ASSERT_TRUE(waitForOpenToEnd(ended));
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts.first().title, "Can't open image file");
    EXPECT_EQ(dialogs.alerts.first().message, " The file \"leaving.jpg\" cannot be opened: no such file.");
    EXPECT_EQ(controller->session().path(), photoA);
}

TEST_F(OpenFlow, PhotoCutShortOpensAndThePersonIsTold)
{
    QFile whole(photoA);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString cut = QDir(files.path()).filePath("cut.jpg");
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // chopped drops the last third of the bytes, so a 30000-byte file keeps its first 20000.
    out.write(whole.readAll().chopped(int(whole.size() / 3)));
    out.close();

    // A truncated JPEG still opens and is shown, with one alert that names the file and says it
    // ends early.
    controller->openThroughGate(cut);
    ASSERT_TRUE(waitUntilShown(cut));
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_TRUE(dialogs.alerts.first().message.contains("cut.jpg"));
    EXPECT_TRUE(dialogs.alerts.first().message.contains("ends early"));

    // Told once, not at every run.
    renderWithHdrAmount(40);
    // The run is awaited and its queued results are handled before the alerts are counted again.
    controller->waitForCurrentRun();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.alerts.size(), 1);
}

// Requests made while a run is under way are dropped, not queued.
TEST_F(OpenFlow, SecondRunRequestWhileOneIsUnderWayIsIgnored)
{
    controller->openThroughGate(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));
    const Picture first = controller->shownResult();

    renderWithHdrAmount(100);
    // The run at 100 must still be going, so that the next requests arrive during it.
    ASSERT_TRUE(controller->isRunning());
    renderWithHdrAmount(50);
    controller->render();
    controller->waitForCurrentRun();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->isRunning());
    const QImage strong = rgb(controller->shownResult().image());
    // The strong run's result differs from the result shown after opening.
    EXPECT_NE(strong, rgb(first.image()));

    // Had the second request started a run, this would be its (weaker) picture.
    renderWithHdrAmount(50);
    controller->waitForCurrentRun();
    QCoreApplication::processEvents();
    EXPECT_NE(rgb(controller->shownResult().image()), strong);
}

// When the engine returns a failure, the screen leaves running mode and the add button is enabled
// again. One alert wraps the engine's text between a fixed prefix and a full stop, and the earlier
// result stays on screen.
TEST_F(OpenFlow, RunWhoseEngineWritesNothingSaysWhyAndReturnsToDefaultMode)
{
    controller->openThroughGate(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));
    const QImage shown = rgb(controller->shownResult().image());

    // An engine that gives nothing back.
    controller->session().setEngine([](const Picture&, const QString& name, const EngineSwitches&, const QString&) {
        // The failure text carries the name passed in, harbour.jpg, which the alert repeats.
        return RunResult::failure(QStringLiteral("the engine wrote no output for %1").arg(name));
    });
    renderWithHdrAmount(60);
    controller->waitForCurrentRun();
    QCoreApplication::processEvents();

    EXPECT_FALSE(controller->isRunning());
    EXPECT_TRUE(window.findChild<QWidget*>("btnAddPhoto")->isEnabled());
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts.first().title, "Can't enhance image");
    EXPECT_EQ(dialogs.alerts.first().message, "The picture could not be enhanced: the engine wrote no output for harbour.jpg.");
    EXPECT_EQ(rgb(controller->shownResult().image()), shown);
}

// Destroying the controller while a run is under way must leave no file made from the photo in the
// private temporary folder. Other entries may remain.
TEST_F(OpenFlow, TemporaryFolderHoldsNothingOfThePhotoAfterTheWindowCloses)
{
    controller->openThroughGate(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));
    renderWithHdrAmount(80);  // closing while a run is under way
    controller.reset();
    // Nothing made from the photo stays; the speed measurement's reference
    // copy (and a shared picture of another test) belong to the process.
    const QStringList left = QDir(privateTemporaryFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : left) {
        // Only names holding these prefixes, or exactly outTestImg.png, count as made from the
        // photo.
        EXPECT_FALSE(name.contains("InputCroppedImg_") || name.contains("HDRAlgo_") || name == "outTestImg.png")
            << name.toStdString();
    }
}

// After a resize, the old result is scaled rather than replaced by the untouched photo. The end of
// the live resize makes a new input at the new fit and runs it.
TEST_F(OpenFlow, ResizeEndMakesANewPreviewSizeInputAndRunsAgain)
{
    controller->openThroughGate(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));
    window.resize(1100, 720);
    QCoreApplication::processEvents();
    controller->windowDidResize();
    // The result stays on screen, scaled to the new fit: the untouched photo never flashes.
    const QSizeF fitted = controller->preview().fittedSize();
    EXPECT_TRUE(window.findChild<QWidget*>("vwDenoisedPreview")->isVisible());
    // Equal pixmap sizes mean the result and the photo are scaled to the same fit.
    EXPECT_EQ(window.findChild<QLabel*>("imgFilteredImgVW")->pixmap().size(),
              window.findChild<QLabel*>("imgPreviewPhoto")->pixmap().size());
    controller->windowDidEndLiveResize();
    QCoreApplication::processEvents();  // the new preview input is made queued
    controller->waitForCurrentRun();
    ASSERT_TRUE(waitUntilShown(photoA));
    // The new result has exactly the pixel size that previewCopyPixelSize gives for that fit.
    EXPECT_EQ(controller->shownResult().image().size(), previewCopyPixelSize(fitted));
    EXPECT_TRUE(window.findChild<QWidget*>("vwDenoisedPreview")->isVisible());

    // Hovering the button hides the result so the photo beneath shows; leaving the button shows
    // the result again.
    controller->preview().mouseEnteredOnButton();
    EXPECT_FALSE(window.findChild<QWidget*>("vwDenoisedPreview")->isVisible());
    controller->preview().mouseExitedFromButton();
    EXPECT_TRUE(window.findChild<QWidget*>("vwDenoisedPreview")->isVisible());
}

}  // namespace
