#include "document/image_properties.h"

#include "document/exiv2_setup.h"
#include "document/heif_reader.h"
#include "document/picture_source.h"
#include "document/picture_writer.h"
#include "document/reason.h"

#include <QCoreApplication>
#include <QColorSpace>
#include <QFile>

#include <exiv2/exiv2.hpp>

#include <cstring>
#include <set>

namespace {

// --- Reading the dictionary ------------------------------------------------

// Offsets and byte counts of the file's own layout: meaningless to a reader
// of the properties and wrong in any other file.
const std::set<std::string> kLayoutTags = {
    "NewSubfileType", "SubfileType", "ImageWidth", "ImageLength", "BitsPerSample", "Compression",
    "PhotometricInterpretation", "FillOrder", "StripOffsets", "SamplesPerPixel", "RowsPerStrip",
    "StripByteCounts", "PlanarConfiguration", "Predictor", "TileWidth", "TileLength", "TileOffsets",
    "TileByteCounts", "SubIFDs", "ExtraSamples", "SampleFormat", "JPEGInterchangeFormat",
    "JPEGInterchangeFormatLength", "JPEGTables", "ExifTag", "GPSTag", "InteroperabilityTag",
};

QString textOf(const Exiv2::Metadatum& datum)
{
    std::string text = datum.toString();
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
    return QString::fromStdString(text);
}

// A number for one value, a list for several; nothing for large binary blobs.
QVariant valueOf(const Exiv2::Metadatum& datum)
{
    const long count = datum.count();
    switch (datum.typeId()) {
    case Exiv2::asciiString:
    case Exiv2::string:
    case Exiv2::xmpText:
    case Exiv2::date:
    case Exiv2::time:
        return textOf(datum);
    case Exiv2::comment:
        return QString::fromStdString(static_cast<const Exiv2::CommentValue&>(datum.value()).comment());
    case Exiv2::unsignedByte:
    case Exiv2::signedByte:
    case Exiv2::undefined:
    case Exiv2::unsignedShort:
    case Exiv2::signedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedLong:
    case Exiv2::tiffIfd: {
        if (count > 64)
            return {};
        if (count == 1)
            return qlonglong(datum.toLong(0));
        QVariantList list;
        for (long i = 0; i < count; ++i)
            list.append(qlonglong(datum.toLong(i)));
        return list;
    }
    case Exiv2::unsignedRational:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble: {
        if (count > 64)
            return {};
        if (count == 1)
            return double(datum.toFloat(0));
        QVariantList list;
        for (long i = 0; i < count; ++i)
            list.append(double(datum.toFloat(i)));
        return list;
    }
    default:
        return count > 64 ? QVariant() : QVariant(textOf(datum));
    }
}

void insertValue(QVariantMap& map, const QString& key, const QVariant& value)
{
    if (!value.isValid())
        return;
    if (!map.contains(key)) {
        map.insert(key, value);
        return;
    }
    // Repeated entries (IPTC keywords) collect into a list.
    QVariant& existing = map[key];
    QVariantList list = existing.typeId() == QMetaType::QVariantList ? existing.toList() : QVariantList{existing};
    list.append(value);
    existing = list;
}

// Degrees, minutes and seconds as one signed number of degrees.
QVariant gpsDegrees(const Exiv2::Exifdatum& datum)
{
    if (datum.count() != 3)
        return valueOf(datum);
    return datum.toFloat(0) + datum.toFloat(1) / 60.0 + datum.toFloat(2) / 3600.0;
}

void addExif(QVariantMap& properties, const Exiv2::ExifData& exif)
{
    QVariantMap tiff, exifProperties, gps, aux;
    const std::map<std::string, std::string> auxNames = {
        {"LensModel", "LensModel"},
        {"LensSpecification", "LensInfo"},
        {"BodySerialNumber", "SerialNumber"},
        {"LensSerialNumber", "LensSerialNumber"},
    };
    for (const Exiv2::Exifdatum& datum : exif) {
        const std::string group = datum.groupName();
        const std::string tag = datum.tagName();
        if (kLayoutTags.count(tag) || tag == "MakerNote")
            continue;
        if (group == "Image") {
            insertValue(tiff, QString::fromStdString(tag), valueOf(datum));
        } else if (group == "Photo") {
            insertValue(exifProperties, QString::fromStdString(tag), valueOf(datum));
            auto aux_name = auxNames.find(tag);
            if (aux_name != auxNames.end())
                insertValue(aux, QString::fromStdString(aux_name->second), valueOf(datum));
        } else if (group == "GPSInfo") {
            QString name = QString::fromStdString(tag);
            if (name.startsWith(QLatin1String("GPS")))
                name = name.mid(3);
            const bool degrees = name == QLatin1String("Latitude") || name == QLatin1String("Longitude")
                                 || name == QLatin1String("DestLatitude") || name == QLatin1String("DestLongitude");
            insertValue(gps, name, degrees ? gpsDegrees(datum) : valueOf(datum));
        }
    }
    if (!tiff.isEmpty())
        properties.insert(QStringLiteral("{TIFF}"), tiff);
    if (!exifProperties.isEmpty())
        properties.insert(QStringLiteral("{Exif}"), exifProperties);
    if (!gps.isEmpty())
        properties.insert(QStringLiteral("{GPS}"), gps);
    if (!aux.isEmpty())
        properties.insert(QStringLiteral("{ExifAux}"), aux);

    auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (orientation != exif.end() && orientation->count() > 0) {
        const long value = orientation->toLong(0);
        if (value >= 1 && value <= 8)
            properties.insert(QStringLiteral("Orientation"), int(value));
    }

    // Resolution in dots per inch; unit 3 is centimetres.
    auto xResolution = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
    auto yResolution = exif.findKey(Exiv2::ExifKey("Exif.Image.YResolution"));
    auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
    const double perInch = unit != exif.end() && unit->count() > 0 && unit->toLong(0) == 3 ? 2.54 : 1.0;
    if (xResolution != exif.end() && xResolution->count() > 0 && xResolution->toFloat(0) > 0)
        properties.insert(QStringLiteral("DPIWidth"), xResolution->toFloat(0) * perInch);
    if (yResolution != exif.end() && yResolution->count() > 0 && yResolution->toFloat(0) > 0)
        properties.insert(QStringLiteral("DPIHeight"), yResolution->toFloat(0) * perInch);
}

void addIptc(QVariantMap& properties, const Exiv2::IptcData& iptc)
{
    QVariantMap dict;
    for (const Exiv2::Iptcdatum& datum : iptc)
        insertValue(dict, QString::fromStdString(datum.tagName()), valueOf(datum));
    if (!dict.isEmpty())
        properties.insert(QStringLiteral("{IPTC}"), dict);
}

// --- Copying ---------------------------------------------------------------

bool isDroppedFromCopy(const Exiv2::Exifdatum& datum, bool withMakerNote)
{
    const std::string group = datum.groupName();
    // IFD1 holds the embedded thumbnail; further IFDs describe other images.
    if (group == "Thumbnail" || group.rfind("SubImage", 0) == 0 || group == "Image2" || group == "Image3")
        return true;
    if (group == "Image" && kLayoutTags.count(datum.tagName()) && datum.tagName() != "ExifTag"
        && datum.tagName() != "GPSTag" && datum.tagName() != "InteroperabilityTag")
        return true;
    // A RAW's description of its sensor (the colour filter, DNG's calibration
    // tags) says nothing true of a developed copy.
    const uint16_t tag = datum.tag();
    if (group == "Image" && (tag == 0x828d || tag == 0x828e || (tag >= 0xc612 && tag <= 0xcfff)))
        return true;
    if (!withMakerNote && (datum.tagName() == "MakerNote" || Exiv2::ExifTags::isMakerGroup(group)))
        return true;
    return false;
}

bool canWrite(int type, Exiv2::MetadataId id)
{
    try {
        const Exiv2::AccessMode mode = Exiv2::ImageFactory::checkMode(type, id);
        return mode == Exiv2::amWrite || mode == Exiv2::amReadWrite;
    } catch (const std::exception&) {
        return false;
    }
}

// The Exif of a copy whose pixels are upright and of pixelSize.
Exiv2::ExifData exifForCopy(const Exiv2::ExifData& source, QSize pixelSize, bool withMakerNote)
{
    Exiv2::ExifData exif;
    for (const Exiv2::Exifdatum& datum : source)
        if (!isDroppedFromCopy(datum, withMakerNote))
            exif.add(datum);
    // The pixels were turned upright and maybe scaled when loaded and edited.
    exif["Exif.Image.Orientation"] = uint16_t(1);
    exif["Exif.Photo.PixelXDimension"] = uint32_t(pixelSize.width());
    exif["Exif.Photo.PixelYDimension"] = uint32_t(pixelSize.height());
    return exif;
}

// The XMP of such a copy, without thumbnails; false when the packet does not parse.
bool xmpForCopy(const std::string& packet, QSize pixelSize, Exiv2::XmpData* kept)
{
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, packet) != 0)
        return false;
    for (const Exiv2::Xmpdatum& datum : xmp)
        if (datum.key().rfind("Xmp.xmp.Thumbnails", 0) != 0)
            kept->add(datum);
    auto update = [kept](const char* key, int value) {
        if (kept->findKey(Exiv2::XmpKey(key)) != kept->end())
            (*kept)[key] = std::to_string(value);
    };
    update("Xmp.tiff.Orientation", 1);
    update("Xmp.exif.PixelXDimension", pixelSize.width());
    update("Xmp.exif.PixelYDimension", pixelSize.height());
    update("Xmp.tiff.ImageWidth", pixelSize.width());
    update("Xmp.tiff.ImageLength", pixelSize.height());
    return true;
}

} // namespace

