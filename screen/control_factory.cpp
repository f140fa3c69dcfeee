#include "screen/control_factory.h"

#include "adjust/panel/panel_slider.h"
#include "controls/custom_button.h"
#include "controls/custom_scroll.h"
#include "controls/custom_text_field.h"
#include "controls/focus_ring.h"
#include "controls/decimal_validator.h"
#include "controls/highlight_button.h"
#include "controls/image_button.h"
#include "controls/mouse_hover_button.h"
#include "controls/switch_button.h"
#include "screen/main_screen_view.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>

namespace ControlFactory {

namespace {

// Toolbar and window buttons act on a click and keep no state of their own:
// the state goes back to off, so the hover picture keeps showing.
void makeMomentary(ImageButton* button)
{
    QObject::connect(button, &QAbstractButton::toggled, button, [button](bool on) {
        if (on)
            button->setState(false);
    });
}

class FactoryPanelMaker : public PanelControlMaker {
public:
    QLabel* makeHeading(const QString& name, const QString& text, QWidget* parent) override
    {
        return ControlFactory::makeHeading(name, text, parent);
    }
    QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent) override
    {
        QLabel* label = ControlFactory::makeLabel(name, text, parent);
        label->setProperty("role", "adjustment");
        return label;
    }
    PanelSlider* makeSlider(const QString& name, double minimum, double maximum, double value,
                            QWidget* parent) override
    {
        PanelSlider* slider = ControlFactory::makeSlider(name, minimum, maximum, value, parent);
        // Tab and click reach an adjustment, so its arrow keys work; the wheel
        // still needs the focus or a click (see PanelSlider).
        slider->setFocusPolicy(Qt::StrongFocus);
        return slider;
    }
    // The shared formatter takes any number of decimals; the panel writes each
    // row's text in its own format.
    QLineEdit* makeTextField(const QString& name, int /*decimals*/, QWidget* parent) override
    {
        return ControlFactory::makeTextField(name, parent);
    }
    QAbstractButton* makeSwitch(const QString& name, QWidget* parent) override
    {
        return ControlFactory::makeSwitch(name, parent);
    }
    QAbstractButton* makeSegmentButton(const QString& name, const QString& title, QWidget* parent) override
    {
        return ControlFactory::makeSegmentButton(name, title, parent);
    }
    QAbstractButton* makeResetButton(const QString& name, QWidget* parent) override
    {
        ImageButton* button = ControlFactory::makeImageButton(name, "reset", parent);
        button->setFixedSize(22, 22);
        button->setToolTip(QCoreApplication::translate("ControlFactory", "Reset this section"));
        return button;
    }
};

}  // namespace

namespace {

// The toolbar look: one picture as end cap in both states, dim when disabled.
// A press draws the disabled look, as the button disables itself while pressed.
template <typename Button>
Button* makePictureButton(const QString& name, const QString& picture, const QString& hoverPicture,
                          QWidget* parent)
{
    auto* button = new Button(parent);
    button->setObjectName(name);
    button->setImagesForBothStates("", "", picture, "", "", picture + "-press", "", "", picture + "-disabled");
    button->setHoverImage(hoverPicture);
    makeMomentary(button);
    button->setFixedSize(30, 30);
    return button;
}

}  // namespace

ImageButton* makeImageButton(const QString& name, const QString& picture, QWidget* parent)
{
    return makePictureButton<ImageButton>(name, picture, picture + "-hover", parent);
}

MouseHoverButton* makeHoverButton(const QString& name, const QString& picture, const QString& hoverPicture,
                                  MouseHoverButtonDelegate* delegate, QWidget* parent)
{
    auto* button = makePictureButton<MouseHoverButton>(name, picture, hoverPicture, parent);
    button->setDelegate(delegate);
    return button;
}

