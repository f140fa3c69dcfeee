#include "cli/cli.h"
#include "document/picture_loader.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

bool verbose = false;

// Library chatter (exiv2 notes, libpng warnings, log lines) only with --verbose;
// the program's own messages are printed directly.
void messageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (verbose || type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "tonelift-cli: %s\n", message.trimmed().toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    verbose = arguments.contains(QStringLiteral("--verbose"));
    qInstallMessageHandler(messageHandler);
    // Codec libraries that print on their own join the failure's one line instead.
    setCodecMessagesCollected(!verbose);
    return runToneliftCli(arguments);
}
