#include "cli/cli.h"

#include "document/photo_file.h"
#include "document/picture_loader.h"
#include "flow/export_flow.h"
#include "flow/temporary_folder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>


namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr float kDefaultJpegQuality = 0.9f;

const char kUsage[] =
    "Usage:\n"
    "  tonelift-cli render IN OUT [--settings FILE.json] [--quality Q] [--verbose]\n"
    "  tonelift-cli info FILE\n"
    "  tonelift-cli --help | --version\n"
    "\n"
    "render   Enhances the picture IN as Tonelift does when saving: the HDR engine,\n"
    "         then the adjustments of the settings file, written to OUT at IN's full\n"
    "         pixel size with IN's metadata (Exif, IPTC, XMP, colour profile where the\n"
    "         format holds them). OUT's extension picks the format: .jpg/.jpeg, .tif/.tiff,\n"
    "         .bmp, .gif or .png. OUT is replaced only once it is completely written.\n"
    "  --settings FILE.json  a settings record as JSON, keyed by field name, e.g.\n"
    "                        {\"HdrAmount\": 40, \"contrastAmmount\": 10}; fields it lacks\n"
    "                        keep the panel's defaults ({} is a newly opened photo).\n"
    "  --quality Q           JPEG quality from 0 to 1 (default 0.9).\n"
    "  --verbose             say what happens and how long it takes.\n"
    "info     Prints the information bar's text: file name, size on disk, pixel size.\n"
    "\n"
    "Exit status: 0 done, 1 failed (unreadable picture, broken settings file, unwritable\n"
    "destination), 2 wrong usage.\n";

void printLine(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

int fail(const QString& message)
{
    printLine(stderr, QStringLiteral("tonelift-cli: ") + message);
    return kExitFailure;
}

int usageError(const QString& message)
{
    printLine(stderr, QStringLiteral("tonelift-cli: ") + message);
    printLine(stderr, QStringLiteral("Try 'tonelift-cli --help'."));
    return kExitUsage;
}

QString quoted(const QString& path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

struct RenderOptions {
    QString input;
    QString output;
    QString settingsPath;
    float quality = kDefaultJpegQuality;
    bool verbose = false;
};

class Stopwatch {
public:
    explicit Stopwatch(bool verbose) : verbose_(verbose) { timer_.start(); }
    void lap(const char* step)
    {
        if (verbose_)
            printLine(stderr, QStringLiteral("tonelift-cli: %1: %2 ms").arg(QLatin1String(step)).arg(timer_.restart()));
    }

private:
    bool verbose_;
    QElapsedTimer timer_;
};

int render(const RenderOptions& options)
{
    Stopwatch watch(options.verbose);
    // The destination first: no work is spent on a file that cannot be written.
    const ImageFormat* format = saveFormatForType(QFileInfo(options.output).suffix());
    if (!format)
        return fail(QStringLiteral("cannot write %1: unknown picture type (use .jpg, .jpeg, .tif, .tiff, .bmp, .gif or .png)")
                        .arg(quoted(options.output)));
    const QString problem = destinationProblem(options.output);
    if (!problem.isEmpty())
        return fail(QStringLiteral("cannot write %1: %2").arg(quoted(options.output), problem));

    ExportRequest request;
    request.source = options.input;
    request.destination = options.output;
    request.format = format;
    request.quality = options.quality;
    if (!options.settingsPath.isEmpty()) {
        QString error;
        QStringList warnings;
        const std::optional<SettingObject> read = readSettingsFile(options.settingsPath, &error, &warnings);
        for (const QString& warning : warnings)
            printLine(stderr, QStringLiteral("tonelift-cli: warning: ") + warning);
        if (!read)
            return fail(error);
        request.settings = *read;
    }
    request.stepDone = [&watch](const char* step) { watch.lap(step); };

    ExportResult exported;
    {
        // Decoders' own chatter on a picture that opens is not this program's
        // message; a failure's reason already carries what the decoder said.
        CodecMessages chatter;
        exported = exportPhoto(request, privateTemporaryFolder());
    }
    for (const QString& warning : exported.warnings)
        printLine(stderr, QStringLiteral("tonelift-cli: warning: ") + warning);
    return exported.saved ? 0 : fail(exported.error);
}

int info(const QString& path)
{
    const QFileInfo fileInfo(path);
    if (!fileInfo.exists())
        return fail(QStringLiteral("cannot read %1: no such file").arg(quoted(path)));
    if (!fileInfo.isFile())
        return fail(QStringLiteral("cannot read %1: not a file").arg(quoted(path)));
    PhotoFile file;
    QString reason;
    bool decoded = false;
    {
        CodecMessages chatter; // as in render
        file = PhotoFile::initWithFileUrl(path);
        // A header the metadata reader accepts may still hold no picture a decoder can read.
        decoded = file.metaInfoDict() && !loadPictureUpright(path, &reason).isNull();
    }
    if (!file.metaInfoDict())
        return fail(QStringLiteral("cannot read picture %1: not a picture this program opens").arg(quoted(path)));
    if (!decoded)
        return fail(QStringLiteral("cannot read picture %1: %2").arg(quoted(path), reason));
    printLine(stdout, imageInfoText(file));
    return 0;
}

// "--name value" or "--name=value".
bool takeOptionValue(const QStringList& arguments, int& i, const QString& name, QString* value)
{
    const QString& argument = arguments[i];
    if (argument == name) {
        if (i + 1 >= arguments.size())
            return false;
        *value = arguments[++i];
        return true;
    }
    *value = argument.mid(name.size() + 1);
    return true;
}

} // namespace

int runToneliftCli(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const QString command = arguments.first();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == QLatin1String("--version")) {
        printLine(stdout, QStringLiteral("tonelift-cli " TONELIFT_VERSION));
        return 0;
    }

    if (command == QLatin1String("info")) {
        if (arguments.size() != 2)
            return usageError(QStringLiteral("info takes exactly one file"));
        return info(arguments[1]);
    }

    if (command != QLatin1String("render"))
        return usageError(QStringLiteral("unknown command '%1'").arg(command));

    RenderOptions options;
    QStringList positional;
    QString qualityText;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--settings") || argument.startsWith(QLatin1String("--settings="))) {
            if (!takeOptionValue(arguments, i, QStringLiteral("--settings"), &options.settingsPath)
                || options.settingsPath.isEmpty())
                return usageError(QStringLiteral("--settings needs a file"));
        } else if (argument == QLatin1String("--quality") || argument.startsWith(QLatin1String("--quality="))) {
            if (!takeOptionValue(arguments, i, QStringLiteral("--quality"), &qualityText))
                return usageError(QStringLiteral("--quality needs a number from 0 to 1"));
            bool ok = false;
            const double quality = qualityText.toDouble(&ok);
            if (!ok || !(quality >= 0.0 && quality <= 1.0))
                return usageError(QStringLiteral("--quality needs a number from 0 to 1, not '%1'").arg(qualityText));
            options.quality = float(quality);
        } else if (argument == QLatin1String("--verbose")) {
            options.verbose = true;
        } else if (argument.startsWith(QLatin1String("--")) && argument.size() > 2) {
            return usageError(QStringLiteral("unknown option '%1'").arg(argument));
        } else {
            positional.append(argument);
        }
    }
    if (positional.size() != 2)
        return usageError(QStringLiteral("render takes a picture to read and a file to write"));
    options.input = positional[0];
    options.output = positional[1];
    return render(options);
}
