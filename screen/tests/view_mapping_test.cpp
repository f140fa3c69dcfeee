/*
 * Checks ViewMapping against cases worked out by hand. Each case builds a mapping and names one
 * view point, plus the photo pixel, preview point and visible photo rectangle it must match. The
 * table test checks each conversion in both directions, so every case is also a round trip. The
 * other tests step through the zoom table, toggle fit and 100 % at a point, resize the area, and
 * check a mapping with no photo.
 */
#include "screen/view_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Absolute tolerance, because expected values such as 2000 * 700 / 3000 are inexact after
// division.
constexpr double kTolerance = 1e-6;

// The label says which conversion failed; SCOPED_TRACE in the caller adds the case name.
void expectPoint(QPointF actual, QPointF expected, const std::string& what)
{
    EXPECT_NEAR(actual.x(), expected.x(), kTolerance) << what;
    EXPECT_NEAR(actual.y(), expected.y(), kTolerance) << what;
}

// A 4000 x 3000 photo in an 800 x 700 area fits at 800 x 600, centred at y 50.
ViewMapping landscape(qreal ratio = 1.0)
{
    // The mapping centres the given fitted size, so the top edge is at (700 - 600) / 2 = 50. At
    // fit the zoom is 800 / 4000 * ratio.
    return ViewMapping(QSizeF(800, 700), QSize(4000, 3000), QSizeF(800, 600), ratio);
}

// How a case sets the view up, then one view point and where it must land.
struct MappingCase {
    const char* name;
    ViewMapping mapping;
    QPointF view;
    QPointF photo;          // the photo pixel under `view`
    QPointF preview;        // the same point on the fitted preview (the brush's space)
    QRectF visiblePhoto;    // the photo's pixels the area shows
};

// The mapping is taken by value, so every case starts from its own copy.
ViewMapping zoomed(ViewMapping mapping, double zoom, QPointF about)
{
    mapping.zoomAbout(zoom, about);
    return mapping;
}

ViewMapping panned(ViewMapping mapping, double zoom, QPointF delta)
{
    // Zooming about the area's middle first keeps the centre at (2000, 1500). Deltas of 5000
    // overshoot on purpose, to show the centre is clamped to each edge.
    mapping.zoomAbout(zoom, QPointF(400, 350));
    mapping.panBy(delta);
    return mapping;
}

std::vector<MappingCase> mappingCases()
{
    // A turned photo: stored 3000 x 2000 with orientation 6 is 2000 x 3000 upright;
    // in the 800 x 700 area it fits at 466.67 x 700.
    const QSize turned = uprightPixelSize(QSize(3000, 2000), 6);
    // 2000 * 700 / 3000 is about 466.67 wide, fitting the height of 700 exactly.
    const ViewMapping portrait(QSizeF(800, 700), turned, QSizeF(2000.0 * 700 / 3000, 700));
    // For "100 % about a point near the corner": (10, 100) at fit is photo (50, 250). The centre
    // becomes (50 + 390, 250 + 250) = (440, 500), which lies inside the clamp range [400, 3600] x
    // [350, 2650], so the visible rectangle starts at (40, 150). In the last case, half the area
    // at 25 % is 1600 photo pixels across, wider than half the photo, so x is centred at 1000
    // while y is still clamped.
    return {
        {"fit: the preview's top left is the photo's", landscape(), {0, 50}, {0, 0}, {0, 0}, {0, 0, 4000, 3000}},
        {"fit: the centre", landscape(), {400, 350}, {2000, 1500}, {400, 300}, {0, 0, 4000, 3000}},
        {"100 % about the centre: one photo pixel a point", zoomed(landscape(), 1.0, {400, 350}), {0, 0},
         {1600, 1150}, {320, 230}, {1600, 1150, 800, 700}},
        {"100 % about a point near the corner keeps it under the pointer", zoomed(landscape(), 1.0, {10, 100}),
         {10, 100}, {50, 250}, {10, 50}, {40, 150, 800, 700}},
        {"200 %: half a photo pixel a point", zoomed(landscape(), 2.0, {400, 350}), {0, 0}, {1800, 1325},
         {360, 265}, {1800, 1325, 400, 350}},
        {"200 % on a screen of ratio 2 is 100 % in points", zoomed(landscape(2.0), 2.0, {400, 350}), {0, 0},
         {1600, 1150}, {320, 230}, {1600, 1150, 800, 700}},
        {"panned to the left edge", panned(landscape(), 1.0, {5000, 0}), {0, 0}, {0, 1150}, {0, 230},
         {0, 1150, 800, 700}},
        {"panned to the right edge", panned(landscape(), 1.0, {-5000, 0}), {800, 0}, {4000, 1150}, {800, 230},
         {3200, 1150, 800, 700}},
        {"panned to the top edge", panned(landscape(), 1.0, {0, 5000}), {0, 0}, {1600, 0}, {320, 0},
         {1600, 0, 800, 700}},
        {"panned to the bottom edge", panned(landscape(), 1.0, {0, -5000}), {0, 700}, {1600, 3000}, {320, 600},
         {1600, 2300, 800, 700}},
        {"panned by a drag moves the photo with the pointer", panned(landscape(), 1.0, {100, -40}), {0, 0},
         {1500, 1190}, {300, 238}, {1500, 1190, 800, 700}},
        {"a turned photo at fit", portrait, {400, 350}, {1000, 1500}, {2000.0 * 700 / 3000 / 2, 350},
         {0, 0, 2000, 3000}},
        {"a turned photo at 25 %: narrower than the area, so centred across",
         zoomed(portrait, 0.25, {400, 350}), {150, 0}, {0, 100}, {0, 100.0 * 700 / 3000}, {0, 100, 2000, 2800}},
    };
}

