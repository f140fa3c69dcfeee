#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPixmap;
class QSettings;

// One free photo tool for Linux that a Tonelift user may also like.
struct PromotedApp {
    QString appName;
    QString appStreamId;  // opened in the software centre
    QString desc;
    QStringList desktopFiles;  // the names its packages install, to skip it when installed
};

// The eight tools, in the order they are shown.
QList<PromotedApp> promotedApps();

// Whether one of the desktop files is in the XDG application folders.
bool isApplicationInstalledWithName(const QStringList& desktopFiles);

// The tools that are not installed here, in order.
QList<PromotedApp> appsToPromote(const std::function<bool(const QStringList&)>& isInstalled = isApplicationInstalledWithName);

// Pages through the tools not installed yet: name, paragraph, a button that
// opens the tool's page in the software centre, and "Don't show this again".
class PromotionWindow : public QDialog {
    Q_OBJECT
public:
    PromotionWindow(QSettings& settings, std::function<bool(const QUrl&)> opener, QWidget* parent = nullptr,
                    QList<PromotedApp> apps = appsToPromote());

    // Shows the window unless the person asked not to see it again or every tool is installed.
    bool showIfWanted();

    const QList<PromotedApp>& arrOurApps() const { return arrOurApps_; }
    int selectedRecommendedAppIndex() const { return selectedRecommendedAppIndex_; }
    void pageControlDidSelectPageAtIndex(int index);
    void openSuggestedApp();
    // The tool's icon from the icon theme, or a tile with its initial.
    static QPixmap appIcon(const PromotedApp& app, int size);

protected:
    void done(int result) override;

private:
    QSettings& settings_;
    std::function<bool(const QUrl&)> opener_;
    QList<PromotedApp> arrOurApps_;
    int selectedRecommendedAppIndex_ = 0;
    QLabel* lblAppName_ = nullptr;
    QLabel* lblAppDesc_ = nullptr;
    QLabel* imgViewAppLogo_ = nullptr;
    QButtonGroup* control_ = nullptr;
    QCheckBox* btnCheckDontShow_ = nullptr;
};
