#pragma once

// Utils' operations on widget trees. They need Qt Widgets, so they live in the
// widgets target (tonelift_adjust_views): code without widgets cannot call them.

class QWidget;

namespace tonelift {

// Disables or enables every descendant of the view, depth first; the view
// itself is left as it is. A null view is ignored.
void disableSubViewsForView(QWidget* view);
void enableSubViewsForView(QWidget* view);

} // namespace tonelift
