#include "adjust/panel/panel_rows.h"
#include "app/app_delegate.h"
#include "app/main_win_controller.h"
#include "app/main_window.h"
#include "document/open_rules.h"
#include "screen/main_screen_view_controller.h"
#include "translations/translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The window as a person whose desktop asks for German sees it: started with
// LANGUAGE=de on an otherwise English system (main() below).
class GermanWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { language = ToneliftTranslations::install(*qApp); }

    void SetUp() override
    {
        delegate.applicationDidFinishLaunching();
        QCoreApplication::processEvents();
    }

    MainWindow* window() const { return delegate.windowController()->windowMain(); }
    template <typename T>
    T* child(const char* name) const
    {
        T* found = window()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static inline QString language;
    AppDelegate delegate;
};

TEST_F(GermanWindow, LanguageDePicksTheGermanCatalogue)
{
    EXPECT_EQ(language, "de");
    // Qt's own texts come in German too (standard buttons, file dialogs).
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}

TEST_F(GermanWindow, MenusPanelToolbarAndMessagesAreGerman)
{
    const struct {
        const char* menu;
        const char* title;
    } menus[] = {{"menuFile", "&Datei"}, {"menuEdit", "&Bearbeiten"}, {"menuView", "&Ansicht"}, {"menuHelp", "&Hilfe"}};
    for (const auto& m : menus) {
        if (QMenu* menu = child<QMenu>(m.menu)) {
            EXPECT_EQ(menu->title(), m.title);
        }
    }
    if (QAction* save = window()->findChild<QAction*>("actionSave")) {
        EXPECT_EQ(save->text(), "&Speichern");
    }

    const struct {
        const char* label;
        const char* text;
    } labels[] = {{"lblExposure", "Belichtung"}, {"lblContrastEnhancement", "Kontrastverbesserung"},
                  {"txtFileInfo", "Kein Foto geöffnet"}};
    for (const auto& l : labels) {
        if (QLabel* label = child<QLabel>(l.label)) {
            EXPECT_EQ(label->text(), QString::fromUtf8(l.text)) << l.label;
        }
    }
    if (QAbstractButton* save = child<QAbstractButton>("btnExport")) {
        EXPECT_EQ(save->toolTip(), "Speichern");
    }
    if (QAbstractButton* hue = child<QAbstractButton>("btnColorFilterHue")) {
        EXPECT_EQ(hue->text(), "Farbton");
    }
    // A screen reader hears the German names as well.
    if (QWidget* exposure = child<QWidget>("sliderExposure")) {
        EXPECT_EQ(exposure->accessibleName(), "Belichtung");
    }

    // A message from below the window: why a photo does not open.
    const OpenValidation missing = validateFileToOpen(QStringLiteral("/no/such/photo.jpg"));
    EXPECT_EQ(missing.alert.title, "Bilddatei kann nicht geöffnet werden");
    EXPECT_TRUE(missing.alert.message.contains(QString::fromUtf8("Es gibt keine Datei"))) << missing.alert.message.toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    // What the shell hands the program: German asked for through LANGUAGE
    // alone, on an English system.
    qputenv("LANGUAGE", "de");
    qputenv("LANG", "C.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
