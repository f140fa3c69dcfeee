#pragma once

// The main window as the shell makes it, for the screen's widget tests: a menu
// bar waiting for the title bar, the screen's view in the middle, the title
// bar installed, at 1280 x 800 on screen.
#include "screen/main_screen_view_controller.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>

inline void showInMainWindow(QMainWindow& window, MainScreenViewController& controller)
{
    auto* menu = new QMenuBar(&window);
    menu->addMenu("File");
    window.setCentralWidget(controller.view());
    controller.installInWindow(&window);
    window.setMinimumSize(1000, 700);
    window.resize(1280, 800);
    window.show();
}
