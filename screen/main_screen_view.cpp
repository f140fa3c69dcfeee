/*
 * Builds the main screen's widget tree and places it. buildMainScreenView makes the root and its
 * two backgrounds, then the title bar, the preview area, the bottom bar, the sidebar and the
 * progress sheet in that order. Each widget is stored in a MainScreenView field and given an
 * object name for the shared style sheet; the sidebar's controls are found again by the names the
 * adjustment panel gives them. layout places everything from the root's current size: the sidebar
 * fixed at the right, the bottom bar under the main area. fitPreviewContainer centres a capped
 * preview inside that area, and showEmptyState and showOpenedState switch what shows and what is
 * enabled.
 */
#include "screen/main_screen_view.h"

#include "document/picture_loader.h"

#include "adjust/panel/adjustment_panel.h"
#include "adjust/panel/panel_slider.h"
#include "window/title_bar_view.h"
#include "controls/custom_button.h"
#include "controls/custom_text_field.h"
#include "controls/highlight_button.h"
#include "controls/image_button.h"
#include "controls/mouse_hover_button.h"
#include "screen/control_factory.h"
#include "screen/new_image_progress.h"
#include "screen/screen_style.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <algorithm>
#include <QDialog>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ControlFactory {

namespace {

QFrame* makeSeparator(QWidget* parent)
{
    // The "separator" role lets the style sheet draw this 1×20 frame as a divider between button
    // groups.
    auto* line = new QFrame(parent);
    line->setProperty("role", "separator");
    line->setFixedSize(1, 20);
    return line;
}

void buildTitleBar(MainScreenView& v, MouseHoverButtonDelegate* hoverDelegate)
{
    // The title bar is made hidden; headerBG is handed to it as its background.
    v.vwTopContainer = new TitleBarView(v.root);
    TitleBarView* bar = v.vwTopContainer;
    bar->setObjectName("vwTopContainer");
    bar->setStyleSheet(mainScreenStyleSheet());
    bar->hide();

    v.headerBG = new QWidget(bar);
    v.headerBG->setObjectName("headerBG");
    v.headerBG->setAttribute(Qt::WA_StyledBackground, true);
    bar->setBackground(v.headerBG);

    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 12, 0);
    row->setSpacing(8);
    v.btnCloseWindow = makeWindowButton("btnCloseWindow", "close", bar);
    v.btnMinimizeWindow = makeWindowButton("btnMinimizeWindow", "min", bar);
    v.btnZoomWindow = makeWindowButton("btnZoomWindow", "max", bar);
    for (ImageButton* b : v.windowButtons())
        row->addWidget(b);
    row->addSpacing(14);
    v.lblAppTitle = makeLabel("lblAppTitle", "Tonelift", bar);
    row->addWidget(v.lblAppTitle);
    row->addSpacing(10);
    // An empty holder with zero margins, centred vertically in the row, so a menu bar can be
    // placed inside it.
    v.vwMenuSlot = new QWidget(bar);
    v.vwMenuSlot->setObjectName("vwMenuSlot");
    auto* menuLayout = new QHBoxLayout(v.vwMenuSlot);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(v.vwMenuSlot, 0, Qt::AlignVCenter);
    // The stretch pushes the file, history and preview buttons to the bar's right end, with
    // separators between the three groups.
    row->addStretch(1);

    v.btnAddPhoto = makeImageButton("btnAddPhoto", "open", bar);
    v.btnExport = makeImageButton("btnExport", "save", bar);
    v.btnShareService = makeImageButton("btnShareService", "share", bar);
    v.btnPreviousStep = makeImageButton("btnPreviousStep", "undo", bar);
    v.btnNextStep = makeImageButton("btnNextStep", "redo", bar);
    v.btnResetSteps = makeImageButton("btnResetSteps", "reset", bar);
    v.btnTogglePreview = makeHoverButton("btnTogglePreview", "preview_toggle", "preview_toggle_hover", hoverDelegate,
                                         bar);
    row->addWidget(v.btnAddPhoto);
    row->addWidget(v.btnExport);
    row->addWidget(v.btnShareService);
    row->addWidget(makeSeparator(bar));
    row->addWidget(v.btnPreviousStep);
    row->addWidget(v.btnNextStep);
    row->addWidget(v.btnResetSteps);
    row->addWidget(makeSeparator(bar));
    row->addWidget(v.btnTogglePreview);
}

