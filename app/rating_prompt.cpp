/*
 * Decides when the program asks for a rating and records the outcome in QSettings under two keys:
 * a launch counter and the last version that was rated or declined. checkForRateupPopup is called
 * once per launch. The answer handlers and rateUs open the store page through the injected opener
 * and write the version only on the outcomes that settle it. isAfterSavePromptDue reads that same
 * version key. The free functions build appstream addresses, show the question and the can't-open
 * message as non-blocking message boxes, and ask xdg-mime whether anything handles such addresses.
 */
#include "app/rating_prompt.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Launches between two prompts: asked at the seventh.
constexpr int kLaunchesBeforePrompt = 6;
constexpr char kComponentId[] = TONELIFT_APP_ID;

} // namespace

QUrl appstreamUrl(const QString& componentId)
{
    QUrl url;
    url.setScheme(QStringLiteral("appstream"));
    url.setPath(componentId);
    return url;
}

RatingPrompt::RatingPrompt(QSettings& settings, const QString& currentVersion, UrlOpener opener)
    : settings_(settings), version_(currentVersion), opener_(std::move(opener))
{
}

QUrl RatingPrompt::storePageUrl()
{
    return appstreamUrl(QString::fromLatin1(kComponentId));
}

bool RatingPrompt::checkForRateupPopup()
{
    // Trace from fresh settings: launches one to six read counts 0 to 5 and return false, and the
    // seventh reads 6, returns true and stores 0 again. Once kVersionKey equals the running
    // version, every launch resets the counter and returns false.
    const int count = settings_.value(kOpenedCountKey, 0).toInt();
    settings_.setValue(kOpenedCountKey, count + 1);
    if (settings_.value(kVersionKey).toString() == version_) {
        settings_.setValue(kOpenedCountKey, 0);
        settings_.sync();
        return false;
    }
    if (count < kLaunchesBeforePrompt) {
        settings_.sync();
        return false;
    }
    settings_.setValue(kOpenedCountKey, 0);
    settings_.sync();
    return true;
}

void RatingPrompt::launchPromptAnswered(bool yes)
{
    // NO writes the version without opening anything. YES writes it only when the opener reports
    // success, so a failed open leaves the version unsettled and the prompt comes back.
    if (!yes || openStorePage())
        writeVersion();
}

bool RatingPrompt::isAfterSavePromptDue() const
{
    return settings_.value(kVersionKey).toString() != version_;
}

void RatingPrompt::afterSavePromptAnswered(bool yes)
{
    if (yes && openStorePage())
        writeVersion();
}

bool RatingPrompt::rateUs()
{
    const bool opened = openStorePage();
    if (opened)
        writeVersion();
    return opened;
}

bool RatingPrompt::openStorePage()
{
    // An empty opener counts as a failed open.
    return opener_ && opener_(storePageUrl());
}

void RatingPrompt::writeVersion()
{
    settings_.setValue(kVersionKey, version_);
    settings_.sync();
}

bool openAddressOrSay(QWidget* window, const QUrl& url, const std::function<bool(const QUrl&)>& opener)
{
    // Returns false as soon as the message is opened, without waiting for the person to close it.
    // WA_DeleteOnClose frees the box once it is closed.
    if (opener && opener(url))
        return true;
    // Not modal for the program: the person reads it and carries on.
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("RatingPrompt", "Can't open address"),
                                QCoreApplication::translate("RatingPrompt", "Can't open address"), QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("cantOpenAddress"));
    box->setInformativeText(
        QCoreApplication::translate("RatingPrompt", "No program on this desktop opens %1. A software centre (GNOME Software or KDE Discover) "
                       "opens store pages, a web browser opens web pages.")
            .arg(url.toString()));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::NonModal);
    box->open();
    return false;
}

void askToRate(QWidget* window, const std::function<void(bool yes)>& answer)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), QCoreApplication::translate("RatingPrompt", RatingPrompt::kTitle),
                                QMessageBox::NoButton, window);
    box->setObjectName(QStringLiteral("winRateUs"));
    box->setInformativeText(QCoreApplication::translate("RatingPrompt", RatingPrompt::kMessage));
    QPushButton* yes = box->addButton(QCoreApplication::translate("RatingPrompt", RatingPrompt::kYes), QMessageBox::AcceptRole);
    box->addButton(QCoreApplication::translate("RatingPrompt", RatingPrompt::kNo), QMessageBox::RejectRole);
    box->setDefaultButton(yes);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // The lambda holds its own copy of answer, so it stays callable after askToRate returns. With
    // box as the context object, the connection goes away when the box is deleted on close.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [answer, yes](QAbstractButton* clicked) { answer(clicked == yes); });
    box->open();
}

bool desktopOpensStoreLinks()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/appstream")});
    // Waits at most two seconds. On a timeout the process is killed and reaped for up to half a
    // second, and the desktop counts as having no handler, so the caller is blocked for about 2.5
    // seconds at most.
    if (!query.waitForFinished(2000)) {
        query.kill();
        query.waitForFinished(500);
        return false;
    }
    // xdg-mime prints the handler's desktop file name, so empty output means no handler is set.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}