QVariantMap imageProperties(const PictureHeader& header, const ImageMetadata& metadata)
{
    QVariantMap properties;
    if (header.size.isValid()) {
        properties.insert(QStringLiteral("PixelWidth"), header.size.width());
        properties.insert(QStringLiteral("PixelHeight"), header.size.height());
    }
    properties.insert(QStringLiteral("ColorModel"), header.grey ? QStringLiteral("Gray") : QStringLiteral("RGB"));
    // A picture that Qt reads but exiv2 does not still has its size.
    metadata.addProperties(properties);
    if (header.decoderOrientation != 0)
        properties.insert(QStringLiteral("Orientation"), header.decoderOrientation);
    return properties;
}

struct ImageMetadata::Blocks {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    std::string xmpPacket;
    QByteArray iccProfile;
};

ImageMetadata::ImageMetadata() = default;
ImageMetadata::~ImageMetadata() = default;
ImageMetadata::ImageMetadata(const ImageMetadata&) = default;
ImageMetadata& ImageMetadata::operator=(const ImageMetadata&) = default;

ImageMetadata ImageMetadata::readFromFile(const QString& path, QString* error)
{
    const std::optional<PictureSource> source = PictureSource::read(path, error);
    return source ? source->metadata(error) : ImageMetadata();
}