void buildMainArea(MainScreenView& v)
{
    v.vwMainContainer = new QWidget(v.root);
    v.vwMainContainer->setObjectName("vwMainContainer");

    v.vwPreviewContainer = new QWidget(v.vwMainContainer);
    v.vwPreviewContainer->setObjectName("vwPreviewContainer");
    v.vwPreviewContainer->setAttribute(Qt::WA_StyledBackground, true);

    // The image container holds the original picture, the denoised layer over it and the drawing
    // layer, which starts hidden.
    v.vwImageContainer = new QWidget(v.vwPreviewContainer);
    v.vwImageContainer->setObjectName("vwImageContainer");
    v.vwImageContainer->setAccessibleName(QCoreApplication::translate("MainScreenView", "Preview"));
    v.imgPreviewPhoto = new QLabel(v.vwImageContainer);
    v.imgPreviewPhoto->setObjectName("imgPreviewPhoto");
    // Scaled contents make the pixmap fill whatever geometry the label is given.
    v.imgPreviewPhoto->setScaledContents(true);
    v.vwDenoisedPreview = new QWidget(v.vwImageContainer);
    v.vwDenoisedPreview->setObjectName("vwDenoisedPreview");
    v.imgFilteredImgVW = new QLabel(v.vwDenoisedPreview);
    v.imgFilteredImgVW->setObjectName("imgFilteredImgVW");
    v.imgFilteredImgVW->setScaledContents(true);
    v.touchDrawvw = new QWidget(v.vwImageContainer);
    v.touchDrawvw->setObjectName("touchDrawvw");
    v.touchDrawvw->hide();

    v.txtAddPhoto = new QLabel(v.vwMainContainer);
    v.txtAddPhoto->setObjectName("txtAddPhoto");
    v.txtAddPhoto->setAlignment(Qt::AlignCenter);
    v.txtAddPhoto->setWordWrap(true);
    v.txtAddPhoto->setTextFormat(Qt::RichText);
    // The openable formats are listed in one line, joined by middots, under the drop hint.
    const QStringList formats = openedPictureLabels();
    v.txtAddPhoto->setText(
        "<div style='font-size:20px; font-weight:600; color:#ffffff;'>" + QCoreApplication::translate("MainScreenView", "Drop a photo here") + "</div>"
        "<div style='margin-top:10px; color:rgba(255,255,255,150);'>"
        + QCoreApplication::translate("MainScreenView", "or click <b style='color:rgb(222,150,20);'>Open</b> (Ctrl+O) to choose one") + "</div>"
        "<div style='margin-top:16px; font-size:11px; color:rgba(255,255,255,140);'>"
        + formats.join(" &middot; ") + "</div>");

    // Only the minimum is set here; the bar starts hidden and layout sizes it as a strip at the
    // top of the main area.
    v.progressBar = new QProgressBar(v.vwMainContainer);
    v.progressBar->setObjectName("progressBar");
    v.progressBar->setTextVisible(false);
    v.progressBar->setMinimum(0);
    v.progressBar->hide();
}

