#pragma once

// Our filter layer: the named filters of the adjustment chain as a lazy graph.
//
// A FilterImage is a node of the graph with an extent (in points, origin at
// 0, 0). Filters are looked up by name, take named inputs (numbers, two-component
// vectors and images) and give an output image; nothing is computed until the
// graph is rendered. Rendering runs on the CPU in linear-light premultiplied
// float RGBA: sRGB is decoded at the graph's input and encoded when rendering.
// Consecutive point operations are fused into one pass; blurs, sharpening, noise
// reduction and highlight/shadow are passes of their own.

#include "platform/picture.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tonelift {

struct FilterNode;

// The filters' well-known input names.
inline const QString kInputImageKey = QStringLiteral("inputImage");
inline const QString kInputBackgroundImageKey = QStringLiteral("inputBackgroundImage");
inline const QString kInputTargetImageKey = QStringLiteral("inputTargetImage");
inline const QString kInputMaskImageKey = QStringLiteral("inputMaskImage");
inline const QString kInputEVKey = QStringLiteral("inputEV");
inline const QString kInputSharpnessKey = QStringLiteral("inputSharpness");
inline const QString kInputAngleKey = QStringLiteral("inputAngle");
inline const QString kInputRadiusKey = QStringLiteral("inputRadius");

// Without a radius, the tone map looks across this share of the picture's
// width (width / kToneMapWidthShare pixels).
constexpr double kToneMapWidthShare = 150.0;
// The gaussian sigma, in pixels, of the sharpening's default radius and of the
// noise reduction's smoothing.
constexpr double kDetailSigma = 1.69;

// An image of the filter graph: a shared, immutable node plus its extent.
class FilterImage {
public:
    FilterImage() = default;
    // The picture's pixels, decoded lazily. When the picture's size in points
    // differs from its pixel size, the extent is the size in points (the pixel
    // grid is kept; radii given in points are scaled to pixels).
    static FilterImage fromPicture(const Picture& picture);

    bool isNull() const { return !node_; }
    // Origin (0, 0), size in points; empty for a null image.
    QRectF extent() const;
    // The pixel grid the image is evaluated on.
    QSize pixelSize() const;

    const std::shared_ptr<const FilterNode>& node() const { return node_; }
    explicit FilterImage(std::shared_ptr<const FilterNode> node) : node_(std::move(node)) {}

private:
    std::shared_ptr<const FilterNode> node_;
};

// One named filter with its inputs. Made with filterWithName(), which sets the
// filter's default inputs.
class Filter {
public:
    // Null for a name we do not provide.
    static std::unique_ptr<Filter> filterWithName(const QString& name);
    // The names of the thirteen filters.
    static QStringList filterNames();

    const QString& name() const { return name_; }
    // Every input key the filter knows, images included.
    QStringList inputKeys() const;

    // Back to the default inputs (image inputs are left as they are).
    void setDefaults();
    // Setting a key the filter does not know is ignored, as is a value of the wrong kind.
    void setValue(const QString& key, double value);
    void setVector(const QString& key, QPointF value);
    void setImage(const QString& key, const FilterImage& image);

    double value(const QString& key) const;
    QPointF vector(const QString& key) const;
    FilterImage image(const QString& key) const;

    // Drops every image input, so the filter holds no picture after use.
    void clearImages();

    // Null when an image input the filter needs is missing.
    FilterImage outputImage() const;

private:
    explicit Filter(QString name);

    QString name_;
    std::map<QString, double> numbers_;
    std::map<QString, QPointF> vectors_;
    std::map<QString, FilterImage> images_;
};

// Renders the rectangle `fromRect` (points, origin top left) of the image into a
// new picture of `size` points, drawn at `atPoint`; parts of the picture the
// rectangle does not cover are transparent. Null for a null image or one whose
// extent has no area.
Picture renderFilterImage(const FilterImage& image, QSizeF size, QPointF atPoint, QRectF fromRect);

// Renders the image only where `where` equals `mark` (any non-zero byte for a
// negative mark; one byte a pixel of the image's grid, rows packed) and writes
// red, green and blue there into
// `into`, a premultiplied RGBA8888 image of that grid; alpha and the other
// pixels are left alone. The bytes are those a full render would give. False
// when the image is null or the sizes do not match.
bool renderRgbWhere(const FilterImage& image, const std::vector<uint8_t>& where, int mark, QImage& into);

// sRGB transfer functions, exposed for tests.
float srgbToLinear(float encoded);
float linearToSrgb(float linear);

} // namespace tonelift
