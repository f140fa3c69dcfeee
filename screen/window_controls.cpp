#include "screen/window_controls.h"

#include "controls/image_button.h"
#include "screen/control_factory.h"
#include "screen/main_screen_view.h"
#include "window/title_bar_view.h"
#include "window/window_zoom.h"

#include <QLayout>
#include <QMenuBar>

WindowControls::WindowControls(MainScreenView& view, QObject* parent)
    : QObject(parent), v_(view), titleBar_(view.vwTopContainer)
{
    connect(v_.btnMinimizeWindow, &QAbstractButton::clicked, this, &WindowControls::minimize);
    connect(v_.btnZoomWindow, &QAbstractButton::clicked, this, &WindowControls::toggleFullScreen);
    // A double click on the title bar maximises, as on every Linux desktop.
    connect(titleBar_, &TitleBarView::doubleClicked, this, [this] {
        if (window_ && !locked_)
            WindowZoom::of(window_)->toggleMaximized();
    });
}

void WindowControls::install(QMainWindow* window)
{
    window_ = window;
    // The window's menu bar moves into the title bar, next to the window buttons.
    if (auto* menu = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        v_.vwMenuSlot->layout()->addWidget(menu);
        v_.vwMenuSlot->layout()->setAlignment(menu, Qt::AlignVCenter);
        menu->show();
    }
    titleBar_->setParent(window);
    window->setMenuWidget(titleBar_);
    titleBar_->show();
    for (ImageButton* b : v_.windowButtons())
        b->setEnabled(true);
    // The title bar now sits in the window: Tab runs over it, then the screen.
    ControlFactory::setTabOrder(v_);
}

void WindowControls::minimize()
{
    if (window_)
        window_->showMinimized();
}

void WindowControls::toggleFullScreen()
{
    if (window_ && !locked_)
        WindowZoom::of(window_)->toggleFullScreen();
}

void WindowControls::setLocked(bool locked)
{
    locked_ = locked;
    for (ImageButton* b : v_.windowButtons())
        b->setSendsAction(!locked);
    if (!window_)
        return;
    if (locked) {
        window_->setFixedSize(window_->size());
    } else {
        window_->setMinimumSize(1000, 700);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

bool WindowControls::isResizable() const
{
    return !window_ || window_->minimumSize() != window_->maximumSize();
}
