#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

// The auto-sized title of ImageButton and MouseHoverButton, kept free of widgets so
// it can be tested on its own.
//
// The search tries font sizes 5 to 50 and keeps the last size at which the title
// still fits the inset rectangle; with makeBoldFont a title whose width at the
// first overflowing size lies strictly between 200 and 245 is set in bold 20
// instead. A title that still fits at 50 is set at 50.

struct TitleLayoutInput {
    QString title;               // the title as laid out
    QRectF rect;                 // the button's bounds
    int marginLeft = 5;
    int marginRight = 5;
    int marginTop = 5;
    int marginBottom = 5;
    int marginTopML = 2;         // two-line layout
    int marginBottomML = 2;
    QString multiLineStr = QStringLiteral(" ");
    bool makeBoldFont = false;
};

struct TitleLayoutResult {
    QString text;        // the title as laid out (two-line: with its line break)
    QFont font;
    int fontSize = 0;    // pixel size of font
    bool bold20 = false; // the bold 20 rule chose the font
    QSizeF textSize;     // the title measured in font
    QRectF textRect;     // inset rectangle, moved down to centre the text vertically
    bool twoLine = false;

    qreal area() const { return textSize.width() * textSize.height(); }
};

class TitleLayout {
public:
    // Measures text in a font without wrapping (line breaks in the text count).
    using Measure = std::function<QSizeF(const QString& text, const QFont& font)>;

    static constexpr int kSmallestSize = 5;
    static constexpr int kLargestSize = 50;
    static constexpr int kBoldSize = 20;

    // "first second" for two pieces; for n > 2 pieces the first n / 2 pieces, a
    // line break, then the rest, each side joined by the separator again.
    static QString splitIntoTwoLines(const QString& title, const QString& separator);

    // True when the title may be broken into two lines at all.
    static bool hasBreak(const QString& title, const QString& separator);

    // One layout (titleLayoutForRect:multi:).
    static TitleLayoutResult compute(const TitleLayoutInput& in, bool twoLine, const Measure& measure = {});

    // The drawing pass's choice: the one-line layout, or the two-line layout when
    // the title can break and that gives the strictly larger text. A broken title
    // moves by (1, 1) while the button is pressed; an unbroken one never moves.
    static TitleLayoutResult place(const TitleLayoutInput& in, bool pressed, const Measure& measure = {});

    // The font the search measures with: "Lucida Grande" when installed, else the
    // desktop's default sans-serif; pixel sizes, one point is one pixel.
    static QFont measuringFont(int pixelSize);
    // The font a fitting title is drawn in: the application font at that size.
    static QFont systemFont(int pixelSize);
    static QFont boldFont(int pixelSize);

    // QFontMetricsF over the text's lines.
    static QSizeF measureWithFontMetrics(const QString& text, const QFont& font);
};
