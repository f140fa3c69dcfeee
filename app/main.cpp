#include "app/app_delegate.h"
#include "app/main_win_controller.h"
#include "app/main_window.h"
#include "controls/accessible_controls.h"
#include "flow/temporary_folder.h"
#include "help/tonelift_help.h"
#include "resources/resource_names.h"
#include "screen/main_screen_view_controller.h"
#include "translations/translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include <cstdio>

namespace {

struct Options {
    QString file;
    QString screenshot;
};

void describe(QCoreApplication& app)
{
    app.setApplicationName("Tonelift");
    app.setOrganizationName("Tonelift");
    app.setOrganizationDomain("tonelift.io");
    app.setApplicationVersion(TONELIFT_VERSION);
}

// Reads the command line without a display, so that --help, --version and
// mistakes work anywhere. Returns an exit status, or -1 to go on.
int parseCommandLine(int argc, char* argv[], Options& options)
{
    QCoreApplication app(argc, argv);
    describe(app);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The help text is written in dist/man/tonelift.help, with the manual page.
    // --help-all, which Qt's own help option offers, shows the same text.
    const QCommandLineOption help(QStringList{"h", "?", "help", "help-all"});
    const QCommandLineOption version(QStringList{"v", "version"});
    parser.addOption(help);
    parser.addOption(version);
    // For the README: grab the window one second after start-up and quit.
    QCommandLineOption screenshot("screenshot", "Save a picture of the window to FILE and quit.", "FILE");
    screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(screenshot);
    // Qt's own options, read later by QApplication.
    for (const char* name : {"platform", "display", "style", "stylesheet", "qwindowgeometry"}) {
        QCommandLineOption qtOption(name, QString(), "value");
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }

    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "tonelift: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(ToneliftHelp::kText, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("tonelift %s\n", TONELIFT_VERSION);
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "tonelift: one photo at a time, got %d\n", int(files.size()));
        return 2;
    }
    // Whatever was named opens the window: what is wrong with it (no such
    // file, a folder) is said there, as for a file chosen in the open dialog.
    if (!files.isEmpty())
        options.file = QFileInfo(files.first()).absoluteFilePath();
    options.screenshot = parser.value(screenshot);
    return -1;
}

}  // namespace

int main(int argc, char* argv[])
{
    Options options;
    if (const int status = parseCommandLine(argc, argv, options); status >= 0)
        return status;

    QApplication app(argc, argv);
    describe(app);
    ToneliftTranslations::install(app);
    QApplication::setDesktopFileName(TONELIFT_APP_ID);
    QApplication::setWindowIcon(QIcon(ToneliftResources::applicationIconPath()));
    AccessibleControls::install();
    // Made at start so crashed runs' scratch folders are swept and a signal
    // takes this one with it.
    privateTemporaryFolder();

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    if (!options.file.isEmpty()) {
        QTimer::singleShot(0, &delegate, [&delegate, path = options.file] {
            delegate.windowController()->mainScreenViewController()->openThroughGate(path);
        });
    }

    if (!options.screenshot.isEmpty()) {
        QTimer::singleShot(1000, &delegate, [&delegate, target = options.screenshot] {
            const bool saved = delegate.windowController()->windowMain()->grab().save(target, "PNG");
            if (!saved)
                std::fprintf(stderr, "tonelift: cannot write %s\n", qPrintable(target));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }

    const int status = app.exec();
    delegate.applicationWillTerminate();
    return status;
}
