#include "document/picture_damage.h"

#include "document/picture_source.h"

#include <QFileInfo>

#include <cstring>

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kTemporary = 0x01;

bool isRestartMarker(unsigned char code)
{
    return code >= 0xD0 && code <= 0xD7;
}

// Reading stops at the end-of-image marker or where the bytes run out.
bool endsEarly(const unsigned char* data, size_t size)
{
    if (size < 2 || data[0] != kMarker || data[1] != kStartOfImage)
        return false;
    size_t pos = 2;
    for (;;) {
        // next marker: decoders skip stray bytes and fill bytes before it
        while (pos < size && data[pos] != kMarker)
            ++pos;
        while (pos < size && data[pos] == kMarker)
            ++pos;
        if (pos >= size)
            return true;
        const unsigned char code = data[pos++];
        if (code == kEndOfImage)
            return false;
        if (code == 0x00 || code == kTemporary || isRestartMarker(code) || code == kStartOfImage)
            continue;

        // a segment with its own length
        if (pos + 2 > size)
            return true;
        const size_t length = (size_t(data[pos]) << 8) | data[pos + 1];
        if (length < 2 || pos + length > size)
            return true;
        pos += length;
        if (code != kStartOfScan)
            continue;

        // compressed data up to the next marker that is neither a stuffed
        // 0xFF nor a restart marker
        for (;;) {
            const void* found = std::memchr(data + pos, kMarker, size - pos);
            if (!found)
                return true;
            pos = size_t(static_cast<const unsigned char*>(found) - data);
            size_t next = pos + 1;
            while (next < size && data[next] == kMarker)
                ++next;
            if (next >= size)
                return true;
            if (data[next] == 0x00 || isRestartMarker(data[next])) {
                pos = next + 1;
                continue;
            }
            pos = next - 1; // the outer loop reads this marker
            break;
        }
    }
}

} // namespace

bool jpegDataEndsEarly(const QByteArray& bytes)
{
    return endsEarly(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
}

QString pictureDamageWarning(const QString& path)
{
    const std::optional<PictureSource> source = PictureSource::read(path);
    return source ? source->damageWarning() : QString();
}

QString pictureDamageWarning(const QString& path, const QByteArray& bytes)
{
    if (!jpegDataEndsEarly(bytes))
        return QString();
    return QStringLiteral("'%1' is damaged: its picture data ends early; the missing part shows grey")
        .arg(QFileInfo(path).fileName());
}
