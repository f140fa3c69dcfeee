#include "paint/brush_stamps.h"
#include "paint/paint_control.h"
#include "paint/paint_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

constexpr PaintColor kYellow{1.0f, 1.0f, 0.0f, 1.0f};

// A one-texel opaque stamp: with point size 1 each stamp marks the one pixel
// whose centre lies in its square, which makes stamp positions easy to read.
QImage dotStamp()
{
    QImage dot(1, 1, QImage::Format_ARGB32);
    dot.fill(Qt::white);
    return dot;
}

void useDotBrush(PaintCanvasView& view, float spacing)
{
    view.setBrush(dotStamp());
    view.setPointSize(1.0f);
    view.setBrushPixelStep(spacing);
    view.setBrushColor(kYellow);
    view.bindBrushColor();
    view.bindBrush();
}

std::set<int> paintedColumns(const PaintCanvas& canvas, int row)
{
    std::set<int> columns;
    for (int x = 0; x < canvas.width(); ++x) {
        if (canvas.pixel(x, row)[3] != 0)
            columns.insert(x);
    }
    return columns;
}

int paintedPixels(const PaintCanvas& canvas)
{
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x)
            count += canvas.pixel(x, y)[3] != 0;
    }
    return count;
}

// Runs of painted pixels along a row: their count and first columns.
std::vector<int> runStarts(const PaintCanvas& canvas, int row)
{
    std::vector<int> starts;
    bool inRun = false;
    for (int x = 0; x < canvas.width(); ++x) {
        const bool painted = canvas.pixel(x, row)[3] != 0;
        if (painted && !inRun)
            starts.push_back(x);
        inRun = painted;
    }
    return starts;
}

PaintStep step(QPointF start, QPointF end, float pointSize, float spacing, bool eraser = false,
                 PaintColor color = kYellow, float hardness = 1.0f)
{
    return PaintStep(color, start, end, pointSize, hardness, eraser, 0.5f, spacing);
}

SharedPaintSteps listOf(std::initializer_list<PaintStep> steps)
{
    return std::make_shared<PaintStepList>(steps);
}

}  // namespace

TEST(PaintCanvas, PointCoversPixelCentresInsideItsSquareAndBlends)
{
    PaintCanvas canvas;
    canvas.resize(8, 8);
    canvas.setStamp(dotStamp());
    canvas.setPointSize(2.0f);
    canvas.setColor({1.0f, 0.0f, 0.0f, 1.0f});
    // Square [2, 4) x [5, 7) in drawing coordinates (y up): pixel columns 2
    // and 3, drawing rows 5 and 6, which are stored rows 2 and 1.
    const float vertex[] = {3.0f, 6.0f};
    canvas.drawPoints(vertex, 1);
    EXPECT_EQ(paintedPixels(canvas), 4);
    for (int y : {1, 2}) {
        for (int x : {2, 3})
            EXPECT_GT(canvas.pixel(x, y)[3], 0) << x << "," << y;
    }
    // Erasing multiplies by one minus the coverage and adds nothing.
    const uint8_t before = canvas.pixel(2, 1)[0];
    canvas.setBlend(PaintCanvas::Blend::Erase);
    canvas.setColor({0.0f, 0.0f, 0.0f, 1.0f});
    canvas.drawPoints(vertex, 1);
    EXPECT_LT(canvas.pixel(2, 1)[0], before);
    EXPECT_EQ(canvas.pixel(2, 1)[1], 0);
}

