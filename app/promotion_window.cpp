/*
 * Builds the list of suggested photo tools, drops those whose desktop files are found in the XDG
 * application folders, and shows the rest one page at a time in a non-modal dialog. appsToPromote
 * runs promotedApps through an installed-check, which is isApplicationInstalledWithName by
 * default. The constructor receives that filtered list and builds one round button per entry. The
 * constructor and each button click call pageControlDidSelectPageAtIndex, which fills in the name,
 * description and icon and records the index that openSuggestedApp turns into an appstream address
 * for the injected opener. showIfWanted and done share a settings key declared by the rating
 * prompt, so ticking the check box stops every later showIfWanted.
 */
#include "app/promotion_window.h"

#include "app/rating_prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QLoggingCategory>

// Diagnostics, off unless QT_LOGGING_RULES="tonelift.promotion.debug=true".
Q_LOGGING_CATEGORY(lcPromotion, "tonelift.promotion", QtInfoMsg)

QList<PromotedApp> promotedApps()
{
    // Each description is only marked with QT_TRANSLATE_NOOP in the PromotionWindow context, so it
    // is stored untranslated and translated when its page is shown by tr in the same context. The
    // last field lists several desktop-file names per tool because different packagings install it
    // under different names.
    return {
        {"darktable", "org.darktable.Darktable",
         QT_TRANSLATE_NOOP("PromotionWindow", "A photo workflow and raw developer: a library of your shots on a light table, and a darkroom that "
         "develops raw files without touching the originals. Scene-referred tone mapping, masks and styles "
         "carry a look across a whole series."),
         {"org.darktable.Darktable", "org.darktable.darktable", "darktable"}},
        {"RawTherapee", "com.rawtherapee.RawTherapee",
         QT_TRANSLATE_NOOP("PromotionWindow", "A raw converter with fine control over demosaicing, noise reduction, colour and tone. Profiles "
         "apply the same development to many photos at once, and a batch queue works through them in the "
         "background."),
         {"com.rawtherapee.RawTherapee", "rawtherapee"}},
        {"GIMP", "org.gimp.GIMP",
         QT_TRANSLATE_NOOP("PromotionWindow", "The GNU Image Manipulation Program: layers, masks, selections, retouching and painting tools for "
         "everything from removing a dust spot to composing a poster from several photos."),
         {"org.gimp.GIMP", "gimp"}},
        {"digiKam", "org.kde.digikam",
         QT_TRANSLATE_NOOP("PromotionWindow", "A photo manager for large collections: albums, tags, ratings, face recognition and map search, "
         "with metadata editing and a batch queue for renaming and converting."),
         {"org.kde.digikam", "digikam"}},
        {"Shotwell", "org.gnome.Shotwell",
         QT_TRANSLATE_NOOP("PromotionWindow", "A simple photo organiser for the GNOME desktop: imports from cameras, sorts by event and date, and "
         "has quick fixes such as crop, straighten, red-eye and auto-enhance."),
         {"org.gnome.Shotwell", "shotwell"}},
        {"gThumb", "org.gnome.gThumb",
         QT_TRANSLATE_NOOP("PromotionWindow", "A fast image viewer and browser that also edits: colour curves, resizing, lossless JPEG rotation "
         "and a slideshow, with folders and catalogues to keep things in order."),
         {"org.gnome.gThumb", "gthumb"}},
        {"Hugin", "net.sourceforge.Hugin",
         QT_TRANSLATE_NOOP("PromotionWindow", "A panorama stitcher: it finds the control points between overlapping photos, corrects the lens "
         "and blends the series into one seamless picture, also for bracketed exposures."),
         {"net.sourceforge.Hugin", "hugin"}},
        {"Krita", "org.kde.krita",
         QT_TRANSLATE_NOOP("PromotionWindow", "A painting program for illustrators and photo painters, with brush engines, layers, filters and "
         "HDR canvases, built with and for artists."),
         {"org.kde.krita", "krita"}},
    };
}

// Looks for name + ".desktop" in each applications folder and stops at the first hit. An empty
// list finds nothing, so the tool counts as not installed.
bool isApplicationInstalledWithName(const QStringList& desktopFiles)
{
    for (const QString& name : desktopFiles)
        if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name + QStringLiteral(".desktop")).isEmpty())
            return true;
    return false;
}

// Keeps promotedApps' order and drops each tool for which isInstalled answers true. Because the
// check is passed in, a caller can decide what counts as installed without touching the file
// system.
QList<PromotedApp> appsToPromote(const std::function<bool(const QStringList&)>& isInstalled)
{
    QList<PromotedApp> apps;
    for (const PromotedApp& app : promotedApps())
        if (!isInstalled(app.desktopFiles))
            apps.append(app);
    return apps;
}

