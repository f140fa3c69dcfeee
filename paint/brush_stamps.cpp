/*
 * Maps a hardness to one of the compiled-in brush stamp pictures, decoding each stamp at most
 * once.
 */
#include "paint/brush_stamps.h"

#include <QString>

#include <array>
#include <cmath>

int brushStampPercentage(float hardness)
{
    const float scaled = hardness * 100.0f;
    // The bound keeps the float-to-int conversion in range; such values get -1 and so the fallback
    // stamp.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 1.0e6f)
        return -1;
    return static_cast<int>(std::round(scaled));
}

QImage loadBrushStamp(int percentage)
{
    if (percentage < 0 || percentage > 100)
        return {};
    // Decoded once: redraws ask for the same few stamps over and over.
    static std::array<QImage, 101> decoded;
    QImage& stamp = decoded[static_cast<size_t>(percentage)];
    if (stamp.isNull())
        stamp = QImage(QStringLiteral(":/Brushes/Brush_hardness_%1.png").arg(percentage));
    return stamp;
}

QImage brushStampForHardness(float hardness)
{
    const QImage stamp = loadBrushStamp(brushStampPercentage(hardness));
    // Out-of-range numbers, such as 150 from hardness 1.5, give a null stamp and fall back here.
    return stamp.isNull() ? loadBrushStamp(100) : stamp;
}
