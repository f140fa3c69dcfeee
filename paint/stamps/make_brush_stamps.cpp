// Draws the brush stamps "Brush_hardness_0.png" to "Brush_hardness_100.png"
// into the folder given on the command line.
//
// Each stamp is white with the brush's coverage in its alpha: fully covered
// inside a core whose radius is the hardness (as a share of the stamp's
// radius), then a smooth fall to nothing at the rim. The outermost texel ring
// stays empty so that bilinear sampling fades out inside the point square.
#include <QDir>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kStampSize = 128;
constexpr double kRadius = kStampSize / 2.0 - 1.0;
constexpr int kSubsamples = 4;  // per axis, to smooth the rim of hard stamps

double coverageAt(double r, double hardness)
{
    if (r >= 1.0)
        return 0.0;
    if (r <= hardness)
        return 1.0;
    const double t = (r - hardness) / (1.0 - hardness);
    return 1.0 - t * t * (3.0 - 2.0 * t);
}

QImage drawStamp(double hardness)
{
    QImage stamp(kStampSize, kStampSize, QImage::Format_ARGB32);
    const double centre = kStampSize / 2.0;
    for (int y = 0; y < kStampSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(stamp.scanLine(y));
        for (int x = 0; x < kStampSize; ++x) {
            double sum = 0.0;
            for (int sy = 0; sy < kSubsamples; ++sy) {
                for (int sx = 0; sx < kSubsamples; ++sx) {
                    const double px = x + (sx + 0.5) / kSubsamples - centre;
                    const double py = y + (sy + 0.5) / kSubsamples - centre;
                    sum += coverageAt(std::hypot(px, py) / kRadius, hardness);
                }
            }
            const double coverage = sum / (kSubsamples * kSubsamples);
            const int alpha = std::clamp(static_cast<int>(std::lround(coverage * 255.0)), 0, 255);
            line[x] = qRgba(255, 255, 255, alpha);
        }
    }
    return stamp;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_brush_stamps OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists()) {
        std::fprintf(stderr, "make_brush_stamps: no folder %s\n", argv[1]);
        return 1;
    }
    for (int percent = 0; percent <= 100; ++percent) {
        const QString path = folder.filePath(QStringLiteral("Brush_hardness_%1.png").arg(percent));
        if (!drawStamp(percent / 100.0).save(path, "PNG")) {
            std::fprintf(stderr, "make_brush_stamps: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