namespace {

// exiv2's film readers take a damaged photo for a film and can spend minutes
// on it: a HEIC whose brand is damaged reads as QuickTime, and its reader
// walks a box size of 67 million bytes four at a time past the end of the
// data. No picture this program opens is a film.
bool isFilm(int type)
{
    // exiv2's numbers for RIFF (AVI), Matroska, QuickTime and ASF, from its
    // film readers' headers, which do not build on their own.
    constexpr int kRiff = 20, kMatroska = 21, kQuickTime = 22, kAsf = 24;
    return type == kRiff || type == kMatroska || type == kQuickTime || type == kAsf;
}

} // namespace

ImageMetadata ImageMetadata::readFromBytes(const QByteArray& bytes, QString* error)
{
    setupExiv2();
    ImageMetadata metadata;
    try {
        const auto* data = reinterpret_cast<const Exiv2::byte*>(bytes.constData());
        if (isFilm(Exiv2::ImageFactory::getType(data, long(bytes.size())))) {
            setReason(error, QCoreApplication::translate("PictureReasons", "not a picture"));
            return metadata;
        }
        auto image =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
        image->readMetadata();
        auto blocks = std::make_shared<Blocks>();
        blocks->exif = image->exifData();
        blocks->iptc = image->iptcData();
        blocks->xmpPacket = image->xmpPacket();
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* icc = image->iccProfile();
            blocks->iccProfile = QByteArray(reinterpret_cast<const char*>(icc->pData_), int(icc->size_));
        }
        metadata.blocks_ = std::move(blocks);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
    }
    return metadata;
}

