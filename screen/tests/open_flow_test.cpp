#include "flow/export_flow.h"
#include "flow/temporary_folder.h"
#include "platform/testing/scripted_dialogs.h"
#include "screen/main_screen_view_controller.h"

#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A small photo with some structure, so the engine has something to change.
QString writePhoto(const QString& folder, const QString& name, QSize size, QColor tint)
{
    QImage image(size, QImage::Format_RGB888);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, tint.darker(300));
    gradient.setColorAt(1, tint.lighter(150));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(size.width() / 4, size.height() / 4, size.width() / 3, size.height() / 3), Qt::white);
    painter.end();
    const QString path = QDir(folder).filePath(name);
    image.save(path, nullptr, 92);
    return path;
}

QImage rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB888);
}

class OpenFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        photoA = writePhoto(files.path(), "harbour.jpg", QSize(480, 360), QColor(40, 90, 160));
        photoB = writePhoto(files.path(), "meadow.jpg", QSize(360, 480), QColor(60, 140, 50));
        controller = std::make_unique<MainScreenViewController>(state, dialogs);
        window.setCentralWidget(controller->view());
        controller->setupTitleBarViewForWindow(&window);
        window.resize(1280, 800);
        window.show();
        QCoreApplication::processEvents();
    }

    // Until the opened photo's first result is on screen and the screen is idle.
    bool waitUntilShown(const QString& path)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            if (state.selectedImageFile == path && !controller->isRunningAlgorithm() && !controller->isPreparingInput()
                && controller->imgFilteredOriginal())
                return true;
            QTest::qWait(10);
        }
        return false;
    }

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
    AppDocumentState state;
    ScriptedDialogs dialogs;
    QMainWindow window;
    std::unique_ptr<MainScreenViewController> controller;
    bool lastDragAccepted = false;
};

TEST_F(OpenFlow, DialogOpenShowsTheSameEnhancedPreviewAsTheCommandLineRender)
{
    dialogs.openPanelAnswer = photoA;
    controller->btnAddPhotoTapped(nullptr);
    ASSERT_TRUE(waitUntilShown(photoA));
    ASSERT_EQ(dialogs.openPanelCalls.size(), 1);
    EXPECT_TRUE(dialogs.openPanelCalls.first().first().contains("*.jpg"));
    EXPECT_TRUE(dialogs.alerts.isEmpty());

    // The engine input in the temporary folder is the preview-size copy.
    const QString input = state.selectedImageFileToProccessing;
    EXPECT_EQ(QFileInfo(input).fileName(), "InputCroppedImg_harbour.png");
    EXPECT_EQ(QFileInfo(input).absolutePath(), QFileInfo(privateTemporaryFolder()).absoluteFilePath());
    EXPECT_EQ(rgb(QImage(input)), rgb(controller->imgPreviewSizeScaled().image()));

    // What tonelift-cli render makes of that copy is exactly what the screen shows.
    ExportRequest request;
    request.source = input;
    request.destination = QDir(files.path()).filePath("rendered.png");
    const ExportResult exported = exportPhoto(request, privateTemporaryFolder());
    ASSERT_TRUE(exported.saved) << exported.error.toStdString();
    const QImage rendered = rgb(QImage(request.destination));
    EXPECT_EQ(rgb(controller->imgFilteredOriginal().image()), rendered);
    auto* after = window.findChild<QLabel*>("imgFilteredImgVW");
    EXPECT_EQ(rgb(after->pixmap().toImage()), rendered);
    EXPECT_NE(rendered, rgb(controller->imgPreviewSizeScaled().image()));  // the engine did change it

    // Drawn 1:1, exactly over the before picture.
    auto* before = window.findChild<QLabel*>("imgPreviewPhoto");
    EXPECT_EQ(after->geometry(), before->geometry());
    EXPECT_EQ(after->size(), rendered.size());
    EXPECT_TRUE(window.findChild<QLabel*>("txtFileInfo")->text().startsWith("harbour.jpg  "));
    EXPECT_TRUE(window.findChild<QLabel*>("txtFileInfo")->text().endsWith("|  480 x 360 "));
}

