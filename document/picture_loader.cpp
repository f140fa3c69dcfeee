#include "document/picture_loader.h"

#include "document/image_properties.h"
#include "document/picture_formats.h"
#include "document/picture_source.h"
#include "document/raw_reader.h"

#include <QImageReader>
#include <QRegularExpression>

#include <atomic>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(TONELIFT_SANITIZED)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Qt refuses pictures above 256 MB by default; a 100-megapixel photo needs 400 MB.
constexpr int kAllocationLimitMegabytes = 2048;

constexpr int kCodecTextLimit = 200;

std::atomic<bool> collecting{false};
std::recursive_mutex captureMutex;
int captureDepth = 0;
int savedStderr = -1;
int captureFile = -1;

// Puts stderr back and passes on what was caught; a sanitizer's report written
// while stderr was redirected must still be seen.
void restoreStderr(bool passOn)
{
    if (savedStderr < 0)
        return;
    std::fflush(stderr);
    if (passOn && captureFile >= 0) {
        char buffer[4096];
        ssize_t n;
        lseek(captureFile, 0, SEEK_SET);
        while ((n = read(captureFile, buffer, sizeof buffer)) > 0)
            if (write(savedStderr, buffer, size_t(n)) < 0)
                break;
    }
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    savedStderr = -1;
}

#if defined(TONELIFT_SANITIZED)
void onSanitizerDeath()
{
    restoreStderr(true);
}
#endif

} // namespace

void setCodecMessagesCollected(bool on)
{
#if defined(TONELIFT_SANITIZED)
    static std::once_flag once;
    std::call_once(once, [] { __sanitizer_set_death_callback(&onSanitizerDeath); });
#endif
    collecting = on;
}

CodecMessages::CodecMessages()
{
    if (!collecting)
        return;
    captureMutex.lock();
    active_ = true;
    if (captureDepth++ == 0) {
        std::fflush(stderr);
        captureFile = memfd_create("tonelift-codec-messages", MFD_CLOEXEC);
        savedStderr = captureFile >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
        if (savedStderr >= 0 && dup2(captureFile, STDERR_FILENO) < 0) {
            close(savedStderr);
            savedStderr = -1;
        }
    }
    std::fflush(stderr);
    start_ = captureFile >= 0 ? lseek(captureFile, 0, SEEK_END) : 0;
}

CodecMessages::~CodecMessages()
{
    text();
}

QString CodecMessages::text()
{
    if (!active_)
        return QString();
    active_ = false;
    QByteArray bytes;
    std::fflush(stderr);
    if (captureFile >= 0) {
        // What was printed since this one began, nested ones' text included.
        bytes.resize(4096);
        const ssize_t n = pread(captureFile, bytes.data(), size_t(bytes.size()), start_);
        bytes.resize(n > 0 ? int(n) : 0);
    }
    if (--captureDepth == 0) {
        restoreStderr(false);
        if (captureFile >= 0)
            close(captureFile);
        captureFile = -1;
    }
    captureMutex.unlock();

    // One line: the lines joined, control characters dropped, cut to a readable length.
    QStringList lines;
    for (const QByteArray& line : bytes.split('\n')) {
        QString text = QString::fromLocal8Bit(line).trimmed();
        text.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
        if (!text.isEmpty() && !lines.contains(text))
            lines.append(text);
    }
    QString caught = lines.join(QStringLiteral("; "));
    if (caught.size() > kCodecTextLimit)
        caught = caught.left(kCodecTextLimit) + QStringLiteral("...");
    return caught;
}

void raisePictureAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMegabytes); });
}

Picture loadPictureUpright(const QString& path, QString* reason)
{
    return loadPictureUpright(path, reason, nullptr);
}

Picture loadPictureUpright(const QString& path, QString* reason, QString* warning)
{
    if (warning)
        warning->clear();
    const std::optional<PictureSource> source = PictureSource::read(path, reason);
    if (!source)
        return Picture();
    Picture picture = source->uprightPicture(source->metadata(), reason);
    if (warning && !picture.isNull())
        *warning = source->damageWarning();
    return picture;
}

bool isReadablePictureExtension(const QString& extension)
{
    return openedPictureExtensions().contains(extension.toLower());
}

QStringList openedPictureExtensions()
{
    QStringList extensions;
    for (const PictureFormat& format : kOpenedPictureFormats)
        extensions << QString::fromLatin1(format.extensions.data(), int(format.extensions.size()))
                          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return extensions;
}

QStringList openedPictureLabels()
{
    QStringList labels;
    for (const PictureFormat& format : kOpenedPictureFormats) {
        const QString label = QString::fromLatin1(format.label.data(), int(format.label.size()));
        if (!labels.contains(label))
            labels << label;
    }
    return labels;
}

bool hasDecoderForExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    if (lower == QLatin1String("heic") || lower == QLatin1String("heif"))
        return true; // libheif, found by content
    if (isRawPictureExtension(lower))
        return true; // LibRaw
    return QImageReader::supportedImageFormats().contains(lower.toLatin1());
}