ImageButton* makeWindowButton(const QString& name, const QString& pictureBase, QWidget* parent)
{
    auto* button = new ImageButton(parent);
    button->setObjectName(name);
    button->setEndCapImages(pictureBase + "-normal", pictureBase + "-press", pictureBase + "-hover");
    makeMomentary(button);
    button->setFixedSize(26, 26);
    // Window buttons stay out of the Tab order, as the desktop's own do.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

CustomButton* makeSegmentButton(const QString& name, const QString& title, QWidget* parent)
{
    auto* button = new CustomButton(QCoreApplication::translate("Segment", title.toUtf8().constData()), parent);
    // The pictures are named after the English title.
    button->setProperty("picture", title);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A narrow row elides the title rather than widening the sidebar.
    button->setMinimumWidth(40);
    button->setFixedHeight(26);
    styleSegment(button, false, true);
    QObject::connect(button, &QAbstractButton::toggled, button,
                     [button](bool on) { styleSegment(button, on, true); });
    return button;
}

void styleSegment(CustomButton* button, bool selected, bool rounded)
{
    button->setLayerBackgroundColor(selected ? accentColor() : QColor(Qt::transparent));
    button->setImageName(button->property("picture").toString() + (selected ? "_icon_sel" : "_icon_normal"));
    button->setLayerBorderColor(QColor(52, 52, 52));
    button->setLayerBorderWidth(1);
    button->setLayerCornerRadius(rounded ? 1 : 0);
    button->setState(selected);
}

HighlightButton* makeToolButton(const QString& name, QWidget* parent)
{
    auto* button = new HighlightButton(parent);
    button->setObjectName(name);
    button->setTag(HighlightButton::kImageTag);
    button->setCheckable(true);
    button->setFixedSize(26, 26);
    return button;
}

void setToolButtonPictures(HighlightButton* button, const QString& picture, const QString& hoverPicture)
{
    button->setImageNames(picture, hoverPicture);
}

QAbstractButton* makePushButton(const QString& name, const QString& title, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setProperty("role", "push");
    button->setText(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

QAbstractButton* makeSwitch(const QString& name, QWidget* parent)
{
    auto* button = new SwitchButton(parent);
    button->setObjectName(name);
    return button;
}

PanelSlider* makeSlider(const QString& name, double minimum, double maximum, double value, QWidget* parent)
{
    auto* slider = new PanelSlider(parent);
    slider->setObjectName(name);
    slider->setDoubleRange(minimum, maximum);
    slider->setDoubleValue(value);
    slider->setCursor(Qt::PointingHandCursor);
    // Tab reaches it and the arrow keys move it; a click leaves the focus where it was.
    slider->setFocusPolicy(Qt::TabFocus);
    slider->setMinimumWidth(60);
    return slider;
}

DecimalNumberValidator* decimalFormatter()
{
    // One for the whole program, owned by the application so it outlives every field.
    static QPointer<DecimalNumberValidator> shared;
    if (!shared)
        shared = new DecimalNumberValidator(QCoreApplication::instance());
    return shared;
}

CustomTextField* makeTextField(const QString& name, QWidget* parent)
{
    auto* field = new CustomTextField(parent);
    field->setObjectName(name);
    field->setValidator(decimalFormatter());
    field->setAlignment(Qt::AlignCenter);
    field->setFixedSize(52, 22);
    return field;
}

QScrollArea* makeScrollView(const QString& name, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A clear track: only the knob shows over the flat sidebar.
    auto* scroller = new CustomScroll(Qt::Vertical, scroll);
    scroller->setObjectName(name + "Scroller");
    scroller->setTag(CustomScroll::kClearTrackTag);
    scroll->setVerticalScrollBar(scroller);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLabel* makeHeading(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text.toUpper(), parent);
    label->setObjectName(name);
    label->setProperty("role", "heading");
    return label;
}

PanelControlMaker& panelMaker()
{
    static FactoryPanelMaker maker;
    return maker;
}

void setTabOrder(const MainScreenView& v)
{
    std::vector<QWidget*> chain = {v.btnAddPhoto,     v.btnExport,   v.btnShareService, v.btnPreviousStep,
                                   v.btnNextStep,     v.btnResetSteps, v.btnTogglePreview};
    // The panel's controls in the order they were made, which is top to bottom.
    if (v.vwSettings) {
        for (QWidget* w : v.vwSettings->findChildren<QWidget*>()) {
            if (w->focusPolicy() & Qt::TabFocus)
                chain.push_back(w);
        }
    }
    for (QWidget* w : {static_cast<QWidget*>(v.btnFullImg), static_cast<QWidget*>(v.btnDrawMask),
                       static_cast<QWidget*>(v.btnPaint), static_cast<QWidget*>(v.btnEraser)})
        chain.push_back(w);
    for (const MainScreenView::BrushControl& c : v.brushControls()) {
        chain.push_back(c.slider);
        chain.push_back(c.field);
    }
    QWidget* previous = nullptr;
    for (QWidget* w : chain) {
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

}  // namespace ControlFactory