TEST_F(OpenFlow, OpenGateAsksAboutTheFirstPhotoThenCancelsOrOpensTheSecond)
{
    controller->openPhotoFromCommandLine(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));

    dialogs.saveChangesAnswer = SaveChangesAnswer::Cancel;
    controller->photoDraggedWithPath(photoB);
    ASSERT_EQ(dialogs.saveChangesMessages.size(), 1);
    EXPECT_EQ(dialogs.saveChangesMessages.first(),
              "Do you want to save the changes made to the image \"harbour.jpg\" ? Your changes will be lost if you "
              "don't save them.");
    QTest::qWait(400);
    EXPECT_EQ(state.selectedImageFile, photoA);  // cancelled: the first stays

    dialogs.saveChangesAnswer = SaveChangesAnswer::DontSave;
    controller->photoDraggedWithPath(photoB);
    EXPECT_EQ(dialogs.saveChangesMessages.size(), 2);
    ASSERT_TRUE(waitUntilShown(photoB));
    EXPECT_EQ(state.arraySelectedImagesToProcess, QStringList{photoB});
    // The first photo's engine input went with it.
    EXPECT_FALSE(QFileInfo::exists(QDir(privateTemporaryFolder()).filePath("InputCroppedImg_harbour.png")));
}

TEST_F(OpenFlow, TwoDroppedPhotosOpenInOrderAndOthersAreRefused)
{
    const QString notes = QDir(files.path()).filePath("notes.txt");
    QFile(notes).open(QIODevice::WriteOnly);
    drop({QUrl::fromLocalFile(photoA), QUrl::fromLocalFile(notes)});
    EXPECT_FALSE(lastDragAccepted);
    drop({QUrl::fromLocalFile(files.path())});
    EXPECT_FALSE(lastDragAccepted);
    QTest::qWait(400);
    EXPECT_TRUE(state.selectedImageFile.isEmpty());

    dialogs.saveChangesAnswer = SaveChangesAnswer::DontSave;
    drop({QUrl::fromLocalFile(photoA), QUrl::fromLocalFile(photoB)});
    EXPECT_TRUE(lastDragAccepted);
    ASSERT_TRUE(waitUntilShown(photoB));
    // The first opened, then the second waited for it and asked about it.
    ASSERT_EQ(dialogs.saveChangesMessages.size(), 1);
    EXPECT_TRUE(dialogs.saveChangesMessages.first().contains("\"harbour.jpg\""));
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

TEST_F(OpenFlow, BadFilesAlertWithTheirTextsAndTheOpenPhotoStays)
{
    controller->openPhotoFromCommandLine(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));
    dialogs.saveChangesAnswer = SaveChangesAnswer::DontSave;

    const QString empty = QDir(files.path()).filePath("empty.jpg");
    QFile(empty).open(QIODevice::WriteOnly);
    const QString corrupt = QDir(files.path()).filePath("corrupt.png");
    QFile c(corrupt);
    c.open(QIODevice::WriteOnly);
    c.write("\x89PNG\r\n\x1a\nnot really a picture");
    c.close();
    const QString unsupported = QDir(files.path()).filePath("harbour.jpg.unknownext");
    QFile::copy(photoA, unsupported);

    const struct {
        QString path;
        QString message;
    } cases[] = {
        {empty, " Selected file is either damaged or not supported by application."},
        {corrupt, " Selected file is either damaged or not supported by application."},
        {unsupported, " File format not suppored"},
    };
    for (const auto& c : cases) {
        dialogs.alerts.clear();
        controller->photoDraggedWithPath(c.path);
        QTest::qWait(400);
        ASSERT_EQ(dialogs.alerts.size(), 1) << c.path.toStdString();
        EXPECT_EQ(dialogs.alerts.first().title, "Can't open image file");
        EXPECT_EQ(dialogs.alerts.first().message, c.message);
        EXPECT_EQ(state.selectedImageFile, photoA);
    }
}

TEST_F(OpenFlow, PhotoCutShortOpensAndThePersonIsTold)
{
    QFile whole(photoA);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString cut = QDir(files.path()).filePath("cut.jpg");
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(whole.readAll().chopped(int(whole.size() / 3)));
    out.close();

    controller->openPhotoFromCommandLine(cut);
    ASSERT_TRUE(waitUntilShown(cut));
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_TRUE(dialogs.alerts.first().message.contains("cut.jpg"));
    EXPECT_TRUE(dialogs.alerts.first().message.contains("ends early"));

    // Told once, not at every run.
    controller->enhanceImageWithSliderValue(40);
    controller->waitForCurrentRun();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.alerts.size(), 1);
}