TEST(PaintCanvas, ABatchDrawnInTwoBandsGivesThePixelsOfOnePass)
{
    // Enough stamp area to be split in bands; strokes cross the middle rows,
    // change stamp, colour, size and blend on the way, and overlap themselves.
    const auto drawAll = [](PaintCanvas& canvas) {
        canvas.resize(300, 201);
        std::vector<float> points;
        for (int i = 0; i < 400; ++i)
            points.insert(points.end(), {20.0f + (i * 37) % 260 + 0.3f, 10.0f + (i * 53) % 180 + 0.7f});
        for (int pass = 0; pass < 4; ++pass) {
            canvas.setStamp(loadBrushStamp(pass * 30));
            canvas.setPointSize(30.0f + pass * 7.5f);
            canvas.setBlend(pass == 2 ? PaintCanvas::Blend::Erase : PaintCanvas::Blend::Paint);
            canvas.setColor(pass == 2 ? PaintColor{0, 0, 0, 1} : PaintColor{1.0f, 0.3f * pass, 0.0f, 0.7f});
            canvas.drawPoints(points.data() + pass * 200, 100);
        }
    };
    PaintCanvas direct;
    drawAll(direct);
    PaintCanvas banded;
    banded.beginBatch();
    drawAll(banded);
    EXPECT_EQ(paintedPixels(banded), 0);  // nothing is drawn before the batch ends
    banded.endBatch();
    EXPECT_FALSE(banded.isBatching());

    ASSERT_GT(paintedPixels(direct), 20000);
    EXPECT_EQ(banded.readBack(), direct.readBack());
}

TEST(PaintCanvas, TheChangedAreaHoldsEveryPixelAStrokeChanged)
{
    PaintCanvas canvas;
    canvas.resize(200, 120);
    EXPECT_EQ(canvas.takeChangedArea(), QRect(0, 0, 200, 120));  // a new surface is new everywhere
    EXPECT_TRUE(canvas.takeChangedArea().isEmpty());

    canvas.setStamp(loadBrushStamp(40));
    canvas.setColor(kYellow);
    for (const bool batched : {false, true}) {
        const QImage before = canvas.readBack();
        // Near an edge (clipped), in the middle, and a point that is not a number.
        const float points[] = {190.0f, 5.0f, 60.5f, 70.25f, 64.0f, 75.0f, NAN, 3.0f};
        canvas.setPointSize(batched ? 31.0f : 17.0f);
        if (batched)
            canvas.beginBatch();
        canvas.drawPoints(points, 4);
        if (batched)
            canvas.endBatch();
        const QRect changed = canvas.takeChangedArea();
        EXPECT_TRUE(QRect(0, 0, 200, 120).contains(changed));
        const QImage after = canvas.readBack();
        int outside = 0, inside = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool differs = after.pixel(x, y) != before.pixel(x, y);
                (changed.contains(x, y) ? inside : outside) += differs;
            }
        EXPECT_GT(inside, 100) << batched;
        EXPECT_EQ(outside, 0) << batched;
        EXPECT_EQ(canvas.readBack(changed), after.copy(changed)) << batched;
    }
    canvas.clear(PaintColor{0, 0, 0, 0});
    EXPECT_EQ(canvas.takeChangedArea(), QRect(0, 0, 200, 120));
}

TEST(PaintCanvas, PaintOverPaintKeepsPremultipliedOrder)
{
    PaintCanvas canvas;
    canvas.resize(3, 3);
    canvas.setStamp(loadBrushStamp(100));
    canvas.setPointSize(3.0f);
    const float centre[] = {1.5f, 1.5f};
    canvas.setColor({0.0f, 0.0f, 0.0f, 0.5f});
    canvas.drawPoints(centre, 1);
    EXPECT_EQ(canvas.pixel(1, 1)[3], 128);
    canvas.drawPoints(centre, 1);  // 0.5 + 0.5 x 0.5
    EXPECT_EQ(canvas.pixel(1, 1)[3], 192);
    canvas.setColor({1.0f, 1.0f, 0.0f, 0.25f});  // colour above its alpha saturates
    for (int i = 0; i < 8; ++i)
        canvas.drawPoints(centre, 1);
    EXPECT_EQ(canvas.pixel(1, 1)[0], 255);
    EXPECT_EQ(canvas.pixel(1, 1)[2], 0);
}

