/*
 * Builds and drives the looks dock: a list of look cards, a status line and buttons for the
 * person's own looks. reloadLooks gathers the built-in looks, then the store's own looks and its
 * unreadable files. fillList turns them into rows in that same order, so a row number is also an
 * index into looks_. startThumbnails asks LookThumbnails for one picture per look from the held
 * preview input, and showThumbnail swaps each grey placeholder as its picture arrives. A click
 * copies the look's settings into the panel and remembers its name and settings, which
 * refreshMarks compares with the panel to mark the row as applied or modified; every store change
 * that succeeds ends in reloadLooks, and every failure ends in complain.
 */
#include "screen/looks_panel.h"

#include "adjust/panel/panel_binding.h"
#include "platform/dialogs.h"
#include "screen/panel_controller.h"
#include "screen/screen_style.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include <cmath>

namespace {

// Card size of every icon. The grid adds 14 across and 34 down for spacing and the title, and the
// minimum width fits two columns: 2 × (120 + 14) + 30 = 298.
constexpr int kIconWidth = 120;
constexpr int kIconHeight = 90;
// The screen's greys and accent (screen_style.cpp) on the panel's own widgets.
const char* const kLooksStyle = R"(
QDockWidget#looksPanel { color: #ffffff; font-size: 11px; font-weight: 700; }
QDockWidget#looksPanel::title { background: #1b1b1b; padding: 6px 8px; text-align: left; }
QWidget#vwLooks { background: #222222; border-left: 1px solid #2e2e2e; }
QLabel#lblAppliedLook { color: rgba(255,255,255,200); padding: 2px 2px 4px 2px; }
QListWidget#listLooks { background: #1b1b1b; border: 1px solid #2c2c2c; color: rgba(255,255,255,200); }
QListWidget#listLooks::item { border-radius: 4px; padding: 2px; }
QListWidget#listLooks::item:hover { background: #2c2c2c; }
QListWidget#listLooks::item:selected { background: rgba(190,126,6,150); color: #ffffff; }
QListWidget#listLooks::item:disabled { color: rgba(255,255,255,90); }
QScrollBar:vertical { background: #1b1b1b; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #444444; border-radius: 4px; min-height: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QPushButton { color: #e8e8e8; background: #353535; border: 1px solid #444444; border-radius: 4px; padding: 5px 10px; }
QPushButton:hover { background: #404040; }
QPushButton:disabled { color: rgba(255,255,255,70); background: #2a2a2a; border-color: #333333; }
)";

// One filter, shared by the import and export dialogs.
QStringList lookFileFilters() { return {LooksPanel::tr("Looks (*.json)")}; }

// The same picture whether or not its look is selected: the view's tint of a
// selected icon would change the look's colours.
QIcon iconOf(const QPixmap& pixmap)
{
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

// The thumbnail centred on a card of the icon's size, at the screen's pixel
// ratio: every item keeps one size (a thumbnail of another shape would move
// its title and leave the old one drawn), and on a high-density screen the
// picture is drawn from its own pixels rather than scaled up.
QIcon thumbnailIcon(const QImage& thumbnail, qreal ratio)
{
    // The pixmap is sized in device pixels but painted in logical ones: at ratio 2 it holds
    // 240×180 pixels and shows as 120×90.
    QPixmap card(QSize(kIconWidth, kIconHeight) * ratio);
    card.setDevicePixelRatio(ratio);
    // A transparent fill leaves the margins beside a thumbnail of another shape empty.
    card.fill(Qt::transparent);
    QPainter painter(&card);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 300×200 thumbnail scales to 120×80 and is drawn at (0, 5), leaving 5 px above and below. A
    // 200×300 one scales to 60×90 and is drawn at (30, 0).
    const QSizeF fitted = QSizeF(thumbnail.size()).scaled(kIconWidth, kIconHeight, Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF((kIconWidth - fitted.width()) / 2, (kIconHeight - fitted.height()) / 2), fitted),
                      thumbnail);
    return iconOf(card);
}

// A grey card in the thumbnail's place until it is drawn.
QIcon placeholderIcon()
{
    QPixmap pixmap(kIconWidth, kIconHeight);
    pixmap.fill(QColor(60, 60, 60));
    return iconOf(pixmap);
}

// Sliders and switches as the panel shows them; the colour mixer's mode is a
// view of the panel, not part of a look.
bool sameAdjustments(const PanelValues& a, const PanelValues& b)
{
    // A different slider count, or any difference in the switches, means the adjustments differ.
    // Sliders match within 0.001, so 0.5 and 0.5004 count as the same.
    if (a.sliders.size() != b.sliders.size() || a.switches != b.switches)
        return false;
    for (size_t i = 0; i < a.sliders.size(); ++i)
        if (std::abs(a.sliders[i] - b.sliders[i]) > 1e-3f)
            return false;
    return true;
}

} // namespace

LooksPanel::LooksPanel(PanelController& panel, Dialogs& dialogs, std::function<bool()> canApply,
                       const QString& looksFolder, QWidget* parent)
    : QDockWidget(tr("Looks"), parent),
      panel_(panel),
      dialogs_(dialogs),
      canApply_(std::move(canApply)),
      store_(looksFolder)
{
    setObjectName(QStringLiteral("looksPanel"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    // By default the name is asked in a Qt input dialog and the yes/no in a question box, both
    // over this panel. setTextAsker and setConfirmer can replace these defaults.
    askText_ = [this](const QString& title, const QString& label, const QString& text) {
        return QInputDialog::getText(this, title, label, QLineEdit::Normal, text);
    };
    confirm_ = [this](const QString& question) {
        return QMessageBox::question(this, tr("Looks"), question) == QMessageBox::Yes;
    };

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("vwLooks"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(6, 6, 6, 6);
    status_ = new QLabel(body);
    status_->setObjectName(QStringLiteral("lblAppliedLook"));
    status_->setWordWrap(true);
    layout->addWidget(status_);

    list_ = new QListWidget(body);
    list_->setObjectName(QStringLiteral("listLooks"));
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(kIconWidth, kIconHeight));
    // Each cell is wider and taller than the icon, which leaves room for the elided title under
    // the card.
    list_->setGridSize(QSize(kIconWidth + 14, kIconHeight + 34));
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list_, 1);

    auto* buttons = new QGridLayout;
    auto* saveButton = new QPushButton(tr("Save Current as Look\u2026"), body);
    saveButton->setObjectName(QStringLiteral("btnSaveLook"));
    renameButton_ = new QPushButton(tr("Rename\u2026"), body);
    renameButton_->setObjectName(QStringLiteral("btnRenameLook"));
    deleteButton_ = new QPushButton(tr("Delete"), body);
    deleteButton_->setObjectName(QStringLiteral("btnDeleteLook"));
    auto* importButton = new QPushButton(tr("Import\u2026"), body);
    importButton->setObjectName(QStringLiteral("btnImportLook"));
    exportButton_ = new QPushButton(tr("Export\u2026"), body);
    exportButton_->setObjectName(QStringLiteral("btnExportLook"));
    buttons->addWidget(saveButton, 0, 0, 1, 2);
    buttons->addWidget(renameButton_, 1, 0);
    buttons->addWidget(deleteButton_, 1, 1);
    buttons->addWidget(importButton, 2, 0);
    buttons->addWidget(exportButton_, 2, 1);
    layout->addLayout(buttons);
    setWidget(body);
    // The panel's own rules come after the screen's sheet, so they are added on top of the
    // screen's look.
    setStyleSheet(mainScreenStyleSheet() + QLatin1String(kLooksStyle));
    setMinimumWidth(2 * (kIconWidth + 14) + 30);

    // A click and an activation of an item both apply the look of that item's row.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { applyLook(list_->row(item)); });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { applyLook(list_->row(item)); });
    // The current row decides which buttons are enabled.
    connect(list_, &QListWidget::currentRowChanged, this, &LooksPanel::selectionChanged);
    connect(saveButton, &QPushButton::clicked, this, &LooksPanel::saveCurrentAsLook);
    connect(renameButton_, &QPushButton::clicked, this, &LooksPanel::renameSelectedLook);
    connect(deleteButton_, &QPushButton::clicked, this, &LooksPanel::deleteSelectedLook);
    connect(importButton, &QPushButton::clicked, this, &LooksPanel::importLooks);
    connect(exportButton_, &QPushButton::clicked, this, &LooksPanel::exportSelectedLook);
    // Thumbnails arrive one at a time by look index; allReady is passed on as this panel's
    // thumbnailsReady.
    connect(&thumbnails_, &LookThumbnails::thumbnailReady, this, &LooksPanel::showThumbnail);
    connect(&thumbnails_, &LookThumbnails::allReady, this, &LooksPanel::thumbnailsReady);

    // No photo has been shown yet, so previewInput_ is still an empty picture when the first
    // thumbnails start.
    reloadLooks();
}

void LooksPanel::showPhoto(const std::shared_ptr<const OpenedPhoto>& photo, const Picture& previewInput)
{
    // Nothing happens when the photo is the same one and either a photo is given or nothing is
    // held. Calling again with the same photo and a new preview input keeps the old thumbnails.
    // Calling with no photo while a preview input is still held goes on, and clears it.
    if (photo == photo_.lock() && (photo || previewInput_.isNull()))
        return;
    photo_ = photo;
    // With no photo the preview input is dropped, so the thumbnails start from an empty picture.
    previewInput_ = photo ? previewInput : Picture();
    // A new photo starts with no look applied.
    appliedName_.clear();
    // Only the rows of looks get a placeholder; the unreadable rows after them have no icon.
    for (int row = 0; row < list_->count() && row < int(looks_.size()); ++row)
        list_->item(row)->setIcon(placeholderIcon());
    refreshMarks();
    startThumbnails();
}

void LooksPanel::reloadLooks()
{
    // Built-in looks come first and own looks after, so that rows and thumbnail indexes follow
    // looks_.
    looks_ = builtInLooks();
    LooksStore::Listing own = store_.list();
    for (Look& look : own.looks)
        looks_.push_back(std::move(look));
    unreadable_ = std::move(own.unreadable);
    fillList();
    startThumbnails();
}

void LooksPanel::fillList()
{
    // The selection is remembered by name because clear() drops the current item. If two rows
    // share the name, the last of them ends as current.
    const QString selected = selectedLook() ? selectedLook()->name : QString();
    list_->clear();
    for (const Look& look : looks_) {
        auto* item = new QListWidgetItem(placeholderIcon(), look.name, list_);
        item->setToolTip(look.origin == Look::Origin::BuiltIn ? look.description : look.path);
        if (look.name == selected)
            list_->setCurrentItem(item);
    }
    for (const LooksStore::Unreadable& file : unreadable_) {
        // An unreadable file shows only its file name, with the reason in its tooltip. NoItemFlags
        // leaves the row disabled and not selectable, and it has no look behind it.
        auto* item = new QListWidgetItem(tr("%1 (unreadable)").arg(QFileInfo(file.path).fileName()), list_);
        item->setToolTip(file.reason);
        item->setFlags(Qt::NoItemFlags);
    }
    refreshMarks();
    // Called directly, so the buttons match the rebuilt list's selection.
    selectionChanged();
}

void LooksPanel::startThumbnails()
{
    std::vector<SettingObject> records;
    // One record per look, in looks_ order; thumbnailReady's index refers to this order.
    for (const Look& look : looks_)
        records.push_back(look.settings);
    thumbnails_.start(previewInput_, records);
}

void LooksPanel::showThumbnail(int index, const Picture& thumbnail)
{
    // Indexes past the current rows or looks, for example after a reload shrank the list, and
    // empty pictures are ignored. The ratio is held at 1 or more.
    if (index < 0 || index >= list_->count() || index >= int(looks_.size()) || thumbnail.isNull())
        return;
    list_->item(index)->setIcon(thumbnailIcon(thumbnail.image(), std::max<qreal>(1, list_->devicePixelRatioF())));
}

void LooksPanel::applyLook(int row)
{
    // Unreadable rows lie past looks_ and do nothing, as does any row while canApply says no.
    if (row < 0 || row >= int(looks_.size()) || !canApply_())
        return;
    // The look is held by value, so the steps below read no reference into looks_.
    const Look look = looks_[size_t(row)];
    // One history step, as a section's reset makes: the record shown, then recorded.
    panel_.showRecord(look.settings);
    panel_.recordHistoryStep();
    // Name and settings are kept so that refreshMarks can tell whether the panel still shows this
    // look.
    appliedName_ = look.name;
    appliedSettings_ = look.settings;
    refreshMarks();
}

bool LooksPanel::panelShowsAppliedLook() const
{
    // The applied settings go through PanelBinding::fromRecord into panel values, and only sliders
    // and switches are compared.
    return sameAdjustments(panel_.panelValues(), PanelBinding::fromRecord(appliedSettings_));
}

QString LooksPanel::statusText() const
{
    if (appliedName_.isEmpty())
        return tr("Click a look to start from it.");
    return panelShowsAppliedLook() ? tr("Look: %1").arg(appliedName_)
                                   : tr("Look: %1 (modified)").arg(appliedName_);
}

void LooksPanel::refreshMarks()
{
    // Every row whose name equals the applied name is marked: in bold, with "✓ " before the name
    // while unchanged, or " (modified)" after it once the panel differs.
    const bool modified = !appliedName_.isEmpty() && !panelShowsAppliedLook();
    for (int row = 0; row < list_->count() && row < int(looks_.size()); ++row) {
        QListWidgetItem* item = list_->item(row);
        const QString& name = looks_[size_t(row)].name;
        const bool applied = name == appliedName_;
        QFont font = item->font();
        font.setBold(applied);
        item->setFont(font);
        item->setText(applied ? (modified ? name + tr(" (modified)") : QStringLiteral("\u2713 ") + name) : name);
    }
    status_->setText(statusText());
}

const Look* LooksPanel::selectedLook() const
{
    // Gives -1 with no list or no current row. Rows past looks_, the unreadable ones, give null.
    const int row = list_ ? list_->currentRow() : -1;
    return row >= 0 && row < int(looks_.size()) ? &looks_[size_t(row)] : nullptr;
}

void LooksPanel::selectionChanged()
{
    const Look* look = selectedLook();
    // Only own looks can be renamed or deleted, but any look, built-in included, can be exported.
    const bool own = look && look->origin == Look::Origin::Own;
    renameButton_->setEnabled(own);
    deleteButton_->setEnabled(own);
    exportButton_->setEnabled(look != nullptr);
}

void LooksPanel::complain(const QString& title, const QString& message)
{
    // The store's message gets a capital letter and a full stop: "file exists" becomes "File
    // exists.", and an empty message stays empty.
    dialogs_.showAlertWithTitle(title, message.isEmpty() ? message : message.at(0).toUpper() + message.mid(1) + QLatin1Char('.'));
}

const Look* LooksPanel::ownLookNamed(const QString& name) const
{
    // Only own looks are searched, trimmed and ignoring case: " Warm " finds the own look "warm".
    // Built-in names never match.
    for (const Look& look : looks_)
        if (look.origin == Look::Origin::Own && look.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &look;
    return nullptr;
}

void LooksPanel::saveCurrentAsLook()
{
    // An own look just applied is offered again, to keep changes to it.
    const QString offered = ownLookNamed(appliedName_) ? appliedName_ : QString();
    // An empty or all-space answer is taken as cancelled.
    const QString name = askText_(tr("Save Current as Look"), tr("Name of the look:"), offered);
    if (name.trimmed().isEmpty())
        return;
    // Replacing an existing own look needs a yes. A built-in look's name is not asked about.
    if (ownLookNamed(name) && !confirm_(tr("Replace the look \u201c%1\u201d?").arg(name.trimmed())))
        return;
    QString error;
    // An empty return from save counts as failure, with the reason in error.
    if (store_.save(name, panel_.currentSettings(), &error).isEmpty()) {
        complain(tr("Can't save the look"), error);
        return;
    }
    // The saved look becomes the applied one with the panel's settings, so it is marked as
    // unchanged once the list reloads.
    appliedName_ = name.trimmed();
    appliedSettings_ = panel_.currentSettings();
    reloadLooks();
}

void LooksPanel::renameSelectedLook()
{
    const Look* look = selectedLook();
    if (!look || look->origin != Look::Origin::Own)
        return;
    const QString oldName = look->name;
    const QString name = askText_(tr("Rename Look"), tr("New name:"), oldName);
    // Nothing is done when the new name is empty or equal to the old one once trimmed. The check
    // is case-sensitive, so "warm" to "Warm" still goes to the store.
    if (name.trimmed().isEmpty() || name.trimmed() == oldName)
        return;
    QString error;
    if (!store_.rename(oldName, name, &error)) {
        complain(tr("Can't rename the look"), error);
        return;
    }
    // The applied mark follows the renamed look.
    if (appliedName_ == oldName)
        appliedName_ = name.trimmed();
    reloadLooks();
}

void LooksPanel::deleteSelectedLook()
{
    const Look* look = selectedLook();
    if (!look || look->origin != Look::Origin::Own)
        return;
    const QString name = look->name;
    if (!confirm_(tr("Delete the look \u201c%1\u201d?").arg(name)))
        return;
    QString error;
    if (!store_.remove(name, &error)) {
        complain(tr("Can't delete the look"), error);
        return;
    }
    // Deleting the applied look leaves no look applied.
    if (appliedName_ == name)
        appliedName_.clear();
    reloadLooks();
}

void LooksPanel::importLooks()
{
    // An empty path means the dialog was cancelled; an empty return from importFile means the
    // import failed.
    const QString path = dialogs_.openPanel(tr("Import Look"), lookFileFilters());
    if (path.isEmpty())
        return;
    QString error;
    if (store_.importFile(path, &error).isEmpty()) {
        complain(tr("Can't import the look"), error);
        return;
    }
    reloadLooks();
}

void LooksPanel::exportSelectedLook()
{
    const Look* look = selectedLook();
    if (!look)
        return;
    const QString name = look->name;
    // The file name offered is the look's name plus ".json"; an empty chosen path means cancelled.
    const SavePanelResult chosen = dialogs_.savePanel(tr("Export Look"), lookFileFilters(), name + QStringLiteral(".json"));
    if (chosen.path.isEmpty())
        return;
    QString error;
    if (!store_.exportLook(name, chosen.path, &error))
        complain(tr("Can't export the look"), error);
}
