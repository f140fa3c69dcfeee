/*
 * Implements the tonelift-cli command line, whose first argument names the command. runToneliftCli
 * tries them in order: the general help, one command's help, --version, info, looks, then render.
 * For render it collects the options into a RenderOptions and checks that they fit together and
 * that the named look exists, all before any work starts. It then sends one input and one output
 * to render, or, when --out-dir is given, every positional argument to renderBatch. Both build
 * their settings through settingsOf, pass the work to the export flow and print warnings and
 * errors on stderr after the program's name.
 */
#include "cli/cli.h"

#include "document/image_properties.h"
#include "document/photo_file.h"
#include "document/picture_damage.h"
#include "document/picture_loader.h"
#include "document/picture_source.h"
#include "flow/batch_export.h"
#include "flow/export_flow.h"
#include "flow/looks_store.h"
#include "flow/quoted_path.h"
#include "flow/temporary_folder.h"
#include "help/tonelift_cli_help.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include <unistd.h>


namespace {

// Exit codes: 0 on success, 1 for a command that was understood but failed, 2 for a command line
// that was not understood.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// Used when --quality is absent; like the option, it is a fraction from 0 to 1, not a percentage.
constexpr float kDefaultJpegQuality = 0.9f;

// Written in dist/man/tonelift-cli.help, which makes the manual page too.
const char* const kUsage = ToneliftHelp::kText;

// The flush after each line makes it appear at once, so lines on stdout and stderr keep the order
// in which they were printed.
void printLine(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// Returns the failure code, so callers can end with return fail(...).
int fail(const QString& message)
{
    printLine(stderr, QStringLiteral("tonelift-cli: ") + message);
    return kExitFailure;
}

// Unlike fail, this adds a hint pointing to --help and returns the usage code.
int usageError(const QString& message)
{
    printLine(stderr, QStringLiteral("tonelift-cli: ") + message);
    printLine(stderr, QStringLiteral("Try 'tonelift-cli --help'."));
    return kExitUsage;
}

struct RenderOptions {
    QString input;
    QString output;
    QString settingsPath;
    QString lookName;
    // Parsed and range-checked in runToneliftCli; stays at the default when --quality is not
    // given.
    float quality = kDefaultJpegQuality;
    // WebP without loss.
    bool lossless = false;
    // TIFF and PNG at 16 bits when the source has them.
    bool sixteenBits = false;
    // --long-edge or --scale: smaller than the photo.
    ExportSize size;
    // Set by --verbose; it makes the Stopwatch print the time each step took.
    bool verbose = false;
    // Batch: every positional argument is an input.
    QStringList inputs;
    // A non-empty outDir switches render to batch mode, and format is accepted only together with
    // it.
    QString outDir;
    QString format;
};

// Times the steps of one render. Each lap prints the time since the previous lap, or since
// construction, and restarts the clock, so the laps add up to the whole run. The clock runs even
// when verbose is off; only the printing is skipped.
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

// The look's record (the panel's defaults without one) with the settings
// file's keys over it; its warnings go to stderr. Nothing, with the error
// printed, when it is unusable. The look is known to exist: the arguments
// were checked before.
std::optional<SettingObject> settingsOf(const RenderOptions& options)
{
    // With neither a look nor a settings file, these defaults are the result unchanged.
    SettingObject base = SettingObject::panelDefaults();
    if (!options.lookName.isEmpty()) {
        QString error;
        // The look is read again even though runToneliftCli found it, because reading its record
        // can still fail; that failure is reported with the store's own error.
        const std::optional<Look> look = LooksStore(LooksStore::defaultFolder()).find(options.lookName, &error);
        if (!look) {
            fail(error);
            return std::nullopt;
        }
        base = look->settings;
    }
    if (options.settingsPath.isEmpty())
        return base;
    QString error;
    QStringList warnings;
    // The file's keys are laid over base, so any key the file lacks keeps the look's value or the
    // default. Warnings are printed even when the read fails as a whole.
    std::optional<SettingsFileContent> read = readSettingsFileContent(options.settingsPath, base, &error, &warnings);
    for (const QString& warning : warnings)
        printLine(stderr, QStringLiteral("tonelift-cli: warning: ") + warning);
    if (!read) {
        fail(error);
        return std::nullopt;
    }
    return read->settings;
}

// The looks --look takes: the built-in ones, then the person's with their
// files, then the files of the looks folder that are not looks, with why.
int listLooks(bool namesOnly)
{
    const LooksStore store(LooksStore::defaultFolder());
    const LooksStore::Listing own = store.list();
    // --names prints bare names, one per line, and leaves out the unreadable files.
    if (namesOnly) {
        for (const Look& look : builtInLooks())
            printLine(stdout, look.name);
        for (const Look& look : own.looks)
            printLine(stdout, look.name);
        return 0;
    }
    // The widest name in either group sets the width of the name column. A negative field width in
    // QString::arg pads on the right, so with a width of 8, "warm" becomes "warm" followed by four
    // spaces.
    int width = 0;
    for (const Look& look : builtInLooks())
        width = std::max(width, int(look.name.size()));
    for (const Look& look : own.looks)
        width = std::max(width, int(look.name.size()));
    for (const Look& look : builtInLooks())
        printLine(stdout, QStringLiteral("%1  built-in  %2").arg(look.name, -width).arg(look.description));
    for (const Look& look : own.looks)
        printLine(stdout, QStringLiteral("%1  own       %2").arg(look.name, -width).arg(look.path));
    // Unreadable files go to stderr, so stdout holds only looks.
    for (const LooksStore::Unreadable& file : own.unreadable)
        printLine(stderr, QStringLiteral("tonelift-cli: warning: unreadable look %1: %2").arg(quotedPath(file.path), file.reason));
    return 0;
}

int render(const RenderOptions& options)
{
    Stopwatch watch(options.verbose);
    // The destination first: no work is spent on a file that cannot be written.
    const ImageFormat* format = saveFormatForType(QFileInfo(options.output).suffix());
    if (!format)
        return fail(QStringLiteral("cannot write %1: unknown picture type (use %2)")
                        .arg(quotedPath(options.output), savableTypesText()));
    // Refuses to write the output over the input file while that file is being read.
    if (isSameFile(options.input, options.output))
        return fail(QStringLiteral("cannot write %1: it is the picture being read").arg(quotedPath(options.output)));
    const QString problem = destinationProblem(options.output);
    if (!problem.isEmpty())
        return fail(QStringLiteral("cannot write %1: %2").arg(quotedPath(options.output), problem));

    ExportRequest request;
    request.source = options.input;
    request.destination = options.output;
    request.format = format;
    request.quality = options.quality;
    request.lossless = options.lossless;
    request.size = options.size;
    request.sixteenBits = options.sixteenBits;
    // The settings are read only after the destination has passed its checks, so a bad settings
    // file is reported only when the output could be written.
    const std::optional<SettingObject> settings = settingsOf(options);
    if (!settings)
        return kExitFailure;
    request.settings = *settings;
    // Each step the export reports becomes one lap. The lambda holds watch by reference, which
    // stays valid because exportPhoto returns before render does.
    request.stepDone = [&watch](const char* step) { watch.lap(step); };

    ExportResult exported;
    {
        // Decoders' own chatter on a picture that opens is not this program's
        // message; a failure's reason already carries what the decoder said.
        CodecMessages chatter;
        exported = exportPhoto(request, privateTemporaryFolder());
    }
    // A photo cut short still renders (its lost part grey), but not in silence.
    if (exported.saved) {
        // Checked only after a successful save; a failed export reports its error instead.
        const QString damage = pictureDamageWarning(options.input);
        if (!damage.isEmpty())
            printLine(stderr, QStringLiteral("tonelift-cli: warning: ") + damage);
    }
    for (const QString& warning : exported.warnings)
        printLine(stderr, QStringLiteral("tonelift-cli: warning: ") + warning);
    // The warnings are printed before the error, so the last line of output gives the reason for
    // the failure.
    return exported.saved ? 0 : fail(exported.error);
}

// The progress line, rewritten in place on a terminal and left out in logs.
class BatchProgress {
public:
    // Decided once: when stderr is not a terminal, as with a log file or a pipe, no progress is
    // drawn at all.
    explicit BatchProgress(int total) : total_(total), terminal_(::isatty(STDERR_FILENO) != 0) {}
    void show(int done, const QString& name)
    {
        if (!terminal_)
            return;
        // \r goes back to the start of the line and ESC [K erases to its end, so each call
        // replaces the line before. done counts photos that have ended, so [2/5] is shown while
        // the third photo runs.
        std::fprintf(stderr, "\r\033[K[%d/%d] %s", done, total_, QFile::encodeName(name).constData());
        std::fflush(stderr);
    }
    // Before any other line: the progress line is not left half-overwritten.
    void clear()
    {
        if (!terminal_)
            return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

private:
    int total_;
    bool terminal_;
};

int renderBatch(const RenderOptions& options)
{
    // A bad --format is a usage error with code 2, while a missing folder below is a failure with
    // code 1.
    if (!options.format.isEmpty() && !saveFormatForType(options.format))
        return usageError(QStringLiteral("--format takes %1, not '%2'").arg(savableTypesText(false), options.format));
    const QFileInfo dir(options.outDir);
    if (!dir.isDir())
        return fail(QStringLiteral("cannot write into %1: no such folder").arg(quotedPath(options.outDir)));

    // Checking the look and the settings file once, before any photo, gives every photo the same
    // settings.
    const std::optional<SettingObject> read = settingsOf(options);
    if (!read)
        return kExitFailure;
    BatchRequest request;
    request.inputs = options.inputs;
    request.outDir = options.outDir;
    request.format = options.format;
    request.each.settings = *read;
    request.each.quality = options.quality;
    request.each.lossless = options.lossless;
    request.each.size = options.size;
    request.each.sixteenBits = options.sixteenBits;
    // Unset or 0: two at once where the cores and the memory allow. 1 renders
    // one at a time (the README's timing compares the two).
    request.photosAtOnce = qEnvironmentVariableIntValue("TONELIFT_PHOTOS_AT_ONCE");

    // Photos run side by side; their lines come one at a time.
    BatchProgress progress(int(options.inputs.size()));
    // Counts only photos that ran, so the [done/total] figure never includes photos that were not
    // started.
    int ended = 0;
    BatchCallbacks callbacks;
    callbacks.photoStarted = [&](int, const QString& input) { progress.show(ended, QFileInfo(input).fileName()); };
    callbacks.photoEnded = [&](const BatchPhotoOutcome& outcome) {
        // A photo that never started prints nothing and does not count as ended.
        if (outcome.state == BatchPhotoOutcome::State::NotStarted)
            return;
        ++ended;
        // The progress line is cleared before warnings and errors so they do not land on it; the
        // next photoStarted draws it again.
        progress.clear();
        for (const QString& warning : outcome.warnings)
            printLine(stderr, QStringLiteral("tonelift-cli: warning: ") + warning);
        if (outcome.state == BatchPhotoOutcome::State::Failed)
            printLine(stderr, QStringLiteral("tonelift-cli: ") + outcome.error);
    };
    // The command line offers no way to cancel, so this flag stays false for the whole run.
    const std::atomic<bool> neverCancelled{false};
    const BatchSummary summary = runBatch(request, callbacks, neverCancelled);
    // Erases the last progress line before the summary or the shell prompt.
    progress.clear();
    // A single failed photo makes the whole command exit with 1.
    if (summary.failed > 0) {
        printLine(stderr, QStringLiteral("tonelift-cli: %1 of %2 files failed").arg(summary.failed).arg(summary.total));
        return kExitFailure;
    }
    return 0;
}

// Checking that the file exists and is a file first gives a clear message; then the file is read
// once, and both the record and the decoding use the bytes in memory.
int info(const QString& path)
{
    const QFileInfo fileInfo(path);
    if (!fileInfo.exists())
        return fail(QStringLiteral("cannot read %1: no such file").arg(quotedPath(path)));
    if (!fileInfo.isFile())
        return fail(QStringLiteral("cannot read %1: not a file").arg(quotedPath(path)));
    PhotoFile file;
    QString reason;
    bool decoded = false;
    {
        CodecMessages chatter; // as in render
        // Read once; the record and the decoding both take it from memory.
        const std::optional<PictureSource> source = PictureSource::read(path, &reason);
        // A file the system will not hand over says why ("Permission denied").
        if (!source)
            return fail(QStringLiteral("cannot read %1: %2").arg(quotedPath(path), reason));
        const ImageMetadata metadata = source->metadata();
        file = PhotoFile::fromSource(*source, metadata);
        // A header the metadata reader accepts may still hold no picture a decoder can read.
        decoded = file.properties() && !source->uprightPicture(metadata, &reason).isNull();
    }
    // Two failures are told apart: no properties means the file is not a type this program opens,
    // while properties without a decodable picture report the decoder's reason.
    if (!file.properties())
        return fail(QStringLiteral("cannot read picture %1: not a picture this program opens").arg(quotedPath(path)));
    if (!decoded)
        return fail(QStringLiteral("cannot read picture %1: %2").arg(quotedPath(path), reason));
    printLine(stdout, imageInfoText(file));
    return 0;
}

// "--name value" or "--name=value".
bool takeOptionValue(const QStringList& arguments, int& i, const QString& name, QString* value)
{
    // Called only when the argument equals name or starts with name followed by "=". In that
    // second form the value is what follows the "=", so --look=warm gives "warm" and --look= gives
    // an empty value, which the callers reject. The separated form moves i past the value and
    // fails when name is the last argument.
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
    const bool helpWord = command == QLatin1String("help");
    // "help" on its own acts like --help; "help" followed by a word asks for that word's help.
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || (helpWord && arguments.size() == 1)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // "render --help", "info -h" or "help render": that command's own help.
    const QString helpCommand = helpWord ? arguments[1] : command;
    const bool asksForHelp = arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"));
    // A first argument that starts with "-" skips command help, so "--version -h" goes on to print
    // the version.
    if (helpWord || (asksForHelp && !command.startsWith(QLatin1Char('-')))) {
        const char* text = ToneliftHelp::commandText(helpCommand.toStdString());
        if (!text)
            return usageError(QStringLiteral("unknown command '%1'").arg(helpCommand));
        std::fputs(text, stdout);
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

    if (command == QLatin1String("looks")) {
        // looks accepts at most one extra argument, and it must be --names.
        const bool namesOnly = arguments.size() == 2 && arguments[1] == QLatin1String("--names");
        if (arguments.size() != 1 && !namesOnly)
            return usageError(QStringLiteral("looks takes no arguments but --names"));
        return listLooks(namesOnly);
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
        } else if (argument == QLatin1String("--look") || argument.startsWith(QLatin1String("--look="))) {
            if (!takeOptionValue(arguments, i, QStringLiteral("--look"), &options.lookName)
                || options.lookName.trimmed().isEmpty())
                return usageError(QStringLiteral("--look needs a look's name (tonelift-cli looks lists them)"));
        } else if (argument == QLatin1String("--quality") || argument.startsWith(QLatin1String("--quality="))) {
            // --quality as the last argument fails here; a value that is not a number, such as
            // --quality=abc, fails the parse below.
            if (!takeOptionValue(arguments, i, QStringLiteral("--quality"), &qualityText))
                return usageError(QStringLiteral("--quality needs a number from 0 to 1"));
            bool ok = false;
            const double quality = qualityText.toDouble(&ok);
            // The range test is negated so that NaN, for which both comparisons are false, is
            // rejected as well.
            if (!ok || !(quality >= 0.0 && quality <= 1.0))
                return usageError(QStringLiteral("--quality needs a number from 0 to 1, not '%1'").arg(qualityText));
            options.quality = float(quality);
        } else if (argument == QLatin1String("--lossless")) {
            options.lossless = true;
        } else if (argument == QLatin1String("--16-bit")) {
            options.sixteenBits = true;
        } else if (argument == QLatin1String("--long-edge") || argument.startsWith(QLatin1String("--long-edge="))) {
            QString text;
            bool ok = false;
            // A missing value leaves ok false, so the message quotes an empty value.
            const int pixels = takeOptionValue(arguments, i, QStringLiteral("--long-edge"), &text) ? text.toInt(&ok) : 0;
            if (!ok || pixels < 1)
                return usageError(QStringLiteral("--long-edge needs a number of pixels of at least 1, not '%1'").arg(text));
            options.size.longEdge = pixels;
        } else if (argument == QLatin1String("--scale") || argument.startsWith(QLatin1String("--scale="))) {
            QString text;
            bool ok = takeOptionValue(arguments, i, QStringLiteral("--scale"), &text);
            // The trailing "%" is optional: "50%" and "50" both mean half size. Parsing the number
            // overwrites the ok returned by takeOptionValue.
            const double percent = !ok                                ? 0.0
                                   : text.endsWith(QLatin1Char('%')) ? text.chopped(1).toDouble(&ok)
                                                                     : text.toDouble(&ok);
            if (!ok || !(percent > 0.0 && percent <= 100.0))
                return usageError(QStringLiteral("--scale needs a percentage above 0 and at most 100, not '%1'").arg(text));
            options.size.scalePercent = percent;
        } else if (argument == QLatin1String("--verbose")) {
            options.verbose = true;
        } else if (argument == QLatin1String("--out-dir") || argument.startsWith(QLatin1String("--out-dir="))) {
            if (!takeOptionValue(arguments, i, QStringLiteral("--out-dir"), &options.outDir) || options.outDir.isEmpty())
                return usageError(QStringLiteral("--out-dir needs a folder"));
        } else if (argument == QLatin1String("--format") || argument.startsWith(QLatin1String("--format="))) {
            if (!takeOptionValue(arguments, i, QStringLiteral("--format"), &options.format) || options.format.isEmpty())
                return usageError(QStringLiteral("--format needs a type such as jpg or png"));
        } else if (argument.startsWith(QLatin1String("--")) && argument.size() > 2) {
            return usageError(QStringLiteral("unknown option '%1'").arg(argument));
        } else {
            positional.append(argument);
        }
    }
    // Checked after the loop, so the order of the two options on the command line does not matter.
    if (options.size.longEdge > 0 && options.size.scalePercent > 0)
        return usageError(QStringLiteral("--long-edge and --scale are two ways to say one size: give one"));
    // A look that does not exist is a mistake in the command, found before any work.
    if (!options.lookName.isEmpty() && !LooksStore(LooksStore::defaultFolder()).find(options.lookName)) {
        // Exits with the usage code but prints no --help hint; the message itself points to the
        // looks command instead.
        printLine(stderr, QStringLiteral("tonelift-cli: no look named '%1' (tonelift-cli looks lists them)")
                              .arg(printableKey(options.lookName)));
        return kExitUsage;
    }
    // --out-dir switches to batch mode, where every positional argument is an input; without it,
    // render takes exactly one input and one output.
    if (!options.outDir.isEmpty()) {
        if (positional.isEmpty())
            return usageError(QStringLiteral("render --out-dir takes one or more pictures to read"));
        options.inputs = positional;
        return renderBatch(options);
    }
    // Without --out-dir, the output's extension already sets the type, so --format is refused.
    if (!options.format.isEmpty())
        return usageError(QStringLiteral("--format goes with --out-dir; a single OUT's extension picks its type"));
    if (positional.size() != 2)
        return usageError(QStringLiteral("render takes a picture to read and a file to write"));
    options.input = positional[0];
    options.output = positional[1];
    return render(options);
}