TEST(PaintView, SegmentStampsFromStartAndLeavesTheEndOut)
{
    PaintView view;
    view.setFrameSize({100, 10});
    // 2.5 spacings: stamps at t = 0, 1/3, 2/3, the end is not stamped.
    useDotBrush(view, 10.0f);
    view.renderLineFromPoint({20.5, 4.5}, {45.5, 4.5});
    EXPECT_EQ(paintedColumns(view.canvas(), 4), (std::set<int>{20, 28, 37}));
    EXPECT_EQ(paintedPixels(view.canvas()), 3);

    // A zero-length segment is one stamp at its start.
    PaintView dot;
    dot.setFrameSize({100, 10});
    useDotBrush(dot, 10.0f);
    dot.renderLineFromPoint({60.5, 2.5}, {60.5, 2.5});
    EXPECT_EQ(paintedColumns(dot.canvas(), 2), (std::set<int>{60}));
    EXPECT_EQ(paintedPixels(dot.canvas()), 1);

    // A damaged spacing still draws, and finitely.
    PaintView damaged;
    damaged.setFrameSize({100, 10});
    useDotBrush(damaged, 0.0f);
    damaged.renderLineFromPoint({0.5, 0.5}, {99.5, 0.5});
    EXPECT_EQ(paintedPixels(damaged.canvas()), 100);
}

TEST(PaintView, StepsWithAnEndOutsideTheFrameAreSkippedWhole)
{
    const struct {
        QPointF start;
        QPointF end;
        bool drawn;
    } cases[] = {
        {{0.5, 0.5}, {0.6, 0.5}, true},
        {{0.0, 0.0}, {0.0, 0.0}, true},          // left and top edges are inside
        {{0.999, 0.999}, {0.999, 0.999}, true},
        {{0.1, 0.5}, {1.01, 0.5}, false},        // mostly inside
        {{1.0, 0.5}, {1.0, 0.5}, false},         // right edge
        {{0.5, 1.0}, {0.5, 1.0}, false},         // bottom edge
        {{-0.01, 0.5}, {0.5, 0.5}, false},
        {{0.5, 0.5}, {0.5, -0.2}, false},
    };
    for (const auto& c : cases) {
        PaintView view;
        view.setFrameSize({50, 40});
        view.redrawSteps(listOf({step(c.start, c.end, 0.1f, 2.0f)}));
        EXPECT_EQ(paintedPixels(view.canvas()) > 0, c.drawn) << c.start.x() << "," << c.start.y() << " to "
                                                             << c.end.x() << "," << c.end.y();
        QPointF start;
        QPointF end;
        EXPECT_EQ(view.mapStep(view.paintSession().steps()->front(), start, end), c.drawn);
    }
}

TEST(PaintView, RecordOnATwiceWiderCanvasDoublesTheStampButKeepsTheSpacing)
{
    // A hard 20-pixel dab on a 100-wide view, and a thin line of 1-pixel stamps 10 pixels apart.
    const SharedPaintSteps record = listOf({
        step({0.3, 0.5}, {0.3, 0.5}, 0.2f, 10.0f),
        step({0.125, 0.125}, {0.625, 0.125}, 0.01f, 10.0f),
    });
    std::vector<int> dabWidths;
    std::vector<std::vector<int>> lineRuns;
    for (double width : {100.0, 200.0}) {
        PaintView view;
        view.setFrameSize({width, 100});
        view.redrawSteps(record);
        EXPECT_EQ(view.paintSession().steps(), record);  // adopted, not copied
        const std::set<int> dab = paintedColumns(view.canvas(), 50);
        dabWidths.push_back(static_cast<int>(dab.size()));
        lineRuns.push_back(runStarts(view.canvas(), 12));
    }
    EXPECT_NEAR(dabWidths[1], 2 * dabWidths[0], 2);
    EXPECT_NEAR(dabWidths[0], 20, 2);
    ASSERT_EQ(lineRuns[0].size(), 5u);
    ASSERT_EQ(lineRuns[1].size(), 10u);
    for (const auto& runs : lineRuns) {
        for (size_t i = 1; i < runs.size(); ++i)
            EXPECT_EQ(runs[i] - runs[i - 1], 10);
    }
}