void buildBottomBar(MainScreenView& v)
{
    v.vwBottom = new QWidget(v.root);
    v.vwBottom->setObjectName("vwBottom");
    v.vwBottom->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(v.vwBottom);
    row->setContentsMargins(16, 0, 14, 0);
    row->setSpacing(6);

    v.txtFileInfo = makeLabel("txtFileInfo", QString(), v.vwBottom);
    // An Ignored width keeps long file information from widening the bar, and stretch 1 gives it
    // the room left over.
    v.txtFileInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(v.txtFileInfo, 1);

    v.btnFullImg = makeSegmentButton("btnFullImg", QT_TRANSLATE_NOOP("Segment", "Full"), v.vwBottom);
    v.btnDrawMask = makeSegmentButton("btnDrawMask", QT_TRANSLATE_NOOP("Segment", "Mask"), v.vwBottom);
    v.btnFullImg->setToolTip(QCoreApplication::translate("MainScreenView", "Apply to the whole picture"));
    v.btnDrawMask->setToolTip(QCoreApplication::translate("MainScreenView", "Apply through a painted mask"));
    for (CustomButton* b : {v.btnFullImg, v.btnDrawMask}) {
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setFixedWidth(74);
        row->addWidget(b);
    }
    row->addSpacing(12);

    v.btnPaint = makeToolButton("btnPaint", v.vwBottom);
    v.btnEraser = makeToolButton("btnEraser", v.vwBottom);
    v.btnPaint->setToolTip(QCoreApplication::translate("MainScreenView", "Paint"));
    v.btnEraser->setToolTip(QCoreApplication::translate("MainScreenView", "Erase"));
    // The paint button uses the same picture in both states; the eraser has a separate one for its
    // selected state.
    setToolButtonPictures(v.btnPaint, "brush_selected", "brush_selected");
    setToolButtonPictures(v.btnEraser, "eraser", "eraser_select");
    row->addWidget(v.btnPaint);
    row->addWidget(v.btnEraser);
    row->addSpacing(12);

    // One entry per brush control: Size from 2 to 200, starting at 40, and Hardness from 0 to 100,
    // starting at 80.
    struct BrushRow {
        const char* label;
        const char* labelName;
        const char* slider;
        const char* field;
        double minimum, maximum, value;
        const char* toolTip;
        MainScreenView::BrushControl* control;
    };
    const BrushRow brushRows[] = {
        {QT_TRANSLATE_NOOP("MainScreenView", "Size"), "lblBrushDiameter", "sliderBrushDiameter", "txtBrushDiameter", 2, 200, 40, QT_TRANSLATE_NOOP("MainScreenView", "Brush size"),
         &v.brushDiameter},
        {QT_TRANSLATE_NOOP("MainScreenView", "Hardness"), "lblBrushHardness", "sliderBrushHardness", "txtBrushHardness", 0, 100, 80, QT_TRANSLATE_NOOP("MainScreenView", "Brush hardness"),
         &v.brushHardness},
    };
    for (const BrushRow& b : brushRows) {
        // The spacing goes between the rows but not before the first, whose address is brushRows
        // itself.
        if (&b != brushRows)
            row->addSpacing(10);
        MainScreenView::BrushControl& c = *b.control;
        // QT_TRANSLATE_NOOP only marks the strings, so label and tooltip are translated here, at
        // run time.
        c.label = makeLabel(b.labelName, QCoreApplication::translate("MainScreenView", b.label), v.vwBottom);
        c.label->setProperty("role", "brush");
        c.slider = makeSlider(b.slider, b.minimum, b.maximum, b.value, v.vwBottom);
        c.slider->setToolTip(QCoreApplication::translate("MainScreenView", b.toolTip));
        c.slider->setAccessibleName(c.slider->toolTip());
        c.slider->setFixedWidth(76);
        c.field = makeTextField(b.field, v.vwBottom);
        c.field->setFixedWidth(42);
        c.field->setAccessibleName(c.slider->toolTip());
        // The field starts as the whole-number default: "40" and "80".
        c.field->setText(QString::number(int(b.value)));
        row->addWidget(c.label);
        row->addWidget(c.slider);
        row->addWidget(c.field);
    }
}

void buildSidebar(MainScreenView& v)
{
    // What the sidebar's place shows while no photo is open.
    v.vwSidebarBackdrop = new QWidget(v.root);
    v.vwSidebarBackdrop->setObjectName("vwSidebarBackdrop");
    v.vwSidebarBackdrop->setAttribute(Qt::WA_StyledBackground, true);
    auto* backdropLayout = new QVBoxLayout(v.vwSidebarBackdrop);
    QLabel* hint = makeLabel("lblSidebarHint",
                              QCoreApplication::translate("MainScreenView", "Adjustments appear here\nonce a photo is open"),
                              v.vwSidebarBackdrop);
    hint->setAlignment(Qt::AlignCenter);
    backdropLayout->addWidget(hint);

    v.vwSidebarSetting = new QWidget(v.root);
    v.vwSidebarSetting->setObjectName("vwSidebarSetting");
    v.vwSidebarSetting->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(v.vwSidebarSetting);
    layout->setContentsMargins(1, 0, 0, 0);

    v.scrollViewSetting = makeScrollView("scrollViewSetting", v.vwSidebarSetting);
    layout->addWidget(v.scrollViewSetting);

    // Made without a parent; setWidget then gives it to the scroll area.
    v.vwSettings = new QWidget;
    v.vwSettings->setObjectName("vwSettings");
    AdjustmentPanel::build(v.vwSettings, panelMaker());
    v.scrollViewSetting->setWidget(v.vwSettings);
    // With no fill of its own, the sidebar's styled background shows through the settings.
    v.vwSettings->setAutoFillBackground(false);

    // The panel names its controls after its tables; they are found here once.
    for (const PanelRow& row : panelRows()) {
        // sliders and textFields follow panelRows() index for index, as switches and
        // colorFilterButtons follow their own tables. findChild gives null for a name not found.
        v.sliders.push_back(AdjustmentPanel::slider(v.vwSettings, row));
        v.textFields.push_back(AdjustmentPanel::textField(v.vwSettings, row));
    }
    for (const PanelSwitch& s : panelSwitches())
        v.switches.push_back(v.vwSettings->findChild<QAbstractButton*>(s.name));
    for (const ColorFilterButton& b : colorFilterButtons())
        v.colorFilterButtons.push_back(v.vwSettings->findChild<QAbstractButton*>(b.name));
}

