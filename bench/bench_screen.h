#pragma once

// The real main screen in a window on the offscreen platform, for the
// benchmarks that time what a person waits for. The main area is 1500 x 1212,
// so a 4:3 photo's preview is 1500 x 1125 and a 3:2 one's 1500 x 1000.
#include "platform/testing/scripted_dialogs.h"
#include "screen/main_screen_view_controller.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

struct BenchScreen {
    ScriptedDialogs dialogs;
    QMainWindow window;
    std::unique_ptr<MainScreenViewController> controller;
    QTemporaryDir folder; // for the photos a benchmark makes
    QString photo;        // the one open() opens

    BenchScreen()
    {
        dialogs.saveChangesAnswer = SaveChangesAnswer::DontSave;
        controller = std::make_unique<MainScreenViewController>(dialogs);
        window.setCentralWidget(controller->view());
        controller->installInWindow(&window);
        window.resize(MainScreenView::kSidebarWidth + 30 + 1500,
                      1212 + MainScreenView::kBottomHeight);
        window.show();
        QCoreApplication::processEvents();
    }

    // The photo is open and its enhanced preview is on screen.
    bool shown() const
    {
        return controller->session().path() == photo && !controller->isRunning() && !controller->isLoadingPhoto()
               && controller->shownResult();
    }

    void open(const QString& path)
    {
        photo = path;
        open();
    }

    // Opens photo and returns once its enhanced preview is on screen.
    void open()
    {
        controller->openThroughGate(photo);
        while (!shown()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }

    // The run under way ends and its result goes on screen.
    void finishRun()
    {
        controller->waitForCurrentRun();
        QCoreApplication::processEvents();
        while (controller->isRunning()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }

    template <typename T>
    T* named(const char* name) const
    {
        return window.findChild<T*>(name);
    }
};
