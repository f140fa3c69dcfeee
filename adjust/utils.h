#pragma once

#include "platform/picture.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class SettingObject;
namespace tonelift {
class FilterImage;
class Filter;
}

// The colour bands of the per-colour adjustments.
enum class ColorKey { Red, Yellow, Green, Cyan, Blue, Violet, Other };

// Picture, file and view operations shared by the whole program. One shared
// instance; it holds no state, so every operation is safe on any thread.
//
// Implemented across several files:
//   utils.cpp          conversions, scaling, orientation, files, saving, points
//   utils_filters.cpp  filter wrappers, mask blend, glow, vignette
//   chain.cpp          the adjustment chain
//   per_colour.cpp     per-colour hue, saturation and lightness
// The widget helpers are in adjust/views/utils_views.h (the widgets target).
class Utils {
public:
    static Utils& sharedUtils();

    // --- Pictures and bitmaps --------------------------------------------
    // The picture's pixels as a bitmap (null for a null picture).
    QImage getCgiImageRef(const Picture& picture) const;
    // Pixel bytes, RGBA, 4 bytes a pixel, rows packed; null for a null picture.
    std::unique_ptr<unsigned char[]> NSImageToCharByteArray(const Picture& picture) const;
    // The picture drawn over transparency at the given opacity.
    Picture getTransparentImageFromImage(const Picture& picture, double factor) const;
    // Exactly the requested size; the picture itself when the size already matches.
    Picture scaleImage(const Picture& picture, QSizeF newSize) const;

    // --- The filter graph (adjust/filters.h) -----------------------------
    // The picture as a filter-graph image whose extent is the picture's size
    // in points; null for a null picture.
    tonelift::FilterImage getCIImageFromNSImage(const Picture& picture) const;
    // A new picture of `size` into which the image's `fromRect` is drawn at
    // `atPoint`. Null when the image is null or its extent has no area.
    Picture getDrawedImage(const tonelift::FilterImage& image, QSizeF size, QPointF atPoint, QRectF fromRect) const;
    // Drops the filter's image inputs so it holds no picture after use.
    void clearAllInPutParametersFromcurrentFilter(tonelift::Filter& filter) const;

    // --- Filter wrappers (render at the argument's size) -----------------
    Picture hueImage(const Picture& picture, float angle) const;
    Picture saturateImage(const Picture& picture, float amount) const;
    Picture adjustExposureOfImage(const Picture& picture, float value) const;
    Picture getGaussianBlurredImage(const Picture& picture, float radius) const;
    Picture blendImage(const Picture& background, const QString& blendMode, const Picture& foreground) const;

    // Foreground shows where the mask is white, background where it is black
    // or where the mask does not reach. Rendered at the foreground's size.
    Picture blendWithAlphaMask(const Picture& foreground, double ignored, const Picture& background,
                               const Picture& mask) const;

    // Glow and vignette of the adjustment chain.
    Picture glowImageWithAmount(const Picture& picture, float amount) const;
    Picture vignetteWithCenter(const Picture& picture, QPointF center, float radius, float intensity) const;

    // --- Per-colour operations ------------------------------------------
    Picture hueAdjustWithColor(const Picture& picture, ColorKey color, float amount) const;
    Picture saturationAdjustWithColor(const Picture& picture, ColorKey color, float amount) const;
    Picture LuminanceAdjustWithColor(const Picture& picture, ColorKey color, float amount) const;
    float getMinHueLimitForColor(ColorKey color) const;
    float getMaxHueLimitForColor(ColorKey color) const;

    // --- The adjustment chain -------------------------------------------
    // The two text arguments are ignored. Null for a null or empty picture.
    Picture customEnhanceImageWithPresetObject(const Picture& picture, const QString& imageUrl,
                                               const QString& filterName, const SettingObject& settings) const;

    // --- Orientation ----------------------------------------------------
    // EXIF orientation 2..8 gives a new, turned bitmap; anything else returns it as is.
    QImage RotateWithEXIF(const QImage& bitmap, int orientation) const;

    // --- Files ----------------------------------------------------------
    void deleteFileAtPath(const QString& path) const;
    // Index 0 JPEG, 1 TIFF (LZW), 2 BMP, 3 GIF, 4 PNG, 5 JPEG 2000; others write nothing.
    void saveImageInSelectedFormat(int index, const QString& path, const QImage& bitmap) const;

    // --- Points ---------------------------------------------------------
    QPointF convertedPointToFrameBase(QPointF point, QSizeF containerSize) const;
    QPointF convertedPointToPercentBase(QPointF point, QSizeF containerSize) const;

private:
    Utils() = default;
};
