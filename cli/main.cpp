#include "cli/cli.h"
#include "document/picture_loader.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <new>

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
    // The last boundary: whatever a library throws is still one line and exit 1.
    try {
        return runToneliftCli(arguments);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tonelift-cli: not enough memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tonelift-cli: %s\n", QString::fromLocal8Bit(e.what()).simplified().toLocal8Bit().constData());
    }
    return 1;
}
