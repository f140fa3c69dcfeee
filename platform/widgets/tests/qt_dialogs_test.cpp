#include "platform/widgets/qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Runs `answer` on the message box once it is up (the dialogs block in exec()).
void whenMessageBoxShows(std::function<void(QMessageBox*)> answer)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                poll->stop();
                poll->deleteLater();
                answer(box);
                return;
            }
        }
    });
    poll->start();
}

QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == title)
            return b;
    }
    return nullptr;
}

TEST(QtDialogs, AlertIsAWarningWithOneOk)
{
    QWidget window;
    window.show();
    QtDialogs dialogs(&window);
    bool seen = false;
    whenMessageBoxShows([&](QMessageBox* box) {
        seen = true;
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->text(), "Unable to open");
        EXPECT_EQ(box->informativeText(), "The file is damaged.");
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().constFirst()->text(), "OK");
        box->buttons().constFirst()->click();
    });
    dialogs.showAlertWithTitle("Unable to open", "The file is damaged.");
    EXPECT_TRUE(seen);

    // A long title is shown whole: the box is wide enough for it.
    const QString title = QStringLiteral("Can't save image file because of a rather long reason");
    whenMessageBoxShows([&](QMessageBox* box) {
        EXPECT_GE(box->width(), QFontMetrics(box->font()).horizontalAdvance(title));
        box->buttons().constFirst()->click();
    });
    dialogs.showAlertWithTitle(title, "The disk is full.");
}

TEST(QtDialogs, SaveChangesSheetAnswers)
{
    QWidget window;
    window.show();
    QtDialogs dialogs(&window);
    const struct {
        const char* button;
        SaveChangesAnswer answer;
    } cases[] = {
        {"Save", SaveChangesAnswer::Save},
        {"Don't Save", SaveChangesAnswer::DontSave},
        {"Cancel", SaveChangesAnswer::Cancel},
    };
    for (const auto& c : cases) {
        whenMessageBoxShows([&](QMessageBox* box) {
            EXPECT_EQ(box->text(), "Save beach.jpg?");
            // One order everywhere, and the sheet centred on the window.
            QStringList order;
            for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
                if (b->isVisible())
                    order.append(b->text());
            }
            std::sort(order.begin(), order.end(), [box](const QString& a, const QString& b) {
                return buttonTitled(box, a)->mapTo(box, QPoint()).x() < buttonTitled(box, b)->mapTo(box, QPoint()).x();
            });
            EXPECT_EQ(order, QStringList({"Don't Save", "Cancel", "Save"}));
            QTRY_VERIFY_WITH_TIMEOUT(
                (box->frameGeometry().center() - window.frameGeometry().center()).manhattanLength() <= 2, 2000);
            QAbstractButton* b = buttonTitled(box, c.button);
            ASSERT_NE(b, nullptr) << c.button;
            b->click();
        });
        EXPECT_EQ(dialogs.saveChangesSheet("Save beach.jpg?"), c.answer) << c.button;
    }
}

TEST(QtDialogs, BoxesTakeTheLookOfTheWindowsContents)
{
    // As the program's window holds its screen: a host widget around the screen.
    QMainWindow window;
    auto* host = new QWidget;
    auto* contents = new QWidget(host);
    contents->setStyleSheet("QMessageBox { background: #262626; } QMessageBox QLabel { color: #f0f0f0; }");
    window.setCentralWidget(host);
    window.show();
    QtDialogs dialogs(&window);
    for (const bool sheet : {true, false}) {
        bool seen = false;
        whenMessageBoxShows([&](QMessageBox* box) {
            seen = true;
            EXPECT_EQ(box->styleSheet(), contents->styleSheet());
            const QImage look = box->grab().toImage();
            EXPECT_EQ(QColor(look.pixel(2, look.height() - 2)), QColor(0x26, 0x26, 0x26));
            buttonTitled(box, sheet ? "Cancel" : "OK")->click();
        });
        if (sheet)
            dialogs.saveChangesSheet("Save beach.jpg?");
        else
            dialogs.showAlertWithTitle("Unable to open", "The file is damaged.");
        EXPECT_TRUE(seen);
    }
}

}  // namespace
