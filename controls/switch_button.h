#pragma once

#include <QAbstractButton>

// An on/off switch drawn as a pill with a knob: the track in the accent colour
// when on, grey when off, darker when disabled. Space toggles it once Tab has
// reached it; a screen reader hears a check box.
class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
