/*
 * Drives PaintView's mouse handlers the way the main screen would, on a 200 × 100 view with the
 * paint tool and opaque yellow. The tests check the notices and cursor requests the handlers
 * return, which steps reach the stroke record, and what those steps paint. PaintControl sits on
 * the same view, so its setters change the brush the handlers draw with.
 */
#include "paint/paint_control.h"
#include "paint/paint_view.h"

#include <gtest/gtest.h>

namespace {

using Notices = std::vector<PaintNotice>;
constexpr auto kEnded = PaintNotice::DrawingEnded;
constexpr auto kOut = PaintNotice::MouseOut;
constexpr auto kIn = PaintNotice::MouseIn;

struct PaintViewFixture : ::testing::Test {
    PaintViewFixture()
    {
        view.setFrameSize({200, 100});
        view.setToolType(kToolTypePaint);
        control.setColor({1, 1, 0, 1});
    }

    PaintView view;
    // Declared after the view, so it is built second and pushes its default brush into a view that
    // already exists.
    PaintControl control{&view};
};

}  // namespace

TEST_F(PaintViewFixture, EnterAndLeaveAreReportedOncePerVisit)
{
    EXPECT_EQ(view.mouseEntered(false).notices, Notices{kIn});
    EXPECT_TRUE(view.mouseEntered(false).notices.empty());
    const PaintInputResult leave = view.mouseExited();
    EXPECT_EQ(leave.notices, Notices{kOut});
    EXPECT_EQ(leave.cursor, CursorRequest::Arrow);
    EXPECT_TRUE(view.mouseExited().notices.empty());
    EXPECT_EQ(view.mouseEntered(false).notices, Notices{kIn});
}

// The down and the two drags give three steps, and the last ends at 250 / 200 = 1.25 in normalised
// x. The MouseOut held back during the drag follows DrawingEnded on release.
TEST_F(PaintViewFixture, ReleaseOutsideEndsTheStrokeThenReportsTheLeave)
{
    view.mouseEntered(false);
    view.mouseDown({100, 50});
    view.mouseDragged({150, 50});
    EXPECT_TRUE(view.isDragging());
    // Leaving during a drag says nothing yet.
    EXPECT_TRUE(view.mouseExited().notices.empty());
    view.mouseDragged({250, 50});
    EXPECT_EQ(view.mouseUp(false).notices, (Notices{kEnded, kOut}));
    EXPECT_FALSE(view.isDragging());

    // The drag outside is recorded as it is, beyond 1, and not drawn.
    ASSERT_EQ(view.allSteps()->size(), 3u);
    EXPECT_DOUBLE_EQ(view.allSteps()->back().end().x(), 1.25);
    // Coming back is a fresh visit.
    EXPECT_EQ(view.mouseEntered(false).notices, Notices{kIn});
    view.mouseDown({10, 10});
    EXPECT_EQ(view.mouseUp(true).notices, Notices{kEnded});
}

// With the full-image tool no notices are posted and nothing is recorded. With the interface
// disabled, entering asks for the arrow and does not count as being inside.
TEST_F(PaintViewFixture, FullImageModeAndDisabledInterfaceRecordNothing)
{
    view.setToolType(kToolTypeFullImage);
    EXPECT_TRUE(view.mouseEntered(false).notices.empty());
    view.mouseDown({10, 10});
    view.mouseDragged({20, 10});
    EXPECT_TRUE(view.mouseUp(false).notices.empty());
    EXPECT_TRUE(view.mouseExited().notices.empty());
    EXPECT_TRUE(view.allSteps()->empty());

    view.setToolType(kToolTypeErase);
    const PaintInputResult disabled = view.mouseEntered(true);
    EXPECT_TRUE(disabled.notices.empty());
    EXPECT_EQ(disabled.cursor, CursorRequest::Arrow);
    EXPECT_FALSE(view.isMouseInside());
}

// Width 10 at hardness 0.5 gives a 13.2-pixel point. The step stores x and size divided by the
// frame width of 200, giving 0.5025 and 0.066. Half the point is 6.6 pixels, so every painted
// pixel lies within 7 of (100, 50).
TEST_F(PaintViewFixture, ClickRecordsOneStepDrawnAsOneStamp)
{
    control.setLineWidth(10.0f);  // point size 13.2
    view.mouseDown({100.5, 50.5});
    ASSERT_EQ(view.allSteps()->size(), 1u);
    const PaintStep& click = view.allSteps()->front();
    EXPECT_EQ(click.start(), click.end());
    EXPECT_DOUBLE_EQ(click.start().x(), 100.5 / 200);
    EXPECT_FLOAT_EQ(click.pointSize(), 13.2f / 200);
    EXPECT_EQ(click.color(), (PaintColor{1, 1, 0, 1}));

    // One round dab around the click point, nothing else.
    int painted = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (view.canvas().pixel(x, y)[3] == 0)
                continue;
            ++painted;
            EXPECT_LE(std::abs(x - 100), 7);
            EXPECT_LE(std::abs(y - 50), 7);
        }
    }
    EXPECT_GT(painted, 80);
}

