#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>

struct MainScreenView;
#include "window/title_bar_view.h"

// The main window as the screen sees it: the title bar with the window's menu
// bar in it, the minimise, zoom and maximise commands, and the lock of a run
// (the window keeps its size and its buttons send nothing).
class WindowControls : public QObject {
    Q_OBJECT
public:
    WindowControls(MainScreenView& view, QObject* parent = nullptr);

    // Moves the title bar, with the window's menu bar, into the window.
    void install(QMainWindow* window);
    QMainWindow* window() const { return window_; }
    TitleBarView* titleBar() const { return titleBar_; }

    void minimize();
    void toggleFullScreen();
    // While locked the window keeps its size and the window buttons send nothing.
    void setLocked(bool locked);
    bool isResizable() const;
    bool buttonsAct() const { return !locked_; }

private:
    MainScreenView& v_;
    QPointer<TitleBarView> titleBar_;
    QPointer<QMainWindow> window_;
    bool locked_ = false;
};