TEST_F(OpenFlow, SecondRunRequestWhileOneIsUnderWayIsIgnored)
{
    controller->openPhotoFromCommandLine(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));
    const Picture first = controller->imgFilteredOriginal();

    controller->enhanceImageWithSliderValue(100);
    ASSERT_TRUE(controller->isRunningAlgorithm());
    controller->enhanceImageWithSliderValue(50);
    controller->applyCustomEnhanceFilter();
    controller->waitForCurrentRun();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->isRunningAlgorithm());
    const QImage strong = rgb(controller->imgFilteredOriginal().image());
    EXPECT_NE(strong, rgb(first.image()));

    // Had the second request started a run, this would be its (weaker) picture.
    controller->enhanceImageWithSliderValue(50);
    controller->waitForCurrentRun();
    QCoreApplication::processEvents();
    EXPECT_NE(rgb(controller->imgFilteredOriginal().image()), strong);
}

TEST_F(OpenFlow, RunWhoseEngineWritesNothingSaysWhyAndReturnsToDefaultMode)
{
    controller->openPhotoFromCommandLine(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));
    const QImage shown = rgb(controller->imgFilteredOriginal().image());

    // A folder where the engine's output should go: the engine cannot write it.
    QDir temporary(privateTemporaryFolder());
    ASSERT_TRUE(temporary.mkdir("OutputtForHDRAlgo_InputCroppedImg_harbour.png"));
    controller->enhanceImageWithSliderValue(60);
    controller->waitForCurrentRun();
    QCoreApplication::processEvents();
    temporary.rmdir("OutputtForHDRAlgo_InputCroppedImg_harbour.png");

    EXPECT_FALSE(controller->isRunningAlgorithm());
    EXPECT_TRUE(window.findChild<QWidget*>("btnAddPhoto")->isEnabled());
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts.first().title, "Can't enhance image");
    EXPECT_FALSE(dialogs.alerts.first().message.isEmpty());
    EXPECT_EQ(rgb(controller->imgFilteredOriginal().image()), shown);
}

TEST_F(OpenFlow, TemporaryFolderHoldsNothingOfThePhotoAfterTheWindowCloses)
{
    controller->openPhotoFromCommandLine(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));
    controller->enhanceImageWithSliderValue(80);  // closing while a run is under way
    controller.reset();
    // Nothing made from the photo stays; the speed measurement's reference
    // copy (and a shared picture of another test) belong to the process.
    const QStringList left = QDir(privateTemporaryFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : left) {
        EXPECT_FALSE(name.contains("InputCroppedImg_") || name.contains("HDRAlgo_") || name == "outTestImg.png")
            << name.toStdString();
    }
}

TEST_F(OpenFlow, ResizeEndMakesANewPreviewSizeInputAndRunsAgain)
{
    controller->openPhotoFromCommandLine(photoA);
    ASSERT_TRUE(waitUntilShown(photoA));
    window.resize(1100, 720);
    QCoreApplication::processEvents();
    controller->windowDidResize();
    EXPECT_FALSE(window.findChild<QWidget*>("vwDenoisedPreview")->isVisible());  // only the before picture, refitted
    const QSizeF fitted = controller->scaledImageSize();
    controller->windowDidEndLiveResize();
    QTest::qWait(50);
    controller->waitForCurrentRun();
    ASSERT_TRUE(waitUntilShown(photoA));
    EXPECT_EQ(controller->imgFilteredOriginal().image().size(), previewCopyPixelSize(fitted));
    EXPECT_TRUE(window.findChild<QWidget*>("vwDenoisedPreview")->isVisible());

    controller->mouseEnteredOnButton();
    EXPECT_FALSE(window.findChild<QWidget*>("vwDenoisedPreview")->isVisible());
    controller->mouseExitedFromButton();
    EXPECT_TRUE(window.findChild<QWidget*>("vwDenoisedPreview")->isVisible());
}

}  // namespace