// Soft, translucent, overlapping stamps make the pixels depend on stamp order and placement. A
// match with a full redraw therefore shows that the per-event display pass lays exactly the stamps
// redrawSteps would. The first stroke records 2 steps and the second 3 more.
TEST_F(PaintViewFixture, EveryStepIsRecordedOnceAfterLeavingAndComingBack)
{
    control.setHardness(0.0f);
    control.setLineWidth(20.0f);
    control.setColor({1, 1, 0, 0.4f});
    view.mouseDown({20, 50});
    view.mouseDragged({60, 50});
    view.mouseUp(true);

    // What the main screen does as the pointer leaves and comes back.
    view.clearDrawing();
    view.redrawSteps(view.allSteps());
    ASSERT_EQ(view.paintSession().steps(), view.allSteps());

    view.mouseDown({60, 50});
    view.mouseDragged({100, 60});
    view.mouseDragged({140, 40});
    view.mouseUp(true);
    ASSERT_EQ(view.allSteps()->size(), 5u);

    // The overlay as painted equals the record redrawn from scratch.
    const QImage painted = view.canvas().readBack();
    PaintView fresh;
    fresh.setFrameSize(view.frameSize());
    fresh.redrawSteps(view.allSteps());
    EXPECT_EQ(fresh.canvas().readBack(), painted);

    // And a second round trip stays the same.
    view.clearDrawing();
    view.redrawSteps(view.allSteps());
    view.mouseDown({150, 20});
    // After adopting the record as the session's list, a new click must still land in the record
    // exactly once.
    EXPECT_EQ(view.allSteps()->size(), 6u);
}

// The brush is asked for only when the tool records strokes, the pointer is inside, the
// application is active with the key window, and the interface is enabled. Disabled while inside
// and active gives Arrow; every other miss gives Keep.
TEST_F(PaintViewFixture, CursorCheckAsksForTheBrushOnlyWhenItCan)
{
    const struct {
        int32_t tool;
        bool inside;
        bool activeKey;
        bool disabled;
        CursorRequest cursor;
    } cases[] = {
        {kToolTypePaint, true, true, false, CursorRequest::Brush},
        {kToolTypeErase, true, true, false, CursorRequest::Brush},
        {kToolTypeFullImage, true, true, false, CursorRequest::Keep},
        {kToolTypePaint, true, true, true, CursorRequest::Arrow},
        {kToolTypePaint, false, true, false, CursorRequest::Keep},
        {kToolTypePaint, true, false, true, CursorRequest::Keep},
    };
    for (const auto& c : cases) {
        view.setToolType(c.tool);
        EXPECT_EQ(view.checkMouseAfterDelay(c.inside, c.activeKey, c.disabled), c.cursor)
            << c.tool << " " << c.inside << c.activeKey << c.disabled;
    }
}

// The default point size of 66 makes the cursor 67 pixels square, with its hot spot at 66 × 0.5 =
// 33 on both axes.
TEST_F(PaintViewFixture, CursorOfA66PointBrush)
{
    ASSERT_EQ(view.pointSize(), 66.0f);
    const QImage paint = view.cursorImage();
    EXPECT_EQ(paint.size(), QSize(67, 67));
    EXPECT_EQ(view.cursorHotSpot(), QPointF(33, 33));

    // A faint yellow fill inside, nothing outside the ring, the accent ring
    // for painting and a red one for erasing.
    const QRgb fill = paint.pixel(33, 33);
    EXPECT_NEAR(qAlpha(fill), 26, 2);
    EXPECT_EQ(qRed(fill), qGreen(fill));
    EXPECT_EQ(qBlue(fill), 0);
    EXPECT_EQ(qAlpha(paint.pixel(0, 0)), 0);
    // Column 2 of the centre row is where the ring colour is read, for both painting and erasing.
    const QRgb paintRing = paint.pixel(2, 33);
    EXPECT_GT(qGreen(paintRing), qRed(paintRing) / 2);

    control.setEraser(true);
    const QImage erase = view.cursorImage();
    const QRgb eraseRing = erase.pixel(2, 33);
    EXPECT_GT(qRed(eraseRing), 100);
    EXPECT_LT(qGreen(eraseRing), qRed(eraseRing) / 2);
}