PromotionWindow::PromotionWindow(QSettings& settings, std::function<bool(const QUrl&)> opener, QWidget* parent,
                                 QList<PromotedApp> apps)
    : QDialog(parent), settings_(settings), opener_(std::move(opener)), arrOurApps_(std::move(apps))
{
    setObjectName(QStringLiteral("windowPromotion"));
    setWindowTitle(tr("More Photo Tools"));
    setMinimumSize(520, 340);

    imgViewAppLogo_ = new QLabel(this);
    imgViewAppLogo_->setObjectName(QStringLiteral("imgViewAppLogo"));
    imgViewAppLogo_->setFixedSize(64, 64);
    lblAppName_ = new QLabel(this);
    lblAppName_->setObjectName(QStringLiteral("lblAppName"));
    QFont nameFont = lblAppName_->font();
    // Half again the label's default size: a 10-point font becomes 15 points.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.5);
    nameFont.setBold(true);
    lblAppName_->setFont(nameFont);
    lblAppDesc_ = new QLabel(this);
    lblAppDesc_->setObjectName(QStringLiteral("lblAppDesc"));
    lblAppDesc_->setWordWrap(true);
    lblAppDesc_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    // The page control: one round indicator per tool, the current one darker.
    auto* pages = new QHBoxLayout;
    // The stretches before and after the dots keep them centred.
    pages->addStretch();
    // QButtonGroup is exclusive by default, so checking one dot unchecks the others. Each dot's id
    // is its index in arrOurApps_, and idClicked passes that id on as the page index.
    control_ = new QButtonGroup(this);
    for (int i = 0; i < arrOurApps_.size(); ++i) {
        auto* dot = new QPushButton(this);
        dot->setCheckable(true);
        dot->setFixedSize(25, 25);
        dot->setToolTip(arrOurApps_[i].appName);
        dot->setStyleSheet(QStringLiteral(
            "QPushButton { margin: 2px; border-radius: 10px; background: rgb(217,217,217); border: 2px solid rgba(25,25,25,38); }"
            "QPushButton:checked { background: rgb(115,115,115); }"
            "QPushButton:hover { background: rgb(150,150,150); }"));
        control_->addButton(dot, i);
        pages->addWidget(dot);
    }
    pages->addStretch();
    connect(control_, &QButtonGroup::idClicked, this, &PromotionWindow::pageControlDidSelectPageAtIndex);

    auto* open = new QPushButton(tr("Show in Software Centre"), this);
    open->setObjectName(QStringLiteral("btnOpenSuggestedApp"));
    connect(open, &QPushButton::clicked, this, &PromotionWindow::openSuggestedApp);
    btnCheckDontShow_ = new QCheckBox(tr("Don't show this again"), this);
    btnCheckDontShow_->setObjectName(QStringLiteral("btnCheckDontShow"));
    auto* close = new QPushButton(tr("Close"), this);
    // Close goes through accept. Accept and reject both end in done, which is where the check box
    // is stored.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* header = new QHBoxLayout;
    header->addWidget(imgViewAppLogo_);
    header->addWidget(lblAppName_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCheckDontShow_);
    buttons->addStretch();
    buttons->addWidget(open);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(lblAppDesc_, 1);
    layout->addLayout(pages);
    layout->addLayout(buttons);

    // Fills in the first page at once. With no tools nothing is selected and the labels stay
    // empty, but showIfWanted never shows such a window.
    if (!arrOurApps_.isEmpty())
        pageControlDidSelectPageAtIndex(0);
}

// A tool's icon from the desktop's icon theme; where the theme has none (a
// desktop without an icon theme), a tile with the tool's initial, so the page
// never shows an empty space.
QPixmap PromotionWindow::appIcon(const PromotedApp& app, int size)
{
    // The theme is asked for the tool's own AppStream id first and for a generic graphics icon
    // second. The icon is null, and a tile is drawn, only when both are missing.
    const QIcon icon = QIcon::fromTheme(app.appStreamId, QIcon::fromTheme(QStringLiteral("applications-graphics")));
    if (!icon.isNull())
        return icon.pixmap(size, size);
    QPixmap tile(size, size);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(190, 126, 6));
    // For the 64-pixel logo the corners are rounded by 12.8 pixels and the letter is 32 pixels
    // high. An empty appName leaves the tile without a letter.
    painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.2, size * 0.2);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(size / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, app.appName.left(1).toUpper());
    return tile;
}

void PromotionWindow::pageControlDidSelectPageAtIndex(int index)
{
    // Indexes outside the list are rejected, so a stray id leaves the page and
    // selectedRecommendedAppIndex_ unchanged.
    if (index < 0 || index >= arrOurApps_.size())
        return;
    qCDebug(lcPromotion, "%s: Selected page at index: %li", "PromotionWindow", long(index));
    selectedRecommendedAppIndex_ = index;
    const PromotedApp& app = arrOurApps_[index];
    lblAppName_->setText(app.appName);
    lblAppDesc_->setText(tr(app.desc.toUtf8().constData()));
    // The icon is drawn at the label's fixed 64-pixel width.
    imgViewAppLogo_->setPixmap(appIcon(app, imgViewAppLogo_->width()));
    // Checking the dot here keeps it in step when the page was chosen in code rather than by a
    // click.
    if (QAbstractButton* dot = control_->button(index))
        dot->setChecked(true);
}

void PromotionWindow::openSuggestedApp()
{
    // The index starts at 0, so on an empty list this size check is what prevents an out-of-range
    // read. Without an opener nothing happens, and the opener's result is ignored here.
    if (selectedRecommendedAppIndex_ < arrOurApps_.size() && opener_)
        opener_(appstreamUrl(arrOurApps_[selectedRecommendedAppIndex_].appStreamId));
}

bool PromotionWindow::showIfWanted()
{
    // A missing key reads as false, so the window shows on first use. It is shown non-modally and
    // raised; false tells the caller nothing appeared.
    if (arrOurApps_.isEmpty() || settings_.value(RatingPrompt::kNotShowPromotionKey, false).toBool())
        return false;
    show();
    raise();
    return true;
}

void PromotionWindow::done(int result)
{
    // Only a ticked box writes, so an unticked one leaves an earlier true in place. sync writes
    // the key at once instead of waiting until the settings object is destroyed.
    if (btnCheckDontShow_->isChecked()) {
        settings_.setValue(RatingPrompt::kNotShowPromotionKey, true);
        settings_.sync();
    }
    QDialog::done(result);
}