void buildSheets(MainScreenView& v)
{
    // A frameless, window-modal sheet of fixed size for the new-image progress; its bar runs from
    // 0 to NewImageProgress::kFull.
    v.winNewImageProgress = new QDialog(v.root, Qt::Dialog | Qt::FramelessWindowHint);
    v.winNewImageProgress->setObjectName("winNewImageProgress");
    v.winNewImageProgress->setWindowModality(Qt::WindowModal);
    v.winNewImageProgress->setStyleSheet(mainScreenStyleSheet());
    v.winNewImageProgress->setFixedSize(360, 96);
    auto* progressLayout = new QVBoxLayout(v.winNewImageProgress);
    progressLayout->setContentsMargins(24, 20, 24, 22);
    progressLayout->setSpacing(14);
    v.lblNewImgProgressbar = makeLabel("lblNewImgProgressbar", QCoreApplication::translate("MainScreenView", "Processing..."),
                                       v.winNewImageProgress);
    v.nwImgProgressBar = new QProgressBar(v.winNewImageProgress);
    v.nwImgProgressBar->setObjectName("nwImgProgressBar");
    v.nwImgProgressBar->setRange(0, int(NewImageProgress::kFull));
    v.nwImgProgressBar->setTextVisible(false);
    progressLayout->addWidget(v.lblNewImgProgressbar);
    progressLayout->addWidget(v.nwImgProgressBar);
}

}  // namespace

MainScreenView buildMainScreenView(MouseHoverButtonDelegate* hoverDelegate)
{
    // Returned by value. The widgets belong to root through their parents, except the sheets'
    // dialog, which is parented to root as well.
    MainScreenView v;
    v.root = new QWidget;
    v.root->setObjectName("MainScreenViewController");
    v.root->setAttribute(Qt::WA_StyledBackground, true);
    v.root->setStyleSheet(mainScreenStyleSheet());

    v.mainBG = new QWidget(v.root);
    v.mainBG->setObjectName("mainBG");
    v.mainBG->setAttribute(Qt::WA_StyledBackground, true);
    v.imageVwBG = new QLabel(v.root);
    v.imageVwBG->setObjectName("imageVwBG");
    v.imageVwBG->setScaledContents(true);
    // The image background is lowered beneath root's other children.
    v.imageVwBG->lower();

    buildTitleBar(v, hoverDelegate);
    buildMainArea(v);
    buildBottomBar(v);
    buildSidebar(v);
    buildSheets(v);
    // An even shadow round the preview: no offset, blur 10, black at alpha int(0.6 × 255) = 153.
    auto* shadow = new QGraphicsDropShadowEffect(v.vwPreviewContainer);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(10);
    shadow->setColor(QColor(0, 0, 0, int(0.6 * 255)));
    v.vwPreviewContainer->setGraphicsEffect(shadow);
    v.btnTogglePreview->setToolTip(QCoreApplication::translate("MainScreenView", "Show original (hold)"));
    v.btnAddPhoto->setToolTip(QCoreApplication::translate("MainScreenView", "Open Image"));
    v.btnExport->setToolTip(QCoreApplication::translate("MainScreenView", "Save"));
    v.btnShareService->setToolTip(QCoreApplication::translate("MainScreenView", "Share"));
    v.btnPreviousStep->setToolTip(QCoreApplication::translate("MainScreenView", "Undo"));
    v.btnNextStep->setToolTip(QCoreApplication::translate("MainScreenView", "Redo"));
    v.btnResetSteps->setToolTip(QCoreApplication::translate("MainScreenView", "Reset"));
    v.btnCloseWindow->setToolTip(QCoreApplication::translate("MainScreenView", "Close"));
    v.btnMinimizeWindow->setToolTip(QCoreApplication::translate("MainScreenView", "Minimise"));
    v.btnZoomWindow->setToolTip(QCoreApplication::translate("MainScreenView", "Full Screen"));
    // The colour-filter tooltips come with the panel table.
    return v;
}

}  // namespace ControlFactory

