#pragma once

#include <QString>

class QCoreApplication;
class QLocale;

// The texts people read, in their language. Tonelift's own catalogue
// (translations/tonelift_<language>.ts, made into a .qm at build time and
// compiled in under :/i18n) and Qt's catalogue for the standard dialogs.
namespace ToneliftTranslations {

// Installs the catalogues for the first of `locale`'s interface languages that
// Tonelift has; QLocale::system()'s follow LANGUAGE, then LC_ALL, LC_MESSAGES
// and LANG. Returns the catalogue's language ("de"), or an empty string when
// the texts stay in English.
QString install(QCoreApplication& app, const QLocale& locale);
QString install(QCoreApplication& app);

}  // namespace ToneliftTranslations
