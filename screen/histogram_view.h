#pragma once

#include "screen/histogram_counts.h"

#include <QWidget>

// The small histogram above the adjustment panel: red, green and blue laid
// over each other, the luminance as a line, and beneath them the shares of
// pixels clipped in the shadows and in the highlights.
class HistogramView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 112;

    explicit HistogramView(QWidget* parent = nullptr);

    void setCounts(const HistogramCounts& counts);
    const HistogramCounts& counts() const { return counts_; }
    // The clipped shares as the line beneath the graph reads them.
    QString clippingText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HistogramCounts counts_;
};
