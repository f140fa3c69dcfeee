#include "document/deep_picture.h"

#include "document/raw_reader.h"
#include "document/reason.h"

#include <QCoreApplication>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The window the change is measured over, in pixels each side: wider than a
// sky's 8-bit bands are apart, so the local fit sees the slope the runs gave
// the gradient rather than its steps. Bands lie further apart the larger the
// picture, so the window grows with it: a 64th of the longer side, at least
// kWindowRadius.
constexpr int kWindowRadius = 16;
constexpr int kWindowShare = 64;
// The fit is made on a copy scaled down so that the window is this many
// pixels each side there: the fit is smooth over the window anyway, and
// memory and time drop with the square of the factor.
constexpr int kCoarseRadius = 8;
// Keeps the fit steady where the source is flat (in 8-bit levels squared).
constexpr double kFlatness = 0.05;
// Texture: the source's variance over 5 x 5 pixels, in 8-bit levels squared;
// at kTextureLevels half the detail the fit misses is added back.
constexpr int kTextureRadius = 2;
constexpr float kTextureLevels = 2.0f;

cv::Mat boxMean(const cv::Mat& values, int radius)
{
    cv::Mat mean;
    cv::boxFilter(values, mean, CV_32F, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1), true,
                  cv::BORDER_REFLECT);
    return mean;
}

// One channel: the result as a local straight line of the source, out = a *
// in + b, a and b fitted over the window and smoothed (a guided filter with
// the 16-bit source as its guide), plus what the line misses by more than
// the 8-bit rounding.
cv::Mat deepChannel(const cv::Mat& in16, const cv::Mat& out8)
{
    const int window = std::max(kWindowRadius, std::max(in16.cols, in16.rows) / kWindowShare);
    const int factor = std::max(1, window / kCoarseRadius);
    cv::Mat guide = in16, target = out8;
    if (factor > 1) {
        const cv::Size coarse(std::max(1, in16.cols / factor), std::max(1, in16.rows / factor));
        cv::resize(in16, guide, coarse, 0, 0, cv::INTER_AREA);
        cv::resize(out8, target, coarse, 0, 0, cv::INTER_AREA);
    }
    const int radius = std::max(1, window / factor);
    const cv::Mat meanIn = boxMean(guide, radius), meanOut = boxMean(target, radius);
    const cv::Mat spread = boxMean(guide.mul(guide), radius) - meanIn.mul(meanIn);
    const cv::Mat together = boxMean(guide.mul(target), radius) - meanIn.mul(meanOut);
    cv::Mat slope;
    cv::divide(together, spread + cv::Scalar::all(kFlatness), slope);
    const cv::Mat offset = meanOut - slope.mul(meanIn);
    cv::Mat smoothSlope = boxMean(slope, radius), smoothOffset = boxMean(offset, radius);
    if (factor > 1) {
        cv::resize(smoothSlope, smoothSlope, in16.size(), 0, 0, cv::INTER_LINEAR);
        cv::resize(smoothOffset, smoothOffset, in16.size(), 0, 0, cv::INTER_LINEAR);
    }
    cv::Mat fitted = smoothSlope.mul(in16) + smoothOffset;
    // Detail the adjustments added (sharpening) is kept where the source has
    // texture of its own; where it is smooth (a sky), what the line misses is
    // the 8-bit result's bands and the edges the runs drew along them.
    const cv::Mat near = boxMean(in16, kTextureRadius);
    cv::Mat texture = boxMean(in16.mul(in16), kTextureRadius) - near.mul(near);
    cv::Mat missed = out8 - fitted;
    missed.forEach<float>([&smoothSlope, &texture](float& value, const int* at) {
        const float rounding = 0.5f * std::abs(smoothSlope.at<float>(at[0], at[1])) + 0.5f;
        const float size = std::abs(value) - rounding;
        const float spread = std::max(0.0f, texture.at<float>(at[0], at[1]));
        value = size > 0 ? std::copysign(size, value) * spread / (spread + kTextureLevels) : 0.0f;
    });
    return fitted + missed;
}

bool isDeepFormat(QImage::Format format)
{
    return format == QImage::Format_RGBA64 || format == QImage::Format_RGBX64
           || format == QImage::Format_RGBA64_Premultiplied || format == QImage::Format_Grayscale16;
}

// Three float channels 0..255 from an 8-bit picture.
cv::Mat levelsOf8Bit(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), size_t(rgb.bytesPerLine()));
    cv::Mat levels;
    view.convertTo(levels, CV_32FC3);
    return levels;
}

// The same in 8-bit levels with the 16-bit fraction kept.
cv::Mat levelsOf16Bit(const QImage& image)
{
    const QImage rgbx = image.convertToFormat(QImage::Format_RGBX64);
    const cv::Mat view(rgbx.height(), rgbx.width(), CV_16UC4, const_cast<uchar*>(rgbx.constBits()),
                       size_t(rgbx.bytesPerLine()));
    cv::Mat rgb, levels;
    cv::cvtColor(view, rgb, cv::COLOR_RGBA2RGB);
    rgb.convertTo(levels, CV_32FC3, 1.0 / 257.0);
    return levels;
}

} // namespace

bool hasDeepPixels(const QString& path)
{
    if (isRawPicturePath(path))
        return true;
    QImageReader reader(path);
    const QByteArray type = reader.format();
    return (type == "png" || type == "tiff") && isDeepFormat(reader.imageFormat());
}

QImage readDeepPicture(const QString& path, QString* reason)
{
    QImage image;
    if (isRawPicturePath(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            setReason(reason, file.errorString());
            return QImage();
        }
        image = developRawPictureDeep(file.readAll(), reason);
    } else {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        image = reader.read();
        if (image.isNull()) {
            setReason(reason, reader.errorString());
            return QImage();
        }
        if (!isDeepFormat(image.format())) {
            setReason(reason, QCoreApplication::translate("PictureReasons", "the picture has 8 bits per channel"));
            return QImage();
        }
        // As the working picture: in sRGB.
        if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
            image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    }
    if (image.isNull())
        return QImage();
    image = image.convertToFormat(QImage::Format_RGBX64);
    image.setColorSpace(QColorSpace());
    return image;
}

QImage deepResult(const QImage& deepSource, const QImage& working, const QImage& result)
{
    if (deepSource.isNull() || deepSource.size() != working.size() || working.size() != result.size())
        return QImage();
    std::vector<cv::Mat> in16, out8;
    cv::split(levelsOf16Bit(deepSource), in16);
    cv::split(levelsOf8Bit(result), out8);
    std::vector<cv::Mat> levels(3);
    for (size_t c = 0; c < 3; ++c) {
        levels[c] = deepChannel(in16[c], out8[c]);
        in16[c].release();
        out8[c].release();
    }
    cv::Mat merged, samples;
    cv::merge(levels, merged);
    merged.convertTo(samples, CV_16UC3, 257.0); // rounded and clamped to 0..65535

    QImage deep(deepSource.size(), QImage::Format_RGBX64);
    if (deep.isNull())
        return QImage();
    cv::Mat out(deep.height(), deep.width(), CV_16UC4, deep.bits(), size_t(deep.bytesPerLine()));
    cv::cvtColor(samples, out, cv::COLOR_RGB2RGBA); // alpha 65535
    return deep;
}