void MainScreenView::layout()
{
    const int w = root->width();
    const int h = root->height();
    mainBG->setGeometry(0, 0, w, h);
    imageVwBG->setGeometry(0, 0, w, h);

    // The sidebar and the backdrop that stands in for it share one rectangle at the right edge,
    // the full height of the root.
    const QRect sidebar(w - kSidebarWidth, 0, kSidebarWidth, h);
    vwSidebarSetting->setGeometry(sidebar);
    vwSidebarBackdrop->setGeometry(sidebar);
    vwBottom->setGeometry(0, h - kBottomHeight, w - kSidebarWidth, kBottomHeight);
    // The main area leaves 15 px on the left and 15 px before the sidebar, and ends above the
    // bottom bar.
    vwMainContainer->setGeometry(15, 0, w - kSidebarWidth - 30, h - kBottomHeight);

    const int mainW = vwMainContainer->width();
    const int mainH = vwMainContainer->height();
    progressBar->setGeometry(0, 0, mainW, kProgressStripHeight);
    // The drop hint is at most 460×220 and at least 40 px smaller than the area, and is centred in
    // it.
    const QSize hint(std::min(460, mainW - 40), std::min(220, mainH - 40));
    txtAddPhoto->setGeometry((mainW - hint.width()) / 2, (mainH - hint.height()) / 2, hint.width(), hint.height());
    fitPreviewContainer();
    // Raised so that the progress strip draws above the preview container and the hint.
    progressBar->raise();
}

void MainScreenView::fitPreviewContainer()
{
    const double mainW = vwMainContainer->width();
    const double mainH = vwMainContainer->height();
    // Capped at 1500×1200 and centred, then moved 5 down and made 10 shorter. A 1800×1300 area
    // gives 1500×1190 at (150, 55); a 1000×700 area gives 1000×690 at (0, 5).
    const int w = std::min(int(mainW), 1500);
    const int h = std::min(int(mainH), 1200);
    const int x = int((mainW - w) * 0.5);
    const int y = int((mainH - h) * 0.5 + 5);
    vwPreviewContainer->setGeometry(x, y, w, h - 10);
    vwImageContainer->setGeometry(0, 0, w, h - 10);
    // The denoised layer covers the whole image container.
    vwDenoisedPreview->setGeometry(vwImageContainer->rect());
}

void MainScreenView::showEmptyState()
{
    txtAddPhoto->show();
    // The sidebar is scrolled back to its top for the next photo.
    scrollViewSetting->verticalScrollBar()->setValue(0);
    txtFileInfo->setText(QCoreApplication::translate("MainScreenView", "No photo open"));
    vwPreviewContainer->hide();
    vwSidebarSetting->hide();
    vwSidebarBackdrop->show();
    // Without a photo, none of Save, Share, Undo, Redo or Reset can be used.
    for (QAbstractButton* b : {btnExport, btnShareService, btnPreviousStep, btnNextStep, btnResetSteps})
        b->setEnabled(false);
    setMaskAvailable(false);
}

void MainScreenView::showOpenedState()
{
    // Opening a photo starts with no history, so Undo, Redo and Reset are disabled. Save and Share
    // are not enabled here.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(btnPreviousStep),
                               static_cast<QAbstractButton*>(btnNextStep),
                               static_cast<QAbstractButton*>(btnResetSteps)})
        b->setEnabled(false);
    vwSidebarSetting->show();
    setMaskAvailable(true);
    imgPreviewPhoto->show();
    vwPreviewContainer->show();
    // Only the original picture shows at first; the denoised layer stays hidden.
    vwDenoisedPreview->hide();
}

void MainScreenView::setMaskAvailable(bool available)
{
    btnDrawMask->setEnabled(available);
    btnFullImg->setEnabled(available);
}
