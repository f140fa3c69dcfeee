#pragma once

#include <QColor>
#include <QIcon>
#include <QPushButton>

// A button that swaps its look while the pointer is over it, in one of two
// styles chosen by its tag:
//  - kImageTag (101): shows the normal picture, or the selected one under the pointer;
//  - kBlueTag (107): a blue rounded plate (radius 4), darker at rest
//    (55, 68, 170, 0.8) and lighter under the pointer (75, 78, 190, 0.8).
// With both tags the title is white and centred in the button's font size; any
// other tag draws as a flat QPushButton. Under the pointer the cursor is the
// pointing hand. A title that does not fit shows in full as a tooltip when the
// button has no tooltip of its own.
//
//     auto* b = new HighlightButton(parent);
//     b->setTag(HighlightButton::kBlueTag);
//     b->setText("Rate Us");
//     connect(b, &QPushButton::clicked, ...);
class HighlightButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kImageTag = 101;
    static constexpr int kBlueTag = 107;

    explicit HighlightButton(QWidget* parent = nullptr);

    void setTag(int tag);
    int tag() const { return tag_; }

    // Pictures of tag 101 by name (see NamedImage). Without them the button's
    // icon() serves.
    void setImageNames(const QString& normal, const QString& selected);

    void setButtonDefault();
    void setButtonHighlighted();
    bool isHighlighted() const { return highlighted_; }

    QColor plateColor() const;

protected:
    bool event(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int tag_ = 0;
    bool highlighted_ = false;
    QString normalName_;
    QString selectedName_;
};