// exiv2 0.27 finds no Exif in the HEIF files phones and libheif write, so
// libheif hands over the blocks and exiv2 only decodes them.
ImageMetadata ImageMetadata::readFromHeif(const QByteArray& bytes, QString* error)
{
    setupExiv2();
    ImageMetadata metadata;
    const HeifPicture heif = readHeifPicture(bytes, HeifParts::Header, error);
    if (heif.size.isEmpty())
        return metadata;
    auto blocks = std::make_shared<Blocks>();
    try {
        if (!heif.exif.isEmpty()) {
            Exiv2::ExifParser::decode(blocks->exif, reinterpret_cast<const Exiv2::byte*>(heif.exif.constData()),
                                      uint32_t(heif.exif.size()));
            // The decoder turns the picture by the file's own boxes; the Exif
            // value only repeats them, and the pixels handed on are upright.
            auto orientation = blocks->exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
            if (orientation != blocks->exif.end())
                blocks->exif["Exif.Image.Orientation"] = uint16_t(1);
        }
    } catch (const std::exception& e) {
        blocks->exif.clear();
        if (error)
            *error = QString::fromLocal8Bit(e.what());
    }
    blocks->xmpPacket = heif.xmp.toStdString();
    blocks->iccProfile = heif.iccProfile;
    metadata.blocks_ = std::move(blocks);
    return metadata;
}

void ImageMetadata::addProperties(QVariantMap& properties) const
{
    if (!blocks_)
        return;
    try {
        addExif(properties, blocks_->exif);
        addIptc(properties, blocks_->iptc);
        if (!properties.contains(QStringLiteral("Orientation"))) {
            const int xmpOrientation = orientation();
            if (xmpOrientation != 0)
                properties.insert(QStringLiteral("Orientation"), xmpOrientation);
        }
        if (!blocks_->iccProfile.isEmpty()) {
            const QColorSpace space = QColorSpace::fromIccProfile(blocks_->iccProfile);
            if (!space.description().isEmpty())
                properties.insert(QStringLiteral("ProfileName"), space.description());
        }
    } catch (const std::exception&) {
        // Values exiv2 cannot convert are left out.
    }
}

bool ImageMetadata::isEmpty() const
{
    return !blocks_
           || (blocks_->exif.empty() && blocks_->iptc.empty() && blocks_->xmpPacket.empty()
               && blocks_->iccProfile.isEmpty());
}

QByteArray ImageMetadata::iccProfile() const
{
    // Loading converts a profiled picture to sRGB, so sRGB is what its
    // copies are tagged with; the source's profile no longer fits them.
    if (!blocks_ || blocks_->iccProfile.isEmpty())
        return QByteArray();
    static const QByteArray srgb = QColorSpace(QColorSpace::SRgb).iccProfile();
    return srgb;
}

QByteArray ImageMetadata::sourceIccProfile() const
{
    return blocks_ ? blocks_->iccProfile : QByteArray();
}

int ImageMetadata::orientation() const
{
    if (!blocks_)
        return 0;
    auto found = blocks_->exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (found != blocks_->exif.end() && found->count() > 0) {
        const long value = found->toLong(0);
        return value >= 1 && value <= 8 ? int(value) : 0;
    }
    if (!blocks_->xmpPacket.empty()) {
        try {
            Exiv2::XmpData xmp;
            if (Exiv2::XmpParser::decode(xmp, blocks_->xmpPacket) == 0) {
                auto xmpOrientation = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
                if (xmpOrientation != xmp.end()) {
                    const long value = xmpOrientation->toLong(0);
                    return value >= 1 && value <= 8 ? int(value) : 0;
                }
            }
        } catch (const std::exception&) {
        }
    }
    return 0;
}

