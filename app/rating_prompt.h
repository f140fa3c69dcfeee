#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QSettings;
class QWidget;

// When to ask for a rating, and what the answers do. The counters live in
// the settings across launches: a version not yet rated or declined is asked
// about at every seventh launch, and after each save until it is rated or
// declined at launch.
class RatingPrompt {
public:
    static constexpr char kOpenedCountKey[] = "appOpenedCount";
    static constexpr char kVersionKey[] = "appVersion";
    static constexpr char kNotShowPromotionKey[] = "notShowPromotionWindow";
    static constexpr char kTitle[] = QT_TRANSLATE_NOOP("RatingPrompt", "Rate Us");
    static constexpr char kMessage[] = QT_TRANSLATE_NOOP("RatingPrompt", "If you enjoy using our app, would you like to rate us on app store?");
    static constexpr char kYes[] = QT_TRANSLATE_NOOP("RatingPrompt", "YES");
    static constexpr char kNo[] = QT_TRANSLATE_NOOP("RatingPrompt", "NO");

    using UrlOpener = std::function<bool(const QUrl&)>;

    RatingPrompt(QSettings& settings, const QString& currentVersion, UrlOpener opener);

    // Counts this launch; true when the launch prompt is due now.
    bool checkForRateupPopup();
    // The launch prompt's answer: "NO" settles it for this version, "YES" once the store opened.
    void launchPromptAnswered(bool yes);
    // After a save: asked until this version is rated or declined at launch.
    bool isAfterSavePromptDue() const;
    // The after-save prompt's answer: "NO" changes nothing, so the next save asks again.
    void afterSavePromptAnswered(bool yes);
    // Rate Us in the menu: the store page; true when it opened.
    bool rateUs();

    // The store page of Tonelift's AppStream component.
    static QUrl storePageUrl();

private:
    bool openStorePage();
    void writeVersion();

    QSettings& settings_;
    QString version_;
    UrlOpener opener_;
};

// The component id as the metainfo file spells it. AppStream ids are case
// sensitive, and QUrl lowercases a host, so the id travels as the address's
// path ("appstream:org.darktable.Darktable"), which software centres accept too.
QUrl appstreamUrl(const QString& componentId);

// Whether this desktop has a program for "appstream:" addresses (a software
// centre), as xdg-mime answers; without one the rating prompt's YES could only fail.
bool desktopOpensStoreLinks();

// Opens the address with opener; when nothing opens it, tells the person so
// in a window-modal message on window. True when it opened.
bool openAddressOrSay(QWidget* window, const QUrl& url, const std::function<bool(const QUrl&)>& opener);

// The question with "YES" and "NO" as a window-modal sheet on window; answer
// is called with true for "YES" once the sheet closes.
void askToRate(QWidget* window, const std::function<void(bool yes)>& answer);
