// The fuzzer's bytes as a settings file: the reader must refuse or accept
// them without fault, and whatever it accepts the adjustments must survive
// on a small picture (every accepted value is one the panel could set).

#include "adjust/chain.h"
#include "flow/settings_file.h"

#include <QImage>

#include <cstdint>
#include <cstdlib>

using tonelift::ChainResult;
using tonelift::applyChain;

namespace {

Picture smallPicture()
{
    QImage image(24, 16, Picture::kFormat);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 10, y * 15, (x * y) % 256, 255));
    return Picture(image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Picture picture = smallPicture();
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QString error;
    QStringList warnings;
    const std::optional<SettingObject> settings =
        readSettingsBytes(bytes, QStringLiteral("fuzz.json"), &error, &warnings);
    if (!settings) {
        // Refusals are one line that names the file.
        if (error.isEmpty() || error.contains(QLatin1Char('\n')) || !error.contains(QLatin1String("fuzz.json")))
            std::abort();
        return 0;
    }
    for (const QString& warning : warnings)
        if (warning.contains(QLatin1Char('\n')) || warning.contains(QChar(0)) || warning.size() > 400)
            std::abort();
    const ChainResult result = applyChain(picture, *settings);
    (void)result;
    return 0;
}
