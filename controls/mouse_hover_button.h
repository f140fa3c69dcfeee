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
// can die before the button. The hoverChanged(bool) signal reports the same.
class MouseHoverButton : public ImageButton {
    Q_OBJECT
public:
    explicit MouseHoverButton(QWidget* parent = nullptr);

    void setDelegate(MouseHoverButtonDelegate* delegate) { delegate_ = delegate; }
    MouseHoverButtonDelegate* delegate() const { return delegate_; }

protected:
    void mouseEnteredButton() override;
    void mouseExitedButton() override;

private:
    MouseHoverButtonDelegate* delegate_ = nullptr;
};
