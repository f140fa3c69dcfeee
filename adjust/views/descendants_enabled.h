#pragma once

// Needs Qt Widgets, so it lives in the widgets target (tonelift_adjust_views):
// code without widgets cannot call it.

class QWidget;

namespace tonelift {

// Enables or disables every descendant of the view, depth first, each in its
// own right; the view itself is left as it is. A null view is ignored.
void setDescendantsEnabled(QWidget* view, bool enabled);

} // namespace tonelift
