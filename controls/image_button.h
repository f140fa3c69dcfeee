#pragma once

#include "controls/title_layout.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <array>

// A button skinned by three-slice pictures (start cap, stretchable middle, end
// cap) chosen by its state (on/off = checked/unchecked), by whether it is being
// pressed and by whether it is enabled, with a hover overlay and an auto-sized
// title. The window buttons btnCloseWindow, btnMinimizeWindow and btnZoomWindow
// are ImageButtons.
//
// Pictures are names (see NamedImage): "close-normal" finds ":/icons/close-normal.svg".
// A name that is not set leaves its slice empty.
//
// Click logic (not QAbstractButton's own):
//  - press: when enabled, the pressed flag is set and the button disables itself
//    (so a press is drawn with the disabled pictures of the current state);
//  - release outside the button (the edges count as inside): the button is
//    enabled again; nothing is sent and the state stays;
//  - release inside: clicked(state before the click) is emitted once, then the
//    state flips (toggled() follows), and the button is enabled again when
//    enableImmediately() is set; otherwise it stays disabled until its owner
//    calls setEnabled(true).
// pressed() and released() are emitted at the press and at every release.
// A press whose release can no longer come (the button is hidden or its window
// loses focus mid-press) ends as a release outside, so the button never stays
// disabled by a lost release.
//
// Typical use for a window button (only end caps and the hover picture):
//     auto* close = new ImageButton(titleBar);
//     close->setEndCapImages("close-normal", "close-press", "close-hover");
//     connect(close, &ImageButton::clicked, this, &Screen::closeWindow);
class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    // The six looks of the picture grid.
    enum Look { On, OnPressed, OnDisabled, Off, OffPressed, OffDisabled, LookCount };
    // The three slices of each look.
    enum Slice { Start, Middle, End, SliceCount };

    explicit ImageButton(QWidget* parent = nullptr);
    ~ImageButton() override;

    // The same nine names for state on and state off: the three slices at
    // rest, pressed and disabled. Clears the pressed flag.
    void setImagesForBothStates(const QString& start, const QString& middle, const QString& end,
                                const QString& pressedStart, const QString& pressedMiddle, const QString& pressedEnd,
                                const QString& disabledStart, const QString& disabledMiddle,
                                const QString& disabledEnd);
    // The window buttons' set-up: off (normal) and on (pressed) end caps and the
    // hover picture; every other slice cleared.
    void setEndCapImages(const QString& offState, const QString& onState, const QString& mouseHover);

    void setImageName(Look look, Slice slice, const QString& name);
    QString imageName(Look look, Slice slice) const;

    // End cap of the hover overlay (drawn over the on-state start and middle).
    void setHoverImage(const QString& name);
    QString hoverImage() const { return hoverImage_; }

    // Title insets (5) and the two-line layout's top and bottom (2).
    int marginLeft() const { return marginLeft_; }
    int marginRight() const { return marginRight_; }
    int marginTop() const { return marginTop_; }
    int marginBottom() const { return marginBottom_; }
    int marginTopML() const { return marginTopML_; }
    int marginBottomML() const { return marginBottomML_; }

    // Off: a click inside still flips the state but emits no clicked() (the
    // window buttons while a run is under way). Default on.
    void setSendsAction(bool on) { sendsAction_ = on; }
    bool sendsAction() const { return sendsAction_; }

    // Re-enable as soon as a click has been handled (default on).
    void setEnableImmediately(bool on) { enableImmediately_ = on; }
    bool enableImmediately() const { return enableImmediately_; }
    // Whether the title may be bold 20 (never, so far).
    bool makeBoldFont() const { return makeBoldFont_; }
    // Where a title may break into two lines (one space).
    QString multiLineStr() const { return multiLineStr_; }

    // The title as last laid out (two-line: with its line break).
    QString laidOutTitle() const { return laidOutTitle_; }

    // State on/off is the checked state; the button is always checkable.
    bool state() const { return isChecked(); }
    void setState(bool on) { setChecked(on); }

    bool isMouseDown() const { return isMouseDown_; }
    bool isMouseHover() const { return isMouseHover_; }

    // The title layout input for the current title, bounds and fields.
    TitleLayoutInput titleLayoutInput() const;
    // One title layout for rect, one-line or two-line (see TitleLayout::compute).
    TitleLayoutResult titleLayoutForRect(const QRectF& rect, bool multi) const;

    QSize sizeHint() const override;

signals:
    // The pointer entered or left the button.
    void hoverChanged(bool hovering);

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool hitButton(const QPoint& pos) const override;

    // Hover hooks for subclasses, after the flag changed and a redraw was asked for.
    virtual void mouseEnteredButton() {}
    virtual void mouseExitedButton() {}

private:
    void handleRelease(const QPointF& pos);
    void cancelPress();

    std::array<std::array<QString, SliceCount>, LookCount> images_;
    QString hoverImage_;
    int marginLeft_ = 5;
    int marginRight_ = 5;
    int marginTop_ = 5;
    int marginBottom_ = 5;
    int marginTopML_ = 2;
    int marginBottomML_ = 2;
    bool enableImmediately_ = true;
    bool sendsAction_ = true;
    bool makeBoldFont_ = false;
    QString multiLineStr_ = QStringLiteral(" ");
    QString laidOutTitle_;
    bool isMouseDown_ = false;
    bool isMouseHover_ = false;
};