TEST(ViewMappingTest, MapsViewPreviewAndPhotoPointsInEveryCase)
{
    for (const MappingCase& c : mappingCases()) {
        SCOPED_TRACE(c.name);
        expectPoint(c.mapping.viewToPhoto(c.view), c.photo, "view to photo");
        expectPoint(c.mapping.photoToView(c.photo), c.view, "photo to view");
        expectPoint(c.mapping.viewToPreview(c.view), c.preview, "view to preview");
        expectPoint(c.mapping.previewToView(c.preview), c.view, "preview to view");
        const QRectF visible = c.mapping.visiblePhotoRect();
        expectPoint(visible.topLeft(), c.visiblePhoto.topLeft(), "visible top left");
        expectPoint(visible.bottomRight(), c.visiblePhoto.bottomRight(), "visible bottom right");
    }
}

TEST(ViewMappingTest, ZoomStepsGoThroughTheTableAndBackToFit)
{
    ViewMapping mapping = landscape();
    ASSERT_TRUE(mapping.isFit());
    EXPECT_DOUBLE_EQ(mapping.fitZoom(), 0.2);
    EXPECT_FALSE(mapping.isPannable());
    mapping.zoomIn();
    EXPECT_DOUBLE_EQ(mapping.zoom(), 0.25);
    for (double expected : {0.33, 0.5, 0.67, 1.0, 1.5, 2.0, 3.0, 4.0, 4.0}) {
        mapping.zoomIn();
        EXPECT_DOUBLE_EQ(mapping.zoom(), expected);
    }
    EXPECT_TRUE(mapping.isPannable());
    for (double expected : {3.0, 2.0, 1.5, 1.0, 0.67, 0.5, 0.33, 0.25}) {
        mapping.zoomOut();
        EXPECT_DOUBLE_EQ(mapping.zoom(), expected);
    }
    // At 0.25, the lowest step, zoomOut goes to fit instead of a table step. A second zoomOut
    // leaves it at fit.
    mapping.zoomOut();
    EXPECT_TRUE(mapping.isFit());
    mapping.zoomOut();
    EXPECT_TRUE(mapping.isFit());
}

TEST(ViewMappingTest, DoubleClickTogglesFitAnd100AtThePoint)
{
    ViewMapping mapping = landscape();
    // At fit, (100, 80) lies (100, 30) inside the preview, times 4000 / 800 = 5, giving photo
    // (500, 150). The centre then becomes (800, 420), which is already inside the clamp range.
    mapping.toggleFitAnd100(QPointF(100, 80));
    EXPECT_DOUBLE_EQ(mapping.zoom(), 1.0);
    // The clicked photo pixel (500, 150) stays under the pointer, clamped only where an edge would show.
    expectPoint(mapping.viewToPhoto(QPointF(100, 80)), QPointF(500, 150), "clicked point");
    mapping.toggleFitAnd100(QPointF(100, 80));
    EXPECT_TRUE(mapping.isFit());
    // Fit ignores the earlier centre and lays the preview back where it was first placed.
    expectPoint(mapping.imageRect().topLeft(), QPointF(0, 50), "fitted again");
}

TEST(ViewMappingTest, ANewAreaSizeKeepsTheZoomAndTheCentre)
{
    ViewMapping mapping = zoomed(landscape(), 1.0, QPointF(400, 350));
    // setViewSize keeps the zoom and the centre and only re-clamps. (2000, 1500) is within range
    // for a 400 x 300 area.
    mapping.setViewSize(QSizeF(400, 300));
    EXPECT_DOUBLE_EQ(mapping.zoom(), 1.0);
    expectPoint(mapping.centre(), QPointF(2000, 1500), "centre");
    // Nothing to map without a photo.
    const ViewMapping empty(QSizeF(800, 600), QSize(), QSizeF());
    EXPECT_FALSE(empty.isValid());
    // With no photo, the image rectangle is empty, so conversions give (0, 0).
    expectPoint(empty.viewToPreview(QPointF(10, 10)), QPointF(0, 0), "empty");
    EXPECT_TRUE(empty.visiblePhotoRect().isEmpty());
}

} // namespace
