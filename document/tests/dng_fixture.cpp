#include "document/tests/dng_fixture.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

constexpr uint16_t kBlack = 256;
constexpr uint16_t kWhite = 16383;  // a 14-bit sensor in 16-bit samples

enum TiffType : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSRational = 10 };

// Little-endian TIFF bytes: entries collect per IFD, values that do not fit
// in the entry go to the end of the file.
class TiffBuilder {
public:
    struct Entry {
        uint16_t type = 0;
        uint32_t count = 0;
        QByteArray value;
    };
    using Ifd = std::map<uint16_t, Entry>;  // sorted by tag, as TIFF wants

    static void put16(QByteArray& b, uint16_t v) { b.append(char(v & 0xff)).append(char(v >> 8)); }
    static void put32(QByteArray& b, uint32_t v)
    {
        put16(b, uint16_t(v & 0xffff));
        put16(b, uint16_t(v >> 16));
    }

    static Entry shorts(std::initializer_list<uint16_t> values)
    {
        Entry e{kShort, uint32_t(values.size()), {}};
        for (uint16_t v : values)
            put16(e.value, v);
        return e;
    }
    static Entry longs(std::initializer_list<uint32_t> values)
    {
        Entry e{kLong, uint32_t(values.size()), {}};
        for (uint32_t v : values)
            put32(e.value, v);
        return e;
    }
    static Entry bytes(std::initializer_list<uint8_t> values)
    {
        Entry e{kByte, uint32_t(values.size()), {}};
        for (uint8_t v : values)
            e.value.append(char(v));
        return e;
    }
    static Entry ascii(const QString& text)
    {
        Entry e{kAscii, 0, text.toLatin1()};
        e.value.append('\0');
        e.count = uint32_t(e.value.size());
        return e;
    }
    static Entry rationals(const std::vector<double>& values, bool isSigned)
    {
        constexpr int32_t kDenominator = 10000;
        Entry e{isSigned ? kSRational : kRational, uint32_t(values.size()), {}};
        for (double v : values) {
            put32(e.value, uint32_t(int32_t(std::lround(v * kDenominator))));
            put32(e.value, uint32_t(kDenominator));
        }
        return e;
    }

    // IFD at offset; its large values and the next IFD pointer go after it.
    static QByteArray ifdBytes(const Ifd& ifd, uint32_t offset)
    {
        QByteArray head, tail;
        const uint32_t tailStart = offset + 2 + uint32_t(ifd.size()) * 12 + 4;
        put16(head, uint16_t(ifd.size()));
        for (const auto& [tag, e] : ifd) {
            put16(head, tag);
            put16(head, e.type);
            put32(head, e.count);
            if (e.value.size() <= 4) {
                QByteArray inline4 = e.value;
                inline4.append(QByteArray(4 - inline4.size(), '\0'));
                head.append(inline4);
            } else {
                if (tail.size() % 2)
                    tail.append('\0');
                put32(head, tailStart + uint32_t(tail.size()));
                tail.append(e.value);
            }
        }
        put32(head, 0);
        return head + tail;
    }
};

double linearFromSrgb(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

} // namespace

