#include "controls/mouse_hover_button.h"

MouseHoverButton::MouseHoverButton(QWidget* parent)
    : ImageButton(parent)
{
}

void MouseHoverButton::mouseEnteredButton()
{
    if (delegate_)
        delegate_->mouseEnteredOnButton();
}

void MouseHoverButton::mouseExitedButton()
{
    if (delegate_)
        delegate_->mouseExitedFromButton();
}
