#include "translations/translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ToneliftTranslations {

QString install(QCoreApplication& app, const QLocale& locale)
{
    auto* own = new QTranslator(&app);
    if (!own->load(locale, QStringLiteral("tonelift"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        // English is written in the code: nothing to install.
        delete own;
        return QString();
    }
    app.installTranslator(own);

    // Qt's own texts: the file and colour dialogs, the standard buttons.
    auto* qt = new QTranslator(&app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
    else
        delete qt;

    // "tonelift_de.qm" -> "de"
    const QString file = QFileInfo(own->filePath()).completeBaseName();
    return file.mid(file.indexOf(QLatin1Char('_')) + 1);
}

QString install(QCoreApplication& app)
{
    return install(app, QLocale::system());
}

}  // namespace ToneliftTranslations