bool writeDng(const QString& path, const DngFixture& fixture)
{
    const QImage scene = fixture.scene.convertToFormat(QImage::Format_RGB888);
    if (scene.isNull())
        return false;
    const int width = scene.width();
    const int height = scene.height();

    // The mosaic: red at even rows and columns, blue at odd ones, green between.
    std::array<uint16_t, 256 * 3> lut{};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) {
            const double signal = std::min(1.0, linearFromSrgb(v / 255.0) * fixture.cast[size_t(c)]);
            lut[size_t(c * 256 + v)] = uint16_t(kBlack + std::lround(signal * (kWhite - kBlack)));
        }
    // A scene of 16 bits per channel keeps them: a smooth sky stays smooth on the sensor.
    const QImage deepScene =
        fixture.scene.depth() == 64 ? fixture.scene.convertToFormat(QImage::Format_RGBX64) : QImage();
    QByteArray pixels(qsizetype(width) * height * 2, Qt::Uninitialized);
    auto* sample = reinterpret_cast<uchar*>(pixels.data());
    for (int y = 0; y < height; ++y) {
        const uchar* row = scene.constScanLine(y);
        const auto* deepRow = deepScene.isNull() ? nullptr : reinterpret_cast<const quint16*>(deepScene.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
            uint16_t value = lut[size_t(channel * 256 + row[x * 3 + channel])];
            if (deepRow) {
                const double signal =
                    std::min(1.0, linearFromSrgb(deepRow[x * 4 + channel] / 65535.0) * fixture.cast[size_t(channel)]);
                value = uint16_t(kBlack + std::lround(signal * (kWhite - kBlack)));
            }
            *sample++ = uchar(value & 0xff);
            *sample++ = uchar(value >> 8);
        }
    }

    // A camera whose sensor sees linear sRGB primaries, so the colour matrix
    // (XYZ to camera) is sRGB's own and only the white balance changes colour.
    const std::vector<double> xyzToLinearSrgb{3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                                              0.0415560, 0.0556434,  -0.2040259, 1.0572252};
    const double g = fixture.cast[1];
    using T = TiffBuilder;

    T::Ifd exif;
    exif[36867] = T::ascii(fixture.dateTimeOriginal);  // DateTimeOriginal

    constexpr uint32_t kHeaderSize = 8;
    T::Ifd ifd0;
    ifd0[254] = T::longs({0});  // NewSubfileType: the main image
    ifd0[256] = T::longs({uint32_t(width)});
    ifd0[257] = T::longs({uint32_t(height)});
    ifd0[258] = T::shorts({16});
    ifd0[259] = T::shorts({1});      // no compression
    ifd0[262] = T::shorts({32803});  // colour filter array
    ifd0[271] = T::ascii(fixture.make);
    ifd0[272] = T::ascii(fixture.model);
    ifd0[273] = T::longs({0});  // strip offset, set below
    ifd0[274] = T::shorts({uint16_t(fixture.orientation)});
    ifd0[277] = T::shorts({1});
    ifd0[278] = T::longs({uint32_t(height)});
    ifd0[279] = T::longs({uint32_t(pixels.size())});
    ifd0[284] = T::shorts({1});
    ifd0[306] = T::ascii(fixture.dateTimeOriginal);
    ifd0[33421] = T::shorts({2, 2});        // CFARepeatPatternDim
    ifd0[33422] = T::bytes({0, 1, 1, 2});   // CFAPattern: RGGB
    ifd0[34665] = T::longs({0});            // Exif IFD offset, set below
    ifd0[50706] = T::bytes({1, 4, 0, 0});   // DNGVersion
    ifd0[50707] = T::bytes({1, 1, 0, 0});   // DNGBackwardVersion
    ifd0[50708] = T::ascii(fixture.make + QLatin1Char(' ') + fixture.model);  // UniqueCameraModel
    ifd0[50714] = T::longs({kBlack});       // BlackLevel
    ifd0[50717] = T::longs({kWhite});       // WhiteLevel
    ifd0[50721] = T::rationals(xyzToLinearSrgb, true);  // ColorMatrix1
    ifd0[50728] = T::rationals({fixture.cast[0] / g, 1.0, fixture.cast[2] / g}, false);  // AsShotNeutral
    ifd0[50778] = T::shorts({21});  // CalibrationIlluminant1: D65

    // Layout: header, IFD0 and its values, the Exif IFD, then the pixels.
    const uint32_t ifd0Size = uint32_t(T::ifdBytes(ifd0, kHeaderSize).size());
    const uint32_t exifOffset = kHeaderSize + ifd0Size + (ifd0Size % 2);
    const QByteArray exifBytes = T::ifdBytes(exif, exifOffset);
    uint32_t pixelOffset = exifOffset + uint32_t(exifBytes.size());
    pixelOffset += (4 - pixelOffset % 4) % 4;
    ifd0[273] = T::longs({pixelOffset});
    ifd0[34665] = T::longs({exifOffset});

    QByteArray file("II", 2);
    T::put16(file, 42);
    T::put32(file, kHeaderSize);
    file.append(T::ifdBytes(ifd0, kHeaderSize));
    file.append(QByteArray(int(exifOffset) - file.size(), '\0'));
    file.append(exifBytes);
    file.append(QByteArray(int(pixelOffset) - file.size(), '\0'));

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(file);
    out.write(pixels);
    return out.commit();
}
