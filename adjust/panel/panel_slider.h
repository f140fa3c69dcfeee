#pragma once

#include "controls/custom_slider.h"

// A horizontal slider that holds a real value. The panel's values have up to
// three decimals (brightness, noise reduction), so the integer steps of the
// underlying slider are thousandths. Drawn in the Tonelift slider look.
//
// A change is committed (valueCommitted) when the person is done with it: on
// releasing the mouse after a drag or click, or at once for a key or a wheel
// step. valueChanged still follows every step of a drag, so a text beside the
// slider can follow it without anything being rendered mid-drag.
//
// The wheel belongs to the scrolled panel: a slider takes it only while it has
// the focus or after it was clicked and until the pointer leaves it; otherwise
// the wheel event goes on to the scroll view.
class PanelSlider : public CustomSlider {
    Q_OBJECT
public:
    static constexpr double kScale = 1000.0;

    explicit PanelSlider(QWidget* parent = nullptr);

    void setDoubleRange(double minimum, double maximum);
    double minValue() const { return minimum() / kScale; }
    double maxValue() const { return maximum() / kScale; }
    double doubleValue() const { return value() / kScale; }
    void setDoubleValue(double value);

    // Whether a wheel turn over the slider would move it.
    bool takesWheel() const { return hasFocus() || clickedSinceEnter_; }

    // Committed at once, as a key step is.
    void setValueFromAssistant(int value) override;

signals:
    void valueCommitted();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool clickedSinceEnter_ = false;
    int valueAtPress_ = 0;
};
