#pragma once

#include <QColor>
#include <QLineEdit>
#include <QRectF>

class CustomTextField;
class QPainter;

// Told about arrow keys released in a CustomTextField; both optional.
class CustomTextFieldDelegate {
public:
    virtual ~CustomTextFieldDelegate() = default;
    // Right or up arrow.
    virtual void upArrowKeyOnTextField(CustomTextField* field) { Q_UNUSED(field); }
    // Left or down arrow.
    virtual void downArrowKeyOnTextField(CustomTextField* field) { Q_UNUSED(field); }
};

// The rounded look of a text field: clipped to a rounded rectangle of radius 10
// over its frame.
class CustomTextFieldCell {
public:
    static constexpr qreal kCornerRadius = 10;
    // Fills the rounded frame with background and leaves the painter clipped
    // to it for the text.
    static void drawWithFrame(QPainter& painter, const QRectF& frame, const QColor& background);
};

// A line edit with the rounded look that reports the arrow keys when they are
// released: right and up to upArrowKeyOnTextField(), left and down to
// downArrowKeyOnTextField() of its delegate (not owned; may be null), and as
// the signals upArrowKey() and downArrowKey(). Other keys report nothing; the
// keys keep their usual editing meaning. Selected text is shown on dark grey.
class CustomTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit CustomTextField(QWidget* parent = nullptr);

    void setDelegate(CustomTextFieldDelegate* delegate) { delegate_ = delegate; }
    CustomTextFieldDelegate* delegate() const { return delegate_; }

signals:
    void upArrowKey(CustomTextField* field);
    void downArrowKey(CustomTextField* field);

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    CustomTextFieldDelegate* delegate_ = nullptr;
    QColor background_{0, 0, 0, 90}; // black at 0.35, over the dark panel
};
