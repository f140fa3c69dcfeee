#include "document/preview_fit.h"

#include <gtest/gtest.h>

TEST(PreviewFit, PreviewAreaInTheMainArea)
{
    const struct {
        QSizeF main;
        QRectF frame;
    } cases[] = {
        {{2000, 1400}, {250, 105, 1500, 1190}},
        {{1000, 800}, {0, 5, 1000, 790}},
        {{1001.7, 800.9}, {0, 5, 1001, 790}}, // truncated, the fractions land in x and y
        {{1503, 1211}, {1, 10, 1500, 1190}},
        {{0, 0}, {0, 5, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(previewContainerFrame(c.main), c.frame) << c.main.width() << "x" << c.main.height();
}

TEST(PreviewFit, PictureFittedIntoTheContainer)
{
    const QSizeF container(1000, 790);

    const PreviewFit wide = fitPictureInContainer({4000, 3000}, container);
    EXPECT_EQ(wide.scaledImageSize, QSizeF(1000, 750));
    EXPECT_EQ(wide.imageFrame, QRectF(0, 20, 1000, 750));

    // The height ratio is kept as a 32-bit float, which makes the width a hair
    // above 592.5; both sides must follow the same arithmetic to the bit.
    const PreviewFit tall = fitPictureInContainer({3000, 4000}, container);
    const double rh = double(float(4000.0 / 790.0));
    EXPECT_EQ(tall.scaledImageSize.height(), 790);
    EXPECT_EQ(tall.scaledImageSize.width(), 3000 / rh);
    EXPECT_GT(tall.scaledImageSize.width(), 592.5);
    EXPECT_LT(tall.scaledImageSize.width(), 592.51);
    EXPECT_EQ(tall.imageFrame.x(), 500 - 0.5 * tall.scaledImageSize.width());
    EXPECT_EQ(tall.imageFrame.y(), 0);

    // Same ratio as the container: the height branch, filling it.
    EXPECT_EQ(fitPictureInContainer({2000, 1580}, container).imageFrame, QRectF(0, 0, 1000, 790));
    // Smaller than the container: scaled up to fill it, like any other.
    EXPECT_EQ(fitPictureInContainer({500, 250}, container).scaledImageSize, QSizeF(1000, 500));
    // The zoom factor scales the fitted size about the container's centre.
    EXPECT_EQ(fitPictureInContainer({4000, 3000}, container, 0.5f).imageFrame, QRectF(250, 207.5, 500, 375));
}

TEST(PreviewFit, NothingToFit)
{
    for (const auto& [picture, container] : {std::pair<QSizeF, QSizeF>{{0, 300}, {1000, 790}},
                                             {{400, 300}, {0, 790}},
                                             {{400, 300}, {1000, 0}},
                                             {{-4, 3}, {1000, 790}}}) {
        const PreviewFit fit = fitPictureInContainer(picture, container);
        EXPECT_TRUE(fit.scaledImageSize.isEmpty());
        EXPECT_TRUE(fit.imageFrame.isEmpty());
    }
}

TEST(PreviewFit, PreviewCopyInWholePixels)
{
    EXPECT_EQ(previewCopyPixelSize({1000, 750}), QSize(1000, 750));
    EXPECT_EQ(previewCopyPixelSize({592.5004, 790}), QSize(592, 790));
    EXPECT_EQ(previewCopyPixelSize({0.5, 790}), QSize());
}

TEST(PreviewFit, DevicePixelsOnScaledScreens)
{
    const QRectF tall = fitPictureInContainer({3000, 4000}, {1000, 790}).imageFrame;
    const struct {
        qreal ratio;
        QRectF frame;
        QRect pixels;
    } cases[] = {
        {1, {0, 20, 1000, 750}, {0, 20, 1000, 750}},
        {2, {0, 20, 1000, 750}, {0, 40, 2000, 1500}},
        {1.25, {0, 20, 1000, 750}, {0, 25, 1250, 938}},
        {1.5, tall, {306, 0, 888, 1185}}, // edges 305.62 and 1194.38, rounded one by one
        {0, {0, 20, 1000, 750}, {0, 20, 1000, 750}}, // no ratio known: one to one
    };
    for (const auto& c : cases)
        EXPECT_EQ(devicePixelFrame(c.frame, c.ratio), c.pixels) << c.ratio;
    EXPECT_EQ(devicePixelSize({1000, 750}, 1.25), QSize(1250, 938));
    EXPECT_EQ(devicePixelSize({1000, 750}, 2), QSize(2000, 1500));
}
