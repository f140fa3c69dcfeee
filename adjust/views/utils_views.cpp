#include "adjust/views/utils_views.h"

#include <QWidget>

namespace {

// Depth first over every descendant; the view itself is left as it is.
void setDescendantsEnabled(QWidget* view, bool enabled)
{
    if (!view)
        return;
    const auto children = view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        child->setEnabled(enabled);
        child->update();
        setDescendantsEnabled(child, enabled);
    }
}

} // namespace

namespace tonelift {

void disableSubViewsForView(QWidget* view)
{
    setDescendantsEnabled(view, false);
}

void enableSubViewsForView(QWidget* view)
{
    setDescendantsEnabled(view, true);
}

} // namespace tonelift
