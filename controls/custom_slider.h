#pragma once

#include <QColor>
#include <QProxyStyle>
#include <QRectF>
#include <QSlider>

class QPainter;

// The accent colour (190, 126, 6) of the knob, the value strip, the progress
// strip and the selected mode buttons.
QColor toneliftAccentColor(qreal alpha = 1.0);

// The slider look, as plain drawing functions.
class CustomSliderCell {
public:
    // The knob: an 11-point circle at (x + 4.5, y + 4.5) of the knob rectangle,
    // filled with the accent colour and stroked 2 wide in the accent at 0.7.
    // The knob rectangle's size is not used.
    static QRectF knobCircle(const QRectF& knobRect);
    static void drawKnob(QPainter& painter, const QRectF& knobRect);

    // The value strip's length: (value - minimum) / (maximum - minimum) x
    // (control width - 8); 0 for an empty range.
    static qreal valueStripWidth(double value, double minimum, double maximum, qreal controlWidth);
    // The bar: (x, y, w, 3) in black at 0.5, then (x, y, f, 3) in the accent at 0.7.
    static void drawBarInside(QPainter& painter, const QRectF& barRect, double value, double minimum,
                              double maximum, qreal controlWidth);
};

// A proxy style that draws horizontal QSliders with CustomSliderCell and gives
// them a knob 20 points square. Apply it to any slider with
// CustomSliderStyle::apply(slider); the style object is shared and owned by the
// application.
class CustomSliderStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kKnobSize = 20;
    static constexpr qreal kBarInset = 4; // the bar runs from 4 to width - 4

    static CustomSliderStyle* instance();
    static void apply(QSlider* slider);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sc,
                         const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    CustomSliderStyle();
};

// A horizontal QSlider in the Tonelift look (CustomSliderCell): an 11-point
// accent knob and a thin bar with an accent value strip. Clicking the bar jumps
// to the clicked value. Everything else is QSlider.
class CustomSlider : public QSlider {
    Q_OBJECT
public:
    explicit CustomSlider(QWidget* parent = nullptr);

    // How many integer steps make one unit the person sees (1 by default): a
    // screen reader hears value() / valueScale().
    void setValueScale(double scale) { valueScale_ = scale > 0 ? scale : 1.0; }
    double valueScale() const { return valueScale_; }

    // A value set by an assistive technology, as a finished change (the same
    // as a key step); integer steps.
    virtual void setValueFromAssistant(int value) { setValue(value); }

private:
    double valueScale_ = 1.0;
};
