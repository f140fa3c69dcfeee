#pragma once

#include "controls/image_button.h"

// Told when the pointer enters or leaves a MouseHoverButton. Both operations are
// optional: override the ones you need.
class MouseHoverButtonDelegate {
public:
    virtual ~MouseHoverButtonDelegate() = default;
    virtual void mouseEnteredOnButton() {}
    virtual void mouseExitedFromButton() {}
};

// An ImageButton that also reports pointer enter and leave to a delegate, after
// updating its own hover look. The before/after compare button btnTogglePreview
// is a MouseHoverButton.
//
//     btnTogglePreview->setDelegate(this);           // this: a MouseHoverButtonDelegate
//     btnTogglePreview->setEndCapImages("preview_toggle", "preview_toggle", "preview_toggle_hover");
//
// The delegate is not owned; clear it (setDelegate(nullptr)) before it dies if it
// can die before the button. The hoverChanged(bool) signal reports the pointer.
//
// From the keyboard, holding Space on the focused button counts as the pointer
// resting on it: the delegate hears one enter when the first of the two
// begins and one exit when the last ends.
class MouseHoverButton : public ImageButton {
    Q_OBJECT
public:
    explicit MouseHoverButton(QWidget* parent = nullptr);

    void setDelegate(MouseHoverButtonDelegate* delegate) { delegate_ = delegate; }
    MouseHoverButtonDelegate* delegate() const { return delegate_; }

    // Whether the pointer rests on the button or Space holds it.
    bool isHeld() const { return held_; }

protected:
    void mouseEnteredButton() override;
    void mouseExitedButton() override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void updateHeld();

    MouseHoverButtonDelegate* delegate_ = nullptr;
    bool spaceDown_ = false;
    bool held_ = false;
};