EmbeddedMetadata ImageMetadata::blocksFor(QSize pixelSize) const
{
    EmbeddedMetadata embedded;
    if (isEmpty())
        return embedded;
    setupExiv2();
    embedded.iccProfile = iccProfile();
    // As writeInto: the maker note goes along unless it cannot be written.
    for (bool withMakerNote : {true, false}) {
        try {
            if (!blocks_->exif.empty()) {
                Exiv2::Blob blob;
                Exiv2::ExifParser::encode(blob, Exiv2::bigEndian, exifForCopy(blocks_->exif, pixelSize, withMakerNote));
                embedded.exif = QByteArray(reinterpret_cast<const char*>(blob.data()), int(blob.size()));
            }
            break;
        } catch (const std::exception&) {
            embedded.exif.clear();
        }
    }
    if (!blocks_->xmpPacket.empty()) {
        try {
            Exiv2::XmpData kept;
            std::string packet = blocks_->xmpPacket;
            if (xmpForCopy(blocks_->xmpPacket, pixelSize, &kept))
                Exiv2::XmpParser::encode(packet, kept);
            embedded.xmp = QByteArray::fromStdString(packet);
        } catch (const std::exception&) {
            embedded.xmp = QByteArray::fromStdString(blocks_->xmpPacket);
        }
    }
    return embedded;
}

bool ImageMetadata::writeInto(const QString& path, QSize pixelSize, QString* error) const
{
    if (isEmpty())
        return true;
    setupExiv2();

    // Rewritten in memory and written back here: exiv2's own file writing
    // does not notice a full disk and would leave the file cut short.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setReason(error, file.errorString());
        return false;
    }
    const QByteArray original = file.readAll();
    file.close();
    QByteArray rewritten;
    auto attempt = [&](bool withMakerNote) {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(original.constData()),
                                               long(original.size()));
        image->readMetadata();
        const int type = image->imageType();
        const bool takesExif = canWrite(type, Exiv2::mdExif);
        const bool takesIptc = canWrite(type, Exiv2::mdIptc);
        const bool takesXmp = canWrite(type, Exiv2::mdXmp);
        // exiv2's table has no column for ICC profiles; the formats that take
        // Exif or XMP (JPEG, PNG, TIFF) take a profile too.
        const bool takesIcc = (takesExif || takesXmp) && type != Exiv2::ImageType::png;
        if (!takesExif && !takesIptc && !takesXmp)
            return; // BMP, GIF: the format holds none of it

        if (takesExif && !blocks_->exif.empty())
            image->setExifData(exifForCopy(blocks_->exif, pixelSize, withMakerNote));
        if (takesIptc && !blocks_->iptc.empty())
            image->setIptcData(blocks_->iptc);
        if (takesXmp && !blocks_->xmpPacket.empty()) {
            Exiv2::XmpData kept;
            if (xmpForCopy(blocks_->xmpPacket, pixelSize, &kept)) {
                image->setXmpData(kept);
            } else {
                image->setXmpPacket(blocks_->xmpPacket);
                image->writeXmpFromPacket(true);
            }
        }
        const QByteArray profile = iccProfile();
        if (takesIcc && !profile.isEmpty()) {
            Exiv2::DataBuf icc(reinterpret_cast<const Exiv2::byte*>(profile.constData()), long(profile.size()));
            try {
                image->setIccProfile(icc, true);
            } catch (const std::exception&) {
                // A damaged profile is left out rather than written.
            }
        }
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf all = io.read(long(io.size()));
        rewritten = QByteArray(reinterpret_cast<const char*>(all.pData_), int(all.size_));
    };

    bool copied = false;
    try {
        attempt(true);
        copied = true;
    } catch (const std::exception&) {
        // Some maker notes cannot be rewritten; the rest of the metadata still can.
    }
    if (!copied) {
        try {
            attempt(false);
        } catch (const std::exception& e) {
            setReason(error, QString::fromLocal8Bit(e.what()));
            return false;
        }
    }
    if (rewritten.isEmpty())
        return true; // nothing the format holds
    // Every byte checked: a failure here leaves the file cut, and the caller
    // writes the picture again without the metadata.
    return writeBytes(rewritten, path, error);
}
