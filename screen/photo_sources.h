#pragma once

#include <QStringList>

class QEvent;

// The file types the open panel offers, as its name filters.
QStringList openPanelNameFilters();

// The main area as a drop target for photos. True when `event` was a drag or
// drop event and has been answered (accepted when document/open_rules takes
// the files); a drop that was accepted leaves the files' paths in `dropped`,
// in drop order.
bool handlePhotoDrop(QEvent* event, QStringList* dropped);