TEST(HiddenPaintCanvas, PaintsBlackErasesAndReadsBackOnWhite)
{
    HiddenPaintCanvas hidden;
    hidden.setFrameRect({0, 0, 40, 30});
    EXPECT_EQ(hidden.canvas().width(), 40);
    EXPECT_EQ(hidden.canvas().height(), 30);

    const PaintStep paint = step({0.5, 0.5}, {0.5, 0.5}, 0.5f, 2.0f, false, kYellow, 0.5f);
    const SharedPaintSteps record = listOf({paint});
    hidden.redrawSteps(record, true);
    const uint8_t* centre = hidden.canvas().pixel(20, 15);
    EXPECT_EQ(centre[0], 0);  // black, whatever the paint colour
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[3], 255);
    EXPECT_EQ(hidden.canvas().pixel(0, 0)[3], 0);

    QImage mask = hidden.snapshotOnWhite().image();
    ASSERT_EQ(mask.size(), QSize(40, 30));
    EXPECT_EQ(mask.pixel(20, 15), qRgb(0, 0, 0));
    EXPECT_EQ(mask.pixel(0, 0), qRgb(255, 255, 255));
    // Partial coverage c reads grey 1 - c.
    int partial = 0;
    for (int x = 20; x < 40; ++x) {
        const uint8_t coverage = hidden.canvas().pixel(x, 15)[3];
        if (coverage > 0 && coverage < 255) {
            ++partial;
            EXPECT_EQ(qRed(mask.pixel(x, 15)), 255 - coverage);
            EXPECT_EQ(qBlue(mask.pixel(x, 15)), 255 - coverage);
        }
    }
    EXPECT_GT(partial, 0);
    EXPECT_EQ(hidden.snapshot().image().pixel(20, 15), qRgba(0, 0, 0, 255));

    // An erase step over it leaves transparent pixels, which read as white.
    record->push_back(step({0.5, 0.5}, {0.5, 0.5}, 0.5f, 2.0f, true));
    hidden.redrawSteps(record, true);
    EXPECT_EQ(hidden.canvas().pixel(20, 15)[3], 0);
    mask = hidden.snapshotOnWhite().image();
    EXPECT_EQ(mask.pixel(20, 15), qRgb(255, 255, 255));

    // Half-transparent paint gives half coverage; on white the clear is white.
    hidden.redrawSteps(listOf({step({0.5, 0.5}, {0.5, 0.5}, 0.5f, 2.0f, false, {1, 1, 0, 0.5f})}), true);
    EXPECT_EQ(hidden.canvas().pixel(20, 15)[3], 128);
    hidden.redrawSteps(listOf({}), false);
    EXPECT_EQ(hidden.canvas().pixel(3, 3)[3], 255);
    hidden.clearPixels();
    EXPECT_EQ(hidden.canvas().pixel(3, 3)[0], 255);

    HiddenPaintCanvas empty;
    EXPECT_TRUE(empty.snapshot().isNull());
    EXPECT_TRUE(empty.snapshotOnWhite().isNull());
}

TEST(PaintView, ClearsKeepTheRecordAndTheBrushOfTheLastStep)
{
    PaintView view;
    view.setFrameSize({60, 60});
    const SharedPaintSteps record = listOf({
        step({0.2, 0.2}, {0.3, 0.2}, 0.1f, 2.0f, false, kYellow, 0.3f),
        step({0.5, 0.5}, {0.6, 0.5}, 0.2f, 3.0f, true, {0, 1, 0, 1}, 0.8f),
        step({1.5, 0.5}, {0.6, 0.5}, 0.4f, 4.0f),  // outside: does not count
    });
    view.redrawSteps(record);
    EXPECT_GT(paintedPixels(view.canvas()), 0);

    view.clearPixels();
    EXPECT_EQ(paintedPixels(view.canvas()), 0);
    EXPECT_EQ(view.paintSession().steps(), record);
    EXPECT_EQ(view.hardness(), 0.8f);
    EXPECT_TRUE(view.eraser());
    EXPECT_FLOAT_EQ(view.pointSize(), 12.0f);
    EXPECT_EQ(view.brushPixelStep(), 3.0f);
    EXPECT_EQ(view.brushColor(), (PaintColor{0, 1, 0, 1}));

    view.clearDrawing();
    EXPECT_TRUE(view.paintSession().steps()->empty());
    EXPECT_EQ(record->size(), 3u);  // the shared list itself is left alone
}
